/*
 * Shows one shared menu over a window's content view and turns a click on an entry into a delegate
 * call. The popMenuWithEvent overloads only choose the entries; open attaches the menu to the
 * window, replaces the old panel, builds and places the entries, and sets size and shadow. An
 * entry carries its title as object name, and that name is what choose later compares to find the
 * delegate method. Closing hides and detaches the menu but leaves the panel in m_targetView until
 * the next open.
 */
#include "Widgets/Menu/KXRightMenuAlertView.h"

#include <QGraphicsDropShadowEffect>
#include <QLabel>
#include <QMouseEvent>

#include "Platform/UI/Fonts/SystemFont.h"
#include "Platform/UI/Layout/Layout.h"
#include "Platform/UI/Windows/ContentView.h"
#include "ServiceCore/DataCore/KXMLog.h"
#include "Widgets/Base/KXBaseButton.h"
#include "Widgets/Base/KXLabel.h"
#include "Widgets/Images/KXImages.h"

namespace {

// These titles are also the keys of the entries: menuItemWithTitle stores one as the object name,
// and choose and placeItems compare against it. Two entries with the same text could not be told
// apart.
const QString kEditTags = QStringLiteral("编辑字体标签");
const QString kSeeDemo = QStringLiteral("查看字体设计案例");
const QString kCancelTag = QStringLiteral("从该标签中取消");
const QString kDeleteFont = QStringLiteral("删除该字体");
const QString kUploadFont = QStringLiteral("同步字体至云端");
const QString kActivate = QStringLiteral("激活该字体");
const QString kDeactivate = QStringLiteral("取消激活");

constexpr int kItemGap = 5;

// The QPointer turns null by itself when the menu is destroyed, which is how
// shareRightMenuAlertView knows to make another.
QPointer<KXRightMenuAlertView>& instanceSlot() {
    static QPointer<KXRightMenuAlertView> menu;
    return menu;
}

}  // namespace

KXRightMenuAlertView::KXRightMenuAlertView() {
    initUI();
}

KXRightMenuAlertView* KXRightMenuAlertView::shareRightMenuAlertView() {
    QPointer<KXRightMenuAlertView>& menu = instanceSlot();
    // Made again when a window it lay in took it down with it.
    if (!menu) menu = new KXRightMenuAlertView;
    return menu;
}

// The cover is created before any panel, so a panel, being a later child, lies above it and gets
// its own clicks. Clicks beside the panel land on the cover.
void KXRightMenuAlertView::initUI() {
    KXBaseButton* cover = KXBaseButton::buttonWithTitle(QString(), this, [this] { removeAlertView(); });
    cover->setParent(this);
    cover->setLayerBackgroundColor(Qt::transparent);
    Layout::pinEdges(cover);
}

QList<KXBaseView*> KXRightMenuAlertView::menuItems() const {
    QList<KXBaseView*> items;
    if (!m_targetView) return items;
    for (QObject* child : m_targetView->children()) {
        // The panel's shadow effect is its child too; the cast keeps only the entries, in the
        // order they were created.
        if (auto* item = qobject_cast<KXBaseView*>(child)) items.append(item);
    }
    return items;
}

bool KXRightMenuAlertView::isShown() const {
    // After closing, the menu has no parent, so both conditions fail until it is opened again.
    return parentWidget() && isVisible();
}

void KXRightMenuAlertView::popMenuWithEvent(const QMouseEvent* event, QWidget* view, bool hasInfo,
                                            bool enableTag, bool hasActive, bool isActived) {
    QList<Entry> entries;
    if (enableTag) entries.append({kEditTags, QStringLiteral("myFontsListEditTagDay"), true});
    if (hasInfo) entries.append({kSeeDemo, QStringLiteral("alertSeeDemo")});
    // isActived only picks the title, and through it the delegate method; without hasActive it has
    // no effect.
    if (hasActive) entries.append({isActived ? kDeactivate : kActivate, QStringLiteral("rightActiveFont")});
    shareRightMenuAlertView()->open(event, view, Kind::Catalogue, entries);
}

void KXRightMenuAlertView::popMenuWithEvent(const QMouseEvent* event, QWidget* view, bool hasInfo,
                                            bool hasTag, bool hasWebFont, bool uploadFont, bool hasActive,
                                            bool isActived) {
    QList<Entry> entries{{kEditTags, QStringLiteral("myFontsListEditTagDay"), true}};
    if (hasInfo) entries.append({kSeeDemo, QStringLiteral("alertSeeDemo")});
    if (hasTag) entries.append({kCancelTag, QStringLiteral("cancleCurrent")});
    if (hasWebFont) entries.append({kDeleteFont, QStringLiteral("alertSeeDemo")});
    if (uploadFont) entries.append({kUploadFont, QStringLiteral("uploadCurrentFont")});
    if (hasActive) entries.append({isActived ? kDeactivate : kActivate, QStringLiteral("rightActiveFont")});
    shareRightMenuAlertView()->open(event, view, Kind::MyFonts, entries);
}

void KXRightMenuAlertView::popMenuWithEvent(const QMouseEvent* event, QWidget* view, int ViewType) {
    const Entry editTags{kEditTags, QStringLiteral("myFontsListEditTagDay"), true};
    QList<Entry> entries;
    // Two entries end exactly at 70: they lie at 5 to 35 and 40 to 70, with no gap below. Any
    // other ViewType opens a panel of this height without entries.
    int height = 70;
    switch (ViewType) {
        case 0:  // in the cloud
            entries = {editTags, {kSeeDemo, QStringLiteral("alertSeeDemo")}};
            break;
        case 1:  // on this computer only
            entries = {editTags, {kUploadFont, QStringLiteral("uploadCurrentFont")}};
            break;
        case 2:  // in the cloud and on this computer
            entries = {editTags,
                       {kCancelTag, QStringLiteral("cancleCurrent")},
                       {kDeleteFont, QStringLiteral("alertSeeDemo")}};
            // The third entry is the delete entry, which placeItems pulls up by 5, so it covers 70
            // to 100.
            height = 100;
            break;
        default:
            break;
    }
    shareRightMenuAlertView()->open(event, view, Kind::Fixed, entries, height);
}

// Without a view or a content view nothing changes, and a menu already open stays as it is.
// Otherwise view has to lie inside that content view, because mapTo needs an ancestor.
void KXRightMenuAlertView::open(const QMouseEvent* event, QWidget* view, Kind kind,
                                const QList<Entry>& entries, int fixedHeight) {
    QWidget* content = view ? contentViewOf(view->window()) : nullptr;
    if (!content) return;
    setParent(content);
    Layout::pinEdges(this);
    // Changing the parent hides a widget, so show has to come after setParent.
    show();
    raise();

    // The panel is placed by its bottom-left corner, y growing upwards, as the
    // menu's rules are written; the anchors turn that into Qt's frame.
    const QPointF inView = event ? event->position() : QPointF();
    const QPoint inContent = view->mapTo(content, inView.toPoint());
    int x = inContent.x();
    int y = content->height() - inContent.y();
    // Keeps the panel inside the right edge and its top edge high enough. In a content view of 800
    // by 600, a click at (700, 560) gives x 700 and y 40; x becomes 650, and y becomes 70, or 114
    // for the catalogue.
    if (content->width() < x + kPanelWidth) x = content->width() - kPanelWidth;
    const int lowest = (kind == Kind::Catalogue) ? kCatalogueBottomMargin : kBottomMargin;
    if (y <= lowest) y = lowest;

    // The old panel vanishes at once but is deleted later, since this call may come from an event
    // of one of its entries. The pointer is cleared by hand because the object still exists until
    // then.
    if (m_targetView) {
        m_targetView->hide();
        m_targetView->setParent(nullptr);
        m_targetView->deleteLater();
        m_targetView = nullptr;
    }
    auto* panel = new KXBaseView(this);
    // Must be set before the entries are made: menuItemWithTitle takes its parent from
    // m_targetView.
    m_targetView = panel;

    QList<KXBaseView*> items;
    for (const Entry& e : entries) items.append(menuItemWithTitle(e.title, e.icon, e.arrow));
    placeItems(items);

    const int n = int(items.size());
    // Each entry takes 35 with its gap, plus one closing gap, so three entries make 110.
    const int height = (kind == Kind::Fixed) ? fixedHeight : (kItemHeight + kItemGap) * n + kItemGap;
    // y is the height of the panel's top edge above the bottom, so subtracting the height gives
    // the bottom margin. With a content height of 600, y 300 and a panel of 110, the margin is 190
    // and the top edge lies at 300.
    Layout::anchor(panel).left(x).bottom(y - height).size(kPanelWidth, height);

    panel->setLayerBackgroundColor(Qt::white);
    panel->setLayerCornerRadius(4);
    auto* shadow = new QGraphicsDropShadowEffect(panel);
    // The alpha is cut to a whole number: 76 for the catalogue, 51 for the others.
    shadow->setColor(QColor(0, 0, 0, 255 * (kind == Kind::Catalogue ? 0.3 : 0.2)));
    switch (kind) {
        case Kind::Catalogue:
            shadow->setBlurRadius(8);
            shadow->setOffset(0, 0);
            break;
        case Kind::MyFonts:
            shadow->setBlurRadius(15);
            shadow->setOffset(5, 0);
            break;
        case Kind::Fixed:
            shadow->setBlurRadius(15);
            shadow->setOffset(0, -5);  // upwards, as the offset is given y-up
            break;
    }
    panel->setGraphicsEffect(shadow);
    // A child made after its parent was shown stays hidden until it is shown itself.
    panel->show();
}

// Stacks the entries from the top, carrying the next free position in top. For the three fixed
// entries it gives 5, 40 and 70, the last pulled up from 75; entries after a delete entry move up
// with it.
void KXRightMenuAlertView::placeItems(const QList<KXBaseView*>& items) {
    int top = kItemGap;
    for (int i = 0; i < items.size(); ++i) {
        KXBaseView* item = items.at(i);
        // "删除该字体" sits right under the entry above it.
        if (i > 0 && item->objectName() == kDeleteFont) top -= kItemGap;
        Layout::anchor(item).left(0).right(0).top(top).height(kItemHeight);
        top += kItemHeight + kItemGap;
    }
}

// Needs a current panel as parent. Icon, label and arrow let mouse events through, so the whole
// row acts as one target and clicks reach the delegate with the row itself as obj.
KXBaseView* KXRightMenuAlertView::menuItemWithTitle(const QString& title, const QString& iconImage,
                                                    bool hasSubItem) {
    auto* item = new KXBaseView(m_targetView);
    item->setGeometry(0, 0, 100, kItemHeight);
    item->setDelegate(this);
    item->setObjectName(title);

    auto* icon = new KXLabel(item);
    icon->setPixmap(KXImages::pixmap(iconImage, QSize(18, 18)));
    icon->setAttribute(Qt::WA_TransparentForMouseEvents);
    Layout::anchor(icon).left(5).size(18, 18).centerY();

    auto* label = new KXLabel(title, item);
    label->setFont(systemFontOfSize(12));
    QPalette pal = label->palette();
    pal.setColor(QPalette::WindowText, QColor::fromRgbF(0.2f, 0.2f, 0.2f, 1.0f));
    label->setPalette(pal);
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    // The text starts 4 pixels after the icon, which ends at 23.
    Layout::anchor(label).left(27).size(label->sizeHint().width(), label->sizeHint().height()).centerY();

    if (hasSubItem) {
        auto* arrow = new KXLabel(item);
        arrow->setPixmap(KXImages::pixmap(QStringLiteral("alertRightArrow"), QSize(20, 20)));
        arrow->setAttribute(Qt::WA_TransparentForMouseEvents);
        Layout::anchor(arrow).right(10).size(20, 20).centerY();
    }
    // Needed when an entry is added to a panel that is already visible.
    item->show();
    return item;
}

void KXRightMenuAlertView::KXBaseviewmouseDown(QMouseEvent*, KXBaseView* obj) {
    // The delegate is told while the menu is still in its window; the menu is taken down
    // afterwards.
    if (obj) choose(obj->objectName());
    removeAlertView();
}

// A title that matches no key does nothing, and neither does a known one whose delegate is not
// set. Activation entries go to activeDelegate, the rest to delegate.
void KXRightMenuAlertView::choose(const QString& title) {
    if (title == kEditTags) {
        if (auto* d = delegate()) d->KXRightMenuAlertViewEditCurrentFontTags();
    } else if (title == kSeeDemo) {
        if (auto* d = delegate()) d->KXRightMenuAlertViewSeeFontDemo();
    } else if (title == kCancelTag) {
        if (auto* d = delegate()) d->KXRightMenuAlertViewCancleCurrentFontTag();
    } else if (title == kDeleteFont) {
        if (auto* d = delegate()) d->KXRightMenuAlertViewDeleteCurrentFont();
    } else if (title == kUploadFont) {
        if (auto* d = delegate()) d->KXRightMenuAlertViewUploadCurrentFont();
    } else if (title == kActivate) {
        if (auto* d = activeDelegate()) d->KXRightMenuAlertViewActiveFont();
    } else if (title == kDeactivate) {
        if (auto* d = activeDelegate()) d->KXRightMenuAlertViewCancelActiveFont();
    }
}

void KXRightMenuAlertView::KXBaseviewmouseEntered(QEvent*, KXBaseView* obj) {
    if (obj) obj->setLayerBackgroundColor(QColor(248, 248, 248));
}

void KXRightMenuAlertView::KXBaseviewmouseExited(QEvent*, KXBaseView* obj) {
    // White is the panel's own colour, so the row blends in again.
    if (obj) obj->setLayerBackgroundColor(Qt::white);
}

void KXRightMenuAlertView::removeAlertView() {
    // Hidden, not deleted: this may run inside the click of one of its entries.
    if (m_targetView) m_targetView->hide();
    hide();
    Layout::release(this);
    // Without a parent the menu no longer dies with the window and can be attached to another one.
    setParent(nullptr);
    KXLogDebug(QStringLiteral("-------"));
}
