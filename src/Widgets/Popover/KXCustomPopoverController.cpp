/*
 * Runs the sort popover from opening to choice. Opening builds the view, table and popover on
 * demand, stores the title to mark, and reloads the table, which asks back for its rows. A click
 * stores the chosen title in the user defaults, closes the popover and then tells the delegate the
 * row. The marked title is one string for the process, so it outlives each controller.
 */
#include "Widgets/Popover/KXCustomPopoverController.h"

#include <QWidget>

#include "Platform/Defaults/UserDefaults.h"
#include "Platform/UI/Layout/Layout.h"
#include "Platform/UI/Popover/KXPopover.h"
#include "ServiceCore/DataCore/KXDefaultsKeys.h"
#include "ServiceCore/DataCore/KXThemeManager.h"
#include "Widgets/Popover/KXCustomPopoverCell.h"
#include "Widgets/Popover/MyPopoverRootView.h"

namespace {

QString& selectedSlot() {
    static QString title;  // shared by every controller, kept between openings
    return title;
}

const QString kCellID = QStringLiteral("collectCellID");

}  // namespace

KXCustomPopoverController::KXCustomPopoverController(QObject* parent) : QObject(parent) {}

KXCustomPopoverController::~KXCustomPopoverController() {
    // The view lives in the popover once shown; the popover takes it along.
    if (m_popover)
        delete m_popover.data();
    else
        delete m_view.data();
}

void KXCustomPopoverController::selectTitle(const QString& title) {
    selectedSlot() = title;
}

QString KXCustomPopoverController::selectedTitle() {
    return selectedSlot();
}

QWidget* KXCustomPopoverController::view() {
    // A guarded pointer turns null when the view is deleted elsewhere, for instance along with its
    // popover, so the test never sees a dangling address.
    if (!m_view) {
        m_view = new QWidget;
        m_view->resize(80, 110);
        viewDidLoad();
    }
    return m_view;
}

void KXCustomPopoverController::viewDidLoad() {
    // Entries given through setDataA before the view is first made are kept; the three standard
    // orders fill in only for an empty list.
    if (m_dataA.isEmpty())
        m_dataA = {QStringLiteral("默认排序"), QStringLiteral("字母排序"), QStringLiteral("热度排序")};
    MyPopoverRootView* table = tableList();
    table->setParent(m_view);
    Layout::pinEdges(table);
}

MyPopoverRootView* KXCustomPopoverController::tableList() {
    if (!m_tableList) {
        m_tableList = new MyPopoverRootView;
        m_tableList->setDataSource(this);
        m_tableList->setDelegate(this);
        m_tableList->setSelectionHighlight(false);
        m_tableList->setRowHeight(kRowHeight);
        m_tableList->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        m_tableList->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        m_tableList->setFrameShape(QFrame::NoFrame);
        m_tableList->setFocusPolicy(Qt::NoFocus);
        m_tableList->setBackgroundColor(KXThemeManager::themeManager().RightBGC());
    }
    return m_tableList;
}

void KXCustomPopoverController::makePopoverIfNeeded() {
    if (m_popover) return;
    m_popover = new KXPopover(view());
    // The signal comes from the popover that the destructor deletes, so the controller must not
    // die inside the handler; deleteLater waits for the event loop.
    connect(m_popover, &KXPopover::didClose, this, [this] { deleteLater(); });
}

void KXCustomPopoverController::editTitle(const QString& title, QWidget* positioningView) {
    makePopoverIfNeeded();
    // Has to precede the reload below, because viewForRow compares each entry with this title.
    selectTitle(title);
    const QRect bounds = positioningView ? positioningView->rect() : QRect();
    m_popover->showRelativeToRect(bounds, positioningView, Qt::BottomEdge);
    tableList()->reloadData();
}

int KXCustomPopoverController::numberOfRowsInTableView(TableView*) {
    return int(m_dataA.size());
}

double KXCustomPopoverController::heightOfRow(TableView*, int) {
    return kRowHeight;
}

QWidget* KXCustomPopoverController::viewForRow(TableView* tableView, int row) {
    auto* cell = tableView->makeViewWithIdentifier<KXCustomPopoverCell>(kCellID);
    const QString entry = m_dataA.value(row);
    cell->setTitleString(entry);
    // Cleared first, so a cell that was marked for another entry does not keep that colour.
    cell->setIsSelected(false);
    if (entry == selectedSlot()) cell->setIsSelected(true);
    return cell;
}

void KXCustomPopoverController::rowClicked(TableView*, int row) {
    tableViewAction(row);
}

void KXCustomPopoverController::tableViewAction(int row) {
    // A click below the rows arrives as -1 and ends here, with nothing stored and the popover left
    // open.
    if (row < 0 || row >= m_dataA.size()) return;
    UserDefaults& defaults = UserDefaults::standard();
    defaults.setValue(KXDefaultsKey::sortingSelected, m_dataA.at(row));
    defaults.synchronize();
    // Closing may already schedule this object's deletion, but that is deferred, so the delegate
    // call below still runs on a live controller.
    if (m_popover) m_popover->close();
    if (KXCustomPopoverControllerDelegate* d = delegate()) d->customPopoverControllerzDidChooseIndex(row);
}
