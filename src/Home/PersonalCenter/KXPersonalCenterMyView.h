#pragma once
// The personal centre: the signed-in user's account page over the whole main
// window. Its header (avatar, name, badges, counts, company line), two
// membership cards or the team-member panel by user type, the trial banner,
// a grid of six actions titled by account kind, the service list, logout and
// the version line. It refreshes the user with the stored token when it opens
// and rebuilds everything from each user payload it gets; the last one wins.
// Requests and observers are bound to the page. Main thread only.

#include "Home/HomeWindow/KXHomePageRegistry.h"
#include "Home/PersonalCenter/KXQuitTeamMemberAlertView.h"
#include "Widgets/Base/KXBaseButton.h"
#include "Widgets/Base/KXBaseView.h"

#include <QColor>
#include <QVariantMap>
#include <functional>
#include <memory>

class KXHTTPBUSINESS;
class KXOutlineButton;
class KXPersonalCenterManageCell;
class KXPersonalServiceList;
class QLabel;

class KXPersonalCenterMyView : public KXBaseView,
                               public KXHomePage,
                               public KXBaseButtonDelegate,
                               public KXQuitTeamMemberAlertViewDelegate {
    Q_OBJECT
  public:
    // What a membership card shows.
    struct CardText {
        QString image;
        QString text;
        int firstLen = 0;  // 0: a plain title; else the two-line styled text
        QColor colour;
    };
    enum class Card { OpenPersonal, OpenTeam, RenewPersonal, UpgradeTeam, RenewTeam, Seats };
    enum class Panel { None, Company, Member };
    // The badges, cards and panel of a user type and secondary type.
    struct Look {
        QString kindBadge;  // empty: hidden
        QString sign1, sign1Tip;
        QString sign2, sign2Tip;  // empty: hidden
        Card left = Card::OpenPersonal, right = Card::OpenTeam;
        Panel panel = Panel::None;
        bool ring = true;
    };
    // What a grid button does.
    enum class GridAction {
        OpenAuthorisationPage,
        ObtainAuthorization,
        MyOrder,
        TeamManagement,
        Invoice,
        MyFonts,
        MyFocus
    };
    struct GridItem {
        QString title, image;
        GridAction action = GridAction::MyOrder;
    };

    explicit KXPersonalCenterMyView(QWidget* parent = nullptr);
    ~KXPersonalCenterMyView() override;

    // --- rules ---
    static QString transfromNumStr(const QVariant& value);
    static bool isCompanyAccount(quint32 userType);
    static Look lookFor(quint32 userType, quint32 secondary, bool hasManageUrl);
    static CardText cardText(Card card, const QString& expire, const QString& memberNum);
    // The six grid buttons, in order (authorizationAndDesignBtn ... focusAndMyLibraryBtn):
    // a button's click does what its title says.
    static QList<GridItem> gridItems(quint32 userType, quint32 secondary);
    // The name's width constraint from its measured width.
    static int nickNameWidthFor(qreal textWidth);
    static int companyNameWidthFor(qreal textWidth);
    // The two-line styled text of a card (rich text): first firstLen characters at 12 points,
    // the rest after the line break at 10 points.
    static QString getMemberIndateAttributedString(const QString& text, int firstLen);
    static bool isShowReciveMemberView();

    // --- data ---
    void setUPData();
    void setUPDataWithDic(const QVariantMap& dic);
    void refreshMemberUIViewWithData(const QVariantMap& dic) { setUPDataWithDic(dic); }
    void refreshMemberNumCount();
    quint32 usertype() const;
    quint32 subUsetype() const;
    QVariantMap dic() const { return m_dic; }

    // KXHomePage: the main window hands over a changed membership.
    void refreshMemberNotice(const QVariantMap* record) override;
    // KXHomePage: asks for the unpaid orders and shows their count on the orders button.
    void refreshUnpaidOrders() override;

    // --- actions ---
    void closeBtnClick();
    void logOutBtnClick();
    void editBtnClick();
    void companyBtnClick();
    void leftVipButtonClick();
    void rightVipButtonClick();
    void signTypeButtonClick();
    void signTypeButtonClick2();
    void quitMemberBtnClick();
    void goRenewBtnClick();
    void reciveMemberButtonClick();
    void gridButtonClicked(int index);
    void openMemberBtnClick();
    void openTeamMember();
    void renewTeamMember();
    void updateTeamMemberNumber();
    void teamManagement();
    void jumpMyOrder();
    void jumpToInvoiceView();
    void obtainMemberAuthorizationView();
    void obtainMemberAuthorizationUnusable();
    void pushCollectionClick();
    void checkBusinessView();
    void blindPhoneViewClick();
    void toSettingVierwClick();
    void customerServiceViewClick();
    void commonProblemViewClick();
    void newUserGuidanceViewClick();
    void updataMemerWithLogin();
    void updataMemerWithLoginWithPayed(bool payed);
    void KXSelectMemberAlertViewgGotTempMemberClick();
    void kxQuitTeamMemberAlertViewSureBtnClick() override;
    void kxbasebuttonMouseEntered(KXBaseButton* button) override;
    void kxbasebuttonMouseExited(KXBaseButton* button) override;

    // Opens an address in the browser: http and https only.
    static bool openInBrowser(const QString& address);

    // --- views ---
    QLabel* topBgImgView() const { return m_topBgImgView; }
    int topBgImgViewHeight() const { return m_topBgImgViewHeight; }
    KXBaseButton* backHomeBtn() const { return m_backHomeBtn; }
    QLabel* titleLabel() const { return m_titleLabel; }
    QLabel* avatarImg() const { return m_avatarImg; }
    QLabel* avatarBgCircleImg() const { return m_avatarBgCircleImg; }
    QLabel* avatarTypeImg() const { return m_avatarTypeImg; }
    QLabel* nickName() const { return m_nickName; }
    int nickNameWidth() const { return m_nickNameWidth; }
    KXBaseButton* signTypeButton() const { return m_signTypeButton; }
    KXBaseButton* signTypeButton2() const { return m_signTypeButton2; }
    KXBaseButton* editBtn() const { return m_editBtn; }
    QLabel* praiseNum() const { return m_praiseNum; }
    QLabel* collectedNum() const { return m_collectedNum; }
    QLabel* companyNameLabel() const { return m_companyNameLabel; }
    int companyNameLabelWidth() const { return m_companyNameLabelWidth; }
    KXOutlineButton* companyManarBtn() const { return m_companyManarBtn; }
    QWidget* leftVipView() const { return m_leftVipView; }
    QLabel* leftVipTitle() const { return m_leftVipTitle; }
    int leftVipViewTop() const { return m_leftVipViewTop; }
    QWidget* rightVipView() const { return m_rightVipView; }
    QLabel* rightVipTitle() const { return m_rightVipTitle; }
    QWidget* teamMemberView() const { return m_teamMemberView; }
    QLabel* companyNameTitleLabel() const { return m_companyNameTitleLabel; }
    QLabel* memberDateLabel() const { return m_memberDateLabel; }
    int memberDateLabelTop() const { return m_memberDateLabelTop; }
    KXOutlineButton* quitMemberBtn() const { return m_quitMemberBtn; }
    KXBaseButton* goRenewBtn() const { return m_goRenewBtn; }
    QWidget* receiveMemberBgview() const { return m_receiveMemberBgview; }
    int firstBgviewTop() const { return m_firstBgviewTop; }
    QLabel* orderNumLabel() const { return m_orderNumLabel; }
    QWidget* secBgview() const;
    int secBgviewHeight() const { return m_secBgviewHeight; }
    QList<KXPersonalCenterManageCell*> serviceRows() const;
    KXBaseButton* logoutBtn() const { return m_logoutBtn; }
    QLabel* versionLabel() const { return m_versionLabel; }
    QList<KXBaseButton*> gridButtons() const { return m_gridButtons; }
    QList<QLabel*> gridTitles() const { return m_gridTitles; }
    // The image names the views show now.
    static QString imageNameOf(const QWidget* view);

  protected:
    void resizeEvent(QResizeEvent* event) override;

  private:
    void setUPUI();
    void registerObservers();
    void applyLook(const Look& look);
    void applyCard(QLabel* title, QLabel* image, Card card);
    void applyGrid();
    void applyHeader(bool company);
    void applyTrialBanner();
    void relayout();
    int panelTextWidth() const;
    // The team panel's expiry line: caption and date on one line when they fit the panel.
    QString panelDateText(const QString& caption, const QString& expire) const;
    void refreshFailed();
    void showCard(quint32 type, const QString& info);
    void layOverPage(QWidget* view);
    void openPurchase(const QString& address);
    KXHTTPBUSINESS& business();

    QVariantMap m_dic;
    std::unique_ptr<KXHTTPBUSINESS> m_business;

    QLabel* m_topBgImgView = nullptr;
    int m_topBgImgViewHeight = 190;
    KXBaseButton* m_backHomeBtn = nullptr;
    QLabel* m_titleLabel = nullptr;
    QLabel* m_avatarImg = nullptr;
    QLabel* m_avatarBgCircleImg = nullptr;
    QLabel* m_avatarTypeImg = nullptr;
    QLabel* m_nickName = nullptr;
    int m_nickNameWidth = 100;
    KXBaseButton* m_signTypeButton = nullptr;
    KXBaseButton* m_signTypeButton2 = nullptr;
    KXBaseButton* m_editBtn = nullptr;
    QLabel* m_priseTitleLabel = nullptr;
    QLabel* m_praiseNum = nullptr;
    QLabel* m_collectitleLabel = nullptr;
    QLabel* m_collectedNum = nullptr;
    QLabel* m_companyNameLabel = nullptr;
    int m_companyNameLabelWidth = 0;
    KXOutlineButton* m_companyManarBtn = nullptr;
    KXBaseView* m_leftVipView = nullptr;
    QLabel* m_leftVipImageView = nullptr;
    QLabel* m_leftVipTitle = nullptr;
    int m_leftVipViewTop = 136;
    KXBaseView* m_rightVipView = nullptr;
    QLabel* m_rightVipImageView = nullptr;
    QLabel* m_rightVipTitle = nullptr;
    KXBaseView* m_teamMemberView = nullptr;
    QLabel* m_companyNameTitleLabel = nullptr;
    QLabel* m_memberDateLabel = nullptr;
    int m_memberDateLabelTop = 31;
    KXOutlineButton* m_quitMemberBtn = nullptr;
    KXBaseButton* m_goRenewBtn = nullptr;
    KXBaseView* m_receiveMemberBgview = nullptr;
    QLabel* m_receiveMemberImageView = nullptr;
    KXBaseView* m_firstBgview = nullptr;
    int m_firstBgviewTop = 222;
    QLabel* m_orderNumLabel = nullptr;
    KXPersonalServiceList* m_secBgview = nullptr;
    int m_secBgviewHeight = 230;
    KXBaseButton* m_logoutBtn = nullptr;
    QLabel* m_versionLabel = nullptr;
    QList<KXBaseButton*> m_gridButtons;
    QList<QLabel*> m_gridIcons;
    QList<QLabel*> m_gridTitles;
};
