#include "Home/HomeListView/KXCloudFonts.h"

#include "Home/HomeData/KXSortingData.h"
#include "Platform/Dispatch/Dispatch.h"
#include "Platform/Dispatch/MainThread.h"
#include "UserCenter/KXUserCenterConfig.h"

#include <QPointer>
#include <iterator>
#include <mutex>
#include <utility>
#include <vector>

Q_DECLARE_METATYPE(KXCloudFonts::Shared)

namespace KXCloudFonts {

Shared get() {
    const QVariantList kept = KXUserCenterConfig::sharedKXUserCenterConfig().cloudFontsA();
    if (kept.size() != 1 || !kept.first().canConvert<Shared>()) return {};
    return kept.first().value<Shared>();
}

namespace {

// The stamp of the read that made the kept list (see KXSortingData::homeListSince);
// it names that list only while the list is kept.
struct Stamp {
    std::mutex mutex;
    std::weak_ptr<const KXFontEntryList> list;
    QString text;
};

Stamp& stamp() {
    static Stamp s;
    return s;
}

Shared keep(KXFontEntryList rows, const QString& stampText) {
    Shared shared = std::make_shared<const KXFontEntryList>(std::move(rows));
    {
        Stamp& s = stamp();
        std::lock_guard lock(s.mutex);
        s.list = shared;
        s.text = stampText;
    }
    KXUserCenterConfig::sharedKXUserCenterConfig().setCloudFontsA({QVariant::fromValue(shared)});
    return shared;
}

// The kept list with the stamp of its read, or none when nothing kept is stamped.
std::pair<Shared, QString> stamped() {
    const Shared kept = get();
    Stamp& s = stamp();
    std::lock_guard lock(s.mutex);
    if (!kept || s.list.lock() != kept) return {};
    return {kept, s.text};
}

}  // namespace

void set(KXFontEntryList rows) {
    keep(std::move(rows), {});
}

void clear() {
    KXUserCenterConfig::sharedKXUserCenterConfig().setCloudFontsA({});
}

namespace {

struct Waiter {
    QPointer<const QObject> context;
    std::function<void(Shared)> done;
};

// Main thread only. One refresh reads at a time: a refresh asked while one
// reads begins once that one has answered (with its stamp, so that an
// unchanged file and order read nothing). Side by side, two reads of the
// whole catalogue each made and held rows of their own, and a slow first
// read at start took twice its memory and time.
struct Refreshes {
    bool reading = false;
    bool again = false;            // asked while reading
    std::vector<Waiter> waiting;   // for the read under way
    std::vector<Waiter> following; // asked while it read: for the next one
};

Refreshes& refreshes() {
    static Refreshes r;
    return r;
}

void readOnce();

// The end of a read: its waiters get the answer, and a refresh asked
// meanwhile begins.
void answered(const Shared& answer) {
    Refreshes& r = refreshes();
    std::vector<Waiter> ready;
    ready.swap(r.waiting);
    r.reading = false;
    if (r.again) {
        r.again = false;
        r.waiting.swap(r.following);
        readOnce();
    }
    for (const Waiter& w : ready)
        if (w.context) w.done(answer);
}

void readOnce() {
    Refreshes& r = refreshes();
    r.reading = true;
    // While the file and the list's order are as they were for the kept list,
    // the read answers that list and reads nothing.
    auto since = [] { return stamped().second; };
    KXSortingData().homeListSince(since, [](KXBaseDBManager::StampedEntries read) {
        if (read.interrupted) {
            // Another home read on the catalogue's channel ended this one:
            // the waiters wait for the next refresh, as they would for a
            // read that never began.
            Refreshes& r = refreshes();
            r.reading = false;
            r.waiting.insert(r.waiting.end(), std::make_move_iterator(r.following.begin()),
                             std::make_move_iterator(r.following.end()));
            r.following.clear();
            if (std::exchange(r.again, false)) readOnce();
            return;
        }
        Shared answer;
        if (read.unchanged) {
            const auto [kept, text] = stamped();
            if (!kept || text != read.stamp) {
                // The kept list was dropped or replaced meanwhile: the waiters
                // get the answer of a read of the file.
                readOnce();
                return;
            }
            answer = kept;
        } else if (!read.entries.empty()) {
            // A failed read answers empty: the kept order stays.
            answer = keep(std::move(read.entries), read.stamp);
        }
        answered(answer);
    });
}

}  // namespace

void refreshInBackground(const QObject* context, std::function<void(Shared)> done) {
    KX_ASSERT_MAIN_THREAD();
    Refreshes& r = refreshes();
    if (r.reading) {
        if (context && done) r.following.push_back({context, std::move(done)});
        r.again = true;
        return;
    }
    if (context && done) r.waiting.push_back({context, std::move(done)});
    readOnce();
}

}  // namespace KXCloudFonts
