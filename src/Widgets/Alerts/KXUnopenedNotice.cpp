/*
 * Connects the desktop opener's failure report to a one-button alert. For each report it picks a
 * window to lie over, sorts the address into link, file or folder for the wording, and shows the
 * address in the alert's sub-text. With no suitable window it only logs a warning.
 */
#include "Widgets/Alerts/KXUnopenedNotice.h"

#include "Platform/UI/Layout/Layout.h"
#include "Platform/UI/Windows/KXMainWindowRegistry.h"
#include "Platform/Workspace/DesktopOpener.h"
#include "Widgets/Alerts/KXBaseAlertCheckView.h"

#include <QApplication>
#include <QFileInfo>
#include <QLabel>
#include <QWindow>

namespace KXUnopenedNotice {

namespace {

enum class Kind { Link, File, Folder };

// A window the notice can lie over: a shown window of the program, not a
// pop-up, tooltip or tool panel.
bool canHold(const QWidget* window) {
    if (!window || !window->isVisible()) return false;
    const Qt::WindowType type = window->windowType();
    return type == Qt::Window || type == Qt::Dialog;
}

// Tries the asking window, then the active one, then the main one, and returns null when none can
// hold the notice. An asking window that is hidden or a pop-up falls through to the next choice.
QWidget* windowAskedFrom(QWindow* askedFrom) {
    if (askedFrom)
        for (QWidget* window : QApplication::topLevelWidgets())
            if (window->windowHandle() == askedFrom && canHold(window)) return window;
    if (canHold(QApplication::activeWindow())) return QApplication::activeWindow();
    QWidget* main = KXMainWindowRegistry::mainWindow();
    return canHold(main) ? main : nullptr;
}

void show(QWidget* window, Kind kind, const QString& address) {
    const QString why = kind == Kind::Folder ? QStringLiteral("没有可打开此文件夹的程序，请复制路径")
                        : kind == Kind::File ? QStringLiteral("没有可打开此文件的程序，请复制路径")
                                             : QStringLiteral("没有可打开此链接的程序，请复制地址");
    // The sub-text is left empty here because the constructor would set it under the label's
    // default format, which detects markup; the address goes in once plain text is chosen.
    auto* notice = new KXBaseAlertCheckView(why, QString(), QStringLiteral("确定"), false, window);
    notice->setObjectName(QStringLiteral("unopenedNotice"));
    QLabel* text = notice->contentLabel2();
    // The address may come from the service: shown as typed, never as markup.
    text->setTextFormat(Qt::PlainText);
    text->setText(address);
    text->setWordWrap(true);
    text->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    Layout::pinEdges(notice);
    // A child added to a window already on screen stays hidden until it is shown.
    notice->show();
    notice->raise();
}

}  // namespace

void install() {
    DesktopOpener::shared().setUnopenedReport([](const DesktopOpener::Unopened& what, QWindow* askedFrom) {
        QWidget* window = windowAskedFrom(askedFrom);
        if (!window) {
            qWarning("velvo: nothing opened an address, and no window is shown to say so");
            return;
        }
        // A local path that no longer exists is not a directory, so it is reported as a file.
        const Kind kind = !what.isLocalPath                 ? Kind::Link
                          : QFileInfo(what.address).isDir() ? Kind::Folder
                                                            : Kind::File;
        show(window, kind, what.address);
    });
}

}  // namespace KXUnopenedNotice
