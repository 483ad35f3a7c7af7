/*
 * Sets up a small centred window and keeps one replaceable content widget stretched over its whole
 * area, both when the content is set and on every resize.
 */
#include "Launch/KXBegainWindow.h"

#include <QGuiApplication>
#include <QScreen>

KXBegainWindow::KXBegainWindow() : QWidget(nullptr) {
    setWindowFlags(Qt::Window | Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint |
                   Qt::WindowMinimizeButtonHint);
    setWindowTitle(QString());
    // Light whatever the desktop's scheme.
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(246, 246, 246));
    setPalette(pal);
    setAttribute(Qt::WA_DeleteOnClose, false);
    resize(kWidth, kHeight);
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect frame = frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        move(frame.topLeft());
    }
}

void KXBegainWindow::setContentViewController(QWidget* content) {
    // Setting the current content again must stop here, or the next line would schedule the widget
    // still in use for deletion.
    if (m_content == content) return;
    if (m_content) m_content->deleteLater();
    m_content = content;
    if (!content) return;
    content->setParent(this);
    content->setGeometry(rect());
    content->show();
}

void KXBegainWindow::resizeEvent(QResizeEvent* event) {
    // The pointer is a QPointer and turns null when the content is deleted elsewhere, so the test
    // also covers that case.
    if (m_content) m_content->setGeometry(rect());
    QWidget::resizeEvent(event);
}
