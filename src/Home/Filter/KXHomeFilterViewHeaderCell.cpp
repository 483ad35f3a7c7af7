/*
 * Shows a group's title with a fold arrow and holds the folding logic for the table around it. A
 * click on the arrow hands the row number in m_groupID to the delegate, which can call
 * toggleFold(); that changes the list of folded rows and reloads the table. The reload asks for
 * the headers again through dequeue(), which sets the arrow from the list.
 */
#include "Home/Filter/KXHomeFilterViewHeaderCell.h"

#include "Home/HomeData/KXFilterVocabulary.h"
#include "Platform/UI/Fonts/SystemFont.h"
#include "Platform/UI/Layout/Layout.h"
#include "Platform/UI/TableView/TableView.h"
#include "Widgets/Base/KXBaseButton.h"
#include "Widgets/Base/KXLabel.h"
#include "Widgets/Images/KXImages.h"

#include <QLabel>

KXHomeFilterViewHeaderCell::KXHomeFilterViewHeaderCell(const QRect& frame, QWidget* parent)
    : QWidget(parent) {
    setGeometry(frame);
    m_titleLabel = new KXLabel(this);
    m_titleLabel->setFont(systemFontOfSize(12));
    QPalette pal = m_titleLabel->palette();
    pal.setColor(QPalette::WindowText, QColor(131, 131, 131));
    m_titleLabel->setPalette(pal);
    m_titleLabel->setAttribute(Qt::WA_TranslucentBackground);
    const int labelHeight = m_titleLabel->fontMetrics().height();
    Layout::anchor(m_titleLabel).left(11).top(22).size(150, labelHeight);

    m_clickBtn =
        KXBaseButton::buttonWithImage(KXImages::pixmap(QStringLiteral("icon_arrow_down"), QSize(20, 20)),
                                      this, [this] { arowBftnClick(); });
    m_clickBtn->setParent(this);
    m_clickBtn->setAlternateImage(KXImages::pixmap(QStringLiteral("icon_arrow_up"), QSize(20, 20)));
    m_clickBtn->setCheckable(true);
    // Centres the arrow on the label: with a label 16 high the top is 22 + 8 - 10 = 20, and both
    // middles lie at 30.
    Layout::anchor(m_clickBtn).right(11).top(22 + labelHeight / 2 - 10).size(20, 20);
}

void KXHomeFilterViewHeaderCell::setTitle(const QString& title) {
    m_title = title;
    m_titleLabel->setText(title);
    m_clickBtn->setVisible(title != KXFilterVocabulary::kWeightGroup &&
                           title != KXFilterVocabulary::kCopyrightGroup);
}

void KXHomeFilterViewHeaderCell::setHasclikBtn(bool has) {
    m_hasclikBtn = has;
    // setTitle() sets the visibility afresh without looking at m_hasclikBtn, so the later of the
    // two calls decides.
    m_clickBtn->setVisible(has && m_title != KXFilterVocabulary::kWeightGroup);
}

void KXHomeFilterViewHeaderCell::setArrowFlipped(bool flipped) {
    m_clickBtn->setChecked(flipped);
}

bool KXHomeFilterViewHeaderCell::arrowShown() const {
    // isVisible() would also be false while a parent is not shown; isHidden() tells only about the
    // button's own setting.
    return !m_clickBtn->isHidden();
}

void KXHomeFilterViewHeaderCell::arowBftnClick() {
    if (m_delegate) m_delegate->headArrorClick(m_groupID);
}

KXHomeFilterViewHeaderCell* KXHomeFilterViewHeaderCell::dequeue(TableView* table,
                                                                KXHomeFilterViewHeaderCellDelegate* owner,
                                                                const QString& title, int row, bool flipped) {
    static const QString identifier = QStringLiteral("headcellID");
    auto* header = qobject_cast<KXHomeFilterViewHeaderCell*>(table->makeViewWithIdentifier(identifier));
    if (!header) {
        header = new KXHomeFilterViewHeaderCell(QRect(0, 0, 100, 100));
        TableView::setViewIdentifier(header, identifier);
    }
    // A reused header keeps the values of its former row, so all four are set each time.
    header->setDelegate(owner);
    header->setTitle(title);
    header->setGroupID(row);
    header->setArrowFlipped(flipped);
    return header;
}

void KXHomeFilterViewHeaderCell::toggleFold(QStringList& rows, int row, TableView* table) {
    // Rows are kept as text; a first click on row 3 adds "3" and the next removes it.
    const QString key = QString::number(row);
    if (rows.contains(key))
        rows.removeAll(key);
    else
        rows << key;
    // Heights are read at a reload; the rows on screen are asked for again.
    const int offset = table->contentOffset();
    table->reloadData();
    // Puts back the position read before the reload, so the list stays where the user had scrolled
    // it.
    table->setContentOffset(offset);
}
