/*
 * Declares a row widget and the pop-up list that holds such rows, joined by two callback
 * interfaces. A row hands its button clicks up through KXGroupExtendCellDelegate, which the list
 * itself implements, and the list speaks to the outside through KXGroupExtendViewDelegate. The
 * list is also data source and delegate of its own TableView, so its row records and the mode text
 * are the state that the table's callbacks work from.
 */
#pragma once
// The small list beside the main window's navigation that unfolds while the
// pointer rests on the entry of one's own collections ("fontManage") or of the
// followed ones (any other mode). It does no work of its own: every click is
// reported to its delegate (KXSidebarCollections). Rows show two buttons while
// hovered. Main thread only.

#include "Platform/UI/TableView/TableView.h"
#include "Widgets/Base/KXBaseButton.h"
#include "Widgets/Base/KXBaseView.h"
#include "Widgets/Base/KXWeakDelegate.h"

#include <QVariantList>
#include <QVariantMap>

class QLabel;

class KXGroupExtendViewDelegate {
  public:
    virtual ~KXGroupExtendViewDelegate() = default;
    // The record comes by reference and is only sure to exist during the call; copy it
    // (QVariantMap shares its data, so that is cheap) if it is needed later.
    virtual void KXGroupExtendCellClik(const QVariantMap& record, const QString& from) = 0;
    // fristBtnClick is false for the first button, true for the second.
    virtual void KXGroupExtendBtnClik(const QVariantMap& record, bool fristBtnClick) = 0;
    virtual void KXGroupExtendBottomBtnClikFrom(const QString& from) = 0;
};

class KXGroupExtendCellDelegate {
  public:
    virtual ~KXGroupExtendCellDelegate() = default;
    // This flag and fristBtnClick of the list's delegate are both plain bools with different
    // names, so the compiler will not notice if one is passed on with the wrong sense.
    virtual void KXGroupExtendCellBtnClik(const QVariantMap& record, bool removeClick) = 0;
};

class KXGroupExtendCell : public QWidget {
    Q_OBJECT
  public:
    static constexpr const char* kIdentifier = "KXGroupExtendCellID";
    explicit KXGroupExtendCell(QWidget* parent = nullptr);

    QVariantMap info() const { return m_info; }
    void setInfo(const QVariantMap& record);
    QString from() const { return m_from; }
    void setFrom(const QString& from);
    void setDelegete(KXGroupExtendCellDelegate* delegate) { m_delegete = delegate; }

    QLabel* titleLabel() const { return m_titleLabel; }
    KXBaseButton* firstBtn() const { return m_firstBtn; }
    KXBaseButton* secBtn() const { return m_secBtn; }
    QWidget* line() const { return m_line; }
    QColor background() const { return m_background; }

    // Public, unlike enterEvent and leaveEvent, so the hover state can also be driven without a
    // real pointer event.
    void mouseEntered();
    void mouseExited();
    void btnClick(KXBaseButton* button);

  protected:
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

  private:
    QVariantMap m_info;
    QString m_from;
    QColor m_background = Qt::white;
    KXWeakDelegate<KXGroupExtendCellDelegate> m_delegete;
    QLabel* m_titleLabel = nullptr;
    KXBaseButton* m_firstBtn = nullptr;
    KXBaseButton* m_secBtn = nullptr;
    QWidget* m_line = nullptr;
};

// KXBaseView has to stay the first base: moc expects the QObject branch first, and the plain
// interfaces after it.
class KXGroupExtendView : public KXBaseView,
                          public TableViewDataSource,
                          public TableViewDelegate,
                          public KXGroupExtendCellDelegate {
    Q_OBJECT
  public:
    static constexpr int kWidth = 148;
    static constexpr int kHeight = 204;
    // Six rows take 180 of the 204 in kHeight and leave 24, so the view's height is not a whole
    // number of rows.
    static constexpr int kRowHeight = 30;
    // Being inline, the string has one instance for all files that include this header. It is
    // built at start-up, so initialisers of other globals should not read it.
    inline static const QString kOwnMode = QStringLiteral("fontManage");

    explicit KXGroupExtendView(QWidget* parent = nullptr);
    ~KXGroupExtendView() override;

    QString from() const { return m_from; }
    void setFrom(const QString& from);
    // Returns a reference to the member, so its contents change with the list's rows; take a copy
    // to keep a snapshot.
    const QVariantList& dataA() const { return m_dataA; }
    void setDataA(const QVariantList& rows);
    KXGroupExtendViewDelegate* delegate() const { return m_delegate.get(); }
    void setDelegate(KXGroupExtendViewDelegate* delegate) { m_delegate = delegate; }

    QLabel* groupExtendViewTitle() const { return m_title; }
    TableView* tableView() const { return m_tableView; }
    KXBaseButton* extendBtn() const { return m_extendBtn; }
    // The image name the bottom button shows.
    QString extendImageName() const { return m_extendImageName; }

    void tableviewCellClick(int row);
    void extendBtnClick();

    // KXGroupExtendCellDelegate
    void KXGroupExtendCellBtnClik(const QVariantMap& record, bool removeClick) override;
    // TableViewDataSource / TableViewDelegate
    int numberOfRowsInTableView(TableView* tableView) override;
    double heightOfRow(TableView* tableView, int row) override;
    QWidget* viewForRow(TableView* tableView, int row) override;
    void rowClicked(TableView* tableView, int row) override;

  private:
    QString m_from;
    QVariantList m_dataA;
    QString m_extendImageName;
    KXWeakDelegate<KXGroupExtendViewDelegate> m_delegate;
    QLabel* m_title = nullptr;
    TableView* m_tableView = nullptr;
    KXBaseButton* m_extendBtn = nullptr;
};
