/*
 * Adds to the shared shell page one button, which callers can reach but not replace.
 */
#pragma once
// The personal centre's help: a shell.

#include "Home/PersonalCenter/KXPersonalShellPage.h"

class KXPersonalHelpCenter : public KXPersonalShellPage {
    Q_OBJECT
  public:
    explicit KXPersonalHelpCenter(QWidget* parent = nullptr);
    QAbstractButton* upBtn() const { return m_upBtn; }

  private:
    KXBaseButton* m_upBtn = nullptr;
};
