#pragma once
// The sort popover of the catalogue list: three orders under the sort button.
// The chosen order is stored under "sortingSelected" and reported to the
// delegate by its index (0 default, 1 alphabetical, 2 by popularity).
//
// The opener makes a new controller for each opening; the controller lives while
// its popover is shown and deletes itself after the popover has closed.

#include <QObject>
#include <QPointer>
#include <QStringList>

#include "Platform/UI/TableView/TableView.h"
#include "Widgets/Base/KXWeakDelegate.h"

#include "Platform/UI/Popover/KXPopover.h"
class MyPopoverRootView;
class QWidget;

class KXCustomPopoverControllerDelegate {
  public:
    virtual ~KXCustomPopoverControllerDelegate() = default;
    virtual void customPopoverControllerzDidChooseIndex(int index) = 0;
};

class KXCustomPopoverController : public QObject, public TableViewDataSource, public TableViewDelegate {
    Q_OBJECT
  public:
    static constexpr int kRowHeight = 25;

    explicit KXCustomPopoverController(QObject* parent = nullptr);
    ~KXCustomPopoverController() override;

    // Opens the popover under positioningView with title marked as the order in force.
    void editTitle(const QString& title, QWidget* positioningView);
    // The title marked in every controller's list (one for the process).
    static void selectTitle(const QString& title);
    static QString selectedTitle();
    void makePopoverIfNeeded();

    KXCustomPopoverControllerDelegate* delegate() const { return m_delegate.get(); }
    void setDelegate(KXCustomPopoverControllerDelegate* delegate) { m_delegate = delegate; }

    // The controller's view (80 x 110), made on first use.
    QWidget* view();
    KXPopover* popover() const { return m_popover; }
    MyPopoverRootView* tableList();
    QStringList dataA() const { return m_dataA; }
    void setDataA(const QStringList& entries) { m_dataA = entries; }

    // The table's action: the row clicked, -1 below the rows.
    void tableViewAction(int row);

    // Table data source and delegate.
    int numberOfRowsInTableView(TableView* tableView) override;
    double heightOfRow(TableView* tableView, int row) override;
    QWidget* viewForRow(TableView* tableView, int row) override;
    void rowClicked(TableView* tableView, int row) override;

  private:
    void viewDidLoad();

    QPointer<QWidget> m_view;
    QPointer<KXPopover> m_popover;
    MyPopoverRootView* m_tableList = nullptr;
    QStringList m_dataA;
    KXWeakDelegate<KXCustomPopoverControllerDelegate> m_delegate;
};
