#pragma once
// The preferences page, laid over the main window's content (pinned edges):
// the GBK and GB12345 switches (which cloud fonts the catalogue lists), the
// show-activated-fonts-first switch (signed-in users other than enterprise
// accounts), a button to the user's font folder, the running version and a
// version check. Each switch stores its setting at once; the rest of the
// program learns of changes when the page is left, by "settingDisplayIsActivedFont"
// (any setting changed) and "KXBigFontsSet" (a character-set setting changed,
// posted from a worker thread).
//
// The main window shows it for "addAppSettingView" and for its "偏好设置"
// navigation entry:
//   auto* page = new KXSettingUpadateView(contentView);
//   Layout::pinEdges(page);
//   page->show();

#include "Widgets/Base/KXBaseButton.h"
#include "Widgets/Base/KXBaseView.h"

class KXOutlineButton;
class KXSettingSwitch;
class QLabel;

inline const QString KXSettingDisplayIsActivedFontNotification =
    QStringLiteral("settingDisplayIsActivedFont");
inline const QString KXBigFontsSetNotification = QStringLiteral("KXBigFontsSet");
inline const QString KXAddAppSettingViewNotification = QStringLiteral("addAppSettingView");

class KXSettingUpadateView : public KXBaseView, public KXBaseButtonDelegate {
    Q_OBJECT
  public:
    static constexpr int kSectionsTop = 66;  // top of the first section, the anchor of thrBgViewTop

    explicit KXSettingUpadateView(QWidget* parent = nullptr);
    ~KXSettingUpadateView() override;

    void setUPUI();
    void switchBtnClick();
    void gb90BtnClick();
    void activationBtnClick();
    void seePathBtnClick();
    void checkUpdataBtnClick();
    void showAppUpdateWindow();
    void backHomeBtnClick();

    void kxbasebuttonMouseEntered(KXBaseButton* button) override;
    void kxbasebuttonMouseExited(KXBaseButton* button) override;

    KXBaseView* topBgView() const { return m_topBgView; }
    KXBaseButton* backHomeBtn() const { return m_backHomeBtn; }
    KXBaseView* secBgView() const { return m_secBgView; }
    KXBaseView* activationView() const { return m_activationView; }
    KXBaseView* thrBgView() const { return m_thrBgView; }
    KXBaseView* fourBgView() const { return m_fourBgView; }
    int thrBgViewTop() const { return m_thrBgViewTop; }
    QLabel* gbkContentlabel() const { return m_gbkContentlabel; }
    QLabel* gb90Contentlabel() const { return m_gb90Contentlabel; }
    KXSettingSwitch* switchBtn() const { return m_switchBtn; }
    KXSettingSwitch* gb90SwitchBtn() const { return m_gb90SwitchBtn; }
    KXSettingSwitch* activationSwitchBtn() const { return m_activationSwitchBtn; }
    KXOutlineButton* seePathBtn() const { return m_seePathBtn; }
    KXOutlineButton* checkUpdateBtn() const { return m_checkUpdateBtn; }
    QLabel* currentVersionLabel() const { return m_currentVersionLabel; }
    QLabel* pathLabel() const { return m_pathLabel; }
    bool oldGbkSwitchBtnState() const { return m_oldGbk; }
    bool oldGb90SwitchBtnState() const { return m_oldGb90; }
    bool oldActivationSwitchBtnState() const { return m_oldActivation; }

    // The settings as the switches read them.
    static bool gbkSetting();
    static bool gb12345Setting();
    static bool activationSetting();

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void placeLowerSections();
    void toggleCharacterSet(const QString& key, KXSettingSwitch* track);

    KXBaseView* m_topBgView = nullptr;
    KXBaseButton* m_backHomeBtn = nullptr;
    QLabel* m_titleLabel = nullptr;
    KXBaseView* m_secBgView = nullptr;
    KXBaseView* m_activationView = nullptr;
    KXBaseView* m_thrBgView = nullptr;
    KXBaseView* m_fourBgView = nullptr;
    int m_thrBgViewTop = 221;
    QLabel* m_gbkContentlabel = nullptr;
    QLabel* m_gb90Contentlabel = nullptr;
    KXSettingSwitch* m_switchBtn = nullptr;
    KXSettingSwitch* m_gb90SwitchBtn = nullptr;
    KXSettingSwitch* m_activationSwitchBtn = nullptr;
    KXOutlineButton* m_seePathBtn = nullptr;
    KXOutlineButton* m_checkUpdateBtn = nullptr;
    QLabel* m_pathLabel = nullptr;
    QLabel* m_currentVersionLabel = nullptr;
    QList<QLabel*> m_titles;
    QList<QLabel*> m_captions;
    bool m_oldGbk = false;
    bool m_oldGb90 = false;
    bool m_oldActivation = true;
};
