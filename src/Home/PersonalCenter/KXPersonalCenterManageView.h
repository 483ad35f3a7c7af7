/*
 * Declares a scrolling page whose state is the user record in m_dic plus a few layout numbers kept
 * beside the widget pointers. Records enter through setUPDataWithDic and
 * refreshMemberUIViewWithData, clicks through public handlers that can also be called directly,
 * and hover through the two delegate bases. The three panel buttons have no fixed job: an action
 * is kept for each button, so one widget can serve different account types. Accessors hand out the
 * child views and the numbers behind the layout.
 */
#pragma once
// An alternative account page: profile (avatar, name, member mark, membership
// line, company badge, four counters), the membership panel with three
// shortcuts and the membership promotion, the certificate row of personal
// members, the service list, the published collections, logout and the
// version line. Its look follows the user type; it refreshes the user with
// the stored token when it opens and on every "homeOlduserBindPhone".
// Requests and observers are bound to the page. Main thread only.

#include "Widgets/Base/KXBaseButton.h"
#include "Widgets/Base/KXBaseView.h"

#include <QHash>
#include <QVariantMap>
#include <memory>

class KXCompanyBadge;
class KXHTTPBUSINESS;
class KXOutlineButton;
class KXPersonalCenterManageCell;
class KXPersonalServiceList;
class KXPublishedCollectionsView;
class QGraphicsOpacityEffect;
class QLabel;
class QScrollArea;

// KXBaseView has to stay first among the bases, because Qt's moc expects the QObject side of a
// multiple inheritance there. The two delegate bases only add the hover callbacks overridden
// below.
class KXPersonalCenterManageView : public KXBaseView, public KXBaseButtonDelegate, public KXBaseviewDelegate {
    Q_OBJECT
  public:
    explicit KXPersonalCenterManageView(QWidget* parent = nullptr);
    // Must be defined in a source file that includes KXHTTPBUSINESS. The class is only forward
    // declared here, and unique_ptr needs the complete type to delete it.
    ~KXPersonalCenterManageView() override;

    // --- data ---
    void setUPData();
    void setUPDataWithDic(const QVariantMap& dic);
    void refreshMemberUIViewWithData(const QVariantMap& dic);
    void checkBusinessView();
    void checkMemberAuthorizationView();
    void checkOpenMemerView();
    void publishCollectionDataWithOriginData(const QVariantList& records);
    // Takes no record and leaves m_dic alone; after a purchase it only reruns checkBusinessView().
    // New user data has to come in through one of the calls that take a map.
    void BuyMemberToMemberPayed() { checkBusinessView(); }
    quint32 usertype() const;
    quint32 subUsetype() const;
    // Returns a copy of the map, so a caller that edits the result does not change the page. Use
    // setUPDataWithDic to hand in a new record.
    QVariantMap dic() const { return m_dic; }

    // --- actions ---
    void closeBtnClick();
    void logOutBtnClick();
    void editBtnClick();
    void companyBtnClick();
    void companyNamebuttonClick();
    void vipBtnClick();
    void openMemberBtnClick();
    void myOriderClick(KXBaseButton* sender);
    void myfocusBtnClick(KXBaseButton* sender);
    void fontManagerClick();
    void memberAuthorizationViewClick();

    // --- hover ---
    void kxbasebuttonMouseEntered(KXBaseButton* button) override;
    void kxbasebuttonMouseExited(KXBaseButton* button) override;
    void KXBaseviewmouseEntered(QEvent* event, KXBaseView* obj) override;
    void KXBaseviewmouseExited(QEvent* event, KXBaseView* obj) override;

    // --- views ---
    QWidget* content() const { return m_content; }
    QLabel* avatarImg() const { return m_avatarImg; }
    QLabel* avastBgImgV() const { return m_avastBgImgV; }
    QLabel* nickName() const { return m_nickName; }
    KXBaseButton* editBtn() const { return m_editBtn; }
    KXBaseButton* vipButton() const { return m_vipButton; }
    QLabel* userTypeNameLabel() const { return m_userTypeNameLabel; }
    int userTypeNameLabelWidth() const { return m_userTypeNameLabelWidth; }
    KXOutlineButton* companyManarBtn() const { return m_companyManarBtn; }
    KXCompanyBadge* companyBgView() const { return m_companyBgView; }
    QLabel* useDNum() const { return m_useDNum; }
    QLabel* groupsNum() const { return m_groupsNum; }
    QLabel* collectedNum() const { return m_collectedNum; }
    QLabel* praiseNum() const { return m_praiseNum; }
    KXBaseView* secBgview() const { return m_secBgview; }
    int secBgviewTop() const { return m_secBgviewTop; }
    KXBaseView* openMemberBgview() const { return m_openMemberBgview; }
    QGraphicsOpacityEffect* promotionOpacity() const { return m_promotionOpacity; }
    KXBaseButton* orderOrDesignBtn() const { return m_orderOrDesignBtn; }
    KXBaseButton* myfontBtn() const { return m_myfontBtn; }
    KXBaseButton* focusBtn() const { return m_focusBtn; }
    KXBaseView* thrBgview() const { return m_thrBgview; }
    QList<KXPersonalCenterManageCell*> certificateRows() const;
    int fourBgviewTop() const { return m_fourBgviewTop; }
    KXPersonalServiceList* fourBgView() const { return m_fourBgView; }
    int fourBgViewHeight() const { return m_fourBgViewHeight; }
    KXPublishedCollectionsView* collections() const { return m_collections; }
    QLabel* orderNumLabel() const { return m_orderNumLabel; }
    KXBaseButton* logoutBtn() const { return m_logoutBtn; }
    QLabel* versionLabel() const { return m_versionLabel; }
    // The picture a view shows now (by name).
    static QString imageNameOf(const QWidget* view);

  protected:
    void resizeEvent(QResizeEvent* event) override;

  private:
    // What a panel button does is data, not position. setPanelButton takes title, picture and
    // action together, so a caller cannot change the wording of a button without also stating its
    // action.
    enum class PanelAction { Orders, MyFonts, Focus };

    void setUPUI();
    void relayout();
    void resetLook();
    void applyCompanyState();
    void applyRenewalButton();
    void setPanelButton(KXBaseButton* button, const QString& title, const QString& picture,
                        PanelAction action);
    void panelButtonClicked(KXBaseButton* button);
    void setMarkTip(const QString& tip);
    // Go through this accessor rather than m_business, which starts out empty and would be a null
    // dereference before the service exists.
    KXHTTPBUSINESS& business();

    QVariantMap m_dic;
    std::unique_ptr<KXHTTPBUSINESS> m_business;
    // Keyed by the button's address, so a button has at most one action and setting a new one
    // replaces the old.
    QHash<KXBaseButton*, PanelAction> m_panelActions;

    KXBaseButton* m_backHomeBtn = nullptr;
    QLabel* m_titleLabel = nullptr;
    QScrollArea* m_scroll = nullptr;
    QWidget* m_content = nullptr;

    KXBaseView* m_firstBgview = nullptr;
    QLabel* m_avastBgImgV = nullptr;
    QLabel* m_avatarImg = nullptr;
    QLabel* m_nickName = nullptr;
    KXBaseButton* m_editBtn = nullptr;
    KXBaseButton* m_vipButton = nullptr;
    QLabel* m_userTypeNameLabel = nullptr;
    // The layout numbers have starting values here, so a layout pass that runs before any record
    // has arrived reads 147, 40, 85 and 15 rather than uninitialised memory.
    int m_userTypeNameLabelWidth = 147;
    KXOutlineButton* m_companyManarBtn = nullptr;
    int m_companyManarBtnWidth = 40;
    KXCompanyBadge* m_companyBgView = nullptr;
    QLabel* m_useDNum = nullptr;
    QLabel* m_groupsNum = nullptr;
    QLabel* m_collectedNum = nullptr;
    QLabel* m_praiseNum = nullptr;
    QList<QLabel*> m_counterTitles;

    KXBaseView* m_openMemberBgview = nullptr;
    QLabel* m_memberImgView = nullptr;
    QGraphicsOpacityEffect* m_promotionOpacity = nullptr;
    KXBaseView* m_secBgview = nullptr;
    QLabel* m_secBgImgeView = nullptr;
    int m_secBgviewTop = 85;
    KXBaseButton* m_orderOrDesignBtn = nullptr;
    KXBaseButton* m_myfontBtn = nullptr;
    KXBaseButton* m_focusBtn = nullptr;
    QLabel* m_orderNumLabel = nullptr;

    KXBaseView* m_thrBgview = nullptr;
    int m_fourBgviewTop = 15;
    KXPersonalServiceList* m_fourBgView = nullptr;
    // Zero until the service list has a height, so until then the list takes no room in a layout
    // that uses this number.
    int m_fourBgViewHeight = 0;
    KXPublishedCollectionsView* m_collections = nullptr;

    QLabel* m_logoutBgImg = nullptr;
    KXBaseButton* m_logoutBtn = nullptr;
    QLabel* m_versionLabel = nullptr;
};
