/*
 * Shows cloud font records in a collection view, with this widget acting as the collection's data
 * source. setDataSource stores the records and reloads, and itemForIndex then fills the items from
 * the stored list.
 */
#include "Home/Upload/KXFontUploadWebView.h"

#include "Home/Upload/KXFontUploadWebItemView.h"

KXFontUploadWebView::KXFontUploadWebView(QWidget* parent)
    : QWidget(parent), m_collection(new CollectionView(this)) {
    m_collection->setItemSize(QSize(KXFontUploadWebItemView::kWidth, KXFontUploadWebItemView::kHeight));
    m_collection->setDataSource(this);
    m_collection->setAttribute(Qt::WA_StyledBackground);
    m_collection->setStyleSheet(QStringLiteral("background: cyan;"));
    m_collection->viewport()->setStyleSheet(QStringLiteral("background: red;"));
    m_collection->reloadData();
}

void KXFontUploadWebView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    m_collection->setGeometry(rect());
}

void KXFontUploadWebView::setDataSource(const QVariantList& data) {
    if (data.isEmpty()) return;
    m_dataSource = data;
    m_collection->reloadData();
}

QWidget* KXFontUploadWebView::itemForIndex(CollectionView* collectionView, int index) {
    auto* item = collectionView->makeViewWithIdentifier<KXFontUploadWebItem>(
        QString::fromLatin1(KXFontUploadWebItem::kIdentifier));
    // The reported count is fixed at 20, so with 3 records the indices 3 to 19 have none. The
    // check keeps the lookup in range, and such an item gets no setData call.
    if (index < m_dataSource.size()) item->setData(m_dataSource[index].toMap());
    return item;
}
