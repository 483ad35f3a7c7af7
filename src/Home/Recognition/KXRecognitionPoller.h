#pragma once
// Polls the result address the service handed out for a recognition: one
// attempt at once and one every `rate` seconds after the previous attempt
// ended, expire / rate + 1 attempts in all. Each attempt reads the address
// once; a JSON array with elements is the result, an empty array means no
// text was found, anything else (a read error, no body yet, an object, not
// JSON) is "nothing yet". A result read on the last attempt still counts.
// A rate of 0 or below or a negative expire cannot be polled; a rate above
// kMaxRateSeconds is taken as kMaxRateSeconds.
//
// The address carries the seconds of the storage clock (Unix time plus
// eight hours), computed per attempt. Fetching and waiting are replaceable so
// a test can run the attempts on a fake clock. Main thread only; everything
// is bound to the poller.

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QUrl>
#include <QVariantList>
#include <functional>
#include <optional>

class KXRecognitionPoller : public QObject {
    Q_OBJECT
  public:
    enum class End { Result, NoText, TimedOut, Unpollable };
    using Done = std::function<void(End end, const QVariantList& parts)>;
    // Reads an address: the body, or none on any failure. done may run later.
    using Fetch = std::function<void(const QUrl& url, std::function<void(std::optional<QByteArray>)> done)>;
    // Runs fn after ms milliseconds.
    using Wait = std::function<void(int ms, std::function<void()> fn)>;

    static constexpr qint64 kStorageClockSkew = 28800;
    static constexpr int kMaxRateSeconds = 60;

    explicit KXRecognitionPoller(QObject* parent = nullptr);

    void setFetch(Fetch fetch) { m_fetch = std::move(fetch); }
    void setWait(Wait wait) { m_wait = std::move(wait); }

    // Starts polling; done runs once. A poller polls one recognition.
    void start(const QString& resultUrl, int expire, int rate, Done done);
    int attempts() const { return m_attempts; }
    int cycleNum() const { return m_cycleNum; }

    static QUrl attemptUrl(const QString& resultUrl, qint64 unixSecs);
    // The parts of a body that holds a JSON array, else none.
    static std::optional<QVariantList> parseResult(const QByteArray& body);

  private:
    void attempt();
    void attemptEnded(const std::optional<QByteArray>& body);
    void finish(End end, const QVariantList& parts = {});

    Fetch m_fetch;
    Wait m_wait;
    Done m_done;
    QString m_resultUrl;
    int m_timeInterval = 0;
    int m_cycleNum = 0;
    int m_attempts = 0;
    bool m_finished = false;
};
