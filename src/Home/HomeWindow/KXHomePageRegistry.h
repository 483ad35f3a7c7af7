#pragma once
// The pages the main window lays over its catalogue list, by identifier.
// Each navigation entry names its page by the entry's identifier (its title);
// pages that no entry names (the personal centre, the pop-ups of membership
// offers) are named by their class name. The window itself holds no page
// class: a page area registers a factory once, before or after the window is
// built, and the entry for it becomes enabled. An entry whose page is not
// registered is present and disabled.
//
//   KXHomePageRegistry::registerPage(KXHomePageIdentifier::memberFonts,
//       [](const KXHomePageRequest& r) {
//           auto* page = new KXMemberListView(r.parent);   // owner: r.owner
//           page->setDelegate(r.owner);
//           return page;
//       });
//
// The factory makes the page as a child of request.parent (the controller's
// view) and returns it; the window places it (right area or whole view) and
// raises it. request.info carries what the opener hands over (the offer's
// picture and texts, the card's rule text...). A page that the window must
// refresh also derives from KXHomePage. Main thread only.

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <QWidget>
#include <functional>

class KXHomeViewController;

namespace KXHomePageIdentifier {
// Navigation entries (identifier = title).
inline const QString recommend = QStringLiteral("推荐合集");
inline const QString cloud = QStringLiteral("全部字体");
inline const QString memberFonts = QStringLiteral("会员商用");
inline const QString myFonts = QStringLiteral("我的字库");
inline const QString recognition = QStringLiteral("智能识字");
inline const QString enterprise = QStringLiteral("企业商用");
inline const QString myFocus = QStringLiteral("关注的合集");
// Present while a user is signed in.
inline const QString favouriteFolders = QStringLiteral("收藏的字体");
inline const QString settings = QStringLiteral("偏好设置");
inline const QString userGuide = QStringLiteral("新手指引");
inline const QString commonProblem = QStringLiteral("常见问题");
// Pages no entry names.
inline const QString personalCenter = QStringLiteral("KXPersonalCenterMyView");
inline const QString feedback = QStringLiteral("KXPersonalFeedBack");
// Over the page column when the hub carries "eveType" "forgetPwd".
inline const QString changePassword = QStringLiteral("KXPersonalChangePwd");
inline const QString vipCard = QStringLiteral("KXVipAlertView");  // info: "userType", "content"
inline const QString trialOffer =
    QStringLiteral("KXSelectMemberAlertView");  // info: "alertImg", "title", "subTitle"
inline const QString validUntil =
    QStringLiteral("KXMemberAlertView");  // info: "alertImg", "showText" (may be empty)
inline const QString agreement = QStringLiteral("KXMembershipAgreementView");  // info: "viewType"
inline const QString diversionGroup = QStringLiteral("KXDiversionGroupView");
inline const QString myFontsFirstTip = QStringLiteral("KXMyFontsFirstTipView");
inline const QString dataMove = QStringLiteral("KXDataMoveView");
inline const QString updatePrompt = QStringLiteral("KXUPDateAPPView");
}  // namespace KXHomePageIdentifier

// What a registered page may offer the window; every operation is optional.
class KXHomePage {
  public:
    virtual ~KXHomePage() = default;
    // Reload the page's fonts (login, logout, setting changes).
    virtual void refreshListData() {}
    // The membership changed: record is the user's record, or null when unknown.
    virtual void refreshMemberNotice(const QVariantMap* record) { Q_UNUSED(record); }
    // The count of unpaid orders may have changed: refresh what shows it, in place.
    virtual void refreshUnpaidOrders() {}
    // The collection page open inside this page reloads its fonts.
    virtual void updateRecommendDetailList() {}
    // This page holds a collection page as its topmost view.
    virtual bool showsCollectionDetail() const { return false; }
};

struct KXHomePageRequest {
    KXHomeViewController* owner = nullptr;
    QWidget* parent = nullptr;
    QVariantMap info;
};

using KXHomePageFactory = std::function<QWidget*(const KXHomePageRequest& request)>;

class KXHomePageRegistry : public QObject {
    Q_OBJECT
  public:
    static KXHomePageRegistry& shared();

    // Replaces an earlier factory of the identifier.
    static void registerPage(const QString& identifier, KXHomePageFactory factory);
    static void unregisterPage(const QString& identifier);
    static bool hasPage(const QString& identifier);
    static QStringList identifiers();
    // A new page (null when none is registered or the factory made none),
    // marked with its identifier.
    static QWidget* createPage(const QString& identifier, const KXHomePageRequest& request);
    // The identifier a page was made under, else its class name.
    static QString identifierOf(const QWidget* view);

  Q_SIGNALS:
    void pagesChanged();

  private:
    KXHomePageRegistry() = default;
    QHash<QString, KXHomePageFactory> m_factories;
};
