/*
 * Shows a picture chooser without blocking: open returns at once, and the choice arrives later
 * through the callback, which does not run if the user cancels.
 */
#include "Home/Recognition/KXRecognitionOpenPanel.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QStandardPaths>

namespace KXRecognitionOpenPanel {

QString startFolder() {
    const QString pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    // The platform may name a pictures folder that does not exist, hence the directory test.
    return !pictures.isEmpty() && QFileInfo(pictures).isDir() ? pictures : QDir::homePath();
}

void open(QWidget* owner, std::function<void(const QString& path)> chosen) {
    auto* panel =
        new QFileDialog(owner, QString(), startFolder(), QStringLiteral("图片 (*.png *.jpg *.jpeg)"));
    panel->setObjectName(QStringLiteral("openPanel"));
    panel->setFileMode(QFileDialog::ExistingFile);
    panel->setAttribute(Qt::WA_DeleteOnClose);
    QObject::connect(panel, &QFileDialog::fileSelected, owner, std::move(chosen));
    panel->open();
}

}  // namespace KXRecognitionOpenPanel
