#pragma once
// The one controller behind every font list (catalogue, family, and the list
// pages that come later): the rows (single records or families), their
// heights, configuring a row view, the road of a row click (download, unpack,
// record, hand the font to the font core) and the end of a row's busy state.
// A page owns one, attaches its table (the controller becomes the table's
// data source and its rows' delegate), sets its policy (list kind, row
// identifier, how families show, how many trailing empty rows) and hands it
// the owner's actions; the controller itself observes "endcellloading".
//
// Main thread only. Records are written on the main thread: every answer of
// the transport, the unpacker and the font core reaches the controller through
// a hop bound to it, so nothing runs on a controller that is gone. The work a
// finished unpack must not lose (the installed-fonts dictionary, the
// local-fonts table, the store's id lists) is done off the main thread before
// that hop.

#include "Home/HomeData/KXFontEntry.h"
#include "Home/HomeListView/KXHomeListTableCellView.h"
#include "Platform/UI/TableView/TableView.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantMap>
#include <functional>
#include <memory>

class KXHTTPBUSINESS;
class KXHTTPREQUEST;
class QWidget;

class KXFontListController : public QObject,
                             public TableViewDataSource,
                             public KXHomeListTableCellViewDeleagte {
    Q_OBJECT
  public:
    // What the page that owns the list does for the rows' buttons. Unset
    // actions do nothing.
    struct Owner {
        std::function<void()> loginClick;  // a signed-out user clicked a row
        std::function<void()> openMember;  // the member button, signed out
        std::function<void(KXBaseButton*)> familyExpand;
        std::function<void(const KXFontBaseModelPtr&)> collect;
    };

    // The pseudo path of a font kept in the member-font store.
    static QString memberFontPath(int fontid);
    // The font id of a favourites folder's "fonts" entry: a plain id (number
    // or text) or a {"fontid": id} dictionary; 0 for anything else.
    static int fontIdOfGroupEntry(const QVariant& entry);
    // True when a favourites folder of the user's groupsInfo holds the font.
    static bool isCollectedFontId(int fontid);

    explicit KXFontListController(QObject* parent = nullptr);
    ~KXFontListController() override;

    // --- Policy, set by the page ---
    // The controller serves the table's rows and is its rows' delegate.
    void attachTable(TableView* table, const QString& cellIdentifier);
    void setOwner(Owner owner) { m_owner = std::move(owner); }
    void setTable(TableView* table) { m_table = table; }
    TableView* table() const { return m_table.data(); }
    void setRowDelegate(KXHomeListTableCellViewDeleagte* delegate) { m_rowDelegate = delegate; }
    void setCellIdentifier(const QString& identifier) { m_cellIdentifier = identifier; }
    int tabTypeNum() const { return m_tabTypeNum; }
    void setTabTypeNum(int kind) { m_tabTypeNum = kind; }
    // Family entries draw as family rows (the first record stands for the
    // family and an expanded family is 35 higher); off: every record is a plain row.
    void setFamilyRows(bool on) { m_familyRows = on; }
    // The row height in force (the page's, read at every use).
    void setRowHeightSource(std::function<double()> source) { m_rowHeight = std::move(source); }
    double rowHeight() const;
    // Empty rows after the last entry (the new-fonts tag, the enterprise list).
    void setTrailingRowsSource(std::function<int()> source) { m_trailingRows = std::move(source); }
    // The busy state ends by the reported path (kinds 1 and 10) or else at the selected row.
    bool endsByPath() const { return m_tabTypeNum == 1 || m_tabTypeNum == 10; }

    // --- Rows ---
    const KXFontEntryList& rows() const { return m_rows; }
    // Replaces the rows; the selection goes back to row 0.
    void setRows(KXFontEntryList rows);
    void removeRow(int row);
    int count() const { return int(m_rows.size()); }
    // The record that stands for a row (a family's first), or none.
    KXFontBaseModelPtr recordAt(int row) const;
    int selectedRow() const { return m_selectedRow; }
    // Path given to the font core → row index text ("%zd").
    const QVariantMap& loadingCellD() const { return m_loadingCellD; }

    // --- Table data source ---
    int numberOfRowsInTableView(TableView*) override { return numberOfRows(); }
    double heightOfRow(TableView*, int row) override { return heightOfRow(row); }
    QWidget* viewForRow(TableView*, int row) override { return viewForRow(row); }
    int numberOfRows() const;
    double heightOfRow(int row) const;
    // A configured row view, or none for a trailing empty row.
    QWidget* viewForRow(int row);
    // Fills in what the machine knows of the record: its installed file, the
    // collected mark and the kind it is shown in.
    void configureRecord(KXFontBaseModel& record, int row) const;
    void reloadRow(int row);
    void reloadRows(const QList<int>& rows);

    // --- The row click road ---
    void tableViewAction(const KXFontBaseModelPtr& model);
    // Unpacks a downloaded archive, records the font and hands it to the font core.
    void activeFontsByPath(const QString& archivePath, const KXFontBaseModelPtr& model,
                           const QList<int>& rows, const QString& timingKey);
    // "endcellloading", main thread; an empty path ends the selected row.
    void endActivityCell(const QVariantMap& userInfo);
    // Records an unpacked font in the local-fonts table. Any thread.
    static void newDownloadFontInsertToLocalDB(const QVariantMap& entry);
    // What the unpacker reported, and where the font is recorded.
    struct UnpackedFont {
        int fontid = 0;
        QString fontname;
        int is_like = 0;
        bool privateFont = false;  // kept in the member-font store
        bool member = false;
        bool pathInsert = false;  // stored later by the analyser from its file
    };
    // Records a placed font (installed-fonts dictionary, local-fonts table or
    // the store's lists) and returns the path to use: the file, or the store's
    // pseudo path. A report without a file is a failure: nothing is recorded
    // and the answer is empty. Any thread.
    static QString recordUnpackedFont(const UnpackedFont& font, const QString& placed);
    static void addRecentUsed(const QString& fontid);

    KXHTTPREQUEST& REQUEST();

    // --- The rows' delegate ---
    void downloadTTFPath(const QString& path) override;
    void collectionBtnClick(const KXFontBaseModelPtr& model) override;
    void cellMouseDown(const KXFontBaseModelPtr& model) override { tableViewAction(model); }
    void fontTitleClick(const KXFontBaseModelPtr& model) override;
    void familyExpandBtnClick(KXBaseButton* button) override;
    void seeFontDemoClick(const KXFontBaseModelPtr& model) override { fontTitleClick(model); }
    void cellMemberBtnClick() override;

  Q_SIGNALS:
    // The road of a record failed (download or unpack); the row showed it.
    void transferFailed(const KXFontBaseModelPtr& model);

  private:
    void usePath(const KXFontBaseModelPtr& model, const QString& path, int row);
    void download(const KXFontBaseModelPtr& model, int row);
    void sendUsageReport(int fontid);
    void unpacked(const KXFontBaseModelPtr& model, const QList<int>& rows, const QString& timingKey,
                  const QString& usablePath, bool privateFont);
    void failed(const KXFontBaseModelPtr& model, const QList<int>& rows, const QString& timingKey);
    void endRow(int row);
    bool timed(const KXFontBaseModel& model) const { return model.is_like != 0 || m_tabTypeNum != 10; }

    QPointer<TableView> m_table;
    KXHomeListTableCellViewDeleagte* m_rowDelegate = this;
    Owner m_owner;
    QString m_cellIdentifier = QStringLiteral("KXHomeListView.collectCellID");
    int m_tabTypeNum = 0;
    bool m_familyRows = true;
    std::function<double()> m_rowHeight;
    std::function<int()> m_trailingRows;

    KXFontEntryList m_rows;
    int m_selectedRow = 0;
    QVariantMap m_loadingCellD;
    std::unique_ptr<KXHTTPREQUEST> m_request;
    std::unique_ptr<KXHTTPBUSINESS> m_business;
};
