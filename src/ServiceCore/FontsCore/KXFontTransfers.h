#pragma once
// The one state of every font's transfer in the process, by font id: its
// archive being fetched (with progress), the font being made usable (unpacked,
// then handed to the font core), failed, or done. The roads that fetch fonts
// write it and every row that shows a font draws it, so a recycled row, a list
// whose rows were replaced and the same font in two lists all show the one
// transfer, and only the transfer's own end ends it. A hand-over ends when the
// font core's "endcellloading" names the path handed over.
//
// A second road for a font whose transfer runs joins it: it starts nothing
// and ends with it. Main thread only (callers on other threads hop first).

#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <functional>

class KXFontTransfers : public QObject {
    Q_OBJECT
  public:
    enum class Phase { Idle, Downloading, Activating, Failed, Done };
    struct State {
        Phase phase = Phase::Idle;
        // 0.85 × the download's fraction, then 0.85 + 0.15 × the unpacking's;
        // 0.95 once handed over; 1.0 when done.
        double progress = 0;
        // A row click asked for the font: when the transfer ends well the font
        // enters the user's web-activated list.
        bool activates = false;
        // The font's archive is fetched by this transfer (not a file already here).
        bool fetches = false;
        // Fetched on the side of a web activation: a failure is not shown,
        // unless a road that shows it (a row click) joined the transfer.
        bool quiet = false;
        // Why a failed transfer failed, when it was not the network (no room
        // on the disk, with the folder): what the user is told instead.
        QString why;
        bool running() const { return phase == Phase::Downloading || phase == Phase::Activating; }
    };
    // The web-activation request a font's toggle has running.
    enum class Request { None, Activate, Deactivate };
    // A switch asked of the service while the font's archive comes. A font the
    // disk has no room for is switched off again once the service has
    // switched it on: it is not shown as on.
    struct SwitchOutcome {
        bool answered = false;
        bool activated = false;
        bool noRoom = false;
        bool unwritten() const { return answered && activated && noRoom; }
    };

    static KXFontTransfers& shared();

    State state(int fontid) const;
    bool isRunning(int fontid) const { return state(fontid).running(); }

    // --- Written by the roads ---
    // Starts the transfer of a font whose archive is to be fetched; false when
    // one runs already: the caller joins it (and a caller that is not quiet
    // makes the transfer's failure shown).
    bool startDownload(int fontid, bool quiet = false);
    void downloadProgress(int fontid, double fraction);
    void unpackProgress(int fontid, double fraction);
    // Handed to the font core under path: done when "endcellloading" names it.
    void handedOver(int fontid, const QString& path);
    void failed(int fontid, const QString& why = QString());
    void finished(int fontid);
    // Back to idle without an end: the road could not start after all.
    void abandon(int fontid);

    // The wish of a row click to activate the font when its transfer ends
    // well; kept only while a transfer runs.
    void activateWhenDone(int fontid);
    // The service refused the activation: the transfer goes on without the wish.
    void dropActivation(int fontid);

    Request request(int fontid) const { return m_requests.value(fontid, Request::None); }
    // A request starts; endRequest gives its answer.
    void setRequest(int fontid, Request request);
    void endRequest(int fontid, bool succeeded);

    // The font core's end of the hand-over of path.
    void handOverEnded(const QString& path);

    // fn once, when the font's running transfer has ended; why: on a failure,
    // what the user was told instead of a network failure, if anything.
    // Nothing when it is given up, or none runs.
    void whenEnded(int fontid, std::function<void(bool succeeded, const QString& why)> fn);

  Q_SIGNALS:
    // The state or the request of the font changed.
    void changed(int fontid);
    // Once per transfer, after its end is stored: succeeded or failed, and
    // whether the font entered the web-activated list by it.
    void ended(int fontid, bool succeeded, bool activated);
    // The answer to the font's request came.
    void requestEnded(int fontid, KXFontTransfers::Request request, bool succeeded);

  private:
    KXFontTransfers();
    void set(int fontid, State state);
    void end(int fontid, bool succeeded, const QString& why = QString());

    QHash<int, State> m_states;
    QHash<int, Request> m_requests;
    QHash<QString, QList<int>> m_handedOver;  // path → fonts waiting for its end
};
