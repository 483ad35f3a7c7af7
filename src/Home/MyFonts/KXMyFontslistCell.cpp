/*
 * Draws one row of the font list and turns its clicks into calls on the page's delegate and
 * requests to KXMyFontsCellCore. setModel hands the row a record, fills the parts from it and ends
 * in drawTransfer, which settles toggle and spinner. Running requests live in the shared
 * KXFontTransfers by font id, not in the row, so a reused row simply redraws what its present font
 * is doing. A request goes through startRequest, and its answer returns on the main thread to
 * requestAnswered, which updates the user's active list before ending the request. The toggle's
 * states are 0 inactive, 1 active, 2 request running and 3 just activated.
 */
#include "Home/MyFonts/KXMyFontslistCell.h"

#include "Home/HomeData/KXMarketingMarks.h"
#include "Home/HomeListView/KXActiveFontImageView.h"
#include "Home/HomeListView/KXHomeListTableCellView.h"
#include "Home/MyFonts/KXMyFontsCellCore.h"
#include "Platform/Dispatch/Dispatch.h"
#include "Platform/UI/Fonts/FontPreviewView.h"
#include "Platform/UI/ImageLoader/ImageLoader.h"
#include "Platform/UI/Windows/KXMainWindowRegistry.h"
#include "ServiceCore/DataCore/KXThemeManager.h"
#include "ServiceCore/FontsCore/KXFontTransfers.h"
#include "UserCenter/KXUserCenterConfig.h"
#include "Widgets/Base/KXLabel.h"
#include "Widgets/Images/KXImages.h"
#include "Widgets/Images/KXShownPicture.h"
#include "Widgets/Loading/KXSpinningImageView.h"
#include "Widgets/Toast/KXToast.h"

#include <QApplication>
#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QMouseEvent>
#include <QUrl>

#include <numbers>

const QString KXMyFontslistCell::kNetworkBad = QStringLiteral("网络不好，请稍后再试");

namespace {

// The user's active list holds ids as text, so every lookup and change goes through this form.
QString idText(int fontid) {
    return QString::number(fontid);
}
bool isWebActive(int fontid) {
    return user().webActiveFontList().contains(idText(fontid));
}
// One of the fonts the user's enterprise bought.
bool isEnterpriseFont(int fontid) {
    // Compared as text, so an id stored as the number 12 and one stored as "12" both match.
    for (const QVariant& id : user().evipInfo().value(QStringLiteral("evipFonts")).toList())
        if (id.toString() == idText(fontid)) return true;
    return false;
}

}  // namespace

KXMyFontslistCell::KXMyFontslistCell(QWidget* parent) : KXBaseView(parent) {
    setObjectName(QString::fromLatin1(kIdentifier));
    // Qt holds back the resize event of a widget not yet shown, so layoutParts does not run here
    // before the parts exist.
    resize(1000, 30);
    setAllowScroll(true);  // the wheel over a row scrolls the list
    // The parts of the row's own layout.
    m_rightCoverSlideBgView = new KXBaseView(this);
    m_rightCoverBg = new KXBaseView(this);
    // The cover strips are only painted surfaces; presses pass through them to what lies beneath.
    m_rightCoverBg->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_rightCoverSlideBgView->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_centerIMgView = new KXLabel(this);
    m_centerIMgView->setObjectName(QStringLiteral("centerIMgView"));
    m_centerIMgView->setScaledContents(true);  // sized to the picture's proportions in layoutParts
    m_centerIMgView->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_centerLabel = new FontPreviewView(this);
    m_centerLabel->setObjectName(QStringLiteral("centerLabel"));
    m_editTagBtn = new KXBaseButton(this);
    m_editTagBtn->setObjectName(QStringLiteral("editTagBtn"));
    connect(m_editTagBtn, &QAbstractButton::clicked, this, [this] { editBtnClick(); });
    // Comes after the parts above, because it raises the tag button and lays out all of them.
    setBaseUPUI();
    // The row draws the transfer and the request of the font it shows; it keeps none itself.
    KXFontTransfers& transfers = KXFontTransfers::shared();
    // The row is the connection's context, so the connection ends with it. showsFont is also the
    // null check: drawTransfer uses m_model without testing it.
    connect(&transfers, &KXFontTransfers::changed, this, [this](int fontid) {
        if (showsFont(fontid)) drawTransfer();
    });
    // Only a granted activation earns the success look; a refusal or any deactivation goes back to
    // the resting toggle.
    connect(&transfers, &KXFontTransfers::requestEnded, this,
            [this](int fontid, KXFontTransfers::Request request, bool succeeded) {
                if (showsFont(fontid))
                    requestEnded(request == KXFontTransfers::Request::Activate && succeeded);
            });
}

void KXMyFontslistCell::setBaseUPUI() {
    setLayerBackgroundColor(theme().fontLibraryListCellBGColor());
    // Created after the preview and the cover strips, so it lies above them and takes the clicks
    // meant for the name; the marks, toggle and spinner made below lie above it in turn.
    m_coverBtn = new KXBaseButton(this);
    m_coverBtn->setObjectName(QStringLiteral("coverBtn"));
    m_coverBtn->setTitle(QString());
    connect(m_coverBtn, &QAbstractButton::clicked, this, [this] { coverBtnClick(); });
    m_editTagBtn->raise();  // above the click surface
    m_rightCoverSlideBgView->setLayerBackgroundColor(layerBackgroundColor());

    // Whether the font has a mark is kept apart from whether the mark is visible now, because
    // hovering and the spinner hide marks for a while and need to know what to bring back.
    m_isHiddenFree = true;
    m_freeFlagImageView = new KXLabel(this);
    m_freeFlagImageView->setScaledContents(true);
    m_freeFlagImageView->setPixmap(KXImages::pixmap(theme().myfontListFreeFlagImg(), QSize(22, 12)));
    m_freeFlagImageView->hide();
    m_isHiddenMember = true;
    m_memberFlagImageView = new KXLabel(this);
    m_memberFlagImageView->setScaledContents(true);
    m_memberFlagImageView->setPixmap(KXImages::pixmap(theme().myfontListMemberFlagImg(), QSize(22, 12)));
    m_memberFlagImageView->hide();

    m_activeImageView = new KXActiveFontImageView(this);
    m_activeImageView->setObjectName(QStringLiteral("activeImageView"));
    m_activeImageView->setListType(1);
    m_activeImageView->setGeometry(10, 17, 14, 10);
    m_activeImageView->hide();
    m_localFontImageView = new KXLabel(this);
    m_localFontImageView->setScaledContents(true);
    m_localFontImageView->setPixmap(KXImages::pixmap(QStringLiteral("localFontImage"), QSize(12, 11)));
    m_localFontImageView->setToolTip(QStringLiteral("本地字体"));
    // Takes the toggle's place: both are centred on x = 17, and setModel shows exactly one of
    // them.
    m_localFontImageView->setGeometry(11, 17, 12, 11);
    m_localFontImageView->hide();

    m_stateImgView = new KXSpinningImageView(this);
    m_stateImgView->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_stateImgView->hide();
    // Last, because it touches every part, including the spinner created just above.
    layoutParts();
}

// In a row of 1000 by 30 the click surface covers x 0 to 950 and the right-hand area the last 50,
// with a strip of 10 before it. The tag button starts at 920 and the preview runs from 40 to 940.
void KXMyFontslistCell::layoutParts() {
    const int w = width();
    const int h = height();
    m_coverBtn->setGeometry(0, 0, std::max(0, w - 50), h);
    m_rightCoverBg->setGeometry(w - 50, 0, 50, h);
    m_rightCoverSlideBgView->setGeometry(w - 60, 0, 10, h);
    m_freeFlagImageView->setGeometry(w - 10 - 22, (h - 12) / 2, 22, 12);
    m_memberFlagImageView->setGeometry(w - 10 - 22, (h - 12) / 2, 22, 12);
    m_stateImgView->setGeometry(w - 15 - 14, (h - 14) / 2, 14, 14);
    m_editTagBtn->setGeometry(w - 60 - 20, (h - 20) / 2, 20, 20);
    // The preview runs from after the toggle to the strip before the right-hand area.
    const int previewW = std::max(0, w - 40 - 60);
    // The picture (which carries the font's name) whole, as high as the name's type
    // would be and no wider than the preview's room, centred on the row.
    QSizeF picture = m_previewSize;
    if (!picture.isEmpty()) {
        // A picture of 600 by 60 in a row 30 high with cellHeight 24 is scaled to 240 by 24 and
        // placed at y = 3. One of 6000 by 60 meets the width first and becomes 900 by 9. Without a
        // cellHeight the row's height is the limit.
        const double high = m_model && m_model->cellHeight > 0 ? std::min<double>(h, m_model->cellHeight) : h;
        picture.scale(QSizeF(previewW, high), Qt::KeepAspectRatio);
    }
    // Until a picture has loaded its size is empty and the view gets no area.
    const QSize drawn = picture.isEmpty() ? QSize(0, 0) : picture.toSize();
    m_centerIMgView->setGeometry(40, (h - drawn.height()) / 2, drawn.width(), drawn.height());
    // A name longer than the row ends in an ellipsis instead of being cut through a glyph.
    m_centerLabel->setGeometry(40, 0, previewW, h);
    m_centerLabel->setVerticalAlignment(m_labelOnBottom ? Qt::AlignBottom : Qt::AlignVCenter);
}

void KXMyFontslistCell::resizeEvent(QResizeEvent* event) {
    KXBaseView::resizeEvent(event);
    layoutParts();
}

bool KXMyFontslistCell::isSpinning() const {
    // Reads the spinner's own flag, so the answer holds while the row is scrolled out of sight.
    return !m_stateImgView->isHidden();
}

bool KXMyFontslistCell::showsFont(int fontid) const {
    // False for a row without a record, which lets the signal handlers use m_model once this has
    // passed.
    return m_model && m_model->fontid == fontid;
}

bool KXMyFontslistCell::toggleClickEnabled() const {
    // A row without a record answers true, so callers still have to test m_model themselves.
    return !m_model || KXFontTransfers::shared().request(m_model->fontid) == KXFontTransfers::Request::None;
}

void KXMyFontslistCell::setToggle(int state) {
    m_toggleState = state;
    m_activeImageView->setActiveImageType(quint64(state));
}

// Needs a record. The user's active list is the truth here, and the record's own flag is
// overwritten from it.
void KXMyFontslistCell::drawRestingToggle() {
    if (!toggleClickEnabled()) return setToggle(2);
    const bool active = isWebActive(m_model->fontid);
    m_model->isActivedFont = active;
    setToggle(active ? 1 : 0);
    m_activeImageView->setToolTip(active ? QStringLiteral("取消激活") : QStringLiteral("激活字体"));
}

void KXMyFontslistCell::drawTransfer() {
    // The success look stays its moment unless another request started.
    if (m_toggleState != 3 || !toggleClickEnabled()) drawRestingToggle();
    // The request and the archive's transfer are separate: the toggle shows the first, the spinner
    // the second, and either can run without the other.
    if (KXFontTransfers::shared().isRunning(m_model->fontid)) {
        m_editTagBtn->hide();
        m_freeFlagImageView->hide();
        m_memberFlagImageView->hide();
        starRotationAnimation();
    } else if (isSpinning()) {
        // Called only when a spinner is showing, because stopAllAnimations brings the marks back,
        // which on an ordinary redraw would undo the hover look.
        stopAllAnimations();
    }
}

void KXMyFontslistCell::requestEnded(bool activated) {
    // The list was already changed by requestAnswered, so the resting toggle reads the new state,
    // also after a granted deactivation.
    if (!activated) return drawRestingToggle();
    m_model->isActivedFont = true;
    setToggle(3);
    // Only a toggle still showing success turns to active; a redraw meanwhile wins.
    Dispatch::after(this, 300, [this] {
        if (m_toggleState == 3) setToggle(1);
    });
}

void KXMyFontslistCell::setModel(const KXFontBaseModelPtr& model) {
    // A row handed another font shows none of the last one's success look.
    if (m_toggleState == 3 && !(model && showsFont(model->fontid))) m_toggleState = 0;
    // Stored before the parts are drawn, since setUPData and drawTransfer read it.
    m_model = model;
    if (!model) return;
    // Marks follow the record shown, also when it has none (a reused row keeps nothing of the last
    // record): the free mark wins over the members' mark.
    m_isHiddenFree = !KXMarketingMarks::isFreeMarked(model->marketing);
    m_isHiddenMember = !m_isHiddenFree || !KXMarketingMarks::isMemberMarked(model->marketing);
    applyMarks();
    // A tag on the record or an id above the bound makes the font local; such a row shows the
    // local icon and offers no activation toggle.
    const bool localFont = model->isLocalFontTag || model->fontid > kFirstLocalFontId;
    m_activeImageView->setVisible(!localFont);
    m_localFontImageView->setVisible(localFont);
    // The pictures are read again for each record, so a row reused after a theme change gets the
    // new ones.
    m_freeFlagImageView->setPixmap(KXImages::pixmap(theme().myfontListFreeFlagImg(), QSize(22, 12)));
    m_memberFlagImageView->setPixmap(KXImages::pixmap(theme().myfontListMemberFlagImg(), QSize(22, 12)));
    setUPUI();
    setUPData();
}

void KXMyFontslistCell::applyMarks() {
    m_freeFlagImageView->setVisible(!m_isHiddenFree);
    m_memberFlagImageView->setVisible(!m_isHiddenMember);
    // The right-hand background shows only when it has a mark to carry. A running transfer is not
    // considered here; drawTransfer hides the marks again at the end of setModel.
    m_rightCoverBg->setVisible(!m_isHiddenFree || !m_isHiddenMember);
}

void KXMyFontslistCell::setUPUI() {
    m_editTagBtn->hide();
    m_editTagBtn->setToolTip(QStringLiteral("设置标签"));
    m_editTagBtn->setAccessibleName(m_editTagBtn->toolTip());
    // Makes the row the receiver of the button's hover calls, which dim it through
    // kxbasebuttonMouseEntered.
    m_editTagBtn->setDelegate(this);
    m_editTagBtn->setImage(KXImages::pixmap(theme().myFontsListEditTaImgStr(), QSize(20, 20)));
}

void KXMyFontslistCell::setUPData() {
    const KXFontBaseModel& r = *m_model;
    // The theme flag names the day look.
    const QString url = theme().isNight() ? r.image : r.night_image;
    if (!url.isEmpty()) {
        m_coverBtn->setToolTip(r.fontname);
        m_centerIMgView->setAccessibleName(r.fontname);  // the picture shows the name
        m_centerIMgView->show();
        // The same address again keeps the picture and its size, so a redraw neither reloads nor
        // flickers. For a new address the old size is dropped first, or the layout would go on
        // using the last picture's proportions.
        if (url != m_urlString) {
            m_urlString = url;
            m_previewSize = QSizeF();
            m_centerIMgView->clear();
            layoutParts();
            QPointer<KXMyFontslistCell> self(this);
            KXShownPicture::load(
                m_centerIMgView, QUrl(url), KXHomeListTableCellView::kPreviewShownAtMost,
                KXShownPicture::Shape::Stretch, QPixmap(),
                [self, url](const QPixmap& image, ImageLoader::Result result) {
                    // The answer may come after the row is gone or has been given another font: if
                    // A's picture arrives once m_urlString holds B's address, it is ignored.
                    if (!self || result != ImageLoader::Result::Loaded || self->m_urlString != url) return;
                    // Measured in points: 600 by 60 pixels at a ratio of 2 count as 300 by 30.
                    self->m_previewSize = image.deviceIndependentSize();
                    self->layoutParts();
                });
        }
        m_centerLabel->hide();
    } else {
        // m_urlString is left alone, so a record with the same address later shows the picture
        // already held.
        m_centerLabel->show();
        m_centerIMgView->hide();
        m_centerTitle = !r.localTitle.isEmpty() ? r.localTitle : r.fontname;
        m_coverBtn->setToolTip(m_centerTitle);
        // Read out whole, however short the row draws it.
        m_centerLabel->setAccessibleName(m_centerTitle);
        // A cellHeight of 24 gives size 20, and one of 14 gives 11.67, rounded to 12. Without a
        // height it is 12, and the size never falls below 1.
        const double size = r.cellHeight > 0 ? r.cellHeight / 1.2 : 12;
        // The name in the font's own face, drawn beside the main thread; a placeholder until then.
        m_centerLabel->setPreview(
            r.ps_name, m_centerTitle, std::max(1L, std::lround(size)),
            r.isOtherPcFont ? theme().myFontListCellNodataColor() : theme().locallistcellLabel());
        // Has to be set before layoutParts, which applies the alignment. The match on STIX is
        // case-sensitive.
        m_labelOnBottom = r.ps_name.contains(QStringLiteral("STIX"));
        layoutParts();
    }
    // Kept for coverBtnClick, where a bought font passes without membership.
    m_isPurchased = isEnterpriseFont(r.fontid);
    // Last, so that a running transfer can hide the marks setModel has just shown.
    drawTransfer();
}

void KXMyFontslistCell::starRotationAnimation() {
    m_stateImgView->show();
    m_stateImgView->raise();
    // Called for each change of the transfer; without this test the spin would start over every
    // time.
    if (!m_stateImgView->isSpinning()) {
        m_stateImgView->setImage(KXImages::pixmap(QStringLiteral("loadingCircle"), QSize(14, 14)));
        m_stateImgView->startSpin(std::numbers::pi, 400, 10000);
    }
    m_editTagBtn->hide();
}

void KXMyFontslistCell::stopAllAnimations() {
    m_stateImgView->stopSpin();
    m_stateImgView->setImage(QPixmap());
    m_stateImgView->hide();
    // Goes by the stored flags instead of simply showing both, so a font without a mark stays
    // without one.
    m_freeFlagImageView->setVisible(!m_isHiddenFree);
    m_memberFlagImageView->setVisible(!m_isHiddenMember);
}

// The colour of a row not under the pointer. mouseExited returns to it, so a highlighted row gets
// its highlight back after hovering.
QColor KXMyFontslistCell::shadingColour() const {
    return m_isHighLight ? theme().myFontListCellHigtlight() : theme().fontLibraryListCellBGColor();
}

// The row and both right-hand strips change together; a strip left in the old colour would stand
// out at the row's end.
void KXMyFontslistCell::paintBackground(const QColor& colour) {
    setLayerBackgroundColor(colour);
    m_rightCoverBg->setLayerBackgroundColor(colour);
    m_rightCoverSlideBgView->setLayerBackgroundColor(colour);
}

void KXMyFontslistCell::setIsHighLight(bool on) {
    m_isHighLight = on;
    paintBackground(shadingColour());
}

void KXMyFontslistCell::mouseEntered() {
    m_hovered = true;
    // During a transfer the spinner has this end of the row, so the tag button stays away.
    if (!isSpinning()) m_editTagBtn->show();
    m_freeFlagImageView->hide();
    m_memberFlagImageView->hide();
    m_rightCoverBg->show();
    // Rows with isOtherPcFont set don't react to hovering with a colour, neither here nor on
    // leaving.
    if (!(m_model && m_model->isOtherPcFont)) paintBackground(theme().myFontListCellHover());
}

void KXMyFontslistCell::mouseExited() {
    m_hovered = false;
    // While the spinner runs the marks stay hidden; stopAllAnimations brings them back when it
    // ends.
    if (!isSpinning()) {
        m_editTagBtn->hide();
        m_freeFlagImageView->setVisible(!m_isHiddenFree);
        m_memberFlagImageView->setVisible(!m_isHiddenMember);
    }
    m_rightCoverBg->setVisible(!m_isHiddenFree || !m_isHiddenMember);
    if (!(m_model && m_model->isOtherPcFont)) paintBackground(shadingColour());
}

void KXMyFontslistCell::enterEvent(QEnterEvent*) {
    mouseEntered();
}

void KXMyFontslistCell::leaveEvent(QEvent*) {
    mouseExited();
}

void KXMyFontslistCell::kxbasebuttonMouseEntered(KXBaseButton* button) {
    // The button owns the effect once it is set, and setting null on leaving deletes it.
    auto* effect = new QGraphicsOpacityEffect(button);
    effect->setOpacity(0.85);
    button->setGraphicsEffect(effect);
}

void KXMyFontslistCell::kxbasebuttonMouseExited(KXBaseButton* button) {
    button->setGraphicsEffect(nullptr);
}

void KXMyFontslistCell::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::RightButton) {
        event->accept();
        if (KXMyFontslistCellDelegate* d = m_delegate.get())
            d->KXMyFontslistCellRightMouseDown(m_model, event, this);
        return;
    }
    // The toggle is hit by position, not through a click signal. It covers x 10 to 23 and y 17 to
    // 26; with a local font it is hidden, so the press goes on to the base class.
    if (event->button() == Qt::LeftButton && m_activeImageView->isVisible() &&
        m_activeImageView->geometry().contains(event->position().toPoint())) {
        event->accept();
        activeBtnClicked();
        return;
    }
    KXBaseView::mousePressEvent(event);
}

void KXMyFontslistCell::rereadMemberMark() {
    // Replaces the record's flag with what the core holds now, so the decision after a click
    // doesn't rest on an older value. Needs a record.
    m_model->isMemberFont =
        KXMarketingMarks::isMemberMarked(KXMyFontsCellCore::current().marketingOf(m_model->fontid));
}

void KXMyFontslistCell::coverBtnClick() {
    if (!m_model) return;
    rereadMemberMark();
    // A member font stops here for a user who has neither membership nor an enterprise purchase:
    // nothing is requested and the page doesn't hear of the click.
    if (m_model->isMemberFont && !user().isMembership() && !m_isPurchased) {
        KXMyFontsCellCore::current().memberFontClick();
        return;
    }
    // Keeps the record clicked, because the delegate call below may lead to the row being given
    // another one.
    const KXFontBaseModelPtr model = m_model;
    // A click on the name also activates the font, but only for a logged-in user, a font not yet
    // active and one that isn't local.
    const bool activates =
        user().islogin() && !isWebActive(model->fontid) && model->fontid <= kFirstLocalFontId;
    // Two endings meet in this object, the service's answer and the end of the transfer, in either
    // order. Each notes its part and runs settle, which lets the object decide whether the
    // activation has to be taken back.
    auto outcome = std::make_shared<KXFontTransfers::SwitchOutcome>();
    // Captures the delegate and the record, not the row, which may be gone by then.
    auto settle = [model, outcome, page = m_delegate] {
        if (outcome->unwritten()) switchOffUnwritten(model, page);
    };
    if (activates)
        startRequest(model, true, [outcome, settle](bool succeeded) {
            outcome->answered = true;
            outcome->activated = succeeded;
            settle();
        });
    // The page hears of the click whether or not an activation was requested.
    if (KXMyFontslistCellDelegate* d = m_delegate.get()) d->KXMyFontslistCellMouseDown(model);
    if (activates)
        KXFontTransfers::shared().whenEnded(model->fontid, [outcome, settle](bool, const QString& why) {
            outcome->noRoom = !why.isEmpty();
            settle();
        });
}

void KXMyFontslistCell::activeBtnClicked() {
    if (!m_model) return;
    if (!user().islogin()) {
        if (KXMyFontslistCellDelegate* d = m_delegate.get()) d->showloginWindows();
        return;
    }
    if (!toggleClickEnabled()) return;  // one request per font at a time
    // The direction comes from the user's list, not from the toggle's picture, which may still
    // show the success look.
    if (isWebActive(m_model->fontid)) {
        startDeactivation(m_model);
        return;
    }
    rereadMemberMark();
    startActivation(m_model, false);
}

void KXMyFontslistCell::KXRightMenuAlertViewActiveFont() {
    activateRecord(m_model, true);
}

void KXMyFontslistCell::KXRightMenuAlertViewCancelActiveFont() {
    activateRecord(m_model, false);
}

// Takes the record as an argument, so it can act on a font other than the one the row shows.
// Unlike the toggle it doesn't look at the present state; it asks for what the caller named.
void KXMyFontslistCell::activateRecord(const KXFontBaseModelPtr& record, bool activate) {
    if (!record) return;
    if (!user().islogin()) {
        if (KXMyFontslistCellDelegate* d = m_delegate.get()) d->showloginWindows();
        return;
    }
    if (activate)
        startActivation(record, false);
    else
        startDeactivation(record);
}

void KXMyFontslistCell::startActivation(const KXFontBaseModelPtr& model, bool) {
    startRequest(model, true);
}

void KXMyFontslistCell::startDeactivation(const KXFontBaseModelPtr& model) {
    startRequest(model, false);
}

// Marks the request, asks the core and routes the answer. If the font already has a request
// running, it returns at once and answered is never called.
void KXMyFontslistCell::startRequest(const KXFontBaseModelPtr& model, bool activate,
                                     std::function<void(bool succeeded)> answered) {
    KXFontTransfers& transfers = KXFontTransfers::shared();
    if (transfers.request(model->fontid) != KXFontTransfers::Request::None) return;  // one at a time per font
    // Every row showing the font turns while it runs.
    transfers.setRequest(
        model->fontid, activate ? KXFontTransfers::Request::Activate : KXFontTransfers::Request::Deactivate);
    // The answer ends the request whether or not a row still shows the font; the page hears of it
    // while it lives.
    const KXWeakDelegate<KXMyFontslistCellDelegate> page = m_delegate;
    // Holds copies of the record, the delegate and the callback but not the row, so the answer is
    // handled even after the row has been deleted.
    auto ended = [model, activate, page, answered](bool succeeded) {
        // The user's list, the toasts and the rows are dealt with on the main thread, whichever
        // thread the core answers on.
        Dispatch::onMain([=] {
            requestAnswered(model, activate, succeeded, page);
            // Runs after requestAnswered has ended the request, so the callback is free to mark a
            // new one for the same font, as switchOffUnwritten does.
            if (answered) answered(succeeded);
        });
    };
    KXMyFontsCellCore& core = KXMyFontsCellCore::current();
    if (activate)
        core.activate(
            // The font asked for, which a reused row (the menu's entries) may no longer show.
            model, isEnterpriseFont(model->fontid), [ended](const QVariantMap&) { ended(true); },
            [ended](const QVariantMap&) { ended(false); });
    else
        core.deactivate(
            model, [ended](const QVariantMap&) { ended(true); },
            [ended](const QVariantMap&) { ended(false); });
}

void KXMyFontslistCell::switchOffUnwritten(const KXFontBaseModelPtr& model,
                                           const KXWeakDelegate<KXMyFontslistCellDelegate>& page) {
    // Takes back a granted activation. The request is marked directly, since the activation's own
    // has ended by now.
    KXFontTransfers::shared().setRequest(model->fontid, KXFontTransfers::Request::Deactivate);
    auto ended = [model, page](bool succeeded) {
        // The final false keeps it quiet: no toast, but the list, the rows and the page are still
        // brought up to date.
        Dispatch::onMain([=] { requestAnswered(model, false, succeeded, page, false); });
    };
    KXMyFontsCellCore::current().deactivate(
        model, [ended](const QVariantMap&) { ended(true); }, [ended](const QVariantMap&) { ended(false); });
}

void KXMyFontslistCell::requestAnswered(const KXFontBaseModelPtr& model, bool activate, bool succeeded,
                                        const KXWeakDelegate<KXMyFontslistCellDelegate>& page, bool tell) {
    // Active after it: a granted activation or a refused deactivation.
    model->isActivedFont = activate == succeeded;
    if (succeeded) {
        QStringList list = user().webActiveFontList();
        const QString id = idText(model->fontid);
        // Removed before it is added, so an id stands in the list once however often the font is
        // activated.
        list.removeAll(id);
        if (activate) list << id;
        user().setWebActiveFontList(list);
        const int fontid = model->fontid;
        if (tell && activate && KXFontTransfers::shared().isRunning(fontid))
            // The archive is still coming: its end tells (a failure says why itself).
            KXFontTransfers::shared().whenEnded(fontid, [](bool here, const QString&) {
                if (here) showToast(QStringLiteral("字体已激活"), 3);
            });
        else if (tell)
            showToast(activate ? QStringLiteral("字体已激活") : QStringLiteral("字体已取消激活"), 3);
    } else if (tell) {
        showToast(kNetworkBad, 1);
    }
    // Must follow the change of the list: the rows redraw on this and read the list, so ending the
    // request earlier would let them show the old state.
    KXFontTransfers::shared().endRequest(model->fontid, succeeded);
    // The page is told of successes only, and only while it lives; tell does not matter here.
    if (KXMyFontslistCellDelegate* d = page.get(); d && succeeded)
        d->activeOrCancelSucceedState(activate, model->fontid);
}

void KXMyFontslistCell::showToast(const QString& text, int type) {
    // Prefers the main window's content, then the active window; with neither, the message is
    // dropped.
    QWidget* view = KXMainWindowRegistry::contentView();
    if (!view) view = QApplication::activeWindow();
    if (view) KXToast::showKXToastTitle(text, type, view);
}

void KXMyFontslistCell::editBtnClick() {
    editFontTags();
}

void KXMyFontslistCell::editFontTags() {
    // The row's record is passed as it is, so the delegate receives null from a row that has none.
    if (KXMyFontslistCellDelegate* d = m_delegate.get()) d->KXMyFontslistCellEditFontFromTag(m_model);
}

void KXMyFontslistCell::deleteFontTags() {
    if (KXMyFontslistCellDelegate* d = m_delegate.get()) d->KXMyFontslistCellDeleteFontFromTag(m_model);
}
