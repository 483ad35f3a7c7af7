#pragma once
// The customer-service page: the QR code picture of the users' chat group
// (the address in the defaults key "qq_group"), with "feedBackByQQ" until it
// arrives or when it cannot be had.

#include "Home/PersonalCenter/KXPersonalShellPage.h"

class KXPersonalFeedBack : public KXPersonalShellPage {
    Q_OBJECT
  public:
    static constexpr const char* kPlaceholderImage = "feedBackByQQ";
    explicit KXPersonalFeedBack(QWidget* parent = nullptr);
    QLabel* QQERCodeImgView() const { return m_QQERCodeImgView; }
    void upClick() {}

  private:
    QLabel* m_QQERCodeImgView = nullptr;
};
