/*
 * Decides by a stored key and the stored app version whether a tip is due, records its dismissal
 * under the same key, and builds the plain widgets the tips use.
 */
#pragma once
// What the two one-time tips of the my-fonts page share: when a tip is
// wanted, how it is dismissed, and their buttons and label.

#include "Home/MyFonts/KXMyFontsFirstTipView.h"
#include "Platform/Defaults/UserDefaults.h"
#include "Platform/UI/Fonts/SystemFont.h"
#include "ServiceCore/DataCore/KXDefaultsKeys.h"
#include "Widgets/Base/KXBaseButton.h"
#include "Widgets/Base/KXLabel.h"

#include <QLabel>

namespace KXMyFontsTipParts {

// Only the presence of the key counts, not its value, so one call of dismiss with that key ends
// the tip for good.
inline bool tipWanted(const QString& key) {
    UserDefaults& d = UserDefaults::standard();
    return !d.contains(key) && d.string(KXDefaultsKey::appVersion) == KXMyFontsFirstTipView::kTipVersion;
}

// The key is written out before the tip goes. Hiding takes effect at once, while the deletion
// waits for the event loop, so a button inside the tip may call this from its own click.
inline void dismiss(QWidget* tip, const QString& key) {
    UserDefaults& d = UserDefaults::standard();
    d.setValue(key, QStringLiteral("1"));
    d.synchronize();
    tip->hide();
    tip->deleteLater();
}

inline KXBaseButton* clearButton(QWidget* parent) {
    auto* b = new KXBaseButton(parent);
    b->setTitle(QString());
    return b;
}

inline QLabel* whiteLabel(const QString& text, QWidget* parent) {
    auto* label = new KXLabel(text, parent);
    label->setFont(systemFontOfSize(12));
    label->setStyleSheet(QStringLiteral("color: rgba(255, 255, 255, 1); background: transparent;"));
    // Measured after the font is set, since the size follows from it.
    label->adjustSize();
    return label;
}

inline KXBaseButton* makeOkButton(QWidget* parent, int w) {
    auto* b = new KXBaseButton(parent);
    b->setObjectName(QStringLiteral("okButton"));
    b->setTitle(QStringLiteral("知道了"));
    b->setNormalFont(systemFontOfSize(10));
    b->setNormalColor(QColor::fromRgbF(0.2, 0.2, 0.2));
    b->setKXBaseButtonAlignment(Qt::AlignCenter);
    b->setNormalBgColor(Qt::white);
    b->setLayerCornerRadius(2);
    b->resize(w, 18);
    return b;
}

}  // namespace KXMyFontsTipParts
