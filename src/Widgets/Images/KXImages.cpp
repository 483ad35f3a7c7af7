/*
 * Turns image names into pixmaps, icons and movies through a name-to-file table read once from
 * images.json. pixmap tries QPixmapCache, then render, and draws a crossed box if both the lookup
 * and the file fail to give a picture; the box is cached as well, so a failed name is not tried
 * again while its entry lasts. Requested sizes are device-independent and are multiplied by the
 * application's pixel ratio when drawn. showOn prefers a movie and otherwise sets a still pixmap.
 */
#include "Widgets/Images/KXImages.h"

#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHash>
#include <QImageReader>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QMovie>
#include <QPainter>
#include <QPixmapCache>
#include <QSet>
#include <QSvgRenderer>

#include "Platform/Paths/KXPaths.h"
#include "ServiceCore/DataCore/KXMLog.h"

namespace {

struct Catalogue {
    QString dir;
    QHash<QString, QString> files;  // name -> file name in dir
};

const Catalogue& catalogue() {
    // Filled on first use and then fixed: if the file cannot be read, the table stays empty for
    // the life of the process and every lookup misses.
    static const Catalogue c = [] {
        Catalogue cat;
        cat.dir = KXPaths::resourcesDir() + "/images";
        QFile f(cat.dir + "/images.json");
        if (!f.open(QIODevice::ReadOnly)) {
            KXLogError(QStringLiteral("image catalogue missing: %1").arg(f.fileName()));
            return cat;
        }
        const QJsonObject o = QJsonDocument::fromJson(f.readAll()).object();
        for (auto it = o.begin(); it != o.end(); ++it) cat.files.insert(it.key(), it.value().toString());
        if (cat.files.isEmpty()) KXLogError(QStringLiteral("image catalogue empty: %1").arg(f.fileName()));
        return cat;
    }();
    return c;
}

void warnOnce(const QString& name, const QString& why) {
    static QSet<QString> warned;
    // Keyed by name alone, so a second problem with the same name is not logged even if its reason
    // differs.
    if (warned.contains(name)) return;
    warned.insert(name);
    KXLogWarn(QStringLiteral("image \"%1\": %2").arg(name, why));
}

qreal screenScale() {
    return qGuiApp ? qGuiApp->devicePixelRatio() : 1.0;
}

// The size the file declares, in device-independent pixels.
QSize naturalSize(const QString& path) {
    if (path.endsWith(QLatin1String(".svg"))) {
        QSvgRenderer r(path);
        return r.isValid() ? r.defaultSize() : QSize();
    }
    return QImageReader(path).size();
}

QPixmap render(const QString& path, QSize size) {
    const qreal dpr = screenScale();
    if (path.endsWith(QLatin1String(".svg"))) {
        QSvgRenderer r(path);
        if (!r.isValid()) return {};
        if (size.isEmpty()) size = r.defaultSize();
        // Drawn at device pixels: 16x16 at ratio 2 makes a 32x32 pixmap. The ratio is set after
        // painting, so the renderer works in plain pixels.
        QPixmap pm(size * dpr);
        pm.fill(Qt::transparent);
        QPainter p(&pm);
        r.render(&p);
        p.end();
        pm.setDevicePixelRatio(dpr);
        return pm;
    }
    QImageReader reader(path);  // first frame of an animation
    QImage img = reader.read();
    if (img.isNull()) return {};
    if (!size.isEmpty() && img.size() != size * dpr) {
        // The asked size wins over the picture's shape: a 64x32 file asked for at 16x16 and ratio
        // 2 is squeezed to 32x32.
        img = img.scaled(size * dpr, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        img.setDevicePixelRatio(dpr);
    }
    return QPixmap::fromImage(img);
}

}  // namespace

bool KXImages::contains(const QString& name) {
    return catalogue().files.contains(name);
}

bool KXImages::isAnimated(const QString& name) {
    // The name is tested first, so an unknown name ending in .gif still counts as animated; movie
    // then logs it and returns null.
    return name.endsWith(QLatin1String(".gif")) || filePath(name).endsWith(QLatin1String(".gif"));
}

QString KXImages::filePath(const QString& name) {
    const auto& c = catalogue();
    auto it = c.files.constFind(name);
    return it == c.files.cend() ? QString() : c.dir + "/" + *it;
}

QStringList KXImages::names() {
    QStringList n = catalogue().files.keys();
    n.sort();
    return n;
}

QPixmap KXImages::pixmap(const QString& name) {
    return pixmap(name, QSize());
}

QPixmap KXImages::pixmap(const QString& name, const QSize& size) {
    // Size and scale are part of the key, so each combination has its own entry. A request for the
    // image's own size carries an empty QSize and is keyed as -1x-1.
    const QString key =
        QStringLiteral("kximg:%1:%2x%3:%4").arg(name).arg(size.width()).arg(size.height()).arg(screenScale());
    QPixmap pm;
    if (QPixmapCache::find(key, &pm)) return pm;

    const QString path = filePath(name);
    if (path.isEmpty()) {
        warnOnce(name, QStringLiteral("not in the image catalogue"));
    } else {
        pm = render(path, size);
        if (pm.isNull()) warnOnce(name, QStringLiteral("file unreadable: %1").arg(path));
    }
    if (pm.isNull()) {
        // The box takes the asked size, else the size the file declares, else 16x16, so the layout
        // stays close to what the real image would give.
        QSize s = size;
        if (s.isEmpty() && !path.isEmpty()) s = naturalSize(path);
        pm = fallback(s.isEmpty() ? QSize(16, 16) : s);
    }
    QPixmapCache::insert(key, pm);
    return pm;
}

QIcon KXImages::icon(const QString& name) {
    return QIcon(pixmap(name));
}

QMovie* KXImages::movie(const QString& name, QObject* parent) {
    if (!isAnimated(name)) return nullptr;
    const QString path = filePath(name);
    if (path.isEmpty()) {
        warnOnce(name, QStringLiteral("not in the image catalogue"));
        return nullptr;
    }
    auto* m = new QMovie(path, QByteArray(), parent);
    if (!m->isValid()) {
        warnOnce(name, QStringLiteral("animation unreadable: %1").arg(path));
        delete m;
        return nullptr;
    }
    return m;
}

void KXImages::showOn(QLabel* label, const QString& name) {
    if (QMovie* old = label->movie()) {
        label->setMovie(nullptr);
        // Only a movie parented to the label, as those made below are, is deleted; one owned
        // elsewhere is just detached.
        if (old->parent() == label) old->deleteLater();
    }
    label->setScaledContents(true);
    if (QMovie* m = movie(name, label)) {
        label->setMovie(m);
        m->start();
        return;
    }
    // A label without a size yet gets the image at its own size.
    label->setPixmap(pixmap(name, label->size().isEmpty() ? QSize() : label->size()));
}

QPixmap KXImages::fallback(const QSize& size) {
    const qreal dpr = screenScale();
    QPixmap pm(size * dpr);
    pm.setDevicePixelRatio(dpr);
    pm.fill(QColor(255, 0, 170, 60));
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(255, 0, 170), 1.5));
    // Inset by half the 1.5 pen width, so the outline is not cut off at the edges.
    const QRectF r = QRectF(QPointF(0, 0), QSizeF(size)).adjusted(0.75, 0.75, -0.75, -0.75);
    p.drawRect(r);
    p.drawLine(r.topLeft(), r.bottomRight());
    p.drawLine(r.topRight(), r.bottomLeft());
    return pm;
}
