// Handlers the catalogue list keeps that no control of its current layout is
// bound to: the language, style, weight and type buttons of an older header,
// the sort and size buttons, the font-finder page, the desktop notification
// and the application icon, and the sign-in prompt header of the table. Each
// still does its whole job when called.

#include "Home/HomeListView/KXHomeListRules.h"
#include "Home/HomeListView/KXHomeListView.h"
#include "Platform/Workspace/DesktopEntries.h"
#include "ServiceCore/FontsCore/KXAppChooser.h"

#include "Home/Filter/KXHomeFilterView.h"
#include "Platform/Defaults/UserDefaults.h"
#include "Platform/Notifications/DesktopNotifier.h"
#include "Platform/UI/Fonts/SystemFont.h"
#include "Platform/UI/Layout/Layout.h"
#include "Platform/Workspace/DesktopEntries.h"
#include "ServiceCore/DataCore/KXDefaultsKeys.h"
#include "ServiceCore/DataCore/KXGlobalDataBase.h"
#include "ServiceCore/FontsCore/KXAppChooser.h"
#include "ServiceCore/FontsCore/KXFontsCore.h"
#include "Widgets/Base/KXLabel.h"
#include "Widgets/Images/KXImages.h"

#include <QLabel>

using namespace KXHomeListRules;

namespace {

QString& sliderKeyText() {
    static QString key;
    return key;
}

}  // namespace

// ---- language, style, weight and type buttons ---------------------------------------------

void KXHomeListView::chooseLanguage(KXBaseButton* button, bool english, int left, int width) {
    if (m_selectLanguageBtn) m_selectLanguageBtn->setSelected(false);
    m_selectLanguageBtn = button;
    button->setSelected(true);
    if (m_targetLine) m_targetLine->setGeometry(left, 77, width, 3);
    global().setEnLanguage(english);
}

void KXHomeListView::cnBtnClick(KXBaseButton* button) {
    if (tabTypeNum() != 1) backToiCloudBtnClick();
    if (!button || button == m_selectLanguageBtn) return;
    removeFilterPanelIfTopmost();
    chooseLanguage(button, false, 13, 25);
    filterViewTagsClick(QVariantMap());
    global().setFilterD(QVariantMap());
}

void KXHomeListView::enBtnClick(KXBaseButton* button) {
    if (tabTypeNum() != 1) backToiCloudBtnClick();
    removeFilterPanelIfTopmost();
    if (!button || button == m_selectLanguageBtn) return;
    chooseLanguage(button, true, 57, 31);
    global().setFilterD(QVariantMap());
    filterViewTagsClick(QVariantMap());
}

void KXHomeListView::replaceHiddenFilterPanel() {
    // A panel taken out of the view is forgotten: the page opens in a new one.
    if (m_filterView && m_filterView->isHidden()) {
        m_filterView->deleteLater();
        m_filterView = nullptr;
    }
}

void KXHomeListView::openFilterPage(int page) {
    if (tabTypeNum() != 1) backToiCloudBtnClick();
    removeFilterPanelIfTopmost();
    replaceHiddenFilterPanel();
    KXHomeListFilterPanel* panel = filterView();
    if (!panel) return;
    panel->setDataArray(m_filterDataArray);
    panel->setListDelegate(this);
    panel->selectedFilterType(page);
}

void KXHomeListView::fontStyleBtnClick() {
    openFilterPage(1);
}

void KXHomeListView::fontWeightBtnClick() {
    openFilterPage(2);
}

void KXHomeListView::fontTypeBtnClick() {
    openFilterPage(3);
}

void KXHomeListView::allTagsBtnClick() {
    removeFilterPanelIfTopmost();
    global().setTagfFilterStr(QString());
    global().setEnLanguage(false);
    global().setFilterD(QVariantMap());
    setData();
    filterViewTagsClick(QVariantMap());
}

// ---- search, member alert, sort, size, font finder --------------------------------------------

void KXHomeListView::searchTFClick() {
    // The program's search page comes with the list's kind and rows.
    searchingClick();
}

void KXHomeListView::KXMemberJoinAlertViewJoinBtnClick() {
    topNoticeviewClick();
}

void KXHomeListView::sortingClick() {
    if (tabTypeNum() != 1) {
        backToiCloudBtnClick();
        return;
    }
    // The controller deletes itself once its pop-over has closed.
    auto* sorting = new KXCustomPopoverController(this);
    sorting->setDelegate(this);
    QWidget* at = m_sortingBtn ? static_cast<QWidget*>(m_sortingBtn) : this;
    sorting->editTitle(UserDefaults::standard().string(KXDefaultsKey::sortingSelected), at);
}

QString KXHomeListView::sliderKey() {
    return sliderKeyText();
}

void KXHomeListView::imgSizeClick() {
    sliderKeyText() = QStringLiteral("imgsize");
    // Made for the size button, which shows it; one at a time.
    delete m_sliderPopover.data();
    m_sliderPopover = new KXCustomSliderPopoverController(this);
    m_sliderPopover->setDelegate(this);
}

void KXHomeListView::filterClick() {
    if (tabTypeNum() != 1) backToiCloudBtnClick();
    if (qobject_cast<KXHomeFilterView*>(topmostChild())) return;
    auto* page = new KXHomeFilterView(rect(), this);
    page->setDataArray(m_filterDataArray);
    page->setDelegate(this);
    Layout::anchor(page).left(0).right(0).bottom(0).top(80);
    layOver(page);
}

void KXHomeListView::closeFontFinder() {
    for (KXHomeFilterView* page : findChildren<KXHomeFilterView*>(Qt::FindDirectChildrenOnly)) {
        page->hide();
        page->setParent(nullptr);
        page->deleteLater();
    }
}

// ---- notification and application icon --------------------------------------------------------

QString KXHomeListView::appLabelImageName(int chooseApp) {
    static const QStringList names{
        QStringLiteral("icon_word_online"),      QStringLiteral("icon_powerpoint_online"),
        QStringLiteral("icon_photoshop_online"), QStringLiteral("icon_illustrator_online"),
        QStringLiteral("icon_indesign_online"),  QStringLiteral("icon_sketch_online")};
    return chooseApp >= 0 && chooseApp < names.size() ? names[chooseApp] : QStringLiteral("selfLogo");
}

QLabel* KXHomeListView::appLabelImg() {
    // Only its image is used: nothing places it.
    if (!m_appLabelImg) {
        m_appLabelImg = new KXLabel(this);
        m_appLabelImg->hide();
    }
    return m_appLabelImg;
}

void KXHomeListView::changeAppLabel() {
    const int type = KXFontsCore::sharedKXFontsCore().getChooseApp();
    m_appLabelImgName = appLabelImageName(type);
    // The applications of this system show their own icon, as the desktop does.
    const QString entry = KXAppChooser::desktopEntryId(type);
    const QPixmap own = entry.isEmpty() ? QPixmap() : DesktopEntries::icon(entry).pixmap(32, 32);
    appLabelImg()->setPixmap(own.isNull() ? KXImages::pixmap(m_appLabelImgName) : own);
}

void KXHomeListView::sendMessage(BoolBlock delivered) {
    DesktopNotifier::Message message;
    message.title = QStringLiteral("test");
    message.subtitle = QStringLiteral("testTitle");
    message.informativeText = QStringLiteral("informativeText");
    if (m_appLabelImg) message.image = m_appLabelImg->pixmap().toImage();
    DesktopNotifier::deliver(message, this, std::move(delivered));
}

// ---- sign-in prompt header and container --------------------------------------------------------

QWidget* KXHomeListView::tableviewHeader() {
    if (m_tableviewHeader) return m_tableviewHeader;
    // It sits over the top of the rows, as the table's header.
    auto* header = new KXBaseView(m_table);
    header->setLayerBackgroundColor(QColor(240, 240, 240));
    header->setGeometry(0, 0, 365, 36);

    auto* icon = new KXLabel(header);
    icon->setGeometry(6, 9, 16, 16);

    auto* text = new KXLabel(QStringLiteral("请登录墨集，收藏并同步字体。"), header);
    text->setFont(systemFontOfSize(12));
    text->setWordWrap(true);
    text->setAlignment(Qt::AlignCenter);
    QPalette grey = text->palette();
    grey.setColor(QPalette::WindowText, QColor(153, 153, 153));
    text->setPalette(grey);
    text->resize(text->sizeHint());

    KXBaseButton* login =
        KXBaseButton::buttonWithTitle(QStringLiteral("点击登录"), this, [this] { loginBtnClick(); });
    login->setParent(header);
    login->setObjectName(QStringLiteral("loginBtn"));
    QFont underlined = systemFontOfSize(12);
    underlined.setUnderline(true);
    login->setNormalFont(underlined);
    // Qt draws the underline in the title's colour.
    login->setNormalColor(QColor(104, 89, 90));
    login->resize(login->sizeHint());

    KXBaseButton* close =
        KXBaseButton::buttonWithImage(KXImages::pixmap(QStringLiteral("icon_close_active"), QSize(16, 16)),
                                      this, [this] { canbuttonClick(); });
    close->setParent(header);
    close->setObjectName(QStringLiteral("canbutton"));
    close->setGeometry(365 - 6 - 16, 10, 16, 16);

    // The text and the link read as one line, centred between the icon and the close button.
    const int room = close->x() - 26;
    const int line = text->width() + 4 + login->width();
    const int left = 26 + std::max(0, (room - line) / 2);
    text->move(left, (36 - text->height()) / 2);
    login->move(left + text->width() + 4, (36 - login->height()) / 2);

    m_tableviewHeader = header;
    header->show();
    header->raise();
    return header;
}

void KXHomeListView::loginBtnClick() {
    loginClick();
}

void KXHomeListView::canbuttonClick() {
    if (!m_tableviewHeader) return;
    m_tableviewHeader->hide();
    m_tableviewHeader->deleteLater();
    m_tableviewHeader = nullptr;
}

QWidget* KXHomeListView::controlView() {
    if (!m_controlView) {
        m_controlView = new QWidget(this);
        m_controlView->hide();
    }
    return m_controlView;
}
