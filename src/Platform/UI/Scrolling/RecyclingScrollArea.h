#pragma once
// The common ground of TableView and CollectionView: a vertical scroll area
// whose viewport holds a widget only for the items on screen. A subclass
// describes the geometry (content height, item rectangles, which items meet a
// band of the content) and makes the view of an item; this class places the
// views, takes back those that leave the screen and hands them out again by
// reuse identifier.
//
// Views: the area takes ownership of every view it is given. A view with a
// reuse identifier is kept as a spare when its item leaves the screen (enough
// of them to fill the screen again, and a few more); a view without one is
// destroyed (later, never while its own event is running).

#include "Platform/UI/Scrolling/ScrollAnimator.h"

#include <QAbstractScrollArea>
#include <QColor>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QSet>
#include <utility>

class RecyclingScrollArea : public QAbstractScrollArea {
    Q_OBJECT
  public:
    explicit RecyclingScrollArea(QWidget* parent = nullptr);
    ~RecyclingScrollArea() override;

    // A spare view made earlier under identifier, or nullptr: then make a new
    // view and give it the identifier with setViewIdentifier.
    QWidget* makeViewWithIdentifier(const QString& identifier);
    // A spare of type T under identifier, or a new T carrying it.
    template <class T>
    T* makeViewWithIdentifier(const QString& identifier);

    // Makes hidden spares of type T under identifier until count are kept, and
    // keeps them while fewer are on screen: views made while the area waits
    // (a screenful of rows to come) instead of when their items arrive.
    template <class T>
    void keepSparesAhead(const QString& identifier, int count);

    static void setViewIdentifier(QWidget* view, const QString& identifier);
    static QString viewIdentifier(const QWidget* view);

    // Vertical offset of the content, in pixels. Setting it is not a live scroll.
    int contentOffset() const;
    void setContentOffset(int y);
    int contentHeight() const { return contentHeightForWidth(viewport()->width()); }

    // Painted under the views; invalid (the default) paints nothing.
    void setBackgroundColor(const QColor& color);
    QColor backgroundColor() const { return m_background; }

    // Views the area holds: on screen plus spares.
    int numberOfLiveViews() const;
    bool isLiveScrolling() const { return m_animator->isLiveScrolling(); }

  Q_SIGNALS:
    void liveScrollStarted();
    void liveScrollEnded();

  protected:
    // Geometry, in content coordinates (y grows down from the content's top).
    virtual int contentHeightForWidth(int width) const = 0;
    // The items meeting the band [top, bottom): first and one past the last.
    virtual std::pair<int, int> indexesInBand(int top, int bottom) const = 0;
    virtual QRect rectOfIndex(int index) const = 0;
    // The item under a content point, or -1.
    virtual int indexAtContentPoint(const QPoint& point) const = 0;
    // The view of an item, usually through makeViewWithIdentifier; nullptr leaves it empty.
    virtual QWidget* viewForIndex(int index) = 0;

    // Mouse press and release on the content outside any view that takes the click.
    virtual void indexPressed(int index) { Q_UNUSED(index); }
    virtual void indexClicked(int index) { Q_UNUSED(index); }
    // Painting under the views, after the background; the painter is in viewport coordinates.
    virtual void paintUnderViews(QPainter& painter) { Q_UNUSED(painter); }

    // Every item is asked for its view again; the content size is read anew.
    void reloadAllViews();
    // The items given, when on screen, are asked for their view again.
    void reloadViews(const QList<int>& indexes);
    // The content size changed, the items stay.
    void contentSizeChanged();
    // The view shown for an item, or nullptr when the item is not on screen.
    QWidget* visibleView(int index) const;
    // Items on screen: first and one past the last.
    std::pair<int, int> visibleIndexes() const;
    // Scrolls as little as needed to show the content rectangle (its top when it is taller than the screen).
    void scrollRectToVisible(const QRect& rect);
    // Content point of a viewport point.
    QPoint contentPoint(const QPoint& viewportPoint) const;

    void scrollContentsBy(int dx, int dy) override;
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

  private:
    void updateScrollRange();
    void layoutViews();
    void recycle(QWidget* view);
    void adopt(QWidget* view);
    void hideAndTrimSpares();

    ScrollAnimator* m_animator;
    QHash<int, QPointer<QWidget>> m_visible;
    QHash<QString, QList<QPointer<QWidget>>> m_spares;
    QSet<int> m_stale;
    QPointer<QWidget> m_ownSpare;  // the view an item had, while it is asked again
    int m_mostShown = 0;           // the most views on screen after a layout pass
    bool m_allStale = false;
    bool m_inLayout = false;
    bool m_layoutAgain = false;
    int m_pressedIndex = -1;
    bool m_pressActive = false;
    QColor m_background;
};

template <class T>
T* RecyclingScrollArea::makeViewWithIdentifier(const QString& identifier) {
    if (QWidget* spare = makeViewWithIdentifier(identifier)) {
        if (T* typed = dynamic_cast<T*>(spare)) return typed;
        spare->hide();
        spare->deleteLater();
    }
    T* view = new T;
    setViewIdentifier(view, identifier);
    return view;
}

template <class T>
void RecyclingScrollArea::keepSparesAhead(const QString& identifier, int count) {
    QList<QPointer<QWidget>>& spares = m_spares[identifier];
    spares.removeAll(QPointer<QWidget>());
    while (spares.size() < count) {
        T* view = new T;
        view->setParent(viewport());
        setViewIdentifier(view, identifier);
        view->ensurePolished();
        spares.append(view);
    }
    m_mostShown = std::max(m_mostShown, count);
}
