#pragma once
// A popover controller for filing a font into collections, shown beside a
// view. Its own view is empty: the collections' list is KXFontGroupAddView,
// which the font lists lay over themselves. Main thread only.

#include "Platform/UI/Popover/KXPopover.h"
#include "Widgets/Base/KXWeakDelegate.h"

#include <QObject>
#include <QPointer>

class QWidget;

class KXFontGroupAddDelegate {
  public:
    virtual ~KXFontGroupAddDelegate() = default;
    virtual void FontGroupAddDidChooseIndex(int index) = 0;
};

class KXFontGroupAdd : public QObject {
    Q_OBJECT
  public:
    explicit KXFontGroupAdd(QObject* parent = nullptr);
    ~KXFontGroupAdd() override;

    KXFontGroupAddDelegate* delegate() const { return m_delegate.get(); }
    void setDelegate(KXFontGroupAddDelegate* delegate) { m_delegate = delegate; }

    // Shows the popover above positioningView, made on the first call and
    // reused after. The title is not shown.
    void addfontsGroupWithSelectedTitle(const QString& title, QWidget* positioningView);
    void makePopoverIfNeeded();

    // The controller's view, empty, made on first use.
    QWidget* view();
    KXPopover* popover() const { return m_popover; }

  private:
    QPointer<QWidget> m_view;
    QPointer<KXPopover> m_popover;
    KXWeakDelegate<KXFontGroupAddDelegate> m_delegate;
};
