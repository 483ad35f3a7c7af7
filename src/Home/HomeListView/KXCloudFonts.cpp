#include "Home/HomeListView/KXCloudFonts.h"

#include "Home/HomeData/KXSortingData.h"
#include "Platform/Dispatch/Dispatch.h"
#include "UserCenter/KXUserCenterConfig.h"

#include <QPointer>
#include <vector>

Q_DECLARE_METATYPE(KXCloudFonts::Shared)

namespace KXCloudFonts {

Shared get() {
    const QVariantList kept = KXUserCenterConfig::sharedKXUserCenterConfig().cloudFontsA();
    if (kept.size() != 1 || !kept.first().canConvert<Shared>()) return {};
    return kept.first().value<Shared>();
}

void set(KXFontEntryList rows) {
    Shared shared = std::make_shared<const KXFontEntryList>(std::move(rows));
    KXUserCenterConfig::sharedKXUserCenterConfig().setCloudFontsA({QVariant::fromValue(shared)});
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
    KXSortingData().soringDataBySortType(0, [](KXFontEntryList rows) {
        Shared answer;
        // A failed read answers empty: the kept order stays.
        if (!rows.empty()) {
            set(std::move(rows));
            answer = get();
        }
        std::vector<Waiter> ready;
        ready.swap(waiters());
        for (const Waiter& w : ready)
            if (w.context) w.done(answer);
    });
}

}  // namespace KXCloudFonts
