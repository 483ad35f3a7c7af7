/*
 * Turns a text and its style runs into the rich text a QLabel draws, and builds the small labels,
 * buttons and bottom bar of the purchase pages. Runs are only appended; at() settles overlaps for
 * one character, toHtml() joins neighbours of equal style into spans, and applyTo() sets the
 * result on the label along with the raw text and runs as two dynamic properties. of() rebuilds
 * the value from those properties, so their names and the order of the five values per run must
 * stay the same in both.
 */
#include "Home/Licences/KXSaleText.h"

#include <QLabel>
#include <QVariant>

// Nothing is clipped or merged here. Where runs overlap, the one added later wins, so the order of
// chained calls matters.
KXStyledText& KXStyledText::run(int start, int length, const QColor& colour, int pixelSize) {
    runs.append({start, length, colour, pixelSize, false});
    return *this;
}

// The length is taken from the text as it is now, so set the text first. The invalid colour and
// size 0 leave those of other runs in force.
KXStyledText& KXStyledText::struckThrough() {
    runs.append({0, int(text.size()), QColor(), 0, true});
    return *this;
}

// Later runs override colour and size, while a strike from one run stays. With a red 12-pixel run
// at 0 to 4 and a blue run of size 0 at 3 to 4, character 3 comes out blue at 12 pixels; index 5
// is past both ends and gets the defaults.
KXStyledRun KXStyledText::at(int index) const {
    KXStyledRun merged{index, 1};
    for (const KXStyledRun& r : runs) {
        if (index < r.start || index >= r.start + r.length) continue;
        if (r.colour.isValid()) merged.colour = r.colour;
        if (r.pixelSize) merged.pixelSize = r.pixelSize;
        merged.strikeOut = merged.strikeOut || r.strikeOut;
    }
    return merged;
}

namespace {
// An unstyled run gives an empty string, which toHtml() takes as a sign to write the text without
// a span.
QString styleOf(const KXStyledRun& r) {
    QString style;
    if (r.colour.isValid()) style += QStringLiteral("color:%1;").arg(r.colour.name());
    if (r.pixelSize) style += QStringLiteral("font-size:%1px;").arg(r.pixelSize);
    if (r.strikeOut) style += QStringLiteral("text-decoration:line-through;");
    return style;
}
}  // namespace

QString KXStyledText::toHtml() const {
    QString html;
    QString pending, pendingStyle;
    auto flush = [&] {
        if (pending.isEmpty()) return;
        // Escaping comes first; the other way round the inserted line break would itself be
        // escaped and shown as text.
        QString escaped = pending.toHtmlEscaped();
        escaped.replace(QLatin1Char('\n'), QStringLiteral("<br>"));
        html += pendingStyle.isEmpty()
                    ? escaped
                    : QStringLiteral("<span style=\"%1\">%2</span>").arg(pendingStyle, escaped);
        pending.clear();
    };
    for (int i = 0; i < text.size(); ++i) {
        const QString style = styleOf(at(i));
        // flush() reads pendingStyle, so the collected text must go out before the new style
        // replaces the old.
        if (style != pendingStyle) {
            flush();
            pendingStyle = style;
        }
        pending += text.at(i);
    }
    flush();
    return html;
}

void KXStyledText::applyTo(QLabel* label) const {
    label->setTextFormat(Qt::RichText);
    // A price has no link: a click on it belongs to its row, which a rich
    // label would otherwise keep for itself.
    label->setTextInteractionFlags(Qt::NoTextInteraction);
    label->setText(toHtml());
    // label->text() now returns HTML, so the raw text is kept apart for of().
    label->setProperty("styledText", text);
    QVariantList list;
    for (const KXStyledRun& r : runs)
        list.append(QVariant(QVariantList{r.start, r.length, r.colour, r.pixelSize, r.strikeOut}));
    label->setProperty("styledRuns", list);
}

KXStyledText KXStyledText::of(const QLabel* label) {
    KXStyledText t;
    // Both signs are needed: a label switched back to plain text is read through its own text,
    // whatever runs are still stored on it.
    if (label->textFormat() != Qt::RichText || !label->property("styledText").isValid()) {
        t.text = label->text();
        return t;
    }
    t.text = label->property("styledText").toString();
    for (const QVariant& v : label->property("styledRuns").toList()) {
        const QVariantList r = v.toList();
        if (r.size() != 5) continue;
        t.runs.append({r[0].toInt(), r[1].toInt(), r[2].value<QColor>(), r[3].toInt(), r[4].toBool()});
    }
    return t;
}

void setPlainText(QLabel* label, const QString& text) {
    label->setTextFormat(Qt::PlainText);
    // An invalid QVariant removes the property, and without it of() no longer looks at the stored
    // runs.
    label->setProperty("styledText", QVariant());
    label->setText(text);
}

#include "Platform/UI/Fonts/SystemFont.h"
#include "Widgets/Base/KXBaseButton.h"
#include "Widgets/Base/KXBaseView.h"
#include "Widgets/Base/KXLabel.h"

namespace KXSaleLook {

QLabel* label(QWidget* parent, int size, const QColor& colour, const QString& text) {
    auto* l = new KXLabel(text, parent);
    l->setFont(systemFontOfSize(size));
    QPalette pal = l->palette();
    pal.setColor(QPalette::WindowText, colour);
    l->setPalette(pal);
    return l;
}

QLabel* badge(QWidget* parent, const QString& text) {
    QLabel* l = label(parent, 11, Qt::white, text);
    l->setAlignment(Qt::AlignCenter);
    // The Window colour set below is painted only when the label fills its own background.
    l->setAutoFillBackground(true);
    QPalette pal = l->palette();
    pal.setColor(QPalette::Window, accent);
    l->setPalette(pal);
    return l;
}

KXBaseButton* accentButton(QWidget* parent, const QString& title, int cornerRadius) {
    auto* b = new KXBaseButton(parent);
    b->setTitle(title);
    b->setNormalFont(systemFontOfSize(14));
    b->setNormalColor(Qt::white);
    b->setAlignment(Qt::AlignCenter);
    b->setNormalBgColor(accent);
    b->setLayerBackgroundColor(accent);
    b->setLayerCornerRadius(cornerRadius);
    return b;
}

KXBaseButton* textButton(QWidget* parent, const QString& title, const QColor& colour) {
    auto* b = new KXBaseButton(parent);
    b->setTitle(title);
    b->setNormalFont(systemFontOfSize(14));
    b->setNormalColor(colour);
    b->setAlignment(Qt::AlignCenter);
    return b;
}

}  // namespace KXSaleLook

#include <QPainter>

// The line is drawn after the white fill, which would otherwise cover it.
void KXSaleBottomBar::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), Qt::white);
    p.fillRect(QRect(0, 0, width(), 1), KXSaleLook::line);
}
