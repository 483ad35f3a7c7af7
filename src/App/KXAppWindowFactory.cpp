/*
 * Builds the shell's first windows, a new one on each call, without a parent and not yet shown, so
 * the caller has to manage their lifetime. The launch window is a simple themed page with two
 * centred labels, while the update window is a class of its own.
 */
#include "App/KXAppWindowFactory.h"

#include "Platform/Defaults/UserDefaults.h"
#include "ServiceCore/DataCore/KXDefaultsKeys.h"
#include "UPDateAPP/KXUpdateCenterWindows.h"
#include "Widgets/Base/KXLabel.h"

#include <QLabel>
#include <QVBoxLayout>

namespace {

// A window of the narrow main window's size with the program's name, in the
// user's theme ("the" set: night).
QWidget* placeholder(const QString& line) {
    auto* window = new QWidget;
    window->setObjectName(QStringLiteral("KXPlaceholderWindow"));
    window->setWindowTitle(QStringLiteral("Velvo"));
    window->resize(420, 640);
    // The theme is read once, here; a window already made keeps its colours when the setting
    // changes later.
    const bool night = UserDefaults::standard().boolean(KXDefaultsKey::the);
    const QColor background = night ? QColor(0x1e, 0x1f, 0x24) : QColor(0xff, 0xff, 0xff);
    const QColor foreground = night ? QColor(0xee, 0xee, 0xee) : QColor(0x22, 0x22, 0x22);
    window->setAutoFillBackground(true);
    QPalette palette = window->palette();
    palette.setColor(QPalette::Window, background);
    palette.setColor(QPalette::WindowText, foreground);
    window->setPalette(palette);

    auto* layout = new QVBoxLayout(window);
    // The spare height is split 2 to 3 above and below the labels, which puts them slightly above
    // the middle.
    layout->addStretch(2);
    auto* title = new KXLabel(QStringLiteral("Velvo"), window);
    title->setAlignment(Qt::AlignCenter);
    QFont big = title->font();
    big.setPixelSize(40);
    big.setBold(true);
    title->setFont(big);
    layout->addWidget(title);
    auto* subtitle = new KXLabel(line, window);
    subtitle->setAlignment(Qt::AlignCenter);
    layout->addWidget(subtitle);
    layout->addStretch(3);
    return window;
}

}  // namespace

QWidget* KXPlaceholderWindowFactory::createLaunchWindow() {
    return placeholder(QStringLiteral("字体管理"));
}

QWidget* KXPlaceholderWindowFactory::createUpdateWindow() {
    return new KXUpdateCenterWindows;
}
