#pragma once
// The base of nearly every panel, sheet and overlay: it keeps mouse presses,
// drags and touches to itself (and the wheel unless allowScroll), and reports
// clicks and hovering to its delegate. Origin top-left, like every Qt widget.
// Its layer comes from KXLayerView, the plain view that keeps nothing.

#include "Widgets/Base/KXLayerView.h"
#include "Widgets/Base/KXWeakDelegate.h"

class QMouseEvent;
class KXBaseView;

class KXBaseviewDelegate {
  public:
    virtual ~KXBaseviewDelegate() = default;
    virtual void KXBaseviewrightMouseDown(QMouseEvent* event) {}
    virtual void KXBaseviewotherMouseDown(QMouseEvent* event) {}
    virtual void KXBaseviewmouseEntered(QEvent* event, KXBaseView* obj) {}
    virtual void KXBaseviewmouseExited(QEvent* event, KXBaseView* obj) {}
    virtual void KXBaseviewmouseDown(QMouseEvent* event, KXBaseView* obj) {}
};

class KXBaseView : public KXLayerView {
    Q_OBJECT
  public:
    explicit KXBaseView(QWidget* parent = nullptr);

    KXBaseviewDelegate* delegate() const { return m_delegate.get(); }
    void setDelegate(KXBaseviewDelegate* delegate) { m_delegate = delegate; }

    bool allowScroll() const { return m_allowScroll; }
    void setAllowScroll(bool allow) { m_allowScroll = allow; }

  protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

  private:
    KXWeakDelegate<KXBaseviewDelegate> m_delegate;
    bool m_allowScroll = false;
};
