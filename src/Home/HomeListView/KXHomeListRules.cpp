/*
 * Decides what the list shows from plain values: tag visibility and positions, filter dot, member
 * and enterprise bars, load windows and size texts. The functions keep no state, so they can be
 * called in any order.
 */
#include "Home/HomeListView/KXHomeListRules.h"

#include "UserCenter/KXUserRecord.h"

#include <QVariantList>

namespace KXHomeListRules {

QString userKindWord(quint32 userType, bool loggedIn, const QString& storedVipType) {
    if (!loggedIn) return QStringLiteral("notlogin");
    if (userType == KXUserRecord::NoMembership) return QStringLiteral("common");
    return storedVipType;
}

bool isTagVisible(const QVariantMap& entry, quint32 userType, bool loggedIn, const QString& storedVipType) {
    // This exclusion comes first, so it holds even when support_vip_type is empty or names the
    // user's kind.
    if (userType == KXUserRecord::Enterprise && entry.value(QStringLiteral("use_type")).toInt() == 2)
        return false;
    const QVariantList kinds = entry.value(QStringLiteral("support_vip_type")).toList();
    if (kinds.isEmpty()) return true;
    const QString word = userKindWord(userType, loggedIn, storedVipType);
    for (const QVariant& k : kinds)
        if (k.toString() == word) return true;
    return false;
}

// Titles start at 10 with gaps of 10: widths 40, 60 and 50 give 10, 60 and 130.
QList<int> tagLefts(const QList<int>& titleWidths) {
    QList<int> lefts;
    int x = 0;
    for (int w : titleWidths) {
        x += w + 10;
        lefts.append(lefts.isEmpty() ? 10 : x - w);
    }
    return lefts;
}

bool showsFilterDot(const QVariantMap& filter, const QStringList& tagRowIds, const QString& selectedTitle) {
    if (filter.isEmpty()) return false;
    if (filter.size() != 1 || selectedTitle == kAllTitle) return true;
    // A single filter whose one id is in the tag row needs no dot, as the selected tag already
    // shows it.
    const QVariantList ids = filter.cbegin().value().toList();
    return !(ids.size() == 1 && tagRowIds.contains(ids.first().toString()));
}

MemberBar memberBarFor(bool isMember, bool expiryNear) {
    // A near expiry wins over isMember, so Promotion is left for non-members without one.
    if (isMember && !expiryNear) return MemberBar::None;
    return expiryNear ? MemberBar::Expiry : MemberBar::Promotion;
}

bool newWordBannerAllowed(quint32 userType, quint32 subMarkViewType) {
    switch (userType) {
        case KXUserRecord::NotLoggedIn:
        case KXUserRecord::NoMembership:
        case KXUserRecord::Member:
        case KXUserRecord::TrialMember:
        case KXUserRecord::GroupMaster:
        case KXUserRecord::GroupSub:
            return true;
        case KXUserRecord::AdvertMaster:
        case KXUserRecord::AdvertSub:
            return subMarkViewType != 2;
        default:
            return false;
    }
}

namespace {

Window windowAround(int firstVisible, int entries, int before, int size) {
    Window w;
    if (entries <= 0) return w;
    w.start = firstVisible >= before ? firstVisible - before : 0;
    // Near the end the window shrinks: previewWindow(100, 120) starts at 60 and counts 60, not
    // 100.
    w.count = w.start + size < entries ? size : entries - w.start;
    if (w.start > entries || w.count < 0) return {};
    return w;
}

}  // namespace

Window previewWindow(int firstVisible, int entries) {
    return windowAround(firstVisible, entries, 40, 100);
}

Window praiseWindow(int firstVisible, int entries) {
    return windowAround(firstVisible, entries, 20, 50);
}

EnterpriseBar enterpriseBarFor(bool hasFonts, bool hasPendingFonts) {
    EnterpriseBar bar;
    // Having neither kind ends here too; with both, the defaults of EnterpriseBar stay.
    if (!hasPendingFonts) {
        bar.waitVisible = false;
        bar.markerVisible = false;
    } else if (!hasFonts) {
        bar.companyVisible = false;
        bar.markerVisible = false;
        bar.waitAtLeft = true;
    }
    return bar;
}

QString packageSizeText(qint64 bytes) {
    // Units are decimal and limits exclusive: exactly 1000000 bytes reads "1000.0KB", one more
    // "1.0M".
    if (bytes > 1000000000) return QString::asprintf("%.2fG", double(bytes) / 1000000000.0);
    if (bytes > 1000000) return QString::asprintf("%.1fM", double(bytes) / 1000000.0);
    return QString::asprintf("%.1fKB", double(bytes) / 1000.0);
}

}  // namespace KXHomeListRules
