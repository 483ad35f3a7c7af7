#pragma once
// An overlay for typing a preview text: a dimmed cover with a panel holding a
// framed text field and a confirm button. The confirm button passes the text
// as it is; Return passes at most its first 12 UTF-16 units; a paste replaces
// the whole text; a click on the cover outside the panel closes it unconfirmed.

#include "Widgets/Base/KXBaseButton.h"
#include "Widgets/Base/KXBaseView.h"
#include "Widgets/Base/KXWeakDelegate.h"

class QLineEdit;

class KXHomeEditStrViewDelegate {
  public:
    virtual ~KXHomeEditStrViewDelegate() = default;
    virtual void confirmBtnClickWithString(const QString& text) = 0;
};

class KXHomeEditStrView : public KXBaseView {
    Q_OBJECT
  public:
    static constexpr int kReturnUnits = 12;

    explicit KXHomeEditStrView(QWidget* parent = nullptr);

    KXHomeEditStrViewDelegate* editDelegate() const { return m_editDelegate.get(); }
    void setEditDelegate(KXHomeEditStrViewDelegate* d) { m_editDelegate = d; }

    KXBaseView* blowView() const { return m_blowView; }
    KXBaseView* borderView() const { return m_borderView; }
    QLineEdit* textView() const { return m_textView; }
    KXBaseButton* confirmBtn() const { return m_confirmBtn; }

    void confirmBtnClick();

  protected:
    void mousePressEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void finish(const QString* text);

    KXBaseView* m_blowView;
    KXBaseView* m_borderView;
    QLineEdit* m_textView;
    KXBaseButton* m_confirmBtn;
    KXWeakDelegate<KXHomeEditStrViewDelegate> m_editDelegate;
};
