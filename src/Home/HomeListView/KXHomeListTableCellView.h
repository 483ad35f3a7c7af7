#pragma once
// The one row view of every font list (catalogue, family, search, member list,
// favourites, recognition results). It shows one KXFontBaseModel, decided by
// KXHomeListCellPresenter, and reports what the user does to its owner.
//
// Rows are recycled by the table: setModel may hand the row another record at
// any time. So nothing that belongs to a font lives in the row: its transfer
// and its toggle's request are the font's (KXFontTransfers), which the row
// observes and draws whatever record it shows, and they end by their own
// answers, not by the row. Images and delayed reactions are bound to the row
// and act on the record the row shows when they fire. Main thread only.

#include "Home/HomeData/KXFontBaseModel.h"
#include "Home/HomeListView/KXHomeListCellPresenter.h"
#include "Platform/UI/Scrolling/LiveScroll.h"
#include "Widgets/Base/KXBaseButton.h"
#include "Widgets/Base/KXBaseTextField.h"
#include "Widgets/Base/KXWeakDelegate.h"
#include "Widgets/Menu/KXRightMenuAlertView.h"

#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>

class FontPreviewView;
class KXActiveFontImageView;
class KXListCellProgressView;
class progressView;
class KXHTTPBUSINESS;

class QLabel;

// The owner of a row (every list that uses it).
class KXHomeListTableCellViewDeleagte {
  public:
    virtual ~KXHomeListTableCellViewDeleagte() = default;
    virtual void downloadTTFPath(const QString& path) = 0;
    // With no record: nobody is signed in, ask for sign-in.
    virtual void collectionBtnClick(const KXFontBaseModelPtr& model) = 0;
    virtual void cellMouseDown(const KXFontBaseModelPtr& model) = 0;
    virtual void fontTitleClick(const KXFontBaseModelPtr& model) = 0;
    // The button's identifier (object name) is the record's row number.
    virtual void familyExpandBtnClick(KXBaseButton* button) = 0;
    virtual void seeFontDemoClick(const KXFontBaseModelPtr& model) = 0;
    virtual void cellMemberBtnClick() = 0;
};

// The clock of the rows' delayed reactions (0.3, 1, 4 and 5 seconds).
// Replaceable so tests can move time by hand.
class KXHomeListCellTimers {
  public:
    virtual ~KXHomeListCellTimers() = default;
    // Runs fn after ms on the main thread, dropped when context is gone.
    virtual void after(QObject* context, int ms, std::function<void()> fn);
    static KXHomeListCellTimers& current();
    static void setCurrent(KXHomeListCellTimers* timers);  // nullptr: real timers; not owned
};

class KXHomeListTableCellView : public QWidget,
                                public KXBaseButtonDelegate,
                                public KXBaseTextFieldDelegate,
                                public KXRightMenuAlertViewDelegate,
                                public KXRightMenuActiveAlertViewDelegate {
    Q_OBJECT
  public:
    // The largest a font list shows a preview picture: as high as the tallest
    // row's (180 / 3.5 points), no wider than a list; a larger one is decoded to fit.
    static constexpr QSize kPreviewShownAtMost{1600, 52};

    explicit KXHomeListTableCellView(QWidget* parent = nullptr);
    ~KXHomeListTableCellView() override;
    static KXHomeListTableCellView* initWithFrame(const QRect& frame, QWidget* parent = nullptr);

    // --- Drawing ---
    KXFontBaseModelPtr model() const { return m_model; }
    void setModel(const KXFontBaseModelPtr& model);
    // A font of the machine that the catalogue does not hold, with a sample text.
    void reloadSystemFontData(const QString& text, const KXFontBaseModelPtr& model);
    const KXHomeListCellLook& look() const { return m_look; }

    // --- What the owner sets ---
    KXHomeListTableCellViewDeleagte* delegate() const { return m_delegate.get(); }
    void setDelegate(KXHomeListTableCellViewDeleagte* delegate) { m_delegate = delegate; }
    quint64 cellType() const { return m_cellType; }
    void setCellType(quint64 type) { m_cellType = type; }
    bool isSearchResult() const { return m_isSearchResult; }
    void setIsSearchResult(bool value) { m_isSearchResult = value; }

    // --- Computed ---
    bool isPurchased() const { return m_look.isPurchased; }
    // The shown font's archive is fetched or unpacked, and the circle shows it
    // (the toggle turns instead while a row click waits to activate the font).
    bool isDownloading() const;
    // The toggle shows "loading": its activation request runs, or a row click
    // waits for the font to activate it.
    bool isActivating() const;
    double totalBtnWidth() const { return m_look.totalBtnWidth; }
    // The toggle takes clicks (not while a request for the shown font runs).
    bool isActiveGestureEnabled() const;
    // The state the row last gave its toggle (0 to 3).
    int toggleState() const { return m_toggleState; }
    // The full title (the field shows it cut at the tail when it does not fit).
    QString titleText() const { return m_titleText; }

    // Process-wide: the fontname of the font whose row was clicked last and
    // whose "homelistcellClick" has not been posted yet.
    static QString pendingClickFontName();
    static void setPendingClickFontName(const QString& name);

    // --- Views, made on first access ---
    KXBaseTextField* titleLabel();
    KXBaseTextField* familyTitleLabel();
    KXBaseButton* familyExpandBtn();
    KXBaseTextField* familyExpandLabel();
    KXActiveFontImageView* activeImageView() const { return m_activeImageView; }
    QLabel* cimageView() const { return m_cimageView; }
    QLabel* centerTitleLabel() const { return m_centerTitleLabel; }
    // The name of a font of this machine in its own face (search results among my fonts).
    FontPreviewView* centerFacePreview() const { return m_centerFacePreview; }
    QWidget* bottomView() const { return m_bottomView; }
    QLabel* state2ImgView() const { return m_state2ImgView; }
    KXBaseButton* collectionBtn() const { return m_collectionBtn; }
    KXBaseButton* verbBtn();
    KXBaseButton* seeFontDemoBtn();
    KXBaseButton* authorizeBtn() const { return m_authorizeBtn; }
    KXListCellProgressView* cellProgressView();
    // A 0 x 2 bar that no drawing shows.
    progressView* downloadview();
    KXBaseButton* aboveBtn() const { return m_aboveBtn; }
    QLabel* systemFontTextField() const { return m_systemFontTextField; }
    QWidget* bottomLine() const { return m_bottomLine; }
    // Badges in chain order (KXHomeListCellLook::Badge); null until first needed.
    QWidget* badgeView(int badge) const { return m_badges[size_t(badge)]; }
    bool hasFamilyControls() const { return m_familyExpandBtn != nullptr; }
    bool hasProgressView() const { return m_cellProgressView != nullptr; }
    bool hasPraiseButton() const { return m_verbBtn != nullptr; }

    // --- Actions ---
    void activeBtnClicked();
    void aboveBtnclick();
    void collectionBtnclick();
    void seeFontDemoClick();
    void verbBtnClick();
    void familyExpandBtnClicks(bool fromCountLabel);
    void memberBtnClick();
    void freeBtnClick();
    void personalBusiAuthorize();
    void rightMouseDown(QMouseEvent* event);
    void verbFontRequest();
    void updatePraiseBtnNum();
    // The hover look (praise, collect, see-examples, the lighter background)
    // follows the pointer: it shows while the pointer is on the row and the
    // row's list is not scrolling. Decided afresh on enter and leave, when the
    // row moves, is shown or hidden, is handed another record, and when its
    // list's live scroll starts or ends; followPointer decides now.
    void followPointer();
    bool showsHover() const { return m_hoverShown; }

    // The context menu's flags for a record; show is false when no menu opens.
    struct MenuFlags {
        bool show = false;
        bool hasInfo = false;
        bool enableTag = false;
        bool hasActive = false;
        bool isActived = false;
    };
    static MenuFlags menuFlags(const KXFontBaseModel& record, const QStringList& webActiveFontList);
    // UTF-8 JSON text to a value; nothing for no text or a parse error (logged).
    static QVariant jsonstrToDicWithJStr(const QString& text);
    // A short bounce of the see-examples button; nothing calls it.
    void seeFontDemoanimations();
    // The image scaled to cover size and cut to it around its centre.
    static QImage resizeImage(const QImage& image, const QSize& size);

    // KXBaseButtonDelegate
    void kxbasebuttonMouseEntered(KXBaseButton* button) override;
    void kxbasebuttonMouseExited(KXBaseButton* button) override;
    // KXBaseTextFieldDelegate
    void KXBaseTextFieldMouseClick(KXBaseTextField* field) override;
    void KXBaseTextFieldMousEnter(KXBaseTextField* field) override;
    void KXBaseTextFieldMouseExited(KXBaseTextField* field) override;
    // KXRightMenuAlertViewDelegate / KXRightMenuActiveAlertViewDelegate
    void KXRightMenuAlertViewEditCurrentFontTags() override;
    void KXRightMenuAlertViewSeeFontDemo() override;
    void KXRightMenuAlertViewActiveFont() override;
    void KXRightMenuAlertViewCancelActiveFont() override;

  protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    bool event(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void setUpUI();
    QWidget* ensureBadge(int badge);
    void layoutViews();
    void fitTitle();
    void placeBadges();
    void placePreview();
    void placeProgress();
    void applyTransfer();
    void showFetchCircle();
    void applyToggle(int state);
    void applyRestingToggle();
    void paintBackground(const QColor& colour);
    bool showsFont(int fontid) const { return m_model && m_model->fontid == fontid; }
    bool memberGateStops() const;
    static void showToast(const QString& text, int type);
    void postHomelistcellClick();
    void countClick();
    void activate(bool download);
    void deactivate();
    static void activationEnded(const KXFontBaseModelPtr& record, bool succeeded);
    // tell: the toast of the outcome is shown.
    static void deactivationEnded(const KXFontBaseModelPtr& record, bool succeeded, bool tell = true);
    // The service is asked to switch off a font the disk had no room for.
    static void switchOffUnwritten(const KXFontBaseModelPtr& record);
    void transferChanged(int fontid);
    void transferEnded(int fontid, bool succeeded, bool activated);
    void requestEnded(int fontid, int request, bool succeeded);
    void showSucceeded();
    void loadPreview();
    KXHTTPBUSINESS& httpBus();
    void followPointerSoon();
    bool pointerOnRow() const;
    void watchList();
    void showHover();
    void hideHover();

    KXFontBaseModelPtr m_model;
    KXWeakDelegate<KXHomeListTableCellViewDeleagte> m_delegate;
    quint64 m_cellType = 0;
    bool m_isSearchResult = false;
    KXHomeListCellLook m_look;
    QString m_titleText;
    int m_toggleState = 0;
    bool m_drawn = false;
    bool m_systemFontMode = false;
    QSize m_previewImageSize;  // of the loaded preview; empty while none
    QString m_previewAddress;
    QString m_collectImage;  // image names shown, so a redraw sets only what changed
    QString m_stateMarkImage;
    int m_praiseFontId = 0;  // the font the praise button's state is about
    QColor m_background;
    std::unique_ptr<KXHTTPBUSINESS> m_httpBus;
    bool m_hoverShown = false;
    bool m_followPending = false;
    QPointer<LiveScroll> m_listScroll;  // of the list the row lies in
    QPointer<QWidget> m_rowsView;       // the row's parent, whose enter and leave it hears
    QMetaObject::Connection m_listStarted;
    QMetaObject::Connection m_listEnded;

    KXBaseTextField* m_titleLabel = nullptr;
    KXBaseTextField* m_familyTitleLabel = nullptr;
    KXBaseButton* m_familyExpandBtn = nullptr;
    KXBaseTextField* m_familyExpandLabel = nullptr;
    KXActiveFontImageView* m_activeImageView = nullptr;
    QLabel* m_cimageView = nullptr;
    QLabel* m_centerTitleLabel = nullptr;
    FontPreviewView* m_centerFacePreview = nullptr;
    QWidget* m_bottomView = nullptr;
    QLabel* m_state2ImgView = nullptr;
    KXBaseButton* m_collectionBtn = nullptr;
    KXBaseButton* m_verbBtn = nullptr;
    KXBaseButton* m_seeFontDemoBtn = nullptr;
    KXBaseButton* m_authorizeBtn = nullptr;
    KXListCellProgressView* m_cellProgressView = nullptr;
    progressView* m_downloadview = nullptr;
    KXBaseButton* m_aboveBtn = nullptr;
    QLabel* m_systemFontTextField = nullptr;
    QWidget* m_bottomLine = nullptr;
    std::array<QWidget*, KXHomeListCellLook::BadgeCount> m_badges{};
};
