/*
 * Draws one row of the font list and carries out its clicks. A record given to setModel is turned
 * into a look by the presenter; the views are filled and placed from that look, then the transfer,
 * the toggle and the hover are laid over it. Activation, fetching and praise go to shared
 * services, whose answers reach the row by font id, because a view may be handed another record
 * before they come. The rows share the transfers, the user's list of activated ids and the name of
 * the last clicked font. Hover is read from the pointer's position, decided once after a burst of
 * changes.
 */
#include "Home/HomeListView/KXHomeListTableCellView.h"

#include "Home/HomeData/KXMarketingMarks.h"
#include "Home/HomeListView/KXActiveFontImageView.h"
#include "Home/HomeListView/KXListCellProgressView.h"
#include "Home/HomeListView/progressView.h"
#include "Platform/Defaults/UserDefaults.h"
#include "Platform/Dispatch/Dispatch.h"
#include "Platform/Json/Json.h"
#include "Platform/Notifications/KXNotificationCenter.h"
#include "Platform/UI/Fonts/FontPreviewView.h"
#include "Platform/UI/Fonts/SystemFont.h"
#include "Platform/UI/ImageLoader/ImageLoader.h"
#include "Platform/UI/Windows/KXMainWindowRegistry.h"
#include "Platform/Workspace/Workspace.h"
#include "ServiceCore/DataCore/KXDefaultsKeys.h"
#include "ServiceCore/DataCore/KXGlobalDataBase.h"
#include "ServiceCore/DataCore/KXMLog.h"
#include "ServiceCore/DataCore/KXThemeManager.h"
#include "ServiceCore/FontsCore/KXFontTransfers.h"
#include "ServiceCore/FontsCore/KXFontsCore.h"
#include "ServiceCore/FontsCore/KXMemberFontTaskMap.h"
#include "ServiceCore/NetCore/KXHTTPBUSINESS.h"
#include "UserCenter/KXUserCenterConfig.h"
#include "Widgets/Base/KXLabel.h"
#include "Widgets/Images/KXImages.h"
#include "Widgets/Images/KXShownPicture.h"
#include "Widgets/Toast/KXToast.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QCursor>
#include <QHash>
#include <QJsonDocument>
#include <QMouseEvent>
#include <QPainter>
#include <QPropertyAnimation>
#include <QSet>
#include <cmath>

namespace {

const QString kHomelistcellClick = QStringLiteral("homelistcellClick");
const QString kNetworkBad = QStringLiteral("网络不好，请稍后再试");

// A plain view that paints one colour (the anchor strip, the bottom line).
class ColourView : public QWidget {
  public:
    // Mouse events pass through to whatever lies beneath, so the strip and the line never take a
    // click meant for the row.
    explicit ColourView(QWidget* parent) : QWidget(parent) { setAttribute(Qt::WA_TransparentForMouseEvents); }
    void setColour(const QColor& colour) {
        // An unchanged colour causes no repaint; setModel sets the colours at every draw.
        if (colour == m_colour) return;
        m_colour = colour;
        update();
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        // Until setColour has been called the colour is invalid and nothing is painted.
        if (!m_colour.isValid()) return;
        QPainter(this).fillRect(rect(), m_colour);
    }

  private:
    QColor m_colour;
};

// The one name shared by all rows: aboveBtnclick writes it, postHomelistcellClick clears it, and
// setModel and applyTransfer hand it to the presenter. The static inside the function is built at
// first use.
QString& pendingName() {
    static QString name;
    return name;
}

// Null means the real timers. The pointer is only stored here, not owned.
KXHomeListCellTimers* installedTimers = nullptr;

// Fonts whose switch the service granted while their archive was still coming:
// the transfer's end tells the user (a toast that shows is never replaced).
QSet<int>& activatedWhileFetching() {
    // activationEnded inserts a font id while its archive is still running; the toast handler made
    // in the constructor takes it out when the transfer ends.
    static QSet<int> fonts;
    return fonts;
}

// The ids in the list are variants, so each is turned to text before it is compared with the
// record's id text.
bool inPraiseList(const QString& id) {
    for (const QVariant& v : user().myPraiseArray())
        if (Json::toText(v) == id) return true;
    return false;
}

void styleField(KXBaseTextField* field, qreal fontSize) {
    field->setEditable(false);
    field->setFont(systemFontOfSize(fontSize));
    field->setTextMargins(0, 0, 0, 0);
}

// The label lets the mouse through, so one stacked above the row's cover, such as the state mark,
// leaves the click to the cover.
QLabel* plainLabel(QWidget* parent) {
    auto* label = new KXLabel(parent);
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    return label;
}

}  // namespace

// ---------------------------------------------------------------- timers

void KXHomeListCellTimers::after(QObject* context, int ms, std::function<void()> fn) {
    Dispatch::after(context, ms, std::move(fn));
}

// Timers put in by setCurrent win over the real ones. The choice is made at every call, so a
// change applies to the next delay asked for, not to those already running.
KXHomeListCellTimers& KXHomeListCellTimers::current() {
    static KXHomeListCellTimers real;
    return installedTimers ? *installedTimers : real;
}

// Whoever installs timers must keep them alive until setCurrent is called again, with null to
// return to the real ones.
void KXHomeListCellTimers::setCurrent(KXHomeListCellTimers* timers) {
    installedTimers = timers;
}

// ---------------------------------------------------------------- creation

KXHomeListTableCellView::KXHomeListTableCellView(QWidget* parent) : QWidget(parent) {
    // The views come first: the handlers connected below and the hover logic use them without
    // checking most of them for null.
    setUpUI();
    watchList();
    // The row draws the transfer of the font it shows; it keeps none itself.
    KXFontTransfers& transfers = KXFontTransfers::shared();
    // The shared transfers report every font to every row; each handler drops the fonts its row
    // doesn't show.
    connect(&transfers, &KXFontTransfers::changed, this, &KXHomeListTableCellView::transferChanged);
    connect(&transfers, &KXFontTransfers::ended, this, &KXHomeListTableCellView::transferEnded);
    connect(&transfers, &KXFontTransfers::requestEnded, this,
            [this](int fontid, KXFontTransfers::Request request, bool succeeded) {
                requestEnded(fontid, int(request), succeeded);
            });
    // One toast per transfer, whichever rows show it.
    static const QMetaObject::Connection toasts = connect(
        &transfers, &KXFontTransfers::ended, &transfers, [](int fontid, bool succeeded, bool activated) {
            // Removed before success is looked at, so a failed transfer clears the entry as well.
            // Left behind, it would make a later transfer of the same font announce an activation.
            const bool answered = activatedWhileFetching().remove(fontid);
            if (!succeeded) {
                const KXFontTransfers::State state = KXFontTransfers::shared().state(fontid);
                // A failure marked quiet says nothing; otherwise its own reason is shown, or the
                // network text when it gave none.
                if (!state.quiet) showToast(state.why.isEmpty() ? kNetworkBad : state.why, 1);
            } else if (activated || answered) {
                // A transfer that ends well without any activation, a plain fetch, shows no toast.
                showToast(QStringLiteral("字体已激活"), 3);
            }
        });
}

KXHomeListTableCellView::~KXHomeListTableCellView() = default;

// The parent owns the new row; without one the caller does.
KXHomeListTableCellView* KXHomeListTableCellView::initWithFrame(const QRect& frame, QWidget* parent) {
    auto* row = new KXHomeListTableCellView(parent);
    row->setGeometry(frame);
    return row;
}

QString KXHomeListTableCellView::pendingClickFontName() {
    return pendingName();
}

void KXHomeListTableCellView::setPendingClickFontName(const QString& name) {
    pendingName() = name;
}

// The order of creation is the stacking order: a child made later lies above its earlier siblings.
// Title and previews are made before the row's cover and lie under it; the toggle and the buttons
// are made after it and keep their own clicks. Views made on demand later also end up on top.
void KXHomeListTableCellView::setUpUI() {
    m_background = theme().listcellBGC();

    m_systemFontTextField = plainLabel(this);
    m_systemFontTextField->setFont(systemFontOfSize(28));
    QPalette black = m_systemFontTextField->palette();
    black.setColor(QPalette::WindowText, Qt::black);
    m_systemFontTextField->setPalette(black);
    // Used only by reloadSystemFontData; setModel hides it again.
    m_systemFontTextField->hide();

    // Below the row click area: anchor strip, title, preview, centre title. The
    // strip wears the row's colour: under the previews, it cuts none short of the row's edge.
    m_bottomView = new ColourView(this);
    m_titleLabel = new KXBaseTextField(this);
    styleField(m_titleLabel, 12);
    m_titleLabel->setText(QStringLiteral("疾风知劲草"));
    m_titleLabel->setDelegate(this);
    // The full title is kept apart from the label, whose text fitTitle may shorten with an
    // ellipsis.
    m_titleText = m_titleLabel->text();

    m_cimageView = plainLabel(this);
    // The label stretches its pixmap to its own geometry, so placePreview decides the picture's
    // size on screen.
    m_cimageView->setScaledContents(true);

    m_centerTitleLabel = plainLabel(this);
    m_centerTitleLabel->setFont(systemFontOfSize(26));
    m_centerTitleLabel->setText(QStringLiteral("qwertyuiopasdfghjklzxcvbnm"));
    m_centerTitleLabel->hide();
    // Inside a table's viewport a label draws with the Text role; the row colours WindowText.
    m_centerTitleLabel->setForegroundRole(QPalette::WindowText);
    m_centerFacePreview = new FontPreviewView(this);
    m_centerFacePreview->hide();

    m_aboveBtn = new KXBaseButton(this);
    m_aboveBtn->setTitle(QString());
    m_aboveBtn->setDelegate(this);
    m_aboveBtn->setCursor(Qt::ArrowCursor);
    // A left click anywhere on the cover counts as a click on the row.
    connect(m_aboveBtn, &QAbstractButton::clicked, this, [this] { aboveBtnclick(); });

    // Above it: they take their own clicks.
    m_activeImageView = KXActiveFontImageView::initWithFrame(QRect(10, 12, 24, 12), this);
    m_activeImageView->setListType(0);
    m_activeImageView->setCursor(Qt::PointingHandCursor);
    m_activeImageView->setAccessibleName(QStringLiteral("激活字体"));
    // The toggle's clicks are taken in eventFilter, not through a signal of its own.
    m_activeImageView->installEventFilter(this);

    m_collectionBtn =
        KXBaseButton::buttonWithTitle(QStringLiteral("收藏"), KXImages::pixmap("collectionDayNormal"), this,
                                      [this] { collectionBtnclick(); });
    m_collectionBtn->setParent(this);
    m_collectionBtn->setNormalFont(systemFontOfSize(11));
    m_collectionBtn->setNormalColor(theme().listCellVerbTextColor());
    m_collectionBtn->hide();

    m_state2ImgView = plainLabel(this);
    // The name of the mark now shown, so that setModel fetches a pixmap only when the name
    // changes.
    m_stateMarkImage = QStringLiteral("localState");
    m_state2ImgView->setPixmap(KXImages::pixmap(m_stateMarkImage));
    m_state2ImgView->setAlignment(Qt::AlignCenter);
    m_state2ImgView->hide();

    m_authorizeBtn =
        KXBaseButton::buttonWithTitle(QStringLiteral("商业使用免费>"), KXImages::pixmap("fontCardFreeMark"),
                                      this, [this] { personalBusiAuthorize(); });
    m_authorizeBtn->setParent(this);
    m_authorizeBtn->setNormalFont(systemFontOfSize(11));
    m_authorizeBtn->setNormalColor(QColor(236, 160, 125));
    m_authorizeBtn->hide();

    m_bottomLine = new ColourView(this);
    // No record has been drawn yet, so this pass uses the default edges of 10 and a toggle width
    // of 24.
    layoutViews();
}

KXBaseTextField* KXHomeListTableCellView::titleLabel() {
    return m_titleLabel;
}

// Made at first use, so rows that never show an expanded family's heading don't carry the field.
KXBaseTextField* KXHomeListTableCellView::familyTitleLabel() {
    if (!m_familyTitleLabel) {
        m_familyTitleLabel = new KXBaseTextField(this);
        styleField(m_familyTitleLabel, 12);
        m_familyTitleLabel->setText(QStringLiteral("家族字体"));
        m_familyTitleLabel->setTextColor(theme().listcellLabel());
        m_familyTitleLabel->hide();
    }
    return m_familyTitleLabel;
}

// Makes the button and its count label together. Code that finds m_familyExpandBtn set may
// therefore use m_familyExpandLabel without a check of its own.
KXBaseButton* KXHomeListTableCellView::familyExpandBtn() {
    if (!m_familyExpandBtn) {
        m_familyExpandBtn =
            KXBaseButton::buttonWithImage(QPixmap(), this, [this] { familyExpandBtnClicks(false); });
        m_familyExpandBtn->setParent(this);
        // A checkable button has already flipped when its click arrives, which
        // familyExpandBtnClicks counts on.
        m_familyExpandBtn->setCheckable(true);
        m_familyExpandBtn->setImageScaling(KXBaseButton::ImageScaling::AxesIndependently);
        m_familyExpandBtn->hide();

        m_familyExpandLabel = new KXBaseTextField(this);
        styleField(m_familyExpandLabel, 11);
        m_familyExpandLabel->setTextColor(theme().familyBtnNormalColor());
        m_familyExpandLabel->setText(QStringLiteral("展开"));
        m_familyExpandLabel->setToolTip(QStringLiteral("显示该家族其它字体"));
        m_familyExpandLabel->setDelegate(this);
        m_familyExpandLabel->hide();
    }
    return m_familyExpandBtn;
}

KXBaseTextField* KXHomeListTableCellView::familyExpandLabel() {
    // Called for its side effect: it makes the label if it isn't there yet.
    familyExpandBtn();
    return m_familyExpandLabel;
}

// Made at the first hover. The layout runs again after the button is stored, because the case
// button is placed from the praise button's left edge when there is one.
KXBaseButton* KXHomeListTableCellView::verbBtn() {
    if (!m_verbBtn) {
        m_verbBtn = KXBaseButton::buttonWithTitle(QStringLiteral("0"), KXImages::pixmap("verbBtnN"), this,
                                                  [this] { verbBtnClick(); });
        m_verbBtn->setParent(this);
        // The button flips itself before verbBtnClick runs, so the handler reads the new state.
        m_verbBtn->setCheckable(true);
        m_verbBtn->setAlternateImage(KXImages::pixmap("verbBtnS"));
        m_verbBtn->setNormalFont(systemFontOfSize(10));
        m_verbBtn->setNormalColor(theme().listCellVerbTextColor());
        m_verbBtn->hide();
        layoutViews();
    }
    return m_verbBtn;
}

// Made only for a record with a case to show. It is stored before layoutViews runs, which places
// it only when the pointer is set.
KXBaseButton* KXHomeListTableCellView::seeFontDemoBtn() {
    if (!m_seeFontDemoBtn) {
        m_seeFontDemoBtn =
            KXBaseButton::buttonWithTitle(QStringLiteral("查看案例"), KXImages::pixmap("seedemoImgN"), this,
                                          [this] { seeFontDemoClick(); });
        m_seeFontDemoBtn->setParent(this);
        m_seeFontDemoBtn->setLayerCornerRadius(10);
        m_seeFontDemoBtn->setDelegate(this);
        m_seeFontDemoBtn->setNormalFont(systemFontOfSize(10));
        m_seeFontDemoBtn->setNormalColor(theme().listCellCaseTextColor());
        m_seeFontDemoBtn->hide();
        layoutViews();
    }
    return m_seeFontDemoBtn;
}

progressView* KXHomeListTableCellView::downloadview() {
    if (!m_downloadview) {
        m_downloadview = new progressView(this);
        // Starts with no width and a height of 2.
        m_downloadview->setGeometry(0, 0, 0, 2);
        m_downloadview->hide();
    }
    return m_downloadview;
}

// A short hop of the case button: up 6, down, up 2, down, ending where it began.
void KXHomeListTableCellView::seeFontDemoanimations() {
    KXBaseButton* button = seeFontDemoBtn();
    // A bounce already running would make its mid-air place the new rest.
    if (button->findChild<QPropertyAnimation*>(QStringLiteral("bounce"))) return;
    const QPoint rest = button->pos();
    auto* bounce = new QPropertyAnimation(button, "pos", button);
    // The name is what the check above looks for. The animation deletes itself once stopped, after
    // which a new bounce may start.
    bounce->setObjectName(QStringLiteral("bounce"));
    bounce->setDuration(400);
    bounce->setKeyValueAt(0, rest);
    bounce->setKeyValueAt(0.3, rest - QPoint(0, 6));
    bounce->setKeyValueAt(0.6, rest);
    bounce->setKeyValueAt(0.8, rest - QPoint(0, 2));
    bounce->setKeyValueAt(1, rest);
    // The key positions are fractions of the eased progress, not of the time. With this curve 0.3
    // is reached after about 65 of the 400 milliseconds, so the first rise is quick and the end is
    // slow.
    bounce->setEasingCurve(QEasingCurve::OutQuad);
    bounce->start(QAbstractAnimation::DeleteWhenStopped);
}

// Scales the picture until it covers the size, then cuts the middle out. A 200 by 100 picture for
// 50 by 50 becomes 100 by 50 and is copied from x = 25. A null picture or an empty size gives a
// null image.
QImage KXHomeListTableCellView::resizeImage(const QImage& image, const QSize& size) {
    if (image.isNull() || size.isEmpty()) return QImage();
    const QImage cover = image.scaled(size, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
    return cover.copy((cover.width() - size.width()) / 2, (cover.height() - size.height()) / 2, size.width(),
                      size.height());
}

// The pointer is set before placeProgress is called, which returns at once without a circle.
KXListCellProgressView* KXHomeListTableCellView::cellProgressView() {
    if (!m_cellProgressView) {
        m_cellProgressView = KXListCellProgressView::initWithFrame(QRect(0, 0, 14, 14), this);
        m_cellProgressView->setAccessibleName(QStringLiteral("下载中"));
        m_cellProgressView->hide();
        placeProgress();
    }
    return m_cellProgressView;
}

QWidget* KXHomeListTableCellView::ensureBadge(int badge) {
    // A reference into the array, so the assignments below store the new view in its slot.
    QWidget*& view = m_badges[size_t(badge)];
    if (view) return view;
    switch (badge) {
        case KXHomeListCellLook::Member: {
            auto* b = KXBaseButton::buttonWithImage(KXImages::pixmap(theme().recomTopicImgStr()), this,
                                                    [this] { memberBtnClick(); });
            // The image is stretched on each axis to the size placeBadges gives it.
            b->setImageScaling(KXBaseButton::ImageScaling::AxesIndependently);
            b->setToolTip(QStringLiteral("开通会员，享会员商用授权"));
            b->setAccessibleName(b->toolTip());
            view = b;
            break;
        }
        case KXHomeListCellLook::Free: {
            auto* b = KXBaseButton::buttonWithImage(KXImages::pixmap("freeTopic"), this,
                                                    [this] { freeBtnClick(); });
            b->setImageScaling(KXBaseButton::ImageScaling::AxesIndependently);
            b->setToolTip(QStringLiteral("免费商业授权"));
            b->setAccessibleName(b->toolTip());
            view = b;
            break;
        }
        default: {
            // Indexed by badge number, so it must keep the order of the badge enum. Null entries
            // have no fixed name; the two badges that follow the theme get theirs just below.
            static const char* const initial[] = {nullptr,    nullptr,    nullptr,       nullptr,
                                                  "puhuiDay", "GBKTopic", "newestTopic", "threeDTopic"};
            auto* label = new KXLabel(this);
            label->setScaledContents(true);
            QString name = initial[badge] ? QString::fromLatin1(initial[badge]) : QString();
            if (badge == KXHomeListCellLook::Recommended) name = theme().recomTopicImgStr();
            if (badge == KXHomeListCellLook::Bought) name = theme().purchasedImgStr();
            label->setPixmap(KXImages::pixmap(name));
            view = label;
            break;
        }
    }
    view->setParent(this);
    // Starts empty so that the first image named by a look differs from it and is set by setModel.
    view->setProperty("kxImage", QString());
    view->hide();
    return view;
}

// ---------------------------------------------------------------- drawing

void KXHomeListTableCellView::setModel(const KXFontBaseModelPtr& model) {
    // Main thread only, since widgets are touched. The order below matters: praise for the old
    // record, then the new look, then the contents and visibility of the views, then the layout,
    // which measures them, and last the transfer, toggle and hover, which change what the layout
    // has placed.
    Q_ASSERT(Dispatch::isMainThread());
    if (!model) return;
    // A new record object for the same font also counts as another one, so a list read again
    // refreshes the praise state and the preview.
    const bool otherFont = !m_model || m_model->fontid != model->fontid || m_model != model;
    if (otherFont && m_verbBtn && m_model) {
        // A praise given to the record leaving the row is sent now, not lost.
        verbFontRequest();
    }
    if (otherFont) {
        m_previewImageSize = QSize();
        // It may still be up from the previous record, whose timers showed it.
        m_authorizeBtn->hide();
    }
    // Assigned only after the praise was sent, because verbFontRequest takes the font from
    // m_model.
    m_model = model;
    m_drawn = true;
    // A view used for a system font before goes back to the normal look, and its transfer handlers
    // react again.
    m_systemFontMode = false;
    m_systemFontTextField->hide();
    m_bottomView->show();

    KXHomeListCellContext context = KXHomeListCellContext::current(m_cellType, m_isSearchResult);
    // Added by hand because the name lives in this class.
    context.pendingClickFontName = pendingName();
    m_look = KXHomeListCellPresenter::present(*model, context);
    // The height is written into the record itself, so whoever reads that record afterwards sees
    // 30.
    if (m_cellType == 2) model->cellHeight = 30;

    m_titleText = m_look.title;

    // Family header.
    if (model->is_family_default) {
        // Called to make the button and label if needed; the members are used directly after it.
        familyExpandBtn();
        m_familyExpandBtn->setChecked(m_look.familyExpanded);
        m_familyExpandBtn->setImage(KXImages::pixmap(theme().familyBtnNormalImgStr()));
        m_familyExpandLabel->setText(m_look.familyCountText);
        m_familyExpandLabel->setTextColor(theme().familyBtnNormalColor());
        m_familyExpandBtn->setVisible(m_look.familyControls);
        m_familyExpandLabel->setVisible(m_look.familyControls);
        familyTitleLabel()->setVisible(m_look.familyTitleShown);
        if (m_look.familyTitleShown) {
            m_familyTitleLabel->setText(m_look.familyTitleText);
            m_familyTitleLabel->setTextColor(theme().listcellLabel());
        }
    } else if (m_familyExpandBtn) {
        // A reused view that once showed a family head puts its controls away; one that never did
        // has nothing to hide.
        m_familyExpandBtn->hide();
        m_familyExpandLabel->hide();
        if (m_familyTitleLabel) m_familyTitleLabel->hide();
    }

    // Colours.
    m_background = model->is_seleted ? theme().listcellSeleBGC() : theme().listcellBGC();
    // Colours the row and the anchor strip together, so they can't drift apart.
    paintBackground(m_background);
    static_cast<ColourView*>(m_bottomLine)->setColour(theme().filterViewTopline());
    m_titleLabel->setTextColor(theme().listcellLabel());
    if (m_collectImage != m_look.collectImage) {
        m_collectImage = m_look.collectImage;
        m_collectionBtn->setImage(KXImages::pixmap(m_collectImage));
    }

    // Preview.
    if (m_stateMarkImage != m_look.stateMarkImage) {
        m_stateMarkImage = m_look.stateMarkImage;
        m_state2ImgView->setPixmap(KXImages::pixmap(m_stateMarkImage));
    }
    m_state2ImgView->setAlignment(m_look.stateMarkAlignRight ? (Qt::AlignRight | Qt::AlignVCenter)
                                                             : Qt::AlignCenter);
    m_state2ImgView->setVisible(m_look.stateMarkShown);
    switch (m_look.preview) {
        case KXHomeListCellLook::Preview::MyFontsSearch:
        case KXHomeListCellLook::Preview::Name: {
            // The size is held at 1 or more, as a font of size zero isn't valid.
            const QFont font = systemFontOfSize(std::max(1.0, m_look.centreFontSize));
            m_centerTitleLabel->setFont(font);
            m_centerTitleLabel->setText(m_look.centreText);
            QPalette pal = m_centerTitleLabel->palette();
            pal.setColor(QPalette::WindowText, theme().locallistcellLabel());
            m_centerTitleLabel->setPalette(pal);
            // A font of this machine shows in its own face, drawn beside the main thread; the
            // label in the interface font then only places it.
            const bool ownFace = m_look.preview == KXHomeListCellLook::Preview::MyFontsSearch;
            m_centerTitleLabel->setVisible(!ownFace);
            m_centerFacePreview->setVisible(ownFace);
            if (ownFace)
                m_centerFacePreview->setPreview(m_look.centreFontPsName, m_look.centreText, font.pixelSize(),
                                                theme().locallistcellLabel());
            m_cimageView->hide();
            ImageLoader::sharedLoader().cancel(m_cimageView);
            // With the address forgotten, a picture still on its way no longer matches and is
            // dropped in loadPreview's callback; the next picture record loads its own afresh.
            m_previewAddress.clear();
            break;
        }
        case KXHomeListCellLook::Preview::Image:
            m_centerTitleLabel->hide();
            m_centerFacePreview->hide();
            m_cimageView->show();
            loadPreview();
            break;
    }

    // Badges.
    for (int i = 0; i < KXHomeListCellLook::BadgeCount; ++i) {
        const KXHomeListBadge& badge = m_look.badges[size_t(i)];
        // A hidden badge is not created just to be hidden, but one that already exists goes
        // through the loop so that it is switched off.
        QWidget* view = badge.shown ? ensureBadge(i) : m_badges[size_t(i)];
        if (!view) continue;
        // The pixmap is looked up only when the name differs from the one remembered on the view,
        // which spares the lookup while scrolling.
        if (!badge.image.isEmpty() && view->property("kxImage").toString() != badge.image) {
            view->setProperty("kxImage", badge.image);
            if (auto* b = qobject_cast<KXBaseButton*>(view))
                b->setImage(KXImages::pixmap(badge.image));
            else if (auto* l = qobject_cast<QLabel*>(view))
                l->setPixmap(KXImages::pixmap(badge.image));
        }
        // This tip belongs to the record, so it is set at every draw; ensureBadge sets fixed ones
        // for the member and free badges.
        if (i == KXHomeListCellLook::Bought) view->setToolTip(badge.toolTip);
        view->setVisible(badge.shown);
    }

    // Member font cache.
    if (m_look.isMemberFont || model->is_install == 0) {
        // The mark is only ever set here; a font missing from the cache leaves the record's flag
        // as it was.
        if (KXMemberFontTaskMap::sharedKXMemberFontTaskMap().CheckMemoryFontsWithFontID(model->fontid))
            model->isLocalFont = true;
    }

    m_bottomLine->setVisible(!m_look.bottomLineHidden);
    m_activeImageView->setVisible(m_look.toggleShown);
    m_activeImageView->setToolTip(m_look.toggleToolTip);
    m_activeImageView->setAccessibleName(m_look.toggleToolTip);

    // The layout needs the new look, texts and visible parts, so it comes after all of them.
    layoutViews();
    applyTransfer();
    // Comes after applyTransfer, which may have shown the button.
    if (m_look.collectHidden) m_collectionBtn->hide();

    // The toggle follows the service's list, unless a request for this font runs
    // or the success look was just put up.
    if (m_toggleState != 3 || otherFont) applyRestingToggle();

    // The praise button speaks of the record shown.
    if (m_verbBtn && otherFont) {
        // Ties the button's state to this font. verbFontRequest sends nothing when the id differs
        // from the record shown, so one font's praise isn't sent for another.
        m_praiseFontId = model->fontid;
        m_verbBtn->setChecked(inPraiseList(KXHomeListCellPresenter::idText(*model)));
        m_verbBtn->setTitle(QString::number(model->praise_num));
    }
    // A view handed another record (a scroll, the list read again) decides its
    // hover afresh: no enter or leave comes under a pointer at rest. The same
    // record keeps its hover, without asking the service for its count again.
    if (otherFont)
        m_hoverShown = false;
    else if (m_hoverShown && !model->is_seleted)
        paintBackground(theme().enterCellRightColor());
    followPointerSoon();
    update();
}

void KXHomeListTableCellView::loadPreview() {
    const QString address = m_look.previewAddress;
    // Only a picture that has arrived is kept. An address whose load failed has no size yet, so
    // the next draw of the record tries it again.
    if (address == m_previewAddress && !m_previewImageSize.isEmpty()) return;
    m_previewAddress = address;
    // The empty size makes placePreview use its stand-by frame until the new picture is here.
    m_previewImageSize = QSize();
    // The load may outlive the row; the callback asks this pointer before it touches anything.
    QPointer<KXHomeListTableCellView> self(this);
    // Shaped to the row's height once it is placed, not at every paint.
    KXShownPicture::load(
        m_cimageView, QUrl(address), kPreviewShownAtMost, KXShownPicture::Shape::Stretch, QPixmap(),
        [self, address](const QPixmap& image, ImageLoader::Result result) {
            // The address is compared because the view may have moved on to another record: a late
            // picture for the first one must not set the size for the second.
            if (!self || result != ImageLoader::Result::Loaded || self->m_previewAddress != address) return;
            // The size in logical pixels; only its proportions matter to placePreview.
            self->m_previewImageSize = image.deviceIndependentSize().toSize();
            self->placePreview();
        });
}

// Brings the row in line with the transfer of the font it shows. It runs at each draw and at each
// change the shared transfers report, so it must bear being repeated.
void KXHomeListTableCellView::applyTransfer() {
    // A copy of the pointer keeps the record alive to the end of the call, even if m_model is
    // replaced meanwhile.
    KXFontBaseModelPtr model = m_model;
    if (!model) return;
    KXHomeListCellContext context;
    context.pendingClickFontName = pendingName();
    context.rowCellType = m_cellType;
    const KXFontTransfers::State state = KXFontTransfers::shared().state(model->fontid);
    const KXHomeListTransfer t =
        KXHomeListCellPresenter::transfer(*model, state.progress, context, m_look.isPurchased);
    KXHomeListCellTimers& timers = KXHomeListCellTimers::current();
    // The circle is decided apart from the rest: a reused row whose new font isn't being fetched
    // stops and hides the circle of the old one.
    if (isDownloading()) {
        showFetchCircle();
    } else if (m_cellProgressView) {
        m_cellProgressView->stopAllAnimations();
        m_cellProgressView->hide();
    }
    if (!t.inFlight) return;
    if (t.authoriseTimers) {
        // The authorisation button shows from about one second to five seconds after this point.
        // The record is looked at again when the first timer fires, since the row may show a font
        // without the free mark by then.
        timers.after(this, 1000, [this] {
            if (m_model && KXMarketingMarks::isFreeMarked(m_model->marketing)) m_authorizeBtn->show();
        });
        timers.after(this, 5000, [this] { m_authorizeBtn->hide(); });
    }
    // Tells the listeners that the clicked font is ready, and forgets the pending name.
    if (t.postReady) postHomelistcellClick();
    if (t.ninetyNine) {
        if (t.showCollectNow) m_collectionBtn->show();
        // Puts the circle away after four seconds.
        timers.after(this, 4000, [this] {
            // Also while the row or its page is hidden: it must not come back with them.
            if (m_cellProgressView && !m_cellProgressView->isHidden()) {
                m_cellProgressView->stopAllAnimations();
                m_cellProgressView->hide();
            }
        });
    }
}

// Called for each change of any font's transfer. A row in system font mode keeps out, as its
// toggle is hidden.
void KXHomeListTableCellView::transferChanged(int fontid) {
    if (!showsFont(fontid) || m_systemFontMode) return;
    applyTransfer();
    // State 3 is the short success look; it is left to the timer in showSucceeded, or a progress
    // report would cut it short.
    if (m_toggleState != 3) applyRestingToggle();
}

// Redraws the toggle only. The toast comes from the single handler made in the constructor, or two
// rows with the same font would speak twice.
void KXHomeListTableCellView::transferEnded(int fontid, bool succeeded, bool activated) {
    if (!showsFont(fontid) || m_systemFontMode) return;
    const QString id = KXHomeListCellPresenter::idText(*m_model);
    // What the service's list says now, nothing more.
    m_model->isActivedFont = user().webActiveFontList().contains(id);
    if (succeeded && activated) {
        KXLogInfo(QStringLiteral("Succeed-name=%1").arg(m_model->fontname));
        showSucceeded();
    } else {
        applyRestingToggle();
    }
}

// Shows a plain text in place of the preview and skips the presenter. The mode set here makes the
// transfer and request handlers return early and moves the title in by 10; the next setModel ends
// it.
void KXHomeListTableCellView::reloadSystemFontData(const QString& text, const KXFontBaseModelPtr& model) {
    if (!model) return;
    m_model = model;
    m_systemFontMode = true;
    m_titleText = model->fontname;
    m_look.titleLeftExtra = 10;
    // No room is kept for the toggle, which is hidden below.
    m_look.toggleWidth = 0;
    m_bottomView->hide();
    m_cimageView->hide();
    ImageLoader::sharedLoader().cancel(m_cimageView);
    m_previewAddress.clear();
    m_systemFontTextField->setText(text);
    m_systemFontTextField->show();
    m_collectionBtn->hide();
    m_activeImageView->hide();
    layoutViews();
}

// ---------------------------------------------------------------- layout

void KXHomeListTableCellView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    layoutViews();
    // After a resize the pointer may lie on another row without having moved.
    followPointerSoon();
}

// Places everything from the row's size and the look. The parts build on each other: the toggle
// fixes the title, the title the badges and the cover's top, the strip's middle the previews, and
// those the progress circle. Moving a block up would make it read places from the previous layout.
void KXHomeListTableCellView::layoutViews() {
    const int W = width();
    const int H = height();
    // Before the first setModel the look holds nothing drawn, so fixed edges stand in for it.
    const double L = m_drawn ? m_look.left : 10;
    const double T = m_drawn ? m_look.top : 10;

    // Toggle, then the title on its right edge.
    const double toggleWidth = m_drawn ? m_look.toggleWidth : 24;
    m_activeImageView->setGeometry(int(L), int(T + 2), toggleWidth < 1 ? 0 : int(toggleWidth), 12);
    fitTitle();

    // Anchor strip and what hangs on it.
    const int stripTop = int(T + (m_look.recognitionStrip && m_drawn ? 15 : 20));
    // Without the recognition strip the anchor strip ends 20 above the row's bottom. In a row 100
    // high with a top of 10 it runs from 30 to 80, and its middle is what previews are centred on.
    const int stripBottom = m_look.recognitionStrip && m_drawn ? 0 : 20;
    m_bottomView->setGeometry(W - 12, stripTop, 12, std::max(0, H - stripBottom - stripTop));
    // The strip is a ruler as well as a coloured strip: the centre title, the face preview and the
    // picture take their middle line from here.
    const int stripCentre = m_bottomView->geometry().center().y();

    const QSize centreSize = m_centerTitleLabel->sizeHint();
    m_centerTitleLabel->setGeometry(int(L), stripCentre + 5 - centreSize.height() / 2, centreSize.width(),
                                    centreSize.height());
    // The face has the room up to the strip; a longer name ends in an ellipsis there.
    // A face may run taller than the interface font: room for it on the same middle line.
    const int faceHeight = std::max(centreSize.height(), int(std::ceil(2 * m_look.centreFontSize)));
    m_centerFacePreview->setGeometry(int(L), m_centerTitleLabel->geometry().center().y() - faceHeight / 2,
                                     std::max(0, m_bottomView->x() - 10 - int(L)), faceHeight);
    // The picture's frame hangs on the toggle's left edge and the strip's middle, both set above.
    placePreview();

    // A font of this machine found by the search shows its icon from the
    // toggle's place on, which its row leaves empty: 10 further left, the state
    // mark's usual place, the icon lay outside the list's margin, cut at the
    // row's edge. As wide as the icon, the mark leaves room before the title.
    const bool localIcon = m_drawn && m_look.preview == KXHomeListCellLook::Preview::MyFontsSearch;
    if (localIcon)
        m_state2ImgView->setGeometry(int(L), int(T + 5),
                                     int(m_state2ImgView->pixmap().deviceIndependentSize().width()), 10);
    else
        m_state2ImgView->setGeometry(int(L - 10), int(T + 5), 10, 10);
    // The three buttons stand from right to left, each placed from the one before. In a row 400
    // wide the collect button begins at 335, a praise button of the least width, 30, at 295, and
    // the case button at 220.
    m_collectionBtn->setGeometry(W - 15 - 50, H - 5 - 20, 50, 20);
    if (m_verbBtn) {
        const int w = std::max(30, m_verbBtn->sizeHint().width());
        m_verbBtn->setGeometry(m_collectionBtn->x() - 10 - w, H - 5 - 20, w, 20);
    }
    if (m_seeFontDemoBtn) {
        // Without a praise button the case button moves up beside the collect button.
        const int right = m_verbBtn ? m_verbBtn->x() - 10 : m_collectionBtn->x() - 10;
        m_seeFontDemoBtn->setGeometry(right - 65, H - 5 - 20, 65, 20);
    }
    m_authorizeBtn->setGeometry(10, H - 4 - 16, 130, 16);
    // The cover begins on the first line below the title. It lies above the title in the stack, so
    // starting higher would take the title's clicks and hover. The 1 is added because QRect's
    // bottom is its last line, not the one after it.
    const int aboveTop = m_titleLabel->geometry().bottom() + 1;
    m_aboveBtn->setGeometry(8, aboveTop, std::min(2000, std::max(0, W - 8)), std::max(0, H - aboveTop));
    m_systemFontTextField->setGeometry(8, 32, std::max(0, W - 16), 39);
    m_bottomLine->setGeometry(8, H - 1, std::max(0, W - 16), 1);
    // Late in the pass, because the circle takes its height from the preview or the centre title.
    placeProgress();

    if (m_familyExpandBtn) {
        m_familyExpandBtn->setGeometry(W - 16 - 11, 8, 11, 20);
        // The count label is as wide as its text plus 4 and ends where the button begins, so a
        // longer count grows to the left.
        const int w = m_familyExpandLabel->fontMetrics().horizontalAdvance(m_familyExpandLabel->text()) + 4;
        m_familyExpandLabel->setGeometry(m_familyExpandBtn->x() - w, 12, w, 15);
    }
}

// Gives the title the width its text needs, or what the row has left, then moves the badges behind
// it. In a row 400 wide with the title at 34 and 60 for the badges, 290 remain; a text of 300
// needs 304, so the label becomes 290 wide and the text is shortened to fit 286.
void KXHomeListTableCellView::fitTitle() {
    const double L = m_drawn ? m_look.left : 10;
    const double T = m_drawn ? m_look.top : 10;
    const QFontMetricsF metrics(m_titleLabel->font());
    const double left = m_systemFontMode || m_look.preview == KXHomeListCellLook::Preview::MyFontsSearch
                            ? L + 10
                            : L + (m_drawn ? m_look.toggleWidth : 24);
    const float w = float(metrics.horizontalAdvance(m_titleText) + 4);
    double a = width() - left - m_look.totalBtnWidth;
    // Only a collapsed family head gives up title width for the count and the arrow.
    const bool collapsedHead = m_model && m_model->is_family_default && !m_model->is_family_Expand;
    if (collapsedHead && m_familyExpandBtn) a -= m_familyExpandLabel->width() + m_familyExpandBtn->width();
    // Margin kept free at the row's right end.
    a -= 16;
    int titleWidth;
    QString shown = m_titleText;
    if (std::ceil(w) > a) {
        // A very narrow row can leave less than nothing; the width is then zero, not negative.
        titleWidth = std::max(0, int(a));
        shown = metrics.elidedText(m_titleText, Qt::ElideRight, std::max(0.0, a - 4));
    } else {
        titleWidth = int(std::ceil(w));
    }
    // Set only when it differs, since the layout runs at every resize and draw.
    if (m_titleLabel->text() != shown) {
        m_titleLabel->setText(shown);
        // Shows the beginning of the text, should the field be narrower than what it holds.
        m_titleLabel->setCursorPosition(0);
    }
    m_titleLabel->setGeometry(int(left), int(T), titleWidth, 15);
    // The badges begin at the title's right edge, so they move each time the title is fitted.
    placeBadges();

    // Placed also while the row itself is not shown yet (a row being drawn for the table).
    if (m_familyTitleLabel && !m_familyTitleLabel->isHidden()) {
        const QFontMetricsF fm(m_familyTitleLabel->font());
        const float fw = float(fm.horizontalAdvance(m_familyTitleLabel->text()) + 4);
        // The family heading begins at 8 and shares its line with the count and the button, so
        // both widths come off as well.
        double fa = width() - 8;
        if (m_familyExpandBtn) fa -= m_familyExpandLabel->width() + m_familyExpandBtn->width();
        fa -= 16;
        m_familyTitleLabel->setGeometry(8, 10, std::ceil(fw) > fa ? std::max(0, int(fa)) : int(std::ceil(fw)),
                                        15);
    }
}

// Walks from the title's right edge, adding each badge's gap and width. Both are added whether or
// not the badge is shown, so a hidden badge takes no room only if its look has them at zero.
void KXHomeListTableCellView::placeBadges() {
    // One height per badge, in the order of the badge enum; a new badge needs an entry here and in
    // ensureBadge.
    static const int heights[] = {12, 14, 12, 12, 16, 12, 12, 12};
    double x = m_titleLabel->geometry().right() + 1;
    const int centre = m_titleLabel->geometry().center().y() + 1;
    for (int i = 0; i < KXHomeListCellLook::BadgeCount; ++i) {
        const KXHomeListBadge& badge = m_look.badges[size_t(i)];
        x += badge.gap;
        if (QWidget* view = m_badges[size_t(i)]) {
            const int h = heights[i];
            // The running position stays fractional and is rounded only for placing, so the errors
            // don't add up. With the title ending at 100, a gap of 4 and a width of 30.5, the
            // badge stands at 104, and one after another gap of 4 at 139.
            view->setGeometry(int(std::lround(x)), centre - h / 2, std::max(0, int(std::lround(badge.width))),
                              h);
        }
        x += badge.width;
    }
}

void KXHomeListTableCellView::placePreview() {
    const double L = m_drawn ? m_look.left : 10;
    // No picture yet: a fixed frame of 200 by 35 stands 12 below the title.
    if (m_previewImageSize.isEmpty()) {
        m_cimageView->setGeometry(int(L), m_titleLabel->geometry().bottom() + 1 + 12, 200, 35);
        return;
    }
    // The look's height rules; 35 stands in when it gives none. The width then follows from the
    // picture's own proportions.
    const double h = m_look.cellHeight > 0 ? m_look.cellHeight : 35;
    const double w =
        KXShownPicture::followingShape(h, double(m_previewImageSize.width()) / m_previewImageSize.height());
    const int centre = m_bottomView->geometry().center().y();
    // Starts at the toggle's left edge and is centred on the anchor strip, as the centre title and
    // the face are near it.
    m_cimageView->setGeometry(m_activeImageView->x(), int(centre - h / 2), int(w), int(h));
}

void KXHomeListTableCellView::placeProgress() {
    if (!m_cellProgressView) return;
    int centre = m_cimageView->geometry().center().y();
    // With the picture hidden, the circle goes by the centre title. layoutViews hangs that title 5
    // below the strip's middle, and the 5 taken off here brings the circle back to it.
    if (m_model && m_model->cellType == 10 && m_cimageView->isHidden())
        centre = m_centerTitleLabel->geometry().center().y() - 5;
    m_cellProgressView->setGeometry(width() - 16 - 14, centre - 7, 14, 14);
}

// Row and strip are painted as two widgets, so a new row colour must go through here to reach
// both.
void KXHomeListTableCellView::paintBackground(const QColor& colour) {
    m_background = colour;
    static_cast<ColourView*>(m_bottomView)->setColour(colour);
    update();
}

void KXHomeListTableCellView::paintEvent(QPaintEvent*) {
    if (m_background.isValid()) QPainter(this).fillRect(rect(), m_background);
}

// ---------------------------------------------------------------- toggle

bool KXHomeListTableCellView::isDownloading() const {
    // True only for a plain fetch that is running; applyTransfer shows or hides the circle by it.
    if (!m_model) return false;
    const KXFontTransfers::State s = KXFontTransfers::shared().state(m_model->fontid);
    // The toggle turns instead while a row click's activation waits for the font.
    return s.running() && !s.activates && s.fetches;
}

void KXHomeListTableCellView::showFetchCircle() {
    cellProgressView()->show();
    placeProgress();
    // A circle already turning is left alone; starting it again at each progress report would make
    // it jump.
    if (!m_cellProgressView->isTurning()) m_cellProgressView->startImageRotation();
}

bool KXHomeListTableCellView::isActivating() const {
    // Two things count as activating: an open request to the service, and a running transfer that
    // a row click has told to activate at its end.
    if (!m_model) return false;
    const KXFontTransfers& transfers = KXFontTransfers::shared();
    const KXFontTransfers::State s = transfers.state(m_model->fontid);
    return transfers.request(m_model->fontid) == KXFontTransfers::Request::Activate ||
           (s.activates && s.running());
}

bool KXHomeListTableCellView::isActiveGestureEnabled() const {
    // Refuses while any request for the font is open, switching off included, or while a transfer
    // is to activate it. The state lies with the shared transfers, so a second row with the same
    // font is blocked too.
    return !m_model ||
           (KXFontTransfers::shared().request(m_model->fontid) == KXFontTransfers::Request::None &&
            !isActivating());
}

// The states used here are 0 for not activated, 1 for activated, 2 for under way and 3 for the
// short success look.
void KXHomeListTableCellView::applyToggle(int state) {
    m_toggleState = state;
    m_activeImageView->setActiveImageType(quint64(state));
}

// Works out the lasting look of the toggle from the shared state and not from what the row showed
// before, so it can be called after any change.
void KXHomeListTableCellView::applyRestingToggle() {
    if (!m_model) return;
    if (isActivating()) {
        applyToggle(2);
        return;
    }
    KXHomeListCellContext context;
    context.isMembership = user().isMembership();
    context.webActiveFontList = user().webActiveFontList();
    const QString id = KXHomeListCellPresenter::idText(*m_model);
    const bool listed = context.webActiveFontList.contains(id);
    // A member font may still stand in the user's list after membership has ended; the gate then
    // shows it as not activated.
    const bool gated = KXHomeListCellPresenter::memberGateStops(*m_model, m_look.isMemberFont,
                                                                context.isMembership, m_look.isPurchased);
    const int state = listed && !gated ? 1 : 0;
    // Kept in the look as well, so that it agrees with the toggle until the next draw.
    m_look.toggleState = state;
    m_look.toggleToolTip = state == 1 ? QStringLiteral("取消激活") : QStringLiteral("激活字体");
    m_activeImageView->setToolTip(m_look.toggleToolTip);
    m_activeImageView->setAccessibleName(m_look.toggleToolTip);
    applyToggle(state);
}

void KXHomeListTableCellView::showSucceeded() {
    applyToggle(3);
    // Only a toggle still showing success turns to active; a redraw meanwhile wins.
    KXHomeListCellTimers::current().after(this, 300, [this] {
        // If the view was handed another record or a new request began within the 300
        // milliseconds, the state is no longer 3 and this does nothing.
        if (m_toggleState == 3) applyToggle(1);
    });
}

// Asks for membership at the moment of the click, while the font's own facts come from the look
// made at the last draw.
bool KXHomeListTableCellView::memberGateStops() const {
    return m_model && KXHomeListCellPresenter::memberGateStops(*m_model, m_look.isMemberFont,
                                                               user().isMembership(), m_look.isPurchased);
}

bool KXHomeListTableCellView::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_activeImageView && event->type() == QEvent::MouseButtonRelease) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        // Counts as a click only if the button is let go over the toggle; dragging off before
        // letting go cancels it.
        if (mouse->button() == Qt::LeftButton &&
            m_activeImageView->rect().contains(mouse->position().toPoint())) {
            activeBtnClicked();
            return true;
        }
    }
    if (watched == m_activeImageView && event->type() == QEvent::MouseButtonPress) {
        // A left press is taken here and goes no further, so it doesn't reach the row; other
        // buttons pass on, which lets the context menu open over the toggle.
        return static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton;
    }
    if (watched == m_rowsView && (event->type() == QEvent::Leave || event->type() == QEvent::Enter))
        followPointerSoon();
    return QWidget::eventFilter(watched, event);
}

// The toggle's click. Membership is asked first, then login, then whether a request is already
// open; each stop returns before anything is sent.
void KXHomeListTableCellView::activeBtnClicked() {
    if (!m_model) return;
    if (memberGateStops()) {
        KXMemberFontTaskMap::sharedKXMemberFontTaskMap().memberFontClick();
        return;
    }
    if (!user().islogin()) {
        // A null record in place of a font marks a click made without a login; the menu actions
        // and the praise button do the same.
        if (auto* d = delegate()) d->collectionBtnClick(nullptr);
        return;
    }
    if (!isActiveGestureEnabled()) return;  // one request per font at a time
    // The direction follows the shared list of activated ids, not the picture on the toggle, which
    // may be showing a passing state.
    if (user().webActiveFontList().contains(KXHomeListCellPresenter::idText(*m_model)))
        deactivate();
    else
        activate(true);
}

// The menu's entry asks for login before membership, the other way round from the toggle, and
// passes false, so it switches the font on without starting a download.
void KXHomeListTableCellView::KXRightMenuAlertViewActiveFont() {
    if (!m_model) return;
    if (!user().islogin()) {
        if (auto* d = delegate()) d->collectionBtnClick(nullptr);
        return;
    }
    if (memberGateStops()) {
        KXMemberFontTaskMap::sharedKXMemberFontTaskMap().memberFontClick();
        return;
    }
    if (!isActiveGestureEnabled()) return;
    activate(false);
}

// Membership isn't asked here, so a member font can still be switched off without it.
void KXHomeListTableCellView::KXRightMenuAlertViewCancelActiveFont() {
    if (!m_model) return;
    if (!user().islogin()) {
        if (auto* d = delegate()) d->collectionBtnClick(nullptr);
        return;
    }
    if (!isActiveGestureEnabled()) return;
    deactivate();
}

void KXHomeListTableCellView::activate(bool download) {
    // The callbacks keep this record and not the row, which may show another font or be gone when
    // they run.
    KXFontBaseModelPtr record = m_model;
    const int fontid = record->fontid;
    KXFontTransfers& transfers = KXFontTransfers::shared();
    // Set before the service is called, so a second click finds the request open and is refused.
    transfers.setRequest(fontid, KXFontTransfers::Request::Activate);
    KXFontsCore& core = KXFontsCore::sharedKXFontsCore();
    // Shared by two ends that may come in either order: the service's answer and the download's.
    // Each writes what it knows, then lets settle look at the whole.
    auto outcome = std::make_shared<KXFontTransfers::SwitchOutcome>();
    // Takes the switch back when it was granted but the font could not be written to this machine.
    // It is asked after either end, since only the later one has the full picture.
    auto settle = [record, outcome] {
        if (outcome->unwritten()) switchOffUnwritten(record);
    };
    // The answer ends the request whether or not a row still shows the font.
    core.listCellActiveFontsWithFontModel(
        record, m_look.isPurchased,
        [record, outcome, settle](const QVariantMap&) {
            Dispatch::runOnMain([record, outcome, settle] {
                // The Activate request must end before settle runs: settle may open a Deactivate
                // request for the same font, which ending the first one afterwards would close.
                activationEnded(record, true);
                outcome->answered = outcome->activated = true;
                settle();
            });
        },
        [record, outcome](const QVariantMap&) {
            // A refused switch has nothing to take back, so settle isn't called.
            Dispatch::runOnMain([record, outcome] {
                activationEnded(record, false);
                outcome->answered = true;
            });
        });
    if (!download) return;
    // The switch answers at once; the archive may take a while: the circle
    // turns until the font is fetched and installed, or that failed. A failure
    // is told once (the font stays activated on the service and is fetched
    // again at the next start, but is not on this machine until then; one the
    // disk has no room for is switched off).
    const bool fetches = record->ttfPath.isEmpty() && transfers.startDownload(fontid);
    core.downloadFontModel(record, [fontid, fetches, outcome, settle](bool here, const QString& why) {
        // No download was begun by this call, because the file is here already or startDownload
        // refused; the transfer is then not this callback's to end.
        if (!fetches) return;
        if (here) {
            KXFontTransfers::shared().finished(fontid);
            return;
        }
        KXFontTransfers::shared().failed(fontid, why);
        // A reason given means the font could not be stored; a failure with an empty reason is
        // treated as one that a later fetch may mend, and the switch stays on.
        outcome->noRoom = !why.isEmpty();
        settle();
    });
}

// Undoes an activation without a toast. It uses the record alone, so it works when no row shows
// the font any more.
void KXHomeListTableCellView::switchOffUnwritten(const KXFontBaseModelPtr& record) {
    KXFontTransfers::shared().setRequest(record->fontid, KXFontTransfers::Request::Deactivate);
    // The reason stays what the user reads: the switch goes back without a word of its own.
    KXFontsCore::sharedKXFontsCore().listCellUnActiveFontsWithFontModel(
        record,
        [record](const QVariantMap&) {
            Dispatch::runOnMain([record] { deactivationEnded(record, true, false); });
        },
        [record](const QVariantMap&) {
            Dispatch::runOnMain([record] { deactivationEnded(record, false, false); });
        });
}

// Opens the request before calling the service, as activate does; the answer ends it whether or
// not a row still shows the font.
void KXHomeListTableCellView::deactivate() {
    KXFontBaseModelPtr record = m_model;
    KXFontTransfers::shared().setRequest(record->fontid, KXFontTransfers::Request::Deactivate);
    KXFontsCore::sharedKXFontsCore().listCellUnActiveFontsWithFontModel(
        record,
        [record](const QVariantMap&) { Dispatch::runOnMain([record] { deactivationEnded(record, true); }); },
        [record](const QVariantMap&) {
            Dispatch::runOnMain([record] { deactivationEnded(record, false); });
        });
}

// Writes the service's answer into the record and the shared list and tells the user. It needs no
// row.
void KXHomeListTableCellView::activationEnded(const KXFontBaseModelPtr& record, bool succeeded) {
    const QString id = KXHomeListCellPresenter::idText(*record);
    record->isActivedFont = succeeded;
    if (succeeded) {
        QStringList list = user().webActiveFontList();
        // The id is added once only, however often the font is activated.
        if (!list.contains(id)) {
            list.append(id);
            user().setWebActiveFontList(list);
        }
        // With the archive still on its way, its end tells the user how it went
        // (activated, or not on this machine); one that failed already has told them.
        KXFontTransfers& transfers = KXFontTransfers::shared();
        if (record->ttfPath.isEmpty() && transfers.isRunning(record->fontid))
            activatedWhileFetching().insert(record->fontid);
        else if (!record->ttfPath.isEmpty() ||
                 transfers.state(record->fontid).phase != KXFontTransfers::Phase::Failed)
            showToast(QStringLiteral("字体已激活"), 3);
    } else {
        showToast(kNetworkBad, 1);
    }
    // Comes last: ending the request makes the rows redraw their toggles from the shared list,
    // which must already hold the new id.
    KXFontTransfers::shared().endRequest(record->fontid, succeeded);
}

// The counterpart of activationEnded. With tell false both outcomes stay silent, which
// switchOffUnwritten needs so that the reason already shown isn't replaced.
void KXHomeListTableCellView::deactivationEnded(const KXFontBaseModelPtr& record, bool succeeded, bool tell) {
    const QString id = KXHomeListCellPresenter::idText(*record);
    // A failed request leaves the font as it was, activated.
    record->isActivedFont = !succeeded;
    if (succeeded) {
        QStringList list = user().webActiveFontList();
        list.removeAll(id);
        user().setWebActiveFontList(list);
        if (tell) showToast(QStringLiteral("字体已取消激活"), 3);
    } else if (tell) {
        showToast(kNetworkBad, 1);
    }
    // Last again, so that rows redrawing on this signal read the shortened list.
    KXFontTransfers::shared().endRequest(record->fontid, succeeded);
}

// Reaches every row for every font. The row showing this one takes its flag from the shared list,
// then shows success for an activation, or the resting look for a switch-off or a failure.
void KXHomeListTableCellView::requestEnded(int fontid, int request, bool succeeded) {
    if (!showsFont(fontid) || m_systemFontMode) return;
    m_model->isActivedFont = user().webActiveFontList().contains(KXHomeListCellPresenter::idText(*m_model));
    if (succeeded && request == int(KXFontTransfers::Request::Activate))
        showSucceeded();
    else
        applyRestingToggle();
}

// Picks the window to speak over: the main one, else the active one, else the first visible window
// that isn't itself a toast. With none of them the text is dropped.
void KXHomeListTableCellView::showToast(const QString& text, int type) {
    // Over the main window; a list shown on its own has its own window.
    QWidget* view = KXMainWindowRegistry::contentView();
    if (!view) view = QApplication::activeWindow();
    if (!view)
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->isVisible() && !qobject_cast<KXToast*>(w)) {
                view = w;
                break;
            }
    if (view) KXToast::showKXToastTitle(text, type, view);
}

// ---------------------------------------------------------------- row click

void KXHomeListTableCellView::aboveBtnclick() {
    if (!m_model) return;
    // The delegate called below may lead to another record in this view, so the rest of the click
    // works on this copy.
    KXFontBaseModelPtr record = m_model;
    if (memberGateStops()) {
        KXMemberFontTaskMap::sharedKXMemberFontTaskMap().memberFontClick();
        return;
    }
    // The page hears of the click even when nobody is logged in; the steps after the next line are
    // for logged-in users and real fonts only.
    if (auto* d = delegate()) d->cellMouseDown(record);
    if (!user().islogin() || record->fontid == 0) return;

    // A font the user has not activated: the toggle turns until the font is
    // ready, which activates it, or the transfer or the service fails.
    KXFontsCore& core = KXFontsCore::sharedKXFontsCore();
    if (!core.hasActivedWithFontModel(record) && isActiveGestureEnabled()) {
        // From here the toggle turns, because isActivating sees a transfer that is to activate.
        KXFontTransfers::shared().activateWhenDone(record->fontid);
        // A record already marked has been asked for before, so the service isn't called a second
        // time.
        if (!record->isActivedFont) {
            // Set ahead of the answer, which closes the gap between the click and the reply; a
            // refusal sets it back below.
            record->isActivedFont = true;
            auto outcome = std::make_shared<KXFontTransfers::SwitchOutcome>();
            auto settle = [record, outcome] {
                if (outcome->unwritten()) switchOffUnwritten(record);
            };
            // The transfer's reason decides here: with an empty one noRoom stays false and settle
            // leaves the switch alone.
            KXFontTransfers::shared().whenEnded(record->fontid, [outcome, settle](bool, const QString& why) {
                outcome->noRoom = !why.isEmpty();
                settle();
            });
            core.listCellActiveFontsWithFontModel(
                record, m_look.isPurchased,
                [outcome, settle](const QVariantMap&) {
                    Dispatch::runOnMain([outcome, settle] {
                        outcome->answered = outcome->activated = true;
                        settle();
                    });
                },
                [record](const QVariantMap&) {
                    // Three things are undone on a refusal: the record's mark, the user's
                    // expectation through the toast, and the activation hung on the transfer,
                    // without which the toggle would go on turning.
                    Dispatch::runOnMain([record] {
                        record->isActivedFont = false;
                        showToast(kNetworkBad, 1);
                        KXFontTransfers::shared().dropActivation(record->fontid);
                    });
                });
        }
    }

    // Remembered for the moment the file is ready: applyTransfer gives the name to the presenter,
    // which decides when to post.
    pendingName() = record->fontname;
    // With the file already here there is no transfer to wait for, so the click is announced at
    // once. Cell types 2 and 3 are left out.
    if (record->cellType != 2 && record->cellType != 3 && !record->ttfPath.isEmpty()) {
        record->isActivedFont = true;
        postHomelistcellClick();
    }
    countClick();
}

void KXHomeListTableCellView::postHomelistcellClick() {
    KXNotificationCenter::defaultCenter().post(kHomelistcellClick, m_state2ImgView);
    // Cleared after the post, so a listener that runs during it can still read the name.
    pendingName().clear();
}

// Counts clicks per font in the shared activation list. The numbers are kept as text: an entry
// with num "4" becomes "5", and a font clicked for the first time gets an entry with "1".
void KXHomeListTableCellView::countClick() {
    KXGlobalDataBase& global = KXGlobalDataBase::sharedKXGlobalDataBase();
    QVariantList activation = global.activation();
    // Takes the font from m_model without a check, so a record must be set, as aboveBtnclick has
    // made sure of at its start.
    const int fontid = m_model->fontid;
    bool matched = false;
    for (QVariant& entry : activation) {
        QVariantMap map = entry.toMap();
        if (Json::toInt(map.value(QStringLiteral("fid"))) != fontid) continue;
        map.insert(QStringLiteral("num"), QString::number(Json::toInt(map.value(QStringLiteral("num"))) + 1));
        entry = map;
        matched = true;
    }
    if (!matched)
        activation.append(
            QVariantMap{{QStringLiteral("fid"), QString::number(fontid)}, {QStringLiteral("num"), "1"}});
    // The list was changed as a copy; without handing it back the count would be lost.
    global.setActivation(activation);
}

// ---------------------------------------------------------------- buttons

void KXHomeListTableCellView::collectionBtnclick() {
    if (auto* d = delegate()) d->collectionBtnClick(m_model);
}

void KXHomeListTableCellView::seeFontDemoClick() {
    if (m_model && m_model->has_info)
        if (auto* d = delegate()) d->seeFontDemoClick(m_model);
}

void KXHomeListTableCellView::memberBtnClick() {
    KXMemberFontTaskMap::sharedKXMemberFontTaskMap().memberFlagClick();
}

void KXHomeListTableCellView::freeBtnClick() {
    const QString url = UserDefaults::standard().string(KXDefaultsKey::freefont_url);
    Workspace::openAddress(url);
}

void KXHomeListTableCellView::personalBusiAuthorize() {
    // The same button serves two addresses: the free-font page for a record with the free mark,
    // else the licence page.
    const bool free = m_model && KXMarketingMarks::isFreeMarked(m_model->marketing);
    const QString url =
        UserDefaults::standard().string(free ? KXDefaultsKey::freefont_url : KXDefaultsKey::brand_license);
    Workspace::openAddress(url);
}

// Runs for a click on the button and for one on the count label. Only the first flips the button
// by itself, hence the flag.
void KXHomeListTableCellView::familyExpandBtnClicks(bool fromCountLabel) {
    if (!m_model || !m_familyExpandBtn) return;
    if (m_isSearchResult && m_model->is_family_Expand) {
        // The button flipped itself; a search result's expanded family stays as it is.
        if (!fromCountLabel) m_familyExpandBtn->setChecked(!m_familyExpandBtn->isChecked());
        return;
    }
    if (fromCountLabel) m_familyExpandBtn->setChecked(!m_familyExpandBtn->isChecked());
    // The object name carries the row's number to the delegate, which receives nothing but the
    // button.
    m_familyExpandBtn->setObjectName(QString::number(m_model->rowNum));
    if (auto* d = delegate()) d->familyExpandBtnClick(m_familyExpandBtn);
}

// ---------------------------------------------------------------- title and count label

void KXHomeListTableCellView::KXBaseTextFieldMouseClick(KXBaseTextField* field) {
    // Both fields report here. The count label acts as the expand button, and the title opens the
    // font's page only when the record has information to show.
    if (!m_model) return;
    if (field == m_familyExpandLabel) {
        familyExpandBtnClicks(true);
        return;
    }
    if (field == m_titleLabel && m_model->has_info)
        if (auto* d = delegate()) d->fontTitleClick(m_model);
}

void KXHomeListTableCellView::KXBaseTextFieldMousEnter(KXBaseTextField* field) {
    if (field == m_familyExpandLabel) {
        m_familyExpandLabel->setTextColor(theme().listcellTitleLabel());
    } else if (field == m_titleLabel && m_model && m_model->cellType != 2 &&
               !KXMarketingMarks::isFreeMarked(m_model->marketing) && m_model->has_info) {
        m_titleLabel->setTextColor(theme().listcellTitleLabel());
    }
}

void KXHomeListTableCellView::KXBaseTextFieldMouseExited(KXBaseTextField* field) {
    if (field == m_familyExpandLabel) {
        m_familyExpandLabel->setTextColor(theme().listcellLabel());
    } else if (field == m_titleLabel && m_model && m_model->cellType != 2 &&
               !KXMarketingMarks::isFreeMarked(m_model->marketing) && m_model->has_info) {
        m_titleLabel->setTextColor(theme().listcellLabel());
    }
}

// ---------------------------------------------------------------- hover and praise

void KXHomeListTableCellView::kxbasebuttonMouseEntered(KXBaseButton* button) {
    if (button == m_seeFontDemoBtn) {
        m_seeFontDemoBtn->setNormalColor(theme().listCellCaseEnterTextColor());
        m_seeFontDemoBtn->setImage(KXImages::pixmap(theme().isNight() ? "seedemoImgT" : "seedemoImgTNight"));
        return;
    }
}

void KXHomeListTableCellView::kxbasebuttonMouseExited(KXBaseButton* button) {
    if (button == m_seeFontDemoBtn) {
        // Sends a praise changed during this hover; nothing goes out if the state already agrees
        // with the user's list.
        verbFontRequest();
        m_seeFontDemoBtn->setNormalColor(theme().listCellCaseTextColor());
        m_seeFontDemoBtn->setImage(KXImages::pixmap("seedemoImgN"));
        return;
    }
}

// The row's buttons lie over its cover: they go when the pointer leaves the
// row, not the cover, or a click meant for one of them falls on the cover.
// Rows move under a pointer at rest and views are handed other records, with
// no enter or leave: the look is read from where the pointer is, never kept
// from the last event.
void KXHomeListTableCellView::enterEvent(QEnterEvent* event) {
    followPointerSoon();
    QWidget::enterEvent(event);
}

void KXHomeListTableCellView::leaveEvent(QEvent* event) {
    followPointerSoon();
    QWidget::leaveEvent(event);
}

void KXHomeListTableCellView::moveEvent(QMoveEvent* event) {
    followPointerSoon();
    QWidget::moveEvent(event);
}

void KXHomeListTableCellView::showEvent(QShowEvent* event) {
    followPointerSoon();
    QWidget::showEvent(event);
}

// A hidden row counts as not under the pointer, so its hover ends and a praise still waiting is
// sent.
void KXHomeListTableCellView::hideEvent(QHideEvent* event) {
    followPointerSoon();
    QWidget::hideEvent(event);
}

bool KXHomeListTableCellView::event(QEvent* event) {
    // A row moved to another parent lies in another list, so both the filter and the scroll
    // connections have to follow.
    if (event->type() == QEvent::ParentChange) {
        watchList();
        followPointerSoon();
    }
    return QWidget::event(event);
}

// The list the row lies in: while it scrolls no row shows its hover, and when
// it stops the row under the pointer does. The view holding the rows hears the
// pointer leave (out of the window, onto a bar) even when the row under the
// pointer came there by a scroll, which the toolkit follows only once the
// pointer moves.
void KXHomeListTableCellView::watchList() {
    // The filter is moved, not added, so the old parent's events stop coming here.
    if (m_rowsView != parentWidget()) {
        if (m_rowsView) m_rowsView->removeEventFilter(this);
        m_rowsView = parentWidget();
        if (m_rowsView) m_rowsView->installEventFilter(this);
    }
    QAbstractScrollArea* area = nullptr;
    // Climbs to the nearest scroll area; a row outside any has no scroll to watch, and only the
    // pointer decides.
    for (QWidget* w = parentWidget(); w && !area; w = w->parentWidget())
        area = qobject_cast<QAbstractScrollArea*>(w);
    LiveScroll* live = area ? LiveScroll::of(area) : nullptr;
    // The same list again: keeping the connections avoids a second pair.
    if (live == m_listScroll) return;
    disconnect(m_listStarted);
    disconnect(m_listEnded);
    m_listScroll = live;
    if (!live) return;
    m_listStarted = connect(live, &LiveScroll::started, this, [this] { followPointerSoon(); });
    m_listEnded = connect(live, &LiveScroll::ended, this, [this] { followPointerSoon(); });
}

// Many changes come in one turn (a scroll moves every row): decided once after them.
void KXHomeListTableCellView::followPointerSoon() {
    // One run is already waiting and will see the newest state, so further changes in this turn
    // add nothing.
    if (m_followPending) return;
    m_followPending = true;
    Dispatch::onMain(this, [this] {
        // Cleared first, so a change caused by followPointer itself can ask for another run.
        m_followPending = false;
        followPointer();
    });
}

bool KXHomeListTableCellView::pointerOnRow() const {
    // A row that isn't on screen is never under the pointer, wherever its rectangle lies.
    if (!isVisible()) return false;
    const QPoint at = QCursor::pos();
    if (!rect().contains(mapFromGlobal(at))) return false;
    // Not when another window or a view laid over the list lies there.
    const QWidget* under = QApplication::widgetAt(at);
    // The row's own buttons count as the row, so moving onto one of them doesn't end the hover.
    return under == this || isAncestorOf(under);
}

void KXHomeListTableCellView::followPointer() {
    // Four things must hold: a record with a font id or a picture, a list at rest and the pointer
    // on the row. Placeholder records with neither id nor picture get no buttons.
    const bool hovered = m_model && (m_model->fontid != 0 || !m_model->image.isEmpty()) &&
                         !(m_listScroll && m_listScroll->isLive()) && pointerOnRow();
    if (hovered)
        showHover();
    else
        hideHover();
}

// Repeated calls while the hover lasts do nothing, so the praise count is asked from the service
// once per hover.
void KXHomeListTableCellView::showHover() {
    if (m_hoverShown) return;
    m_hoverShown = true;
    verbBtn()->show();
    updatePraiseBtnNum();
    m_collectionBtn->setVisible(!m_look.collectHidden);
    // The case button gives way while the authorisation button is up.
    if (m_model->has_info && m_authorizeBtn->isHidden())
        seeFontDemoBtn()->show();
    else if (m_seeFontDemoBtn)
        m_seeFontDemoBtn->hide();
    // A selected row keeps its selection colour under the pointer.
    if (!m_model->is_seleted) paintBackground(theme().enterCellRightColor());
}

void KXHomeListTableCellView::hideHover() {
    const bool wasShown = m_hoverShown;
    m_hoverShown = false;
    // The buttons are hidden even if no hover was noted: setModel clears the mark when it hands
    // over another record, while the buttons of the old one may still be showing.
    if (m_verbBtn) m_verbBtn->hide();
    m_collectionBtn->hide();
    if (m_seeFontDemoBtn) m_seeFontDemoBtn->hide();
    // What follows belongs to the end of a real hover; without this every scroll step would
    // repaint each row.
    if (!wasShown) return;
    // A praise given while hovering is sent as the hover ends.
    verbFontRequest();
    if (m_model && !m_model->is_seleted) paintBackground(theme().listcellBGC());
}

// One client per row, made at its first request, so rows never hovered have none.
KXHTTPBUSINESS& KXHomeListTableCellView::httpBus() {
    if (!m_httpBus) m_httpBus = std::make_unique<KXHTTPBUSINESS>();
    return *m_httpBus;
}

void KXHomeListTableCellView::updatePraiseBtnNum() {
    if (!m_model) return;
    const int fontid = m_model->fontid;
    const QString id = KXHomeListCellPresenter::idText(*m_model);
    // From now on the button's state belongs to this font, which verbFontRequest checks before it
    // sends.
    m_praiseFontId = fontid;
    // The state comes from the user's own list at once; the service is asked only for the number.
    verbBtn()->setChecked(inPraiseList(id));
    httpBus().getFontPriseInfoWithFontid(
        {id},
        Dispatch::bound(this,
                        [this, fontid](const QVariantMap& answer) {
                            // An answer about a font the row no longer shows is dropped.
                            if (!showsFont(fontid) || Json::toInt(answer.value("errcode")) != 0) return;
                            const QVariantList praise =
                                answer.value("quorvel_data").toMap().value("praise").toList();
                            // An answer without an entry leaves the number already shown.
                            if (praise.isEmpty()) return;
                            const QVariantMap first = praise.first().toMap();
                            if (first.isEmpty()) return;
                            // Kept in the record too, so that verbBtnClick counts on from the
                            // service's number.
                            m_model->praise_num = Json::toInt(first.value("praise_num"));
                            m_verbBtn->setTitle(Json::toText(first.value("praise_num")));
                            if (m_seeFontDemoBtn)
                                m_seeFontDemoBtn->setNormalColor(theme().listCellCaseTextColor());
                            m_verbBtn->setNormalColor(theme().listCellVerbTextColor());
                            m_collectionBtn->setNormalColor(theme().listCellVerbTextColor());
                        }),
        [](const KXHTTPError&) {});
}

// Changes the number on screen only. The request waits for verbFontRequest, so 12 turned to 13 and
// back to 12 within one hover sends nothing.
void KXHomeListTableCellView::verbBtnClick() {
    if (!m_model || !m_verbBtn) return;
    if (!user().islogin()) {
        // The button has flipped itself already; without a login it is turned back.
        m_verbBtn->setChecked(!m_verbBtn->isChecked());
        if (auto* d = delegate()) d->collectionBtnClick(nullptr);
        return;
    }
    m_praiseFontId = m_model->fontid;
    m_model->praise_num += m_verbBtn->isChecked() ? 1 : -1;
    m_verbBtn->setTitle(QString::number(m_model->praise_num));
}

// Sends the praise state of the font shown if it differs from the user's list. It is called when
// the hover ends, when the pointer leaves the case button and when another record comes, and may
// be called at any time, as an unchanged state costs nothing.
void KXHomeListTableCellView::verbFontRequest() {
    if (!m_model || !m_verbBtn || m_praiseFontId != m_model->fontid) return;
    if (!user().islogin()) return;
    const int fontid = m_model->fontid;
    const QString id = KXHomeListCellPresenter::idText(*m_model);
    const bool on = m_verbBtn->isChecked();
    if (on == inPraiseList(id)) return;
    httpBus().uploadFontPraiseStateWithFontid(
        fontid, on,
        Dispatch::bound(this,
                        [this, fontid, id, on](const QVariantMap& answer) {
                            if (Json::toInt(answer.value("errcode")) != 0) return;
                            // The list is read again when the answer arrives, because answers for
                            // other fonts may have changed it since the request.
                            QVariantList list = user().myPraiseArray();
                            const bool listed = inPraiseList(id);
                            if (on && !listed) list.append(id);
                            if (!on && listed)
                                list.erase(
                                    std::remove_if(list.begin(), list.end(),
                                                   [&](const QVariant& v) { return Json::toText(v) == id; }),
                                    list.end());
                            // The shared list changes only after the service has agreed, so a
                            // failed request leaves the difference in place and a later call can
                            // send it again.
                            user().setMyPraiseArray(list);
                            if (showsFont(fontid)) m_verbBtn->setNormalColor(theme().listCellVerbTextColor());
                        }),
        [](const KXHTTPError&) {});
}

// ---------------------------------------------------------------- context menu

KXHomeListTableCellView::MenuFlags KXHomeListTableCellView::menuFlags(const KXFontBaseModel& record,
                                                                      const QStringList& webActiveFontList) {
    // Works from its arguments alone. For a collapsed family head hasActive is false, since that
    // row stands for the whole family; once expanded, or for an ordinary font, it is true.
    MenuFlags flags;
    // Tags can be edited unless the row is of cell type 10 and the font isn't liked.
    flags.enableTag = record.is_like != 0 || record.cellType != 10;
    flags.hasInfo = record.has_info != 0;
    // The menu needs at least one of the two entries and a real font id; otherwise the right click
    // shows nothing.
    flags.show = (flags.enableTag || flags.hasInfo) && record.fontid > 0;
    flags.hasActive = record.is_family_default ? record.is_family_Expand != 0 : true;
    flags.isActived = webActiveFontList.contains(KXHomeListCellPresenter::idText(record));
    return flags;
}

void KXHomeListTableCellView::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::RightButton) {
        // Accepted, so the right click doesn't travel on to the list behind the row.
        event->accept();
        rightMouseDown(event);
        return;
    }
    QWidget::mousePressEvent(event);
}

void KXHomeListTableCellView::rightMouseDown(QMouseEvent* event) {
    if (!m_model) return;
    const MenuFlags flags = menuFlags(*m_model, user().webActiveFontList());
    if (!flags.show) return;
    KXRightMenuAlertView* menu = KXRightMenuAlertView::shareRightMenuAlertView();
    // The menu is one object shared by the rows, so both delegates are set before each showing;
    // otherwise its choices would go to the row that used it last.
    menu->setDelegate(this);
    menu->setActiveDelegate(this);
    KXRightMenuAlertView::popMenuWithEvent(event, this, flags.hasInfo, flags.enableTag, flags.hasActive,
                                           flags.isActived);
}

void KXHomeListTableCellView::KXRightMenuAlertViewEditCurrentFontTags() {
    collectionBtnclick();
}

// Takes the same way as a click on the title, and like it needs a record with information.
void KXHomeListTableCellView::KXRightMenuAlertViewSeeFontDemo() {
    if (m_model && m_model->has_info)
        if (auto* d = delegate()) d->fontTitleClick(m_model);
}

// Turns JSON text into a variant: an object becomes a map, an array a list. Empty text gives an
// invalid variant without a word; broken text gives the same and is logged.
QVariant KXHomeListTableCellView::jsonstrToDicWithJStr(const QString& text) {
    if (text.isEmpty()) return {};
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError) {
        KXLogError(QStringLiteral("json解析失败：%1").arg(error.errorString()));
        return {};
    }
    return doc.toVariant();
}
