/*
 * Builds a bubble on the first toggle(), flips its visibility on each call, and hides it when the
 * pointer is used elsewhere. To notice that, toggle() installs an event filter on the whole
 * application. The filter stays until the first outside event, stopWatching() or destruction
 * removes it, and m_watching records whether it is in place. Both ways of hiding report through
 * m_shownChanged.
 */
#include "Home/Recognition/KXRecognitionTipBubble.h"

#include "Platform/UI/Fonts/SystemFont.h"
#include "Platform/UI/Layout/Layout.h"
#include "Widgets/Base/KXLabel.h"
#include "Widgets/Images/KXImages.h"

#include <QApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QWidget>

KXRecognitionTipBubble::KXRecognitionTipBubble(QWidget* page, QWidget* button, QString text, Look look,
                                               std::function<void(QWidget*)> place,
                                               std::function<void(bool)> shownChanged)
    : QObject(page),
      m_page(page),
      m_button(button),
      m_text(std::move(text)),
      m_look(std::move(look)),
      m_place(std::move(place)),
      m_shownChanged(std::move(shownChanged)) {}

KXRecognitionTipBubble::~KXRecognitionTipBubble() {
    stopWatching();
}

void KXRecognitionTipBubble::toggle() {
    if (!m_view) {
        m_view = new QWidget(m_page);
        m_view->setObjectName(QStringLiteral("tipBgView"));
        // Starts hidden so that the flip below turns the first toggle into a show.
        m_view->hide();
        auto* bg = new KXLabel(m_view);
        bg->setScaledContents(true);
        bg->setPixmap(KXImages::pixmap(m_look.background, m_look.size));
        Layout::pinEdges(bg);
        auto* text = new KXLabel(m_text, m_view);
        text->setWordWrap(true);
        text->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        text->setFont(systemFontOfSize(m_look.fontSize));
        text->setStyleSheet(QStringLiteral("color: white; background: transparent;"));
        Layout::pinEdges(text, m_look.textMargins);
        // Runs once, when the bubble is made; later toggles reuse the placement.
        if (m_place) m_place(m_view);
    }
    m_view->setVisible(!m_view->isVisible());
    m_view->raise();
    if (m_shownChanged) m_shownChanged(m_view->isVisible());
    if (!m_watching) {
        m_watching = true;
        qApp->installEventFilter(this);
    }
}

void KXRecognitionTipBubble::stopWatching() {
    if (!m_watching) return;
    m_watching = false;
    qApp->removeEventFilter(this);
}

bool KXRecognitionTipBubble::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type t = event->type();
    // Plain pointer movement is let through; a move counts only while the left button is held.
    const bool watchedKind =
        t == QEvent::MouseButtonPress || t == QEvent::Wheel ||
        (t == QEvent::MouseMove && (static_cast<QMouseEvent*>(event)->buttons() & Qt::LeftButton));
    // Qt also passes a mouse event through the application filter for the native window, so only
    // deliveries to widgets are examined.
    if (m_watching && watchedKind && watched->isWidgetType()) {
        // The cast is valid because the kinds accepted above are all single-point events. The
        // position is mapped into the page because geometry() is relative to the parent, so the
        // button has to be a direct child of the page.
        const QPoint local =
            m_page->mapFromGlobal(static_cast<QSinglePointEvent*>(event)->globalPosition().toPoint());
        const bool inTip = m_view && m_view->geometry().contains(local);
        const bool onButton = m_button && m_button->geometry().contains(local);
        // A press on the button is left to toggle(); hiding the bubble here first would make that
        // toggle show it again.
        if (!onButton && !inTip) {
            stopWatching();
            if (m_view) m_view->hide();
            if (m_shownChanged) m_shownChanged(false);
        }
    }
    // The event is not consumed, so the outside press still reaches its target.
    return QObject::eventFilter(watched, event);
}
