/*
 * Draws tool tips and What's This texts literally by escaping them and wrapping them in a
 * paragraph. An event filter on the application sees the help events before the widgets do, reads
 * the widget's own text and shows it through markupOf. Widgets marked by placedByWidget are passed
 * over and call showText themselves.
 */
#include "Platform/UI/Style/PlainToolTips.h"

#include <QApplication>
#include <QHelpEvent>
#include <QPointer>
#include <QThread>
#include <QToolTip>
#include <QWhatsThis>
#include <QWidget>

namespace {

const char* const kPlacedByWidget = "KXToolTipPlacedByWidget";

}  // namespace

void PlainToolTips::install() {
    Q_ASSERT(QThread::currentThread() == qApp->thread());
    // The application owns the filter, and the pointer turns null when the filter is destroyed
    // with it.
    static QPointer<PlainToolTips> installed;
    if (installed) return;
    installed = new PlainToolTips;
    installed->setParent(qApp);
    qApp->installEventFilter(installed);
}

QString PlainToolTips::markupOf(const QString& text) {
    // Empty stays empty, because QToolTip::showText hides the tip on empty text and a wrapped
    // empty paragraph would not count as such.
    if (text.isEmpty()) return text;
    // A paragraph start makes the toolkit read the text as markup, whatever the text holds.
    return QStringLiteral("<p style=\"white-space:pre-wrap\">") + text.toHtmlEscaped() +
           QStringLiteral("</p>");
}

void PlainToolTips::showText(const QPoint& globalPos, const QString& text, QWidget* widget, const QRect& rect,
                             int msecShowTime) {
    QToolTip::showText(globalPos, markupOf(text), widget, rect, msecShowTime);
}

void PlainToolTips::placedByWidget(QWidget* widget) {
    widget->setProperty(kPlacedByWidget, true);
}

bool PlainToolTips::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if ((type != QEvent::ToolTip && type != QEvent::WhatsThis) || !watched->isWidgetType()) return false;
    auto* widget = static_cast<QWidget*>(watched);
    // The mark lets both kinds of event through, What's This as well as ToolTip.
    if (widget->property(kPlacedByWidget).toBool()) return false;
    const QString text = type == QEvent::ToolTip ? widget->toolTip() : widget->whatsThis();
    // Without a text of its own the widget ignores the event and its parent gets it.
    if (text.isEmpty()) return false;
    const QPoint at = static_cast<QHelpEvent*>(event)->globalPos();
    if (type == QEvent::ToolTip)
        showText(at, text, widget, QRect(), widget->toolTipDuration());
    else
        QWhatsThis::showText(at, markupOf(text), widget);
    // Accepting and returning true belong together: an event left unaccepted would go on to the
    // parent widget, whose text could replace this one.
    event->accept();
    return true;
}
