#pragma once
// The oldest account page: avatar, name, member mark or company badge, three
// counters, the published collections, the orders badge and a row of links.
// It refreshes the user with the stored token when it opens (posting nothing)
// and asks for the published collections and the counters. Main thread only.

#include "Widgets/Base/KXBaseButton.h"
#include "Widgets/Base/KXBaseView.h"

#include <QVariantMap>
#include <memory>

class KXCompanyBadge;
class KXHTTPBUSINESS;
class KXPublishedCollectionsView;
class KXRoundedImageView;
class QLabel;

class KXPersonalCenterView : public KXBaseView {
    Q_OBJECT
  public:
    explicit KXPersonalCenterView(QWidget* parent = nullptr);
    ~KXPersonalCenterView() override;

    void setUPData();
    void setUPDataWithDic(const QVariantMap& dic);
    void publishCollectionDataWithOriginData(const QVariantList& records);
    QVariantMap dic() const { return m_dic; }

    void myOriderClick();
    void settingBtnClick();
    // Opens the profile address of the record shown (a click on the avatar).
    void settingClick();
    void companyNamebuttonClick();
    void vipBtnClick();
    void myfocusBtnClick();
    void fontManagerClick();
    void offClick();
    void bcakBtnClick();

    KXPublishedCollectionsView* collections() const { return m_collections; }
    QLabel* nickName() const { return m_nickName; }
    KXBaseButton* vipButton() const { return m_vipButton; }
    KXCompanyBadge* companyBgView() const { return m_companyBgView; }
    KXBaseButton* companyManarBtn() const { return m_companyManarBtn; }
    KXRoundedImageView* avatarImg() const { return m_avatarImg; }
    // The grey panel under the row of links.
    KXBaseView* tagsBg() const { return m_tagsBg; }
    int companyBgWidth() const;
    QLabel* useDNum() const { return m_useDNum; }
    QLabel* groupsNum() const { return m_groupsNum; }
    QLabel* collectedNum() const { return m_collectedNum; }
    QLabel* orderNumLabel() const { return m_orderNumLabel; }

  protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void setUPUI();
    void relayout();
    void showCached();

    QVariantMap m_dic;
    std::unique_ptr<KXHTTPBUSINESS> m_business;
    KXRoundedImageView* m_avatarImg = nullptr;
    QLabel* m_nickName = nullptr;
    KXBaseButton* m_vipButton = nullptr;
    KXCompanyBadge* m_companyBgView = nullptr;
    KXBaseButton* m_companyManarBtn = nullptr;
    QLabel* m_useDNum = nullptr;
    QLabel* m_groupsNum = nullptr;
    QLabel* m_collectedNum = nullptr;
    QLabel* m_orderNumLabel = nullptr;
    KXPublishedCollectionsView* m_collections = nullptr;
    KXBaseView* m_tagsBg = nullptr;
    QList<KXBaseButton*> m_links;
    KXBaseButton* m_logoutBtn = nullptr;
    KXBaseButton* m_backBtn = nullptr;
    QLabel* m_versionLabel = nullptr;
};
