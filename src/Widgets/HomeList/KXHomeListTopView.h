#pragma once
// The strip above a font list that looks like a search box: a capsule with a
// magnifier and "搜索字体". It takes no typing; a click on the capsule or its text
// tells the owner (delegate and block), which opens its search page.

#include <QWidget>
#include <functional>

#include "Widgets/Base/KXBaseView.h"

class QLabel;

class KXHomeListTopViewDelegate : public KXBaseviewDelegate {
  public:
    virtual void homeListTopViewSearchClick() {}
};

class KXHomeListTopView : public QWidget, public KXBaseviewDelegate {
    Q_OBJECT
  public:
    explicit KXHomeListTopView(QWidget* parent = nullptr);

    // Re-reads the theme after a day/night switch.
    void refreshHomeListTopViewUI();

    KXHomeListTopViewDelegate* delegate() const { return m_delegate.get(); }
    void setDelegate(KXHomeListTopViewDelegate* delegate) { m_delegate = delegate; }
    std::function<void()> searchBlock;

    KXBaseView* bgview() const { return m_bgview; }
    QLabel* iconImg() const { return m_iconImg; }
    QLabel* textFiled() const { return m_textFiled; }
    QColor backgroundColor() const { return m_layer.backgroundColor; }

    // The search action: a press on the capsule, or a click on the text.
    void KXBaseviewmouseDown(QMouseEvent* event, KXBaseView* obj) override;

  protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    KXBaseView* m_bgview;
    QLabel* m_iconImg;
    QLabel* m_textFiled;
    KXLayer m_layer;
    KXWeakDelegate<KXHomeListTopViewDelegate> m_delegate;
};
