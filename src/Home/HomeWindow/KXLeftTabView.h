#pragma once
// One entry of the main window's navigation column: an icon (its title is the
// tooltip only, the column is compact), a highlight when selected or hovered,
// and a delegate told about clicks and, for the two hover entries, about the
// pointer entering and leaving. An entry whose page is not part of the program
// yet is disabled: drawn dimmed, it reports nothing. Main thread only.

#include "Widgets/Base/KXWeakDelegate.h"

#include <QVariantMap>
#include <QWidget>

class QLabel;
class KXLeftTabView;

class KXLeftTabViewDelegate {
  public:
    virtual ~KXLeftTabViewDelegate() = default;
    virtual void tabViewTouched(KXLeftTabView* tab) {}
    virtual void KXLeftTabViewMouseEntered(const QString& identifier) {}
    virtual void KXLeftTabViewMouseExited(const QString& identifier) {}
};

class KXLeftTabView : public QWidget {
    Q_OBJECT
  public:
    static constexpr int kWidth = 100;
    static constexpr int kHeight = 40;
    // The entries that report hovering.
    static bool reportsHover(const QString& identifier);

    explicit KXLeftTabView(QWidget* parent = nullptr);

    QVariantMap infoD() const { return m_infoD; }
    // "title", "icon" (shown when not selected), "iconActive" (when selected).
    void setInfoD(const QVariantMap& info);
    QString title() const;
    QString identifier() const { return m_identifier; }
    void setIdentifier(const QString& identifier);

    KXLeftTabViewDelegate* delegate() const { return m_delegate.get(); }
    void setDelegate(KXLeftTabViewDelegate* delegate) { m_delegate = delegate; }

    bool selected() const { return m_selected; }
    void setSelected(bool selected);
    bool isCollapse() const { return m_collapse; }
    void setCollapse(bool collapse);

    QLabel* iconImg();
    QLabel* titleLabel();
    // The image name shown now.
    QString shownIcon() const { return m_shownIcon; }
    // The background painted now (invalid: clear).
    QColor backgroundColor() const { return m_background; }

    // What the pointer does, callable directly (tests, covering views).
    void mouseEntered();
    void mouseExited();

  protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool event(QEvent* event) override;

  private:
    void showIcon(const QString& name);
    void placeIcon();

    QVariantMap m_infoD;
    QString m_identifier;
    QString m_shownIcon;
    KXWeakDelegate<KXLeftTabViewDelegate> m_delegate;
    QLabel* m_iconImg = nullptr;
    QLabel* m_titleLabel = nullptr;
    QColor m_background;
    bool m_selected = false;
    bool m_collapse = false;
    bool m_hoverReported = false;  // the delegate heard the pointer enter and not yet leave
};
