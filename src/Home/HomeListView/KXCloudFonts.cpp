#include "Home/HomeListView/KXCloudFonts.h"

#include "Home/HomeData/KXSortingData.h"
#include "Platform/Dispatch/Dispatch.h"
#include "UserCenter/KXUserCenterConfig.h"

#include <QPointer>
#include <mutex>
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

// Main thread only. A newer catalogue read interrupts an older one, whose
// completion then never runs: every waiter gets the answer of the read that ends.
std::vector<Waiter>& waiters() {
    static std::vector<Waiter> w;
    return w;
}

}  // namespace

void refreshInBackground(const QObject* context, std::function<void(Shared)> done) {
    if (context && done) waiters().push_back({context, std::move(done)});
    // While the file and the list's order are as they were for the kept list,
    // the read answers that list and reads nothing.
    auto since = [] { return stamped().second; };
    KXSortingData().homeListSince(since, [](KXBaseDBManager::StampedEntries read) {
        Shared answer;
        if (read.unchanged) {
            const auto [kept, text] = stamped();
            if (!kept || text != read.stamp) {
                // The kept list was dropped or replaced meanwhile: the waiters
                // get the answer of a read of the file.
                refreshInBackground();
                return;
            }
            answer = kept;
        } else if (!read.entries.empty()) {
            // A failed read answers empty: the kept order stays.
            answer = keep(std::move(read.entries), read.stamp);
        }
        std::vector<Waiter> ready;
        ready.swap(waiters());
        for (const Waiter& w : ready)
            if (w.context) w.done(answer);
    });
}

}  // namespace KXCloudFonts
