#pragma once
// The personal centre's change password: a shell; its save control does nothing.

#include "Home/PersonalCenter/KXPersonalShellPage.h"

class KXPersonalChangePwd : public KXPersonalShellPage {
    Q_OBJECT
  public:
    explicit KXPersonalChangePwd(QWidget* parent = nullptr);
    KXBaseButton* saveBtn() const { return m_saveBtn; }
    void saveBtnClick();

  private:
    KXBaseButton* m_saveBtn = nullptr;
};
