#pragma once
// The one controller behind every font list (catalogue, family, and the list
// pages that come later): the rows (single records or families), their
// heights, configuring a row view and the road of a row click (download,
// unpack, record, hand the font to the font core). The road writes the font's
// transfer state (KXFontTransfers), which the rows draw and which only the
// transfer's own end ends; the list keeps no busy state of its own.
// A page owns one, attaches its table (the controller becomes the table's
// data source and its rows' delegate), picks its page policy
// (KXFontListPolicy: catalogue, search, folder, collection detail), sets the
// list kind, row identifier, how families show and how many trailing empty
// rows, and hands it the owner's actions; the controller itself observes
// "endcellloading". Previews of the page's own text, inline family expansion
// and the detail page of a title click are the controller's too.
//
// Main thread only. Records are written on the main thread: every answer of
// the transport, the unpacker and the font core reaches the controller through
// a hop bound to it, so nothing runs on a controller that is gone. The work a
// finished unpack must not lose (the installed-fonts dictionary, the
// local-fonts table, the store's id lists) is done off the main thread before
// that hop.

#include "Home/HomeData/KXFontEntry.h"
#include "Home/HomeListView/KXFontListPolicy.h"
#include "Home/HomeListView/KXHomeListTableCellView.h"
#include "Platform/UI/TableView/TableView.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantMap>
#include <functional>
#include <memory>
#include <optional>

class KXFontDetailView;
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
        // After an inline expansion (the page refreshes its previews).
        std::function<void()> endScroll;
        // The area the detail page is laid over; the table's parent when unset.
        std::function<QWidget*()> detailHost;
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
    const KXFontListPolicy& policy() const { return m_policy; }
    void setPolicy(const KXFontListPolicy& policy);
    int tabTypeNum() const { return m_tabTypeNum; }
    void setTabTypeNum(int kind);
    // Family entries draw as family rows (the first record stands for the
    // family and an expanded family is 35 higher); off: every record is a plain row.
    void setFamilyRows(bool on) { m_familyRows = on; }
    // The row height in force (the page's, read at every use).
    void setRowHeightSource(std::function<double()> source) { m_rowHeight = std::move(source); }
    double rowHeight() const;
    // Empty rows after the last entry (the new-fonts tag, the enterprise list).
    void setTrailingRowsSource(std::function<int()> source) { m_trailingRows = std::move(source); }
    // Rows of the table above the list's first entry (their heights and views).
    void setHeaderRows(std::function<double(int)> height, std::function<QWidget*(int)> view);
    // The table row of a list entry.
    int tableRow(int index) const { return index + m_policy.tableRowOffset; }

    // --- Rows ---
    const KXFontEntryList& rows() const { return m_rows; }
    // Replaces the rows; the selection goes back to row 0.
    void setRows(KXFontEntryList rows);
    void removeRow(int row);
    int count() const { return int(m_rows.size()); }
    // The record that stands for a row (a family's first), or none.
    KXFontBaseModelPtr recordAt(int row) const;
    int selectedRow() const { return m_selectedRow; }

    // --- Table data source (table rows, header rows included) ---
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
    // Entries of the list, redrawn in their table rows.
    void reloadRow(int row);
    void reloadRows(const QList<int>& rows);
    // An entry changed elsewhere (added to a collection): its row, or the table.
    void refreshowCell(int index);

    // --- Previews of the page's own text for the rows around the visible ones ---
    static constexpr int kPreviewWindow = 100;
    static constexpr int kPreviewLead = 40;
    // The entries (start, length) asked for when the first visible one is
    // firstVisible: from 40 before it, 100 at most; none for an empty list.
    static std::optional<std::pair<int, int>> previewWindow(int firstVisible, int count);
    // The ids sent for a window: every record of a family, or its first (policy).
    QStringList previewIds(int start, int length) const;
    // Asks the service for pictures of the text for the window of visible rows
    // (nothing for an empty text); answers to earlier requests are dropped.
    void changeFontImage(const QString& customStr);
    // Every record draws text locally instead of its picture; nothing is asked of the service.
    void setLocalTitles(const QString& text);
    // The catalogue's own pictures again on the records read from the catalogue
    // (a preview text's pictures replaced them); pictures still on their way are dropped.
    void restoreCataloguePictures();
    // Puts an answer's pictures on the window's records: matched off the main
    // thread, written on it, then the window's rows redraw.
    void getNewShowData(const QVariantList& lists, int start, int length);

    // --- Family expansion ---
    // Shows (on) or hides the later fonts of the family at an entry, right under it.
    void expandFamilyInline(int index, bool on);
    // A result that is one family arrives expanded.
    void autoExpandFamilyFont();
    // Whether the family button of an entry expands inline (else the owner opens its family list).
    bool expandsInline() const;

    // --- Font detail ---
    // Lays the detail page of a payload over the owner's area.
    KXFontDetailView* openFontDetail(const QVariantMap& payload);

    // --- The row click road ---
    void tableViewAction(const KXFontBaseModelPtr& model);
    // Unpacks a downloaded archive, records the font and hands it to the font core.
    void activeFontsByPath(const QString& archivePath, const KXFontBaseModelPtr& model,
                           const QString& timingKey);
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
        // The member store keeps private fonts, and the local-fonts table gets a
        // row; off: the file is recorded in the installed-fonts file and used by its path.
        bool recordPrivately = true;
    };
    // Records a placed font (installed-fonts dictionary, local-fonts table or
    // the store's lists) and returns the path to use: the file, or the store's
    // pseudo path. A report without a file is a failure: nothing is recorded
    // and the answer is empty. Any thread.
    static QString recordUnpackedFont(const UnpackedFont& font, const QString& placed);
    static void addRecentUsed(const QString& fontid);

    KXHTTPREQUEST& REQUEST();
    // The unpacking step: the font core's unless replaced. Its blocks may run on any thread.
    using Unpacker = std::function<void(
        const QString& archive, bool privateFont, int fontid, std::function<void(double)> progress,
        std::function<void(const QString&)> success, std::function<void(const QString&)> fail)>;
    void setUnpacker(Unpacker unpacker) { m_unpacker = std::move(unpacker); }

    // --- The rows' delegate ---
    void downloadTTFPath(const QString& path) override;
    void collectionBtnClick(const KXFontBaseModelPtr& model) override;
    void cellMouseDown(const KXFontBaseModelPtr& model) override { tableViewAction(model); }
    void fontTitleClick(const KXFontBaseModelPtr& model) override;
    void familyExpandBtnClick(KXBaseButton* button) override;
    void seeFontDemoClick(const KXFontBaseModelPtr& model) override { fontTitleClick(model); }
    void cellMemberBtnClick() override;

  Q_SIGNALS:
    // The road of a record failed (download or unpack); its rows show it.
    void transferFailed(const KXFontBaseModelPtr& model);

  private:
    void usePath(const KXFontBaseModelPtr& model, const QString& path, int row);
    void download(const KXFontBaseModelPtr& model, int row);
    void sendUsageReport(int fontid);
    void unpacked(const KXFontBaseModelPtr& model, const QString& timingKey, const QString& usablePath,
                  bool privateFont);
    // why: what the user is told instead of a network failure (no room on the disk), if anything.
    void failed(const KXFontBaseModelPtr& model, const QString& timingKey, const QString& why = QString());
    void reloadRecord(const KXFontBaseModelPtr& model);
    int headerRows() const { return m_policy.tableRowOffset; }
    void markBusy(KXFontBaseModel& m) const;
    bool timed(const KXFontBaseModel& model) const { return model.is_like != 0 || m_tabTypeNum != 10; }

    QPointer<TableView> m_table;
    KXHomeListTableCellViewDeleagte* m_rowDelegate = this;
    Owner m_owner;
    QString m_cellIdentifier = QStringLiteral("KXHomeListView.collectCellID");
    int m_tabTypeNum = 0;
    KXFontListPolicy m_policy = KXFontListPolicy::catalogue();
    std::function<double(int)> m_headerHeight;
    std::function<QWidget*(int)> m_headerView;
    int m_previewRequest = 0;  // the latest preview request; older answers are dropped
    bool m_familyRows = true;
    std::function<double()> m_rowHeight;
    std::function<int()> m_trailingRows;

    KXFontEntryList m_rows;
    int m_selectedRow = 0;
    std::unique_ptr<KXHTTPREQUEST> m_request;
    std::unique_ptr<KXHTTPBUSINESS> m_business;
    Unpacker m_unpacker;
};
