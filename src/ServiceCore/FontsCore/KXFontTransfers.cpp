/*
 * Tracks each font's transfer and activation request by id on the main thread and signals the
 * changes. A transfer begins in startDownload or, for a file already present, in handedOver; it
 * ends through failed, finished or the font core's notification, which meet in end(). That stores
 * the final state before it emits ended, while abandon just returns to idle. m_handedOver connects
 * a path given to the font core with the fonts waiting for it.
 */
#include "ServiceCore/FontsCore/KXFontTransfers.h"

#include "Platform/Dispatch/Dispatch.h"
#include "Platform/Notifications/KXNotificationCenter.h"
#include "ServiceCore/FontsCore/KXFontsCore.h"
#include "UserCenter/KXUserCenterConfig.h"

namespace {

void assertMain() {
    Q_ASSERT(Dispatch::isMainThread());
}

}  // namespace

KXFontTransfers& KXFontTransfers::shared() {
    assertMain();
    static KXFontTransfers* transfers = new KXFontTransfers;  // lives as long as the process
    return *transfers;
}

KXFontTransfers::KXFontTransfers() {
    // Posted from the font core's thread.
    KXNotificationCenter::defaultCenter().addObserver(
        KXEndCellLoadingNotification, this, [this](const KXNotification& n) {
            // The posting thread only takes the path out of the notification; the tables are
            // touched after the hop to the main thread.
            const QString path = n.userInfo.value(QStringLiteral("ttfPath")).toString();
            if (!path.isEmpty()) Dispatch::onMain([this, path] { handOverEnded(path); });
        });
}

KXFontTransfers::State KXFontTransfers::state(int fontid) const {
    assertMain();
    // An unknown id gives a default State, which is Idle, and adds no entry.
    return m_states.value(fontid);
}

void KXFontTransfers::set(int fontid, State state) {
    m_states.insert(fontid, state);
    Q_EMIT changed(fontid);
}

bool KXFontTransfers::startDownload(int fontid, bool quiet) {
    assertMain();
    if (State s = state(fontid); s.running()) {
        // Joining can only turn quiet off: a quiet caller leaves a transfer whose failure is shown
        // as it is.
        if (s.quiet && !quiet) {
            s.quiet = false;
            set(fontid, s);
        }
        return false;
    }
    set(fontid, {Phase::Downloading, 0, false, true, quiet});
    return true;
}

void KXFontTransfers::downloadProgress(int fontid, double fraction) {
    assertMain();
    State s = state(fontid);
    // Progress that arrives after unpacking has begun or the transfer has ended is dropped, so the
    // bar does not fall back.
    if (s.phase != Phase::Downloading) return;
    s.progress = double(0.85f * float(fraction));
    set(fontid, s);
}

void KXFontTransfers::unpackProgress(int fontid, double fraction) {
    assertMain();
    State s = state(fontid);
    if (!s.running()) return;
    s.phase = Phase::Activating;
    // Half unpacked gives 0.85 + 0.15 × 0.5 = 0.925.
    s.progress = 0.85 + 0.15 * fraction;
    set(fontid, s);
}

void KXFontTransfers::handedOver(int fontid, const QString& path) {
    assertMain();
    State s = state(fontid);
    // A finished or failed state is cleared so its reason does not leak into the new transfer; a
    // running one keeps its activates, fetches and quiet flags.
    if (!s.running()) s = {};  // a new transfer, of a file already here
    s.phase = Phase::Activating;
    s.progress = 0.95;
    // The reference is used up before set() emits changed, since a slot may alter the hash and
    // invalidate it.
    QList<int>& waiting = m_handedOver[path];
    if (!waiting.contains(fontid)) waiting << fontid;
    set(fontid, s);
}

void KXFontTransfers::handOverEnded(const QString& path) {
    assertMain();
    // The list leaves the table before the loop, because finished() leads to end(), which edits
    // that table.
    const QList<int> fonts = m_handedOver.take(path);
    for (int fontid : fonts)
        if (state(fontid).phase == Phase::Activating) finished(fontid);
}

void KXFontTransfers::failed(int fontid, const QString& why) {
    assertMain();
    if (!isRunning(fontid)) return;
    end(fontid, false, why);
}

void KXFontTransfers::finished(int fontid) {
    assertMain();
    if (!isRunning(fontid)) return;
    end(fontid, true);
}

void KXFontTransfers::end(int fontid, bool succeeded, const QString& why) {
    // Both flags must be read before set() below overwrites the state.
    const bool activates = state(fontid).activates;
    for (auto it = m_handedOver.begin(); it != m_handedOver.end();) {
        it->removeAll(fontid);
        it = it->isEmpty() ? m_handedOver.erase(it) : std::next(it);
    }
    const bool quiet = state(fontid).quiet;
    bool activated = false;
    if (succeeded && activates) {
        KXUserCenterConfig& user = KXUserCenterConfig::sharedKXUserCenterConfig();
        QStringList list = user.webActiveFontList();
        const QString id = QString::number(fontid);
        if (!list.contains(id)) {
            list.append(id);
            user.setWebActiveFontList(list);
        }
        // Also true when the id was in the list already.
        activated = true;
    }
    set(fontid, {succeeded ? Phase::Done : Phase::Failed, succeeded ? 1.0 : 0.0, false, false, quiet, why});
    // Callbacks from whenEnded hang on changed, so they have run inside set() before this signal
    // goes out.
    Q_EMIT ended(fontid, succeeded, activated);
}

void KXFontTransfers::abandon(int fontid) {
    assertMain();
    if (!isRunning(fontid)) return;
    set(fontid, {});
}

void KXFontTransfers::activateWhenDone(int fontid) {
    assertMain();
    State s = state(fontid);
    if (!s.running() || s.activates) return;
    s.activates = true;
    s.quiet = false;  // the click hears how it ends
    set(fontid, s);
}

void KXFontTransfers::dropActivation(int fontid) {
    assertMain();
    State s = state(fontid);
    if (!s.activates) return;
    s.activates = false;
    set(fontid, s);
}

void KXFontTransfers::setRequest(int fontid, Request request) {
    assertMain();
    if (this->request(fontid) == request) return;
    if (request == Request::None)
        m_requests.remove(fontid);
    else
        m_requests.insert(fontid, request);
    Q_EMIT changed(fontid);
}

void KXFontTransfers::endRequest(int fontid, bool succeeded) {
    assertMain();
    // Read before setRequest clears it; without a running request no signal is sent.
    const Request ending = request(fontid);
    setRequest(fontid, Request::None);
    if (ending != Request::None) Q_EMIT requestEnded(fontid, ending, succeeded);
}

void KXFontTransfers::whenEnded(int fontid, std::function<void(bool succeeded, const QString& why)> fn) {
    assertMain();
    if (!isRunning(fontid)) return;
    auto* watch = new QObject(this);
    // deleteLater takes effect only back in the event loop, and changed may fire again before
    // that; the shared flag limits fn to one call.
    auto over = std::make_shared<bool>(false);
    connect(this, &KXFontTransfers::changed, watch, [this, watch, over, fontid, fn](int id) {
        const State s = state(id);
        if (id != fontid || s.running() || *over) return;
        *over = true;  // the transfer ended or was given up: the watch goes
        watch->deleteLater();
        // An abandoned transfer is Idle here: the watch goes without calling fn.
        if (s.phase == Phase::Failed || s.phase == Phase::Done) fn(s.phase == Phase::Done, s.why);
    });
}
