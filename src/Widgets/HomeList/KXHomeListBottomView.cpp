/*
 * Turns edits, key presses, hovers and clicks on one bar into reports to its owner: a preview
 * text, a slider value or a switch of look. Return in the field or a choice in the preset picker
 * confirms a text, and emptying the field clears it; each path stores the text in m_customStr
 * before reporting it. The stored day/night value picks the switch's image while the theme manager
 * supplies the colours, so a switch changes both before the bar is redrawn.
 */
#include "Widgets/HomeList/KXHomeListBottomView.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMimeData>

#include "Platform/Defaults/UserDefaults.h"
#include "Platform/Text/TextLimit.h"
#include "Platform/UI/Fonts/SystemFont.h"
#include "Platform/UI/Layout/Layout.h"
#include "ServiceCore/DataCore/KXDefaultsKeys.h"
#include "ServiceCore/DataCore/KXGlobalDataBase.h"
#include "ServiceCore/DataCore/KXThemeManager.h"
#include "Widgets/Base/KXLabel.h"
#include "Widgets/HomeList/THSearchField.h"
#include "Widgets/Images/KXImages.h"

namespace {

constexpr int kBoxRightCollapsed = 94;
// The slider panel is 108 wide and stands 30 from the right edge, so the box must end 30 + 108 =
// 138 from that edge to stay clear of it.
constexpr int kBoxRightExpanded = 138;

const QString kDefaultPreset = QStringLiteral("默认");

bool isNightInForce() {
    return UserDefaults::standard().string(KXDefaultsKey::the) == QStringLiteral("1");
}

// Only spaces and tabs, as the field's Return trims them.
QString trimSpacesAndTabs(const QString& text) {
    auto blank = [](QChar c) { return c == u' ' || c == u'\t'; };
    // Unlike QString::trimmed(), this keeps line breaks at the ends. A text of blanks only leaves
    // start equal to end, which gives an empty result.
    qsizetype start = 0, end = text.size();
    while (start < end && blank(text.at(start))) ++start;
    while (end > start && blank(text.at(end - 1))) --end;
    return text.mid(start, end - start);
}

void fillColour(QWidget* view, const QColor& colour) {
    QPalette pal = view->palette();
    pal.setColor(QPalette::Window, colour);
    view->setPalette(pal);
}

}  // namespace

// Members are initialised in the order the header declares them, so both background views must
// stay declared before the children that take them as parent.
KXHomeListBottomView::KXHomeListBottomView(QWidget* parent)
    : KXBaseView(parent),
      m_themeChangeBtn(KXBaseButton::buttonWithImage(QPixmap(), this, [this] { themeBtnClick(); })),
      m_customStrBgView(new KXBaseView(this)),
      m_customStrTF(new THSearchField(m_customStrBgView)),
      m_preImgBtn(KXBaseButton::buttonWithImage(QPixmap(), this, [this] { preImgBtnClick(); })),
      m_bottomTopLine(new QWidget(this)),
      m_fontsizeBtn(new KXBaseButton(this)),
      m_fontSizeBgView(new KXBaseView(this)),
      m_imgSizeSlider(new KXImageSliderView(m_fontSizeBgView)),
      m_leftSliderImg(new KXLabel(m_fontSizeBgView)),
      m_rightSliderImg(new KXLabel(m_fontSizeBgView)) {
    resize(400, 44);

    m_themeChangeBtn->setParent(this);
    m_themeChangeBtn->setImageScaling(KXBaseButton::ImageScaling::AxesIndependently);
    Layout::anchor(m_themeChangeBtn).size(20, 20).right(10).centerY();

    m_customStrBgView->setLayerCornerRadius(5);
    layoutTextBox(kBoxRightCollapsed);

    m_customStrTF->setFont(systemFontOfSize(12));
    m_customStrTF->setObjectName(QStringLiteral("customStrTF"));
    m_customStrTF->setPlaceholderText(QStringLiteral("输入内容即时预览"));
    m_customStrTF->installEventFilter(this);
    // textEdited follows the user's edits but not setText(), so texts set by this class do not
    // come back here.
    connect(m_customStrTF, &QLineEdit::textEdited, this, [this] { controlTextDidChange(); });
    Layout::anchor(m_customStrTF).left(10).width(180).height(18).centerY();

    m_preImgBtn->setParent(m_customStrBgView);
    m_preImgBtn->setImageScaling(KXBaseButton::ImageScaling::AxesIndependently);
    m_preImgBtn->setCheckable(true);
    m_preImgBtn->setToolTip(QStringLiteral("预览"));
    m_preImgBtn->setAccessibleName(m_preImgBtn->toolTip());
    Layout::anchor(m_preImgBtn).size(20, 20).right(0).centerY();

    m_bottomTopLine->setAutoFillBackground(true);
    Layout::anchor(m_bottomTopLine).top(0).left(0).right(0).height(1);

    m_fontsizeBtn->setDelegate(this);
    m_fontsizeBtn->setAccessibleName(QStringLiteral("预览大小"));
    m_fontsizeBtn->setImageScaling(KXBaseButton::ImageScaling::AxesIndependently);
    Layout::anchor(m_fontsizeBtn).size(20, 20).right(33).centerY();

    m_fontSizeBgView->setDelegate(this);
    m_fontSizeBgView->hide();
    Layout::anchor(m_fontSizeBgView).size(108, 30).right(30).centerY();

    m_imgSizeSlider->setDelegate(this);
    Layout::anchor(m_imgSizeSlider).left(20).right(20).height(20).centerY();
    m_leftSliderImg->setScaledContents(true);
    m_rightSliderImg->setScaledContents(true);
    Layout::anchor(m_leftSliderImg).size(20, 20).left(0).centerY();
    Layout::anchor(m_rightSliderImg).size(20, 20).right(0).centerY();

    refreshHomeListBottomViewUI();
}

void KXHomeListBottomView::layoutTextBox(int rightInset) {
    Layout::anchor(m_customStrBgView).left(10).right(rightInset).height(26).centerY();
}

void KXHomeListBottomView::refreshHomeListBottomViewUI() {
    const KXThemeManager& theme = KXThemeManager::themeManager();
    // The switch shows what a click leads to, not the look in force: at night it offers the day
    // image.
    if (isNightInForce()) {
        m_themeImageName = QStringLiteral("daytime-normal");
        m_themeChangeBtn->setToolTip(QStringLiteral("切换日间模式"));
        m_themeChangeBtn->setAccessibleName(m_themeChangeBtn->toolTip());
    } else {
        m_themeImageName = QStringLiteral("nighttime-normal");
        m_themeChangeBtn->setToolTip(QStringLiteral("切换夜间模式"));
        m_themeChangeBtn->setAccessibleName(m_themeChangeBtn->toolTip());
    }
    m_themeChangeBtn->setImage(KXImages::pixmap(m_themeImageName, QSize(20, 20)));

    setLayerBackgroundColor(theme.RightBGC());
    m_customStrBgView->setLayerBackgroundColor(theme.preIMgBGColor());
    QPalette pal = m_customStrTF->palette();
    pal.setColor(QPalette::PlaceholderText, theme.CustomTFText());
    pal.setColor(QPalette::Base, Qt::transparent);
    pal.setColor(QPalette::Text, theme.CustomTFText2());
    m_customStrTF->setPalette(pal);

    const QString bigImage = theme.rightSliderImgStr();
    m_fontsizeBtn->setImage(KXImages::pixmap(bigImage, QSize(20, 20)));
    m_rightSliderImg->setPixmap(KXImages::pixmap(bigImage, QSize(20, 20)));
    m_leftSliderImg->setPixmap(KXImages::pixmap(theme.leftSliderImgStr(), QSize(20, 20)));

    fillColour(m_bottomTopLine, theme.filterViewTopline());

    // The "on" image is named like the normal one without its last letter.
    const QString preImage = theme.preImgBtnStr();
    m_preImgBtn->setImage(KXImages::pixmap(preImage, QSize(20, 20)));
    // chopped() must not be asked for more than the name holds, so an empty name loses 0 letters.
    m_preImgBtn->setAlternateImage(
        KXImages::pixmap(preImage.chopped(preImage.isEmpty() ? 0 : 1), QSize(20, 20)));

    m_fontSizeBgView->setLayerBackgroundColor(theme.RightBGC());
    m_imgSizeSlider->refreshLook();
    update();
}

void KXHomeListBottomView::themeBtnClick() {
    UserDefaults& defaults = UserDefaults::standard();
    // The theme manager's flag runs opposite to the stored value: setIsNight(true) selects the day
    // look. From a stored "1", a click sets the flag to true and stores "0", and the refresh then
    // offers the night image. Change both together, or the colours and the switch disagree.
    if (isNightInForce()) {
        KXThemeManager::themeManager().setIsNight(true);
        defaults.setValue(KXDefaultsKey::the, QStringLiteral("0"));
    } else {
        KXThemeManager::themeManager().setIsNight(false);
        defaults.setValue(KXDefaultsKey::the, QStringLiteral("1"));
    }
    defaults.synchronize();
    if (KXHomeListBottomViewDelegate* d = delegate()) d->homeListBottomViewThemeBtnClick();
    refreshHomeListBottomViewUI();
}

void KXHomeListBottomView::reportText(const QString& text) {
    if (KXHomeListBottomViewDelegate* d = delegate()) d->homeListBttomViewChangeStr(text);
}

// A text within the limit is not reported while it is typed but waits for Return; emptying the
// field drops the stored text and reports that at once.
void KXHomeListBottomView::controlTextDidChange() {
    const QString text = m_customStrTF->text();
    if (text.size() > kMaxPreviewUnits) {
        // Cut on a character boundary: an emoji is never split in half.
        const int pos = m_customStrTF->cursorPosition();
        m_customStrTF->setText(cutToUtf16Units(text, kMaxPreviewUnits));
        // setText() sends the cursor to the end, hence the saved position. With 12 units in the
        // field, a letter typed at position 5 makes 13 and leaves the cursor at 6; after the cut
        // it returns to 6.
        m_customStrTF->setCursorPosition(std::min(pos, int(m_customStrTF->text().size())));
        return;
    }
    if (text.isEmpty()) {
        m_customStr = QString();
        reportText(QString());
    }
}

bool KXHomeListBottomView::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_customStrTF && event->type() == QEvent::KeyPress)
        return doCommand(static_cast<QKeyEvent*>(event));
    return KXBaseView::eventFilter(watched, event);
}

bool KXHomeListBottomView::doCommand(QKeyEvent* event) {
    const bool isReturn = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    const bool isPaste = event->matches(QKeySequence::Paste);
    const QString typed = event->text();
    // Arrow keys give no text and Backspace gives an unprintable character. The empty test must
    // come first, because at(0) needs a character.
    const bool isCommand = isReturn || isPaste || typed.isEmpty() || !typed.at(0).isPrint();
    if (!isCommand) return false;  // plain typing

    KXGlobalDataBase::sharedKXGlobalDataBase().setError_tag(QStringLiteral("自定义字体显示"));
    if (isReturn) {
        // The cut comes before the trim, so leading blanks use up units: of two spaces and 13
        // letters the cut keeps 12 units, and the trim then leaves 10 letters.
        m_customStr = trimSpacesAndTabs(cutToUtf16Units(m_customStrTF->text(), kMaxPreviewUnits));
        // Passes a copy, since the owner may call setCustomStr() during the report and would
        // otherwise change the text it is reading.
        reportText(QString(m_customStr));
        return false;  // the field's own Return handling follows
    }
    if (isPaste) {
        // A paste replaces the whole text; it is cut at the next edit or Return.
        const QMimeData* data = QGuiApplication::clipboard()->mimeData();
        if (data && data->hasText()) m_customStrTF->setText(data->text());
        return true;
    }
    return false;
}

// Receives the picker's answer. The default preset's title becomes the empty text, the form in
// which the default preview is stored and reported. setText() emits no textEdited, so storing and
// reporting happen here.
void KXHomeListBottomView::textLabelClickWithText(const QString& text) {
    const QString shown = (text == kDefaultPreset) ? QString() : text;
    m_customStrTF->setText(shown);
    m_customStr = shown;
    reportText(QString(shown));
}

void KXHomeListBottomView::preImgBtnClick() {
    QWidget* parent = parentWidget();
    if (!parent) return;
    QWidget* last = nullptr;
    const QObjectList& children = parent->children();
    // Walks back from the end past children that are not widgets, so the picker is found only
    // while it is the last child widget.
    for (auto it = children.crbegin(); it != children.crend(); ++it) {
        if ((*it)->isWidgetType()) {
            last = static_cast<QWidget*>(*it);
            break;
        }
    }
    if (auto* open = qobject_cast<KXHomePreImageView*>(last)) {
        m_preImgBtn->setChecked(false);
        // Closing this way reports nothing, so the stored text stays. Detaching the picker before
        // its delayed deletion keeps the next click from finding it again.
        open->hide();
        Layout::release(open);
        open->setParent(nullptr);
        open->deleteLater();
        return;
    }
    auto* picker = new KXHomePreImageView(parent);
    // Must precede setContentArray(), which marks the entry matching this text as it builds the
    // list.
    picker->setCustomStr(m_customStr);
    picker->setContentArray(KXGlobalDataBase::sharedKXGlobalDataBase().customContentA());
    picker->setDelegate(this);
    Layout::pinEdges(picker);
    picker->show();
    picker->raise();
}

void KXHomeListBottomView::sliderValueChange(float value) {
    if (KXHomeListBottomViewDelegate* d = delegate()) d->homeListBottomViewSliderValueChange(value);
}

// The button spans 33 to 53 from the right edge, inside the panel's 30 to 138, so the pointer is
// already over the panel when they swap. Leaving the panel, not the button, swaps them back.
void KXHomeListBottomView::kxbasebuttonMouseEntered(KXBaseButton* button) {
    if (button != m_fontsizeBtn) return;
    m_fontSizeBgView->show();
    m_fontsizeBtn->hide();
    layoutTextBox(kBoxRightExpanded);
}

void KXHomeListBottomView::KXBaseviewmouseExited(QEvent*, KXBaseView* obj) {
    if (obj != m_fontSizeBgView) return;
    layoutTextBox(kBoxRightCollapsed);
    m_fontSizeBgView->hide();
    m_fontsizeBtn->show();
}
