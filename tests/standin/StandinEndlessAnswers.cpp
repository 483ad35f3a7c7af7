/*
 * Answers API requests and picture downloads with streams that have no end, and tallies how they
 * stopped. serve installs two overrides on the server; each request they take gets a stream of its
 * own, whose next callback supplies a head at offset 0 and the same large block at later offsets.
 * An answer is counted when it starts and reported again when it stops, through the cut callback
 * or, if the stream is dropped uncut, through the destructor of its state. The answers share one
 * tally, guarded by a mutex.
 */
#include "standin/StandinEndlessAnswers.h"

#include <QMutex>
#include <QMutexLocker>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <algorithm>
#include <atomic>

namespace StandinEndlessAnswers {

namespace {

constexpr qsizetype kBlock = 1 << 20;

// A megabyte made once and sent again and again: the server writes as fast
// as the connection takes it.
const QByteArray& incompressibleBlock() {
    static const QByteArray block = [] {
        QByteArray bytes(kBlock, Qt::Uninitialized);
        // The fixed seed gives the same bytes in every run. kBlock is a multiple of 4, so the
        // 32-bit fill leaves no uninitialised tail.
        QRandomGenerator generator(74);
        generator.fillRange(reinterpret_cast<quint32*>(bytes.data()), bytes.size() / 4);
        return bytes;
    }();
    return block;
}

const QByteArray& compressibleBlock() {
    static const QByteArray block = [] {
        // Each row begins with a comma, so it continues the array that the API head leaves open
        // after its first element. Only whole rows are added: 24386 rows of 43 bytes make 1048598
        // bytes, slightly more than kBlock.
        QByteArray rows;
        while (rows.size() < kBlock) rows += ",{\"fontid\":1,\"fontname\":\"0123456789abcdef\"}";
        return rows;
    }();
    return block;
}

QString megabytes(qint64 bytes) {
    return QString::number(double(bytes) / (1 << 20), 'f', 1) + QStringLiteral(" MB");
}

class Served : public Answers, public std::enable_shared_from_this<Served> {
  public:
    Served(Kind kind, std::function<void(const QString&)> report)
        : m_kind(kind), m_report(std::move(report)) {}

    Tally tally() const override {
        QMutexLocker lock(&m_mutex);
        return m_tally;
    }

    // One answer without end, named for the report ("api/getInfo", "img/font/3.png").
    StandinStream stream(const QString& name, const QByteArray& head) {
        // Shared by the stream's two callbacks and destroyed with the last of them. Its reference
        // to served keeps the tally alive until the final report is made.
        struct State {
            std::shared_ptr<Served> served;
            int number = 0;
            QString name;
            std::atomic<qint64> plain{0};
            std::atomic<bool> cut{false};
            ~State() {
                // Stopped otherwise: the server ended (the client never left).
                if (!cut) served->stopped(*this, false, false, -1);
            }
        };
        auto state = std::make_shared<State>();
        state->served = shared_from_this();
        state->name = name;
        {
            QMutexLocker lock(&m_mutex);
            state->number = ++m_tally.started;
        }
        note(QStringLiteral("endless answer %1 (%2) started").arg(state->number).arg(name));

        const bool gzip = m_kind == Kind::Gzip;
        StandinStream stream;
        stream.chunked = m_kind != Kind::Length;
        if (m_kind == Kind::Length) stream.announcedLength = qint64(1) << 40;
        stream.gzip = gzip;
        stream.next = [state, head, gzip](qint64 offset) {
            state->plain = offset;
            if (offset == 0) return head;
            return gzip ? compressibleBlock() : incompressibleBlock();
        };
        stream.cut = [state](bool clientClosed, qint64 sent) {
            // Set before the report, so that the destructor does not report the same answer a
            // second time.
            state->cut = true;
            state->served->stopped(*state, true, clientClosed, sent);
        };
        return stream;
    }

  private:
    template <typename State>
    void stopped(const State& state, bool writeFailed, bool clientClosed, qint64 sent) {
        const qint64 plain = state.plain;
        {
            QMutexLocker lock(&m_mutex);
            // An answer that ended with the server raises neither count, so started can exceed the
            // sum of the two even when no answer is running.
            if (writeFailed) ++(clientClosed ? m_tally.closedByClient : m_tally.stalled);
            m_tally.largestPlain = std::max(m_tally.largestPlain, plain);
        }
        const QString how = !writeFailed   ? QStringLiteral("stopped with the server")
                            : clientClosed ? QStringLiteral("closed by the client")
                                           : QStringLiteral("stalled: the client stopped reading");
        // All values go in through one arg call, so a percent sign in a requested name is not
        // taken for a placeholder.
        QString line = QStringLiteral("endless answer %1 (%2) %3 after %4")
                           .arg(QString::number(state.number), state.name, how, megabytes(plain));
        if (sent >= 0 && m_kind == Kind::Gzip)
            line += QStringLiteral(" (%1 sent compressed)").arg(megabytes(sent));
        // Called after the lock is released, so a report that itself calls tally() does not
        // deadlock.
        note(line);
    }

    void note(const QString& line) const {
        if (m_report) m_report(line);
    }

    const Kind m_kind;
    const std::function<void(const QString&)> m_report;
    mutable QMutex m_mutex;
    Tally m_tally;
};

}  // namespace

std::optional<Kind> kindNamed(const QString& name) {
    if (name == QLatin1String("plain")) return Kind::Plain;
    if (name == QLatin1String("gzip")) return Kind::Gzip;
    if (name == QLatin1String("length")) return Kind::Length;
    return std::nullopt;
}

std::shared_ptr<Answers> serve(StandinServer& server, Kind kind, std::function<void(const QString&)> report) {
    auto served = std::make_shared<Served>(kind, std::move(report));
    // Both overrides hold served, so the tally goes on even if the caller drops the returned
    // pointer.
    server.setAnswerOverride([served](const StandinRequest& request) -> std::optional<StandinReply> {
        StandinReply reply;
        reply.stream =
            served->stream(QStringLiteral("api/") + request.path,
                           "{\"errcode\":0,\"message\":\"success\",\"quorvel_data\":{\"rows\":[{}");
        return reply;
    });
    // Pictures of any kind and place (previews, covers, avatars); archives,
    // pages and documents are served as before.
    server.setDownloadOverride([served](const QString& name) -> std::optional<StandinDownload> {
        static const QRegularExpression picture(QStringLiteral(R"(\.(png|jpe?g|gif|webp)$)"),
                                                QRegularExpression::CaseInsensitiveOption);
        if (!picture.match(name).hasMatch()) return std::nullopt;
        StandinDownload download;
        download.contentType =
            name.endsWith(QLatin1String(".png"), Qt::CaseInsensitive) ? "image/png" : "image/jpeg";
        // The eight bytes of the PNG signature open the stream whatever the suffix, so a .jpg name
        // gets them too; random or JSON bytes follow, according to the kind.
        download.stream = served->stream(name, QByteArray("\x89PNG\r\n\x1a\n", 8));
        return download;
    });
    return served;
}

}  // namespace StandinEndlessAnswers
