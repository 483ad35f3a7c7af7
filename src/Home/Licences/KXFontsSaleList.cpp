/*
 * Shows the fonts of a purchase cart as rows with tick boxes and lets the user buy or delete the
 * ticked ones. The ids in m_selected are the shared state: a row click reports to the page, which
 * updates the list, the count and the select-all box, and rows take their ticks from it when the
 * table asks for them. The buy button opens the kind chooser and feeds it fonts read on a worker
 * thread or, in manage mode, asks for confirmation before the deletion is sent. Table and bar stay
 * hidden until setDataA is called.
 */
#include "Home/Licences/KXFontsSaleList.h"

#include "Home/HomeData/KXFilterData.h"
#include "Home/Licences/KXFontSaleBuyView.h"
#include "Home/Licences/KXSaleBrandPages.h"
#include "Home/Licences/KXSaleText.h"
#include "Platform/Dispatch/Dispatch.h"
#include "Platform/UI/ImageLoader/ImageLoader.h"
#include "Platform/UI/Windows/KeyWindow.h"
#include "ServiceCore/NetCore/KXHTTPBUSINESS.h"
#include "Widgets/Base/KXBaseButton.h"
#include "Widgets/Base/KXLabel.h"
#include "Widgets/Hud/MLHudAlert.h"
#include "Widgets/Images/KXImages.h"
#include "Widgets/Images/KXShownPicture.h"

#include <QApplication>
#include <QLabel>
#include <QPainter>

using namespace KXSaleAuth;

namespace {
// A row takes 90 + 2 = 92 pixels in the table while its cell paints 90; the rest shows the table's
// grey as a divider.
constexpr int kRowHeight = 90;
constexpr int kRowSpacing = 2;
// These titles also carry the mode: manaBtnClick and buyBtnClick compare the buttons' titles with
// kDone and kDelete, so a title set from another string would break the switch.
const QString kBuy = QStringLiteral("购买");
const QString kDelete = QStringLiteral("删除");
const QString kManage = QStringLiteral("管理");
const QString kDone = QStringLiteral("完成");

KXBaseButton* checkBox(QWidget* parent) {
    auto* b = new KXBaseButton(parent);
    b->setCheckable(true);
    b->setImage(KXImages::pixmap(QStringLiteral("fontsaleauth1normal")));
    b->setAlternateImage(KXImages::pixmap(QStringLiteral("fontsaleauth1seleted")));
    return b;
}
}  // namespace

// ---------------------------------------------------------------- row

KXFontSaleListCell::KXFontSaleListCell(QWidget* parent) : QWidget(parent) {
    m_check = checkBox(this);
    m_check->setGeometry(16, (kRowHeight - 24) / 2, 24, 24);
    connect(m_check, &QAbstractButton::clicked, this, [this] { checkBtnClick(); });
    m_img = new KXLabel(this);
    m_img->setGeometry(52, 20, 240, 50);
    m_img->setScaledContents(true);
    m_title = KXSaleLook::label(this, 13, QColor(51, 51, 51));
    m_title->move(310, 22);
    m_tag = new KXLabel(this);
    m_tag->setGeometry(310, 50, 44, 18);
}

void KXFontSaleListCell::paintEvent(QPaintEvent*) {
    QPainter(this).fillRect(QRect(0, 0, width(), kRowHeight), Qt::white);
}

// A null font is accepted and leaves an empty title and picture address; the tag label is hidden
// when the price class has no tag image.
void KXFontSaleListCell::setDataDic(const KXFontBaseModelPtr& font) {
    m_font = font;
    m_title->setText(font ? font->fontname : QString());
    m_title->adjustSize();
    KXShownPicture::load(m_img, QUrl(font ? font->image : QString()), QSize(240, 50));
    const QString tag = priceClassTagImage(priceClass(font ? font->marketing : QString()));
    m_tag->setVisible(!tag.isEmpty());
    if (!tag.isEmpty()) m_tag->setPixmap(KXImages::pixmap(tag, m_tag->size()));
    m_tag->setProperty("imageName", tag);
}

// setChecked does not emit clicked, so restoring a row's tick this way is not reported to the
// delegate as a user's choice.
void KXFontSaleListCell::setState(int state) {
    m_state = state;
    m_check->setChecked(state != 0);
}

void KXFontSaleListCell::checkBtnClick() {
    m_state = m_check->isChecked() ? 1 : 0;
    if (auto* d = m_delegate.get())
        d->KXFontSaleListCellClick(
            {{QStringLiteral("fontid"), m_font ? m_font->fontid : 0}, {QStringLiteral("state"), m_state}});
}

// ---------------------------------------------------------------- page

KXFontsSaleList::KXFontsSaleList(QWidget* parent) : KXBaseView(parent) {
    KXSaleChain::markPage(this);
    setObjectName(QStringLiteral("KXFontsSaleList"));
    setLayerBackgroundColor(Qt::white);
    m_backBtn = KXSaleLook::textButton(this, QStringLiteral("< 返回"), QColor(85, 85, 85));
    connect(m_backBtn, &QAbstractButton::clicked, this, [this] { backBtnClick(); });
    auto* title = KXSaleLook::label(this, 16, QColor(47, 47, 47), QStringLiteral("购物车"));
    title->setGeometry(90, 12, 200, 24);
    m_manaBtn = KXSaleLook::textButton(this, kManage, QColor(85, 85, 85));
    connect(m_manaBtn, &QAbstractButton::clicked, this, [this] { manaBtnClick(); });

    m_table = new TableView(this);
    m_table->setDataSource(this);
    m_table->setBackgroundColor(QColor(245, 245, 245));

    m_bottom = new KXSaleBottomBar(this);
    m_allBox = checkBox(m_bottom);
    m_allBox->setTitle(QStringLiteral("全选"));
    m_allBox->setNormalColor(QColor(85, 85, 85));
    m_allBox->setKXBaseButtonAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_allBox->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    connect(m_allBox, &QAbstractButton::clicked, this, [this] { allSeleBtn(); });
    m_count = KXSaleLook::label(m_bottom, 13, QColor(85, 85, 85));
    m_buyBtn = KXSaleLook::accentButton(m_bottom, kBuy, 4);
    connect(m_buyBtn, &QAbstractButton::clicked, this, [this] { buyBtnClick(); });
    showCount();
    setUPData();
}

void KXFontsSaleList::resizeEvent(QResizeEvent*) {
    m_backBtn->setGeometry(12, 10, 64, 26);
    m_manaBtn->setGeometry(width() - 16 - 60, 10, 60, 26);
    m_table->setGeometry(0, 44, width(), height() - 44 - 64);
    m_bottom->setGeometry(0, height() - 64, width(), 64);
    m_allBox->setGeometry(16, 20, 64, 24);
    m_count->setGeometry(90, 20, 200, 24);
    m_buyBtn->setGeometry(width() - 16 - 110, 14, 110, 36);
}

// The empty state: hides the table, the bar and the manage button but leaves the data alone. The
// back button stays, and setDataA shows the rest again.
void KXFontsSaleList::setUPData() {
    m_table->hide();
    m_bottom->hide();
    m_manaBtn->hide();
}

// The old selection has to go before reloadData, because viewForRow takes each row's tick from
// m_selected.
void KXFontsSaleList::setDataA(std::vector<KXFontBaseModelPtr> fonts) {
    m_dataA = std::move(fonts);
    m_selected.clear();
    m_table->show();
    m_bottom->show();
    m_manaBtn->show();
    m_table->reloadData();
    showCount();
}

int KXFontsSaleList::numberOfRowsInTableView(TableView*) {
    return int(m_dataA.size());
}

double KXFontsSaleList::heightOfRow(TableView*, int) {
    return kRowHeight + kRowSpacing;
}

// Delegate, font and tick are set on each call, so a reused cell keeps nothing of its former row.
// The entries of m_dataA must not be null, since the id is read here directly.
QWidget* KXFontsSaleList::viewForRow(TableView* tableView, int row) {
    auto* cell = tableView->makeViewWithIdentifier<KXFontSaleListCell>(QStringLiteral("saleListCell"));
    cell->setDelegate(this);
    const KXFontBaseModelPtr& font = m_dataA.at(size_t(row));
    cell->setDataDic(font);
    cell->setState(m_selected.contains(font->fontid) ? 1 : 0);
    return cell;
}

void KXFontsSaleList::showCount() {
    const QString n = QString::number(m_selected.size());
    // The number starts at character 2, after 已选: with 12 fonts chosen the text is 已选12款 and the
    // run covers characters 2 and 3.
    KXStyledText count{QStringLiteral("已选%1款").arg(n)};
    count.run(2, int(n.size()), KXSaleLook::accent, 16).applyTo(m_count);
}

void KXFontsSaleList::KXFontSaleListCellClick(const QVariantMap& info) {
    const int id = info.value(QStringLiteral("fontid")).toInt();
    if (info.value(QStringLiteral("state")).toInt() != 0) {
        // The contains() test keeps an id from being listed twice, which would falsify the count
        // and the comparison with the number of rows below.
        if (!m_selected.contains(id)) m_selected << id;
    } else {
        m_selected.removeAll(id);
    }
    showCount();
    // Brings the select-all box in line with the rows. setChecked emits no clicked, so allSeleBtn
    // does not run and overwrite the selection.
    if (m_selected.size() == qsizetype(m_dataA.size()))
        m_allBox->setChecked(true);
    else if (m_allBox->isChecked())
        m_allBox->setChecked(false);
}

// The box has toggled before this runs, so its state is what the user asked for. With no rows the
// tick is taken back.
void KXFontsSaleList::allSeleBtn() {
    if (m_dataA.empty()) {
        m_allBox->setChecked(false);
        return;
    }
    m_selected.clear();
    if (m_allBox->isChecked())
        for (const auto& font : m_dataA)
            if (!m_selected.contains(font->fontid)) m_selected << font->fontid;
    showCount();
    m_table->reloadData();
}

void KXFontsSaleList::styleBuyButton(bool manage) {
    if (manage) {
        m_buyBtn->setLayerCornerRadius(4);
        // Kept after going back to buy mode.
        m_buyBtn->setLayerBorder(QColor(217, 42, 42), 1);
        m_buyBtn->setTitle(kDelete);
        m_buyBtn->setNormalColor(KXSaleLook::accent);
        m_buyBtn->setNormalBgColor(Qt::white);
        m_buyBtn->setLayerBackgroundColor(Qt::white);
    } else {
        m_buyBtn->setTitle(kBuy);
        m_buyBtn->setNormalColor(Qt::white);
        m_buyBtn->setNormalBgColor(KXSaleLook::accent);
        m_buyBtn->setLayerBackgroundColor(KXSaleLook::accent);
    }
    m_buyBtn->setAlignment(Qt::AlignCenter);
}

void KXFontsSaleList::manaBtnClick() {
    // The title 管理 means the page is in buy mode. The first click therefore finds managing false,
    // styles the buy button as 删除 and changes this title to 完成; the next click reverses both.
    const bool managing = m_manaBtn->title() == kDone;
    styleBuyButton(!managing);
    m_manaBtn->setTitle(managing ? kManage : kDone);
}

void KXFontsSaleList::buyBtnClick() {
    if (m_selected.isEmpty()) {
        MLHudAlert::alertWithWindow(keyWindow(), 1, QStringLiteral("没有选中字体"));
        return;
    }
    if (m_buyBtn->title() == kDelete) {
        auto* dialog = new KXDeleteBuyCartsView(parentWidget() ? parentWidget() : this);
        dialog->setDelegate(this);
        dialog->setNumStr(QString::number(m_selected.size()));
        dialog->setGeometry(dialog->parentWidget()->rect());
        dialog->show();
        dialog->raise();
        return;
    }
    // One chooser at a time. The QPointer becomes null when the chooser is destroyed, which lets
    // the button open another.
    if (m_chooser) return;
    auto* chooser = new KXFontsSaleAuthorizeView(this);
    chooser->setGeometry(rect());
    chooser->show();
    chooser->raise();
    m_chooser = chooser;
    QStringList ids;
    for (int id : m_selected) ids << QString::number(id);
    // The catalogue read blocks: off the main thread, back to the chooser while it lives.
    Dispatch::async(Dispatch::Priority::Default, [chooser = QPointer<KXFontsSaleAuthorizeView>(chooser),
                                                  joined = ids.join(QLatin1Char(','))] {
        auto fonts = std::make_shared<std::vector<KXFontBaseModelPtr>>();
        for (const KXFontEntry& entry : KXFilterData().recentDataWithIDs(joined))
            fonts->insert(fonts->end(), entry.fonts.begin(), entry.fonts.end());
        // Widgets belong to the main thread, so the chooser is tested and used there; if it was
        // closed during the read, the fonts are dropped.
        Dispatch::onMain([chooser, fonts] {
            if (chooser) chooser->setBuyCartFonts(std::move(*fonts));
        });
    });
}

// The ids are copied out before the selection is cleared, since the request needs them. An answer
// without errcode reads as 0 and counts as accepted.
void KXFontsSaleList::KXDeleteBuyCartsViewSureBtnClick() {
    QStringList fids;
    for (int id : m_selected) fids << QString::number(id);
    m_selected.clear();
    showCount();
    KXHTTPBUSINESS(this).deleteBuyCartsWithFids(fids,
                                                [this](const QVariantMap& answer) {
                                                    // A refused removal keeps the rows: the transport has
                                                    // shown the service's message.
                                                    if (answer.value(QStringLiteral("errcode")).toInt() == 0)
                                                        setUPData();
                                                },
                                                {});
}

void KXFontsSaleList::backBtnClick() {
    // The callback runs while the page still exists. deleteLater then waits for the event loop,
    // because this is called from the back button's own signal.
    if (m_backBlock) m_backBlock(1);
    deleteLater();
}
