#pragma once
// The account pages' service list: "绑定手机" (only while no phone number is
// stored), "偏好设置", "联系客服", "常见问题" and "新手指引", 46 points a row,
// a separator under every row but the last. What a row opens is laid over
// the page the list belongs to. Rebuilt from scratch on every rebuild().

#include "Widgets/Base/KXBaseView.h"

#include <QList>
#include <memory>

class KXHTTPBUSINESS;
class KXPersonalCenterManageCell;

class KXPersonalServiceList : public KXBaseView {
    Q_OBJECT
  public:
    // page: what the rows' pages are laid over; separatorInset: the separators'
    // distance from both sides.
    KXPersonalServiceList(QWidget* page, int separatorInset, QWidget* parent);
    ~KXPersonalServiceList() override;

    void rebuild();
    QList<KXPersonalCenterManageCell*> rows() const;
    // The rows' height together.
    int contentHeight() const;

    void blindPhoneViewClick();
    void toSettingVierwClick();
    void customerServiceViewClick();
    void commonProblemViewClick();
    void newUserGuidanceViewClick();
    // After a claimed trial: the main window signs in again.
    static void updataMemerWithLogin();
    // The service's refusal of a trial, over page.
    static void showNoPass(QWidget* page, const QString& message);

  Q_SIGNALS:
    void rebuilt(int contentHeight);

  protected:
    void resizeEvent(QResizeEvent* event) override;

  private:
    QWidget* m_page;
    int m_separatorInset;
    std::unique_ptr<KXHTTPBUSINESS> m_business;
};
