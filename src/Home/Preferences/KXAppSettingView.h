#pragma once
// The older settings panel: a card over a dark cover with one switch for the
// GBK fonts and a button to the user's font folder. Nothing opens it any more
// (the preferences command looks for it only so as not to open a second
// settings view over it); its switch posts "KXBigFontsSet" at once.

#include "Widgets/Base/KXBaseView.h"

class KXBaseButton;
class KXOutlineButton;
class KXSettingSwitch;

class KXAppSettingView : public KXBaseView {
    Q_OBJECT
  public:
    explicit KXAppSettingView(QWidget* parent = nullptr);

    KXBaseView* centerBgView() const { return m_centerBgView; }
    KXBaseView* topBgView() const { return m_topBgView; }
    KXOutlineButton* seePathBtn() const { return m_seePathBtn; }
    KXSettingSwitch* switchBtn() const { return m_switchBtn; }

    void setUPUI();
    void seePathBtnClick();
    void switchBtnClick();
    void closeBtnClick();

  private:
    KXBaseView* m_centerBgView = nullptr;
    KXBaseView* m_topBgView = nullptr;
    KXOutlineButton* m_seePathBtn = nullptr;
    KXSettingSwitch* m_switchBtn = nullptr;
    KXBaseButton* m_closeBtn = nullptr;
};
