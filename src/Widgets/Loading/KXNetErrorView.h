#pragma once
// The placeholder of a page whose data could not be loaded: the no-network
// picture and a retry button whose last words are a blue underlined link.

#include "Widgets/Base/KXBaseView.h"
#include "Widgets/Base/KXWeakDelegate.h"

#include <QPointer>

class QLabel;
class QPushButton;

class KXNetErrorViewDelegate {
  public:
    virtual ~KXNetErrorViewDelegate() = default;
    virtual void KXNetErrorViewRetryBtnClick() = 0;
};

class KXNetErrorView : public KXBaseView {
    Q_OBJECT
  public:
    explicit KXNetErrorView(QWidget* parent = nullptr);

    static const QString retryTitle;  // characters 8 to 11 are the link part

    KXNetErrorViewDelegate* delegate() const { return m_delegate.get(); }
    void setDelegate(KXNetErrorViewDelegate* delegate) { m_delegate = delegate; }

    QPushButton* reTryBtn() const { return m_reTryBtn; }
    QLabel* logImgView() const { return m_logImgView; }
    // The retry title as rich text: grey, the link part blue and underlined.
    static QString attributedRetryTitle(const QString& title);

    void setUPUI();
    void retryBtnClick();

  private:
    QLabel* m_logImgView = nullptr;
    QPushButton* m_reTryBtn = nullptr;
    QLabel* m_reTryLabel = nullptr;
    KXWeakDelegate<KXNetErrorViewDelegate> m_delegate;
};
