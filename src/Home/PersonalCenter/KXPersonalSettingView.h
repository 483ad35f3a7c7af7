#pragma once
// The personal centre's profile settings: a shell; its save control does nothing.

#include "Home/PersonalCenter/KXPersonalShellPage.h"

class KXPersonalSettingView : public KXPersonalShellPage {
    Q_OBJECT
  public:
    explicit KXPersonalSettingView(QWidget* parent = nullptr);
    KXBaseButton* saveBtn() const { return m_saveBtn; }
    void saveClick();
    QLabel* avatarImg() const { return m_avatarImg; }
    int setDate() const { return 28; }

  private:
    KXBaseButton* m_saveBtn = nullptr;
    QLabel* m_avatarImg = nullptr;
};
