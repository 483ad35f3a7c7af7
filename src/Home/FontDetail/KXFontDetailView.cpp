/*
 * Builds a font's description page from a payload map and stacks its parts in one scrolling
 * column. setInfoDic() stores the payload and calls build() once; build() adds items, each a
 * widget with rules for its gap, width and height, and relayout() turns the rules into frames from
 * top to bottom. Pictures load later: pictureArrived() records their shape under the item's name
 * and lays out the page again, as do resizes of the page or the viewport. The order of m_items is
 * the order on the page, and some items are placed relative to the one just before.
 */
#include "Home/FontDetail/KXFontDetailView.h"

#include "Platform/UI/ImageLoader/ImageLoader.h"
#include "Platform/UI/Layout/Layout.h"
#include "ServiceCore/DataCore/KXGlobalDataBase.h"
#include "Widgets/Base/KXBaseButton.h"
#include "Widgets/Base/KXLabel.h"
#include "Widgets/Images/KXImages.h"
#include "Widgets/Images/KXShownPicture.h"

#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QTextLayout>
#include <QUrl>

namespace {

const QColor kText(68, 68, 68);
const QColor kTitle(185, 153, 90);
const int kPictureWidth = 280;  // pictures take their height from this width
// Pictures span the column less its insets; the column is at most the page wide.
const QSize kCoverShown(KXFontDetailView::kPageWidth - 10, 209);
const int kInsetWidth = KXFontDetailView::kPageWidth - 20;
// A picture shown at its own height is decoded no taller than this.
const int kOwnPictureMostHeight = 600;

// A value of the wrong type counts as missing.
QString textOf(const QVariantMap& payload, const char* key) {
    const QVariant v = payload.value(QLatin1String(key));
    return v.typeId() == QMetaType::QString ? v.toString() : QString();
}

QStringList textsOf(const QVariantMap& payload, const char* key) {
    const QVariant v = payload.value(QLatin1String(key));
    QStringList out;
    // Only a QVariantList is accepted; a value held as a QStringList yields an empty result. Since
    // unusable entries are dropped, the indexes in item names count the entries kept, not those of
    // the payload.
    if (v.typeId() != QMetaType::QVariantList) return out;
    for (const QVariant& e : v.toList())
        if (e.typeId() == QMetaType::QString) out << e.toString();
    return out;
}

// Works like textsOf() for entries that are maps; others are dropped, so a list of plain strings
// makes its section disappear.
QVariantList objectsOf(const QVariantMap& payload, const char* key) {
    const QVariant v = payload.value(QLatin1String(key));
    QVariantList out;
    if (v.typeId() != QMetaType::QVariantList) return out;
    for (const QVariant& e : v.toList())
        if (e.typeId() == QMetaType::QVariantMap) out << e;
    return out;
}

void paintBackground(QWidget* w, const QColor& colour) {
    QPalette p = w->palette();
    p.setColor(QPalette::Window, colour);
    w->setPalette(p);
    // A plain child widget does not paint its palette's window colour unless this is on.
    w->setAutoFillBackground(true);
}

// Wrapped text with extra room between its lines (the description).
class SpacedTextView : public QWidget {
  public:
    SpacedTextView(const QString& text, const QFont& font, const QColor& colour, int spacing, QWidget* parent)
        : QWidget(parent), m_text(text), m_colour(colour), m_spacing(spacing) {
        setFont(font);
    }
    // relayout() asks this to choose between heightForWidth() and the height of a single line, so
    // without it the description would be cut to one line.
    bool hasHeightForWidth() const override { return true; }
    // Measuring and painting both go through lay(), which keeps the reserved height equal to what
    // is drawn. Rounding up avoids cutting the last line by a fraction of a pixel.
    int heightForWidth(int width) const override {
        QTextLayout layout(m_text, font());
        return int(std::ceil(lay(layout, width)));
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QTextLayout layout(m_text, font());
        lay(layout, width());
        QPainter p(this);
        p.setPen(m_colour);
        layout.draw(&p, QPointF(0, 0));
    }

  private:
    // Breaks the text into lines and returns the total height. The spacing goes between lines, not
    // before the first or after the last: three lines of 15 with spacing 5 start at 0, 20 and 40
    // and give 55.
    double lay(QTextLayout& layout, int width) const {
        QTextOption option;
        // Breaks at words where possible, but inside a word that is wider than the line.
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout.setTextOption(option);
        double y = 0;
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            // The width comes first: it decides how much text the line takes, and with that its
            // height and where the next line begins.
            line.setLineWidth(width);
            if (y > 0) y += m_spacing;
            line.setPosition(QPointF(0, y));
            y += line.height();
        }
        layout.endLayout();
        return y;
    }
    QString m_text;
    QColor m_colour;
    int m_spacing;
};

// A weight's sample: at the left of its box, scaled down (never up) to fit.
class FittedPictureView : public QLabel {
  public:
    using QLabel::QLabel;
    // The original is kept next to the scaled copy, so a later, larger box is filled from full
    // detail and not from an already reduced picture.
    void setPicture(const QPixmap& image) {
        m_image = image;
        reshape();
    }
    // What the view draws, at its own pixels.
    QPixmap shown() const { return m_shown; }

  protected:
    void resizeEvent(QResizeEvent* event) override {
        QLabel::resizeEvent(event);
        reshape();
    }
    // Replaces the label's own painting: the picture sits at the left and is centred vertically,
    // so one 10 high in a box of 20 starts at y = 5.
    void paintEvent(QPaintEvent*) override {
        if (m_shown.isNull()) return;
        const QSizeF size = m_shown.deviceIndependentSize();
        QPainter p(this);
        p.drawPixmap(QPointF(0, (height() - size.height()) / 2), m_shown);
    }

  private:
    // Scaled down to the box once, here, so that painting never scales.
    void reshape() {
        m_shown = m_image;
        if (m_image.isNull() || width() <= 0 || height() <= 0) return;
        const QSizeF own = m_image.deviceIndependentSize();
        // Sizes are compared in logical units, so a high-density picture is not shrunk merely for
        // having more pixels.
        if (own.width() <= width() && own.height() <= height()) return;
        const qreal ratio = devicePixelRatio();
        // Logical size times screen ratio gives real pixels: 400 × 100 in a box of 200 × 20 fits
        // as 80 × 20, which is 160 × 40 pixels at ratio 2. Setting the ratio on the result makes
        // it draw at 80 × 20 again.
        const QSize pixels = (own.scaled(QSizeF(width(), height()), Qt::KeepAspectRatio) * ratio).toSize();
        // A very flat picture could round to a height of 0; it keeps at least one pixel.
        m_shown =
            KXShownPicture::shaped(m_image, pixels.expandedTo(QSize(1, 1)), KXShownPicture::Shape::Stretch);
        m_shown.setDevicePixelRatio(ratio);
        update();
    }

    QPixmap m_image;
    QPixmap m_shown;
};

// An information line: its caption (up to the blanks after the colon), then
// its value where the page lines the five values up. The blanks alone line
// them up only in a font whose space is a quarter of a Chinese character.
class InfoLineView : public KXLabel {
  public:
    InfoLineView(const QString& text, QWidget* parent) : KXLabel(text, parent) {
        m_valueStart = text.indexOf(QChar(0xFF1A)) + 1;
        while (m_valueStart < text.size() && text.at(m_valueStart) == QLatin1Char(' ')) ++m_valueStart;
    }
    int captionWidth() const { return fontMetrics().horizontalAdvance(text().left(m_valueStart)); }
    void setValueX(int x) {
        m_valueX = x;
        updateGeometry();
        update();
    }
    // Adds the distance the value is pushed right: a caption of 70 with the value at 90 needs 20
    // more than the plain text. Without it the end of the value would be cut off.
    QSize sizeHint() const override {
        const QSize whole = QLabel::sizeHint();
        return {whole.width() + std::max(0, m_valueX - captionWidth()), whole.height()};
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setPen(palette().color(QPalette::WindowText));
        const QRect r = contentsRect();
        const int flags = Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine;
        p.drawText(r, flags, text().left(m_valueStart));
        // The larger of the two positions is used, so the value cannot run into its caption even
        // before setValueX() is called.
        p.drawText(r.adjusted(std::max(m_valueX, captionWidth()), 0, 0, 0), flags, text().mid(m_valueStart));
    }

  private:
    qsizetype m_valueStart = 0;
    int m_valueX = 0;
};

}  // namespace

KXFontDetailView::KXFontDetailView(QWidget* parent) : KXBaseView(parent) {
    setLayerBackgroundColor(QColor(230, 230, 230));
}

KXFontDetailView::~KXFontDetailView() = default;

QString KXFontDetailView::infoLine(int line, const QString& value) {
    // Full-width colons; the blanks line the values up under one another.
    switch (line) {
        case 1:
            return QStringLiteral("设计师：       %1").arg(value);
        case 2:
            return QStringLiteral("品   牌：        %1").arg(value);
        case 3:
            return QStringLiteral("分   类：        %1").arg(value);
        case 4:
            return QStringLiteral("语   言：        %1").arg(value);
        case 5:
            return QStringLiteral("发行时间：    %1").arg(value);
        // Numbers outside 1 to 5 give an empty string.
        default:
            return QString();
    }
}

// Creates the scroll area at the first call and returns the same one afterwards.
QScrollArea* KXFontDetailView::scrollView() {
    if (!m_scrollView) {
        m_scrollView = new QScrollArea(this);
        m_scrollView->setFrameShape(QFrame::NoFrame);
        m_scrollView->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        // The column follows the viewport's width, which the vertical bar narrows.
        m_scrollView->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        // relayout() sets the content's size itself; automatic resizing would work against it.
        m_scrollView->setWidgetResizable(false);
        paintBackground(m_scrollView->viewport(), QColor(230, 230, 230));
        // The viewport can change width without the page being resized, for example when the
        // vertical bar appears; eventFilter() catches that.
        m_scrollView->viewport()->installEventFilter(this);
        Layout::pinEdges(m_scrollView);
    }
    return m_scrollView;
}

void KXFontDetailView::setInfoDic(const QVariantMap& payload) {
    m_infoDic = payload;
    // A later call replaces the stored payload but leaves the items as they were built.
    if (m_built) return;  // built once; the page is read-only afterwards
    m_built = true;
    build();
}

// Runs inside a click of the page's own button, so the page must not be deleted directly. It
// leaves its parent at once and is destroyed when control returns to the event loop.
void KXFontDetailView::backBtnClick() {
    hide();
    setParent(nullptr);
    deleteLater();
}

// Gives the first item of that name, or null; sections without data add no items, so callers must
// expect null.
QWidget* KXFontDetailView::item(const QString& name) const {
    for (const Item& i : m_items)
        if (i.name == name) return i.view;
    return nullptr;
}

QStringList KXFontDetailView::itemNames() const {
    QStringList names;
    for (const Item& i : m_items) names << i.name;
    return names;
}

// Items are stacked in the order of these calls. The name also becomes the widget's object name.
KXFontDetailView::Item& KXFontDetailView::add(Item item) {
    item.view->setObjectName(item.name);
    // A child added to a parent that is already visible stays hidden until it is shown.
    item.view->show();
    m_items.push_back(std::move(item));
    return m_items.back();
}

QLabel* KXFontDetailView::label(const QString& text, int pointSize, const QColor& colour) {
    auto* l = new KXLabel(text, m_content);
    styleLabel(l, pointSize, colour);
    return l;
}

void KXFontDetailView::styleLabel(QLabel* l, int pointSize, const QColor& colour) {
    QFont f = l->font();
    f.setPointSize(pointSize);
    l->setFont(f);
    QPalette p = l->palette();
    p.setColor(QPalette::WindowText, colour);
    l->setPalette(p);
    l->setTextInteractionFlags(Qt::NoTextInteraction);
}

// Adds two items, the title and its ornament 2 below it. The gap is the distance from the item
// above to the title.
void KXFontDetailView::addSectionTitle(const QString& title, int gap) {
    Item t;
    t.name = QStringLiteral("title:") + title;
    t.view = label(title, 14, kTitle);
    t.gap = gap;
    t.across = Across::Centred;
    t.tall = Tall::Text;
    add(t);

    auto* tip = new KXLabel(m_content);
    const QPixmap image = KXImages::pixmap(QStringLiteral("fontDetailTitletip"));
    tip->setPixmap(image);
    Item o;
    o.name = QStringLiteral("ornament:") + title;
    o.view = tip;
    o.gap = 2;
    o.across = Across::Centred;
    // Logical size, not pixels: an image of 120 × 16 pixels at ratio 2 takes 60 × 8.
    o.width = int(image.deviceIndependentSize().width());
    o.tall = Tall::Fixed;
    o.height = int(image.deviceIndependentSize().height());
    add(o);
}

void KXFontDetailView::addPicture(const QString& name, const QString& url, int gap, Tall tall) {
    // Its height follows its shape (Picture) or is its own (OwnPicture).
    const QSize shown = tall == Tall::OwnPicture ? QSize(ImageLoader::kMaxDecodedSide, kOwnPictureMostHeight)
                                                 : QSize(kInsetWidth, ImageLoader::kMaxDecodedSide);
    auto* view = new KXLabel(m_content);
    Item p;
    p.name = name;
    p.view = view;
    p.gap = gap;
    p.across = Across::Inset;
    p.tall = tall;
    // The item is added before the load starts, because pictureArrived() looks it up by name and
    // would find nothing if the picture were delivered at once.
    add(p);
    loadPicture(name, view, url, shown);
}

void KXFontDetailView::loadPicture(const QString& name, QLabel* view, const QString& url, QSize shown) {
    view->setScaledContents(true);
    // The view is the loader's context: nothing arrives for a page that is gone.
    KXShownPicture::load(view, QUrl(url), shown, KXShownPicture::Shape::Stretch, QPixmap(),
                         [this, name](const QPixmap& image, ImageLoader::Result result) {
                             // A failed load changes nothing in the layout.
                             if (result == ImageLoader::Result::Loaded) pictureArrived(name, image);
                         });
}

void KXFontDetailView::pictureArrived(const QString& name, const QPixmap& image) {
    if (image.isNull() || image.width() <= 0) return;
    // Sets the values on each item with this name, so picture names must be unique; the list name
    // and index in them see to that.
    for (Item& i : m_items) {
        if (i.name != name) continue;
        // Both measures are stored and relayout() uses the one its rule needs. An image of 560 ×
        // 840 has the ratio 1.5.
        i.ratio = double(image.height()) / double(image.width());
        i.ownHeight = int(image.deviceIndependentSize().height());
    }
    // A new height moves everything below it, so the whole column is laid out again.
    relayout();
}

void KXFontDetailView::build() {
    // Error reports sent from now on name this page.
    KXGlobalDataBase::sharedKXGlobalDataBase().setCurrentModule(QStringLiteral("字体详情"));
    const QVariantMap& d = m_infoDic;

    // Must exist before the first label or picture, which are created as its children. setWidget()
    // hands it over to the scroll area.
    m_content = new QWidget();
    paintBackground(m_content, Qt::white);
    scrollView()->setWidget(m_content);

    // Bar and back button are children of the page, not of the scrolled content, so they stay in
    // place while the column moves.
    m_topBar = new QWidget(this);
    paintBackground(m_topBar, Qt::white);
    Layout::anchor(m_topBar).top(0).left(0).right(0).height(30);
    m_backBtn = KXBaseButton::buttonWithImage(
        KXImages::pixmap(QStringLiteral("recommendBack"), QSize(20, 20)), this, [this] { backBtnClick(); });
    m_backBtn->setParent(this);
    m_backBtn->setAccessibleName(QStringLiteral("返回"));
    Layout::anchor(m_backBtn).left(11).top(7).size(20, 20);

    // Cover, and the overlay exactly over it.
    auto* cover = new KXLabel(m_content);
    cover->setScaledContents(true);
    const QString coverUrl = textOf(d, "cover_img");
    const QPixmap fallback = KXImages::pixmap(QStringLiteral("fontDetailTopBg"));
    if (coverUrl.isEmpty())
        cover->setPixmap(fallback);
    else
        KXShownPicture::load(cover, QUrl(coverUrl), kCoverShown, KXShownPicture::Shape::Stretch, fallback);
    // The gap of 33 leaves 3 free below the bar, which is 30 high and lies over the top of the
    // column.
    add({.name = QStringLiteral("cover"),
         .view = cover,
         .gap = 33,
         .across = Across::Cover,
         .tall = Tall::Fixed,
         .height = 209});
    const QString overlayUrl = textOf(d, "content_img");
    if (!overlayUrl.isEmpty()) {
        auto* overlay = new KXLabel(m_content);
        overlay->setAttribute(Qt::WA_TranslucentBackground);
        overlay->setScaledContents(true);
        KXShownPicture::load(overlay, QUrl(overlayUrl), kCoverShown);
        // Has to follow the cover directly, since SameAsAbove copies the frame of the item before
        // it. Being the later child, it is also painted on top.
        add({.name = QStringLiteral("overlay"), .view = overlay, .tall = Tall::SameAsAbove});
    }

    QLabel* name = label(textOf(d, "font_name"), 20, kText);
    name->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    name->setWordWrap(true);
    // For text items height is a number of lines, not pixels: the name gets two lines at most.
    add({.name = QStringLiteral("name"),
         .view = name,
         .gap = 24,
         .across = Across::Centred,
         .width = kPageWidth,
         .tall = Tall::Text,
         .height = 2});

    const QStringList intro = textsOf(d, "intro_img");
    // From the second picture on, the gap of -1 lets each overlap the one above by a pixel, so no
    // line shows between them.
    for (int i = 0; i < intro.size(); ++i)
        addPicture(QStringLiteral("picture:intro_img:%1").arg(i), intro[i], i == 0 ? 50 : -1, Tall::Picture);

    const QStringList apply = textsOf(d, "ft_apply");
    if (!apply.isEmpty()) {
        addSectionTitle(QStringLiteral("字体应用"), 30);
        for (int i = 0; i < apply.size(); ++i)
            addPicture(QStringLiteral("picture:ft_apply:%1").arg(i), apply[i], 50, Tall::Picture);
    }

    const QString punctuation = textOf(d, "punctuation");
    if (!punctuation.isEmpty()) {
        addSectionTitle(QStringLiteral("常用标点、西文字符"), 50);
        // Uses the picture's own logical height instead of one derived from the column's width.
        addPicture(QStringLiteral("picture:punctuation"), punctuation, 30, Tall::OwnPicture);
    }

    const QVariantList weights = objectsOf(d, "font_list");
    if (!weights.isEmpty()) {
        addSectionTitle(QStringLiteral("多字重"), 50);
        // Each weight adds two items in a fixed order, the name and then its sample, because
        // Beside places the sample by the frame just laid out.
        for (int i = 0; i < weights.size(); ++i) {
            const QVariantMap w = weights[i].toMap();
            QLabel* weightName = label(textOf(w, "name"), 14, kText);
            add({.name = QStringLiteral("weight:%1").arg(i),
                 .view = weightName,
                 .gap = i == 0 ? 50 : 20,
                 .across = Across::Left,
                 .left = 10,
                 .width = 80,
                 .tall = Tall::Text,
                 .height = 1});
            auto* sample = new FittedPictureView(m_content);
            // The callback can run after the page is gone; the guard is then null and the picture
            // is dropped.
            const QPointer<FittedPictureView> guard(sample);
            ImageLoader::sharedLoader().setImage(
                sample, QUrl(textOf(w, "image")), QPixmap(),
                [guard](const QPixmap& image, ImageLoader::Result r) {
                    if (guard && r == ImageLoader::Result::Loaded) guard->setPicture(image);
                },
                false, QSize(200, 20));
            sample->clear();  // drawn by the view itself, at the left of its box
            add({.name = QStringLiteral("picture:font_list:%1").arg(i),
                 .view = sample,
                 .across = Across::Beside,
                 .left = 10,
                 .width = 200,
                 .tall = Tall::Fixed,
                 .height = 20});
        }
    }

    // The list takes precedence; the single picture is used only when the list yields no usable
    // entry. Its height is fixed at 132, so its arrival does not move the items below.
    const QStringList cases = textsOf(d, "apply_img_new");
    if (!cases.isEmpty()) {
        addSectionTitle(QStringLiteral("应用案例"), 50);
        for (int i = 0; i < cases.size(); ++i)
            addPicture(QStringLiteral("picture:apply_img_new:%1").arg(i), cases[i], i == 0 ? 50 : 0,
                       Tall::Picture);
    } else if (const QString single = textOf(d, "apply_img"); !single.isEmpty()) {
        addSectionTitle(QStringLiteral("应用案例"), 50);
        auto* view = new KXLabel(m_content);
        add({.name = QStringLiteral("picture:apply_img"),
             .view = view,
             .gap = 45,
             .across = Across::Inset,
             .tall = Tall::Fixed,
             .height = 132});
        loadPicture(QStringLiteral("picture:apply_img"), view, single, QSize(kInsetWidth, 132));
    }

    const QString tags = textOf(d, "tags");
    if (!tags.isEmpty()) {
        addSectionTitle(QStringLiteral("字体标签"), 50);
        QLabel* text = label(tags, 16, kText);
        text->setWordWrap(true);
        text->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        add({.name = QStringLiteral("tags"),
             .view = text,
             .gap = 40,
             .across = Across::Centred,
             .width = 250,
             .tall = Tall::Text});
    }

    // This title is added even without a description, because the information lines below belong
    // to it and are present in any case.
    addSectionTitle(QStringLiteral("字体介绍"), 50);
    const QString describe = textOf(d, "describe");
    if (!describe.isEmpty()) {
        QFont f = font();
        f.setPointSize(12);
        add({.name = QStringLiteral("describe"),
             .view = new SpacedTextView(describe, f, kText, 5, m_content),
             .gap = 50,
             .across = Across::Inset,
             .tall = Tall::Text});
    }

    const char* keys[] = {"designer", "provider", "type_info", "language", "made_time"};
    std::vector<InfoLineView*> lines;
    for (int line = 1; line <= 5; ++line) {
        // A missing value still shows its line, with nothing after the colon.
        const QVariant v = d.value(QLatin1String(keys[line - 1]));
        // Unlike textOf(), this converts other types too, so a year stored as the number 2019 is
        // shown as "2019".
        const QString value = v.isNull() ? QString() : v.toString();
        auto* view = new InfoLineView(infoLine(line, value), m_content);
        styleLabel(view, 12, kText);
        lines.push_back(view);
        // Line 1 is 200 wide, or as wide as its text needs.
        add({.name = QStringLiteral("info:%1").arg(line),
             .view = view,
             .gap = line == 1 ? 30 : 10,
             .across = Across::Left,
             .left = 10,
             .least = line == 1 ? 200 : 0,
             .tall = Tall::Text,
             .height = 1});
    }
    // Needs all the lines with their final font, hence the separate pass: captions 70, 74 and 72
    // wide put each value at 74. It must also come before relayout(), since the position enters
    // each line's size hint.
    int valueX = 0;
    for (const InfoLineView* view : lines) valueX = std::max(valueX, view->captionWidth());
    for (InfoLineView* view : lines) view->setValueX(valueX);

    // The bar goes above the scroll area and then the button above the bar; the other way round
    // the bar would cover the button.
    m_topBar->raise();
    m_backBtn->raise();
    relayout();
}

void KXFontDetailView::resizeEvent(QResizeEvent* event) {
    KXBaseView::resizeEvent(event);
    relayout();
}

bool KXFontDetailView::eventFilter(QObject* watched, QEvent* event) {
    // The column follows the width of the scroll area's viewport.
    if (m_scrollView && watched == m_scrollView->viewport() && event->type() == QEvent::Resize) relayout();
    // The event is only observed; the base class still decides whether it is consumed.
    return KXBaseView::eventFilter(watched, event);
}

// Walks the items once, keeping the frame of the previous one and the y where the next begins.
// Safe to call repeatedly; before build() there is no content and it does nothing.
void KXFontDetailView::relayout() {
    if (!m_content) return;
    // Until the viewport has a width, the page's own width stands in.
    const int w = scrollView()->viewport()->width() > 0 ? scrollView()->viewport()->width() : width();
    int bottom = 0;  // of the item above
    QRect above;
    for (Item& i : m_items) {
        int width = 0;
        int x = 0;
        switch (i.across) {
            case Across::Inset:
                x = 10;
                width = w - 20;
                break;
            case Across::Cover:
                x = 5;
                width = w - 10;
                break;
            case Across::Centred:
                // Never wider than the column, which the vertical bar narrows.
                width = std::min(i.width > 0 ? i.width : i.view->sizeHint().width(), w);
                x = (w - width) / 2;
                break;
            case Across::Left:
            case Across::Beside:
                x = i.left;
                // A set width wins; otherwise the widget's hint, but not less than the given
                // minimum.
                width = i.width > 0 ? i.width : std::max(i.least, i.view->sizeHint().width());
                break;
        }
        int height = 0;
        switch (i.tall) {
            case Tall::Fixed:
                height = i.height;
                break;
            case Tall::Picture:
                // Computed from the constant width and not from the column's, so the vertical bar
                // appearing does not change picture heights.
                height = int(std::lround(KXShownPicture::followingShape(kPictureWidth, i.ratio)));
                break;
            case Tall::OwnPicture:
                height = i.ownHeight;
                break;
            case Tall::SameAsAbove:
                break;
            case Tall::Text: {
                const QFontMetrics fm(i.view->font());
                // Wrapping widgets are asked for their height at the width just chosen, which is
                // why the width is settled first; others get one line.
                height = i.view->hasHeightForWidth() ? i.view->heightForWidth(width) : fm.height();
                // Limits the text to that many lines: 2 at a line spacing of 24 allows 48. Zero
                // means no limit.
                if (i.height > 0) height = std::min(height, i.height * fm.lineSpacing());
                break;
            }
        }
        QRect frame(x, bottom + i.gap, width, height);
        if (i.tall == Tall::SameAsAbove) frame = above;
        // A name at x = 10 and 80 wide ends at pixel 89, so with left = 10 its sample starts at
        // 100.
        if (i.across == Across::Beside) {
            // Right of the label above, centred on it.
            frame =
                QRect(above.right() + 1 + i.left, above.top() + (above.height() - height) / 2, width, height);
        }
        i.view->setGeometry(frame);
        above = frame;
        // QRect::bottom() is the last row inside the frame, hence the 1: the cover at y = 33 and
        // 209 high ends at row 241, and the next gap counts from 242. The same holds for items
        // placed beside or over another.
        bottom = frame.bottom() + 1;
    }
    // Leaves 30 free below the last item. The new height may bring up or remove the vertical bar,
    // which comes back here through eventFilter().
    m_content->resize(w, bottom + 30);
}
