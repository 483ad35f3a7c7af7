#pragma once
// The message of the toast on screen, or empty while none shows. A toast that has gone
// stays alive, hidden, with its last message: reading KXToast::shared() alone can find
// the message an earlier test left.

#include "Widgets/Toast/KXToast.h"

#include <QLabel>
#include <QString>

inline QString shownToast() {
    return KXToast::isShowing() ? KXToast::shared()->centerLabel()->text() : QString();
}
