#pragma once
// The popup telling the user until when the membership is valid: a picture
// from the service over the date line "会员有效期至：<date>", and a close
// button. It shows what it is given and removes itself when closed; widgets
// beneath get no pointer events while it covers them. Main thread only.

#include "Widgets/Base/KXBaseButton.h"
#include "Widgets/Base/KXBaseView.h"

#include <QVariantMap>

class QLabel;

class KXMemberAlertView : public KXBaseView {
    Q_OBJECT
  public:
    static constexpr const char* kDatePrefix = "会员有效期至：";

    explicit KXMemberAlertView(QWidget* parent = nullptr);

    // {"alertImg": picture address, "showText": the expiry date, shown unchanged}.
    void setInfo(const QVariantMap& info);
    QVariantMap info() const { return m_info; }
    void closeBtnClick();

    QLabel* topCenterIMG() const { return m_topCenterIMG; }
    QLabel* tipIMg() const { return m_tipIMg; }
    QLabel* showTitleLabel() const { return m_showTitleLabel; }
    KXBaseButton* closeBtn() const { return m_closeBtn; }

  private:
    void setUPUI();

    QVariantMap m_info;
    KXBaseView* m_panel = nullptr;
    QLabel* m_topCenterIMG = nullptr;
    QLabel* m_tipIMg = nullptr;
    QLabel* m_showTitleLabel = nullptr;
    KXBaseButton* m_closeBtn = nullptr;
};
