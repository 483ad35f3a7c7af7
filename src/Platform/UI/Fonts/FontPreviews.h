#pragma once
// Samples of installed fonts drawn in their own face, for every list that
// previews fonts of the machine. Finding a face by its PostScript name and
// loading it cost milliseconds each with thousands of fonts installed, so a
// face is found, read and drawn into a picture on one worker thread, straight
// from its file (never through the toolkit's font database, whose lock the
// interface's own text waits for). The main thread only looks up finished
// pictures; a row shows a placeholder until its picture is in.
//
// Pictures are kept by everything they depend on (font, text, size, colour,
// room, pixel ratio), the least recently used dropped first. The latest
// request is drawn first: the rows that just came into view. Main thread,
// except where said.

#include <QCache>
#include <QColor>
#include <QHash>
#include <QImage>
#include <QList>
#include <QMutex>
#include <QObject>
#include <QString>
#include <functional>

struct FontPreviewRequest {
    QString postScriptName;
    QString text;
    qreal pixelSize = 12;  // device-independent pixels
    QColor colour;
    int maxWidth = 0;  // a longer text is cut and ends in an ellipsis; 0: no limit
    qreal devicePixelRatio = 1;

    QString key() const;
    bool operator==(const FontPreviewRequest&) const = default;
};

struct FontPreview {
    QImage image;  // null when the machine has no such face, or it draws none of the text
    QString file;  // the face's file, when found
    bool elided = false;
};

class FontPreviews : public QObject {
    Q_OBJECT
  public:
    static FontPreviews& shared();

    // The finished preview, or nullptr while it is not made.
    const FontPreview* find(const FontPreviewRequest& request) const;
    // Asks for the preview to be made, unless it is made or asked for already;
    // made(key) follows once it is in.
    void request(const FontPreviewRequest& request);
    // No view waits for it any more: dropped unless it is being drawn.
    void forget(const FontPreviewRequest& request);
    // Requests waiting to be drawn (for tests and benchmarks).
    int waiting() const;

    // Draws one preview on the calling thread (the worker's job; any thread but the
    // main thread, since the face is read there).
    static FontPreview draw(const FontPreviewRequest& request);

  Q_SIGNALS:
    void made(const QString& key);
    // The machine's fonts changed: every preview was dropped, views ask again.
    void cleared();

  private:
    FontPreviews();
    void startWorker();
    void drain();
    void deliver(const QString& key, const FontPreview& preview);
    void fontsChanged();

    QCache<QString, FontPreview> m_made;  // main thread
    mutable QMutex m_mutex;               // guards what follows
    QList<FontPreviewRequest> m_waiting;  // newest last
    QHash<QString, int> m_asked;          // key → requests waiting or being drawn
    bool m_workerRunning = false;
    std::function<void(QString, FontPreview)> m_back;
};
