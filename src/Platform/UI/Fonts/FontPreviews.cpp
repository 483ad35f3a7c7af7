/*
 * Draws font samples on a serial worker queue and keeps the finished pictures in a cache.
 * request() adds to m_waiting and starts drain() unless it is running; drain() takes the newest
 * request, draws it and passes the result through m_back to deliver(), which stores it and emits
 * made. The mutex guards the waiting list, the asked keys and the running flag, while m_made stays
 * outside it on the main thread. A font change raises fontsGeneration, which makes the worker drop
 * its faces before the next drawing, and empties the cache.
 */
#include "Platform/UI/Fonts/FontPreviews.h"

#include "Platform/Dispatch/Dispatch.h"
#include "Platform/FontServices/FontServices.h"
#include "Platform/Notifications/KXNotificationCenter.h"

#include <QFileInfo>
#include <QFontMetricsF>
#include <QGlyphRun>
#include <QGuiApplication>
#include <QPainter>
#include <QRawFont>
#include <algorithm>
#include <atomic>
#include <cmath>
#include <optional>

namespace {

// Counted in KiB, the unit of the costs deliver() gives the cache, so this is 48 MiB.
constexpr int kKeptKiB = 48 * 1024;  // the pictures kept, by their pixels
constexpr int kFacesKept = 24;       // faces kept read on the worker

// Bumped when the machine's fonts change: the worker forgets the faces it found.
std::atomic<int> fontsGeneration{0};

// Never destroyed: the faces the worker holds are the toolkit's, which is gone at exit.
Dispatch::SerialQueue& drawingQueue() {
    static auto* queue = new Dispatch::SerialQueue(QStringLiteral("fontPreviews"));
    return *queue;
}

// A face read from its file, kept on the thread that read it (a read face
// serves its own thread only).
struct ReadFaces {
    // Differs from the counter's starting 0, so the first follow() takes over the current
    // generation.
    int generation = -1;
    // Holds names that were not found as well, so a missing font is searched for once per
    // generation.
    QHash<QString, std::optional<FontServices::FontFace>> byName;
    // Every face by its PostScript name, listed once: a look-up of one name
    // reads the whole font list again, milliseconds with thousands of fonts.
    QHash<QString, FontServices::FontFace> listed;
    bool isListed = false;
    QHash<QString, QRawFont> byFile;
    QList<QString> fileOrder;  // least recently read first

    // Runs on each readFaces() call. The other thread only raises the counter, and these
    // containers are cleared here on their own thread, so they need no lock.
    void follow() {
        const int now = fontsGeneration.load();
        if (now == generation) return;
        generation = now;
        byName.clear();
        listed.clear();
        isListed = false;
        byFile.clear();
        fileOrder.clear();
    }
    std::optional<FontServices::FontFace> faceOf(const QString& psName) {
        auto it = byName.constFind(psName);
        if (it == byName.cend()) it = byName.insert(psName, lookUp(psName));
        return *it;
    }
    std::optional<FontServices::FontFace> lookUp(const QString& psName) {
        if (!isListed) {
            // Set before reading, so even an empty list is not read again until the fonts change.
            isListed = true;
            for (const FontServices::NamedFontFace& named : FontServices::shared().availableFontFaces())
                listed.insert(named.postScriptName, named.face);
        }
        const auto hit = listed.constFind(psName);
        if (hit != listed.cend() && QFileInfo::exists(hit->path)) return *hit;
        // Registered since the list was read, or its link gone since: asked alone.
        return FontServices::shared().fontWithPostScriptName(psName);
    }
    QRawFont rawFont(const QString& file, qreal pixelSize) {
        auto it = byFile.find(file);
        if (it == byFile.end()) {
            // With 24 faces kept, a new file pushes out the one at the front of fileOrder. Both
            // containers must change together, or the limit would no longer hold.
            if (fileOrder.size() >= kFacesKept) byFile.remove(fileOrder.takeFirst());
            it = byFile.insert(file, QRawFont(file, pixelSize));
            fileOrder.append(file);
        } else {
            // Moving a used file to the end makes the front the least recently used one.
            fileOrder.removeOne(file);
            fileOrder.append(file);
        }
        // The size is changed on this copy; the kept face stays at the size it was first read
        // with, and one entry serves all sizes of a file.
        QRawFont raw = *it;
        if (raw.isValid() && !qFuzzyCompare(raw.pixelSize(), pixelSize)) raw.setPixelSize(pixelSize);
        return raw;
    }
};

ReadFaces& readFaces() {
    thread_local ReadFaces faces;
    faces.follow();
    return faces;
}

}  // namespace

QString FontPreviewRequest::key() const {
    // The separator keeps neighbouring fields apart: without it, name "ab" with text "c" and name
    // "a" with text "bc" would give the same key.
    return postScriptName + QChar(0x1f) + text + QChar(0x1f) + QString::number(pixelSize) + QChar(0x1f) +
           colour.name(QColor::HexArgb) + QChar(0x1f) + QString::number(maxWidth) + QChar(0x1f) +
           QString::number(devicePixelRatio);
}

FontPreviews& FontPreviews::shared() {
    static auto* previews = new FontPreviews;  // lives as long as the process
    return *previews;
}

FontPreviews::FontPreviews() {
    m_made.setMaxCost(kKeptKiB);
    // drain() runs on the worker and must not call deliver() directly, since that changes m_made,
    // which belongs to the main thread.
    m_back = Dispatch::bound(
        this, [this](const QString& key, const FontPreview& preview) { deliver(key, preview); });
    KXNotificationCenter::defaultCenter().addObserver(
        QString::fromLatin1(kCTFontManagerRegisteredFontsChangedNotification), this,
        [this](const KXNotification&) { fontsChanged(); });
}

const FontPreview* FontPreviews::find(const FontPreviewRequest& request) const {
    // The cache owns the result, and a later insert or clear may delete it, so callers should not
    // hold the pointer. The look-up also marks the entry as recently used.
    return m_made.object(request.key());
}

void FontPreviews::request(const FontPreviewRequest& request) {
    const QString key = request.key();
    if (m_made.contains(key)) return;
    QMutexLocker lock(&m_mutex);
    if (m_asked.contains(key)) {
        // Asked again: it is wanted now, so it moves to the front.
        for (qsizetype i = 0; i < m_waiting.size(); ++i)
            if (m_waiting[i] == request) {
                m_waiting.move(i, m_waiting.size() - 1);
                break;
            }
        // A key that is asked for but not in m_waiting is being drawn or delivered already, so
        // nothing needs to move.
        return;
    }
    m_asked.insert(key, 1);
    m_waiting.append(request);
    if (!m_workerRunning) {
        // Set under the lock, so that a second request cannot start a second drain().
        m_workerRunning = true;
        // drain() takes the same mutex, so it is released before the work is handed over.
        lock.unlock();
        drawingQueue().async([this] { drain(); });
    }
}

void FontPreviews::forget(const FontPreviewRequest& request) {
    QMutexLocker lock(&m_mutex);
    // A request already taken by the worker is no longer in the list; its key then stays in
    // m_asked until deliver() removes it.
    if (m_waiting.removeOne(request)) m_asked.remove(request.key());
}

int FontPreviews::waiting() const {
    QMutexLocker lock(&m_mutex);
    // Includes the request being drawn and pictures not yet delivered, since m_asked keeps their
    // keys.
    return int(m_asked.size());
}

void FontPreviews::drain() {
    for (;;) {
        FontPreviewRequest next;
        {
            QMutexLocker lock(&m_mutex);
            if (m_waiting.isEmpty()) {
                // Cleared under the same lock that found the list empty: a request added
                // afterwards sees false and starts a new drain(), so none is left lying.
                m_workerRunning = false;
                return;
            }
            next = m_waiting.takeLast();
        }
        // Drawn without the lock, so the main thread can go on adding and forgetting requests
        // meanwhile.
        m_back(next.key(), draw(next));
    }
}

void FontPreviews::deliver(const QString& key, const FontPreview& preview) {
    {
        QMutexLocker lock(&m_mutex);
        m_asked.remove(key);
    }
    const qsizetype bytes = preview.image.sizeInBytes();
    // The cache takes ownership. A picture of 200 by 40 pixels has 32000 bytes and costs 31; a
    // null image costs 1 and is stored too, so a missing face is not asked for again and again.
    m_made.insert(key, new FontPreview(preview), int(std::max<qsizetype>(1, bytes / 1024)));
    // Emitted after the insert, so that a slot calling find() gets the picture.
    Q_EMIT made(key);
}

void FontPreviews::fontsChanged() {
    // Raised before cleared is emitted: views ask again from that signal, and the worker must then
    // see the new generation and read the faces afresh.
    ++fontsGeneration;
    m_made.clear();
    Q_EMIT cleared();
}

namespace {

// One character of the text: the face's glyph, or, where the face has none,
// the character as the interface font draws it.
struct Piece {
    QString text;
    quint32 glyph = 0;  // 0: drawn in the interface font
    qreal advance = 0;
};

QList<Piece> piecesOf(const QString& text, const QRawFont& raw, const QFontMetricsF& fallback) {
    QList<Piece> pieces;
    for (qsizetype i = 0; i < text.size();) {
        // A surrogate pair is one character and is looked up whole; a lone surrogate counts as one
        // unit.
        const qsizetype n = text[i].isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
        Piece piece{text.mid(i, n)};
        const QList<quint32> glyphs = raw.glyphIndexesForString(piece.text);
        // Glyph 0 is a font's missing glyph, so it serves as the mark for the interface font.
        piece.glyph = glyphs.size() == 1 ? glyphs.first() : 0;
        // Characters are measured one by one, with no kerning or ligatures between them. The
        // advances are in device pixels, as both fonts are given at that size.
        piece.advance = piece.glyph != 0 ? raw.advancesForGlyphIndexes(glyphs).first().x()
                                         : fallback.horizontalAdvance(piece.text);
        pieces.append(piece);
        i += n;
    }
    return pieces;
}

qreal widthOf(const QList<Piece>& pieces) {
    qreal width = 0;
    for (const Piece& p : pieces) width += p.advance;
    return width;
}

}  // namespace

// Returns early with a null image when there is nothing to draw, no face is found, its file cannot
// be read or it has none of the characters. Otherwise it measures the text, cuts it to the room
// and paints it, all in device pixels.
FontPreview FontPreviews::draw(const FontPreviewRequest& request) {
    Q_ASSERT(!Dispatch::isMainThread());
    FontPreview preview;
    if (request.text.isEmpty() || request.pixelSize <= 0) return preview;
    ReadFaces& faces = readFaces();
    const std::optional<FontServices::FontFace> face = faces.faceOf(request.postScriptName);
    if (!face) return preview;
    preview.file = face->path;
    const qreal ratio = request.devicePixelRatio > 0 ? request.devicePixelRatio : 1;
    // At ratio 2 a 12 pixel request is read at 24, so the picture is sharp and is later shown at
    // half its pixel size.
    const QRawFont raw = faces.rawFont(face->path, request.pixelSize * ratio);
    if (!raw.isValid()) return preview;
    QFont fallbackFont = QGuiApplication::font();
    fallbackFont.setPixelSize(std::max(1, int(std::lround(request.pixelSize * ratio))));
    const QFontMetricsF fallback(fallbackFont);

    QList<Piece> pieces = piecesOf(request.text, raw, fallback);
    // A face that draws none of the text shows nothing of its own.
    if (std::none_of(pieces.cbegin(), pieces.cend(), [](const Piece& p) { return p.glyph != 0; }))
        return preview;
    const qreal room = request.maxWidth > 0 ? request.maxWidth * ratio : 0;
    if (room > 0 && widthOf(pieces) > room) {
        // Cut where the ellipsis still fits after the last whole character.
        const QList<Piece> ellipsis = piecesOf(QString(QChar(0x2026)), raw, fallback);
        const qreal ellipsisWidth = widthOf(ellipsis);
        qreal used = 0;
        qsizetype kept = 0;
        // With room 100, advances of 30 and an ellipsis of 20, two characters are kept: 30 + 30 +
        // 20 = 80 fits, a third would make 110. If not even the first fits, only the ellipsis
        // remains.
        while (kept < pieces.size() && used + pieces[kept].advance + ellipsisWidth <= room)
            used += pieces[kept++].advance;
        pieces.resize(kept);
        pieces += ellipsis;
        preview.elided = true;
    }

    const bool fallsBack =
        std::any_of(pieces.cbegin(), pieces.cend(), [](const Piece& p) { return p.glyph == 0; });
    // The interface font counts towards the height only when it draws something, the ellipsis
    // included. Both fonts share the baseline at ascent, so the larger value keeps either from
    // being cut off.
    const qreal ascent = fallsBack ? std::max(raw.ascent(), fallback.ascent()) : raw.ascent();
    const qreal descent = fallsBack ? std::max(raw.descent(), fallback.descent()) : raw.descent();
    const QSize pixels(std::max(1, int(std::ceil(widthOf(pieces)))),
                       std::max(1, int(std::ceil(ascent + descent))));
    QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        // The block ends the painter before the pixel ratio is set, so all positions inside it are
        // plain pixels.
        QPainter painter(&image);
        painter.setPen(request.colour);
        painter.setFont(fallbackFont);
        QList<quint32> glyphs;
        QList<QPointF> positions;
        qreal x = 0;
        for (const Piece& p : pieces) {
            if (p.glyph != 0) {
                glyphs.append(p.glyph);
                positions.append(QPointF(x, ascent));
            } else {
                painter.drawText(QPointF(x, ascent), p.text);
            }
            x += p.advance;
        }
        QGlyphRun run;
        run.setRawFont(raw);
        run.setGlyphIndexes(glyphs);
        run.setPositions(positions);
        // The face's glyphs are collected and drawn in one run, each at its own position; gaps
        // remain where the interface font has drawn.
        painter.drawGlyphRun(QPointF(0, 0), run);
    }
    image.setDevicePixelRatio(ratio);
    preview.image = image;
    return preview;
}
