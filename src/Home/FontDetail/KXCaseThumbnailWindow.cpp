/*
 * Sets up a frameless tool window that stays on top, gives it a provisional size and place, and
 * fills it with the thumbnail content, which it owns as a child.
 */
#include "Home/FontDetail/KXCaseThumbnailWindow.h"

#include "Home/FontDetail/KXCaseThumbnailViewController.h"
#include "Platform/UI/Layout/Layout.h"

#include <QGuiApplication>
#include <QScreen>

KXCaseThumbnailWindow::KXCaseThumbnailWindow(QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint) {
    setAttribute(Qt::WA_TranslucentBackground);
    // Showing the window leaves the keyboard focus where it was.
    setAttribute(Qt::WA_ShowWithoutActivating);
    resize(300, 300);
    // Without a screen the window keeps its default position.
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect frame(QPoint(0, 0), size());
        frame.moveCenter(screen->availableGeometry().center());
        move(frame.topLeft());
    }
    m_content = new KXCaseThumbnailViewController(this);
    Layout::pinEdges(m_content);
}

KXCaseThumbnailWindow::~KXCaseThumbnailWindow() = default;
