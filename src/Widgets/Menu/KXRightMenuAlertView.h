#pragma once
// The context menu of a font row: a white panel drawn inside the window over a
// transparent cover of the whole content view; a click on the cover closes it.
// Each entry tells one of two delegates and closes the menu. One menu serves
// the process. Positions given to it are the mouse event's, in the view that
// received it; the panel opens with its top-left corner there, kept inside the
// window's right edge and above a bottom margin.

#include <QPointer>

#include "Widgets/Base/KXBaseView.h"

class QMouseEvent;

class KXRightMenuAlertViewDelegate {
  public:
    virtual ~KXRightMenuAlertViewDelegate() = default;
    virtual void KXRightMenuAlertViewEditCurrentFontTags() {}
    virtual void KXRightMenuAlertViewSeeFontDemo() {}
    virtual void KXRightMenuAlertViewCancleCurrentFontTag() {}
    virtual void KXRightMenuAlertViewDeleteCurrentFont() {}
    virtual void KXRightMenuAlertViewUploadCurrentFont() {}
};

class KXRightMenuActiveAlertViewDelegate {
  public:
    virtual ~KXRightMenuActiveAlertViewDelegate() = default;
    virtual void KXRightMenuAlertViewActiveFont() {}
    virtual void KXRightMenuAlertViewCancelActiveFont() {}
};

class KXRightMenuAlertView : public KXBaseView, public KXBaseviewDelegate {
    Q_OBJECT
  public:
    static constexpr int kPanelWidth = 150;
    static constexpr int kItemHeight = 30;
    static constexpr int kBottomMargin = 70;            // lowest top edge of the panel
    static constexpr int kCatalogueBottomMargin = 114;  // the same for the catalogue menu

    // The one menu, made on first use.
    static KXRightMenuAlertView* shareRightMenuAlertView();

    // The catalogue menu: "编辑字体标签" if enableTag, "查看字体设计案例" if hasInfo,
    // the activation entry if hasActive.
    static void popMenuWithEvent(const QMouseEvent* event, QWidget* view, bool hasInfo, bool enableTag,
                                 bool hasActive, bool isActived);
    // The my-fonts menu: "编辑字体标签", then one entry per flag.
    static void popMenuWithEvent(const QMouseEvent* event, QWidget* view, bool hasInfo, bool hasTag,
                                 bool hasWebFont, bool uploadFont, bool hasActive, bool isActived);
    // Fixed menus by the font's place: 0 cloud, 1 this computer only, 2 both.
    static void popMenuWithEvent(const QMouseEvent* event, QWidget* view, int ViewType);

    // The entries' delegate (hides the base view's own).
    KXRightMenuAlertViewDelegate* delegate() const { return m_menuDelegate.get(); }
    void setDelegate(KXRightMenuAlertViewDelegate* delegate) { m_menuDelegate = delegate; }
    KXRightMenuActiveAlertViewDelegate* activeDelegate() const { return m_activeDelegate.get(); }
    void setActiveDelegate(KXRightMenuActiveAlertViewDelegate* delegate) { m_activeDelegate = delegate; }

    // The current panel (kept after closing until the next opening).
    QWidget* targetView() const { return m_targetView; }
    // The entries of the current panel, top to bottom.
    QList<KXBaseView*> menuItems() const;

    // Adds one entry to the current panel; the caller places it.
    KXBaseView* menuItemWithTitle(const QString& title, const QString& iconImage, bool hasSubItem);
    void removeAlertView();
    bool isShown() const;
    // Entries of the fixed menus that do nothing.
    void editFontTag() {}
    void seeFontDemo() {}

    void KXBaseviewmouseDown(QMouseEvent* event, KXBaseView* obj) override;
    void KXBaseviewmouseEntered(QEvent* event, KXBaseView* obj) override;
    void KXBaseviewmouseExited(QEvent* event, KXBaseView* obj) override;

  private:
    enum class Kind { Catalogue, MyFonts, Fixed };
    struct Entry {
        QString title;
        QString icon;
        bool arrow = false;
    };

    KXRightMenuAlertView();
    void initUI();
    // Opens a panel with the entries at the event's place; fixedHeight > 0 keeps that height.
    void open(const QMouseEvent* event, QWidget* view, Kind kind, const QList<Entry>& entries,
              int fixedHeight = 0);
    void placeItems(const QList<KXBaseView*>& items);
    void choose(const QString& title);

    KXWeakDelegate<KXRightMenuAlertViewDelegate> m_menuDelegate;
    KXWeakDelegate<KXRightMenuActiveAlertViewDelegate> m_activeDelegate;
    QPointer<QWidget> m_targetView;
};
