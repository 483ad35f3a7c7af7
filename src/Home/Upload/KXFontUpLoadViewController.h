#pragma once
// The content of the upload window: the queue tab lists the fonts waiting
// for or in upload, with a progress line per row, and cancels ticked ones;
// the cloud tab lists the user's fonts in the cloud and deletes selected ones.
// It is the upload engine's delegate while in use; the engine calls it on the
// main thread. Service answers and observers are bound to it.

#include "Home/Upload/KXFontUpLoadCell.h"
#include "Home/Upload/KXFontUpLoadCellModel.h"
#include "Platform/UI/CollectionView/CollectionView.h"
#include "Platform/UI/TableView/TableView.h"
#include "ServiceCore/Upload/KXFontsUpload.h"

#include <QList>
#include <QStringList>
#include <QVariantList>
#include <QWidget>

class KXBaseButton;
class QLabel;

class KXFontUpLoadViewController : public QWidget,
                                   public KXFontsUploadDelegate,
                                   public KXFontUpLoadCellDelegate,
                                   public TableViewDataSource,
                                   public TableViewDelegate,
                                   public CollectionViewDataSource {
    Q_OBJECT
  public:
    static constexpr int kCollectionTop = 10;
    static constexpr int kCollectionTopWithBanner = 80;

    explicit KXFontUpLoadViewController(QWidget* parent = nullptr);
    ~KXFontUpLoadViewController() override;

    // Fonts the user chose for this opening (local-font records with at least
    // "fontid", "fontname", "ttfPath"); they become the rows and go to the
    // engine once, when the view is next shown. Empty: the rows stay.
    void setNeedUploadData(const QVariantList& fonts);
    QVariantList needUploadData() const { return m_needUploadData; }
    // True switches to the cloud tab at once.
    void setSeeWebFonts(bool see);
    // Takes the handed-over fonts as the rows and hands the rows to the engine.
    void setKeepUpLoadingFonts(bool keep);
    // One more font while the window is open: it goes second in the queue.
    void uploadNewFontWithInfo(const QVariantMap& info);
    // The routine of each showing (also run when new fonts come while shown).
    void viewWillAppear();

    // --- the engine and the rows ---
    void KXFontsUploadWithID(const QString& key, double progress) override;
    void KXUploadCompletionHandlerWithState(bool success, const QString& key) override;
    void KXFontUpLoadCellBtnClick(int fontid) override;

    // --- user actions ---
    void queueTabClick();
    void cloudTabClick();
    void selectAllClick();
    void actionClick();
    void closeClick();

    // --- state, for the window and for tests ---
    bool isCloudTab() const { return m_cloudTab; }
    QList<KXFontUpLoadCellModelRef> upLoadDataA() const { return m_rows; }
    QStringList uploadSelectedDataA() const { return m_selected; }
    QVariantList cloudDataA() const { return m_cloud; }
    KXBaseButton* queueTabButton() const { return m_queueTab; }
    KXBaseButton* cloudTabButton() const { return m_cloudTabBtn; }
    KXBaseButton* selectAllBox() const { return m_selectAll; }
    KXBaseButton* actionButton() const { return m_action; }
    TableView* tableView() const { return m_table; }
    CollectionView* collectionView() const { return m_collection; }
    QWidget* noDataView() const { return m_noData; }
    QLabel* noDataLabel() const { return m_noDataLabel; }
    QWidget* noticeBanner() const { return m_banner; }
    QWidget* closeTip() const { return m_closeTip; }
    int collectionTopSpacing() const { return m_collectionTop; }

    // --- views ---
    int numberOfRowsInTableView(TableView* tableView) override;
    QWidget* viewForRow(TableView* tableView, int row) override;
    bool shouldSelectRow(TableView*, int) override { return false; }
    int numberOfItemsInCollectionView(CollectionView* collectionView) override;
    QWidget* itemForIndex(CollectionView* collectionView, int index) override;

  Q_SIGNALS:
    // The window should be ordered out.
    void orderOut();

  protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    void buildViews();
    void layoutViews();
    void takeHandedOverFonts();
    // Sign-out: the rows, the cloud list and the fonts handed over are dropped.
    void forgetAccount();
    // An answer asked for uid still belongs to the account signed in.
    static bool isSameAccount(const QString& uid);
    void handRowsToEngine();
    void fetchCloudList();
    void showNoData(const QString& text);
    void setQueueTitle();
    void setCloudTitle();
    void updateSelectAllBox();
    void setCollectionTop(int spacing);
    void cancelSelectedFonts();
    void deleteSelectedCloudFonts();
    void showCloseTip();
    void removeCloudFont(const QString& id);
    void reloadRowOf(const KXFontUpLoadCellModelRef& model);

    QVariantList m_needUploadData;
    bool m_seeWebFonts = false;
    bool m_keepUpLoadingFonts = false;
    QList<KXFontUpLoadCellModelRef> m_rows;
    QStringList m_selected;
    QVariantList m_cloud;
    bool m_cloudTab = false;
    int m_collectionTop = kCollectionTop;

    QWidget* m_topBar = nullptr;
    KXBaseButton* m_queueTab = nullptr;
    KXBaseButton* m_cloudTabBtn = nullptr;
    KXBaseButton* m_closeBtn = nullptr;
    KXBaseButton* m_selectAll = nullptr;
    QLabel* m_selectAllLabel = nullptr;
    KXBaseButton* m_action = nullptr;
    TableView* m_table = nullptr;
    CollectionView* m_collection = nullptr;
    QWidget* m_noData = nullptr;
    QLabel* m_noDataLabel = nullptr;
    QWidget* m_banner = nullptr;
    QWidget* m_closeTip = nullptr;
};
