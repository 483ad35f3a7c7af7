#pragma once
// The program's named images (resources/images/images.json maps a name to its
// file). Every lookup gives a usable image: an unknown name or a broken file
// gives a visible stand-in and a logged warning, never an empty picture.
// Main thread only (pixmaps).

#include <QIcon>
#include <QPixmap>
#include <QSize>
#include <QString>
#include <QStringList>

class QLabel;
class QMovie;
class QObject;

class KXImages {
  public:
    // The image at its own size (the size its file declares), sharp on the screen's scale.
    static QPixmap pixmap(const QString& name);
    // The image drawn at the given size (device-independent pixels).
    static QPixmap pixmap(const QString& name, const QSize& size);
    static QIcon icon(const QString& name);

    static bool contains(const QString& name);
    // Names ending in ".gif", and names of GIF files, are animations.
    static bool isAnimated(const QString& name);
    // The file behind a name; empty for an unknown name.
    static QString filePath(const QString& name);
    static QStringList names();

    // A new animation for a GIF name, owned by parent; nullptr for other names.
    static QMovie* movie(const QString& name, QObject* parent);
    // Shows the named image on a label, animated when it is a GIF, scaled to the label.
    static void showOn(QLabel* label, const QString& name);

    // The stand-in for a missing image: a crossed box.
    static QPixmap fallback(const QSize& size);
};
