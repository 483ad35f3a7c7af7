/*
 * Builds a panel of preset texts, marks the one in force and ends with a single answer to its
 * delegate. The opener sets the current text first and the list second, because marking happens
 * while the entries are built. Clicks on entries, on the panel between them and on the area around
 * it all meet in finish(), which reports and then removes the picker.
 */
#include "Widgets/HomeList/KXHomePreImageView.h"

#include <QGraphicsDropShadowEffect>
#include <QLabel>
#include <QMouseEvent>

#include "Platform/UI/Fonts/SystemFont.h"
#include "Platform/UI/Layout/Layout.h"
#include "Widgets/Base/KXLabel.h"

namespace {

// Entry i starts at 38 + 27 * i, so the third stands at 92. The panel is 180 high: a fifth entry
// ends at 173, a sixth would end at 200.
constexpr int kEntryTop = 38;
constexpr int kEntryHeight = 27;
constexpr int kBandHeight = 30;

}  // namespace

// The band is created before the title and entries, so it lies beneath them, and the entries'
// transparent background lets it show through.
KXHomePreImageView::KXHomePreImageView(QWidget* parent)
    : KXBaseView(parent), m_bgview(new KXBaseView(this)), m_lineView2(new QWidget(m_bgview)) {
    // A click on the panel between its entries counts as a click outside them.
    m_bgview->installEventFilter(this);
    m_bgview->setLayerBackgroundColor(Qt::white);
    m_bgview->setLayerCornerRadius(3);
    auto* shadow = new QGraphicsDropShadowEffect(m_bgview);
    shadow->setColor(QColor(0, 0, 0, 77));
    shadow->setOffset(0, 0);
    shadow->setBlurRadius(7);
    m_bgview->setGraphicsEffect(shadow);
    setTouchPoint(m_touchPoint);

    m_lineView2->setAttribute(Qt::WA_StyledBackground);
    m_lineView2->setAutoFillBackground(true);
    QPalette band = m_lineView2->palette();
    band.setColor(QPalette::Window, QColor(245, 245, 245));
    m_lineView2->setPalette(band);
    m_lineView2->hide();

    auto* title = new KXLabel(QStringLiteral("推荐内容"), m_bgview);
    title->setFont(systemFontOfSize(12));
    QPalette pal = title->palette();
    pal.setColor(QPalette::WindowText, QColor(180, 180, 180));
    title->setPalette(pal);
    // Lets a press on the title reach the panel, where it counts as a click outside the entries.
    title->setAttribute(Qt::WA_TransparentForMouseEvents);
    Layout::anchor(title).size(title->sizeHint().width(), title->sizeHint().height()).left(10).top(10);
}

void KXHomePreImageView::setContentArray(const QVariantList& texts) {
    QStringList list;
    for (const QVariant& v : texts) list.append(v.toString());
    setContentArray(list);
}

void KXHomePreImageView::setContentArray(const QStringList& texts) {
    m_contentArray = texts;
    // Deletes the old entries at once, so this must not be called from an entry's own click.
    qDeleteAll(m_entries);
    m_entries.clear();
    for (int i = 0; i < texts.size(); ++i) {
        KXBaseButton* entry = KXBaseButton::buttonWithTitle(texts.at(i), this, nullptr);
        connect(entry, &QAbstractButton::clicked, this, [this, entry] { KXBaseButtondMouseClick(entry); });
        entry->setParent(m_bgview);
        entry->setLayerBackgroundColor(Qt::transparent);
        entry->setNormalFont(systemFontOfSize(12));
        entry->setAlignment(Qt::AlignCenter);
        entry->setNormalColor(normalTitleColor());
        entry->setDelegate(this);
        Layout::anchor(entry).left(10).right(0).top(kEntryTop + kEntryHeight * i).height(kEntryHeight);
        // Needed because setParent() hides a widget.
        entry->show();
        m_entries.append(entry);
    }
    // The first preset stands for the fonts' own images, the empty text.
    for (int i = 0; i < m_entries.size(); ++i) {
        // An empty text marks entry 0, and any other text is compared from entry 1 on. A text
        // found in no entry leaves all unmarked.
        const bool marked = m_customStr.isEmpty() ? i == 0 : (i > 0 && texts.at(i) == m_customStr);
        if (marked) m_entries.at(i)->setNormalColor(markedTitleColor());
    }
}

void KXHomePreImageView::kxbasebuttonMouseEntered(KXBaseButton* button) {
    // The band is centred on the entry: the first spans 38 to 64 with its centre at 51, so the
    // band starts at 51 - 15 = 36.
    m_lineView2->setGeometry(0, button->geometry().center().y() - kBandHeight / 2, m_bgview->width(),
                             kBandHeight);
    m_lineView2->show();
}

void KXHomePreImageView::kxbasebuttonMouseExited(KXBaseButton*) {
    m_lineView2->hide();
}

void KXHomePreImageView::KXBaseButtondMouseClick(KXBaseButton* button) {
    button->setNormalColor(markedTitleColor());
    finish(button->title());
}

bool KXHomePreImageView::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_bgview && event->type() == QEvent::MouseButtonPress) {
        event->accept();
        finish(QString());
        return true;
    }
    return KXBaseView::eventFilter(watched, event);
}

void KXHomePreImageView::mousePressEvent(QMouseEvent* event) {
    event->accept();
    finish(QString());
}

void KXHomePreImageView::finish(const QString& text) {
    if (KXHomePreImageViewDelegate* d = delegate()) d->textLabelClickWithText(text);
    // Out of the opener's view at once (the opener looks at its last child), freed later.
    hide();
    Layout::release(this);
    setParent(nullptr);
    // Deletion waits for the event loop because finish() can run inside a click of one of the
    // picker's own entries, which must outlive that call.
    deleteLater();
}

void KXHomePreImageView::setTouchPoint(const QPoint& point) {
    m_touchPoint = point;
    Layout::anchor(m_bgview).size(150, 180).left(point.x()).bottom(point.y());
}
