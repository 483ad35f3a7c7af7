#include "Home/HomeData/KXSortingData.h"

#include "Home/HomeData/KXCatalogueSql.h"
#include "Platform/Clock/Clock.h"
#include "Platform/Defaults/UserDefaults.h"
#include "Platform/Dispatch/Dispatch.h"
#include "Platform/Fetch/DocumentFetch.h"
#include "Platform/Json/Json.h"
#include "Platform/Keychain/Keychain.h"
#include "ServiceCore/DataCore/KXAESCrypt.h"
#include "ServiceCore/DataCore/KXBaseDBManager.h"
#include "ServiceCore/DataCore/KXCatalogueContext.h"
#include "ServiceCore/DataCore/KXDefaultsKeys.h"
#include "ServiceCore/DataCore/KXMLog.h"
#include "ServiceCore/DataCore/KXStringUtils.h"

#include <QElapsedTimer>
#include <QSet>
#include <algorithm>

namespace {

constexpr quint64 kEnterpriseAccount = 16;

QString withTrailingCommas(const QStringList& ids) {
    QString text;
    for (const QString& id : ids) text += id + ',';
    return text;
}

}  // namespace

// ---- home list -------------------------------------------------------------

QString KXSortingData::homeOrderList(const QString& recommend, const QString& cutLength,
                                     const QString& webOrder) {
    if (webOrder.isEmpty()) return recommend;
    const int cut = cutLength.trimmed().toInt();
    if (cut >= 0 && cut < recommend.size()) return recommend.left(cut) + webOrder + recommend.mid(cut);
    return recommend + ',' + webOrder;
}

KXSqlQuery KXSortingData::homeQuery(const QString& recommend, const QString& cutLength,
                                    const QString& webOrder) {
    // Listed ids first by their place in the order list, the rest after them;
    // ties and the rest by the catalogue's default order. The order is made on
    // integer keys after reading: SQLite would sort whole rows for it.
    KXSqlQuery query = KXBaseDBManager::wholeCatalogueQuery(false);
    query.order = KXSqlQuery::Order::ListedFirst;
    query.orderList = homeOrderList(recommend, cutLength, webOrder);
    return query;
}

KXFontEntryList KXSortingData::homeDataWithWebOrder(const QString& webOrder, bool* interrupted) {
    KXBaseDBManager::StampedEntries answer = homeDataSince(webOrder, {});
    if (interrupted) *interrupted = answer.interrupted;
    return std::move(answer.entries);
}

KXBaseDBManager::StampedEntries KXSortingData::homeDataSince(const QString& webOrder, const QString& since) {
    QElapsedTimer timer;
    timer.start();
    const KXCatalogueContext& context = KXCatalogueContext::current();
    KXBaseDBManager::StampedEntries answer = KXBaseDBManager::shareDBManager().homeEntriesSince(
        homeQuery(context.recommend(), context.cut_length(), webOrder), since);
    KXLogDebug(QStringLiteral("*******************%1>>此次耗时Time: %2")
                   .arg(QStringLiteral(">>>>>>>>>>>>>全库时间"))
                   .arg(timer.nsecsElapsed() / 1e9, 0, 'f', 4));
    return answer;
}

void KXSortingData::soringDataBySortType(int, EntriesBlock completion) {
    homeListSince({}, [completion = std::move(completion)](KXBaseDBManager::StampedEntries answer) {
        if (answer.interrupted) return;  // a newer home list is on its way
        completion(std::move(answer.entries));
    });
}

void KXSortingData::homeListSince(std::function<QString()> since, StampedBlock completion) {
    // The order is the recommendation's: while its first fetch runs, wait for it
    // (the fetch has a time-out) rather than list without it.
    KXCatalogueContext::current().whenRecommendationReady(
        [since = std::move(since), completion = std::move(completion)]() mutable {
            KXSortingData().getFontListSQL([since, completion](const QString& webOrder) {
                const QString order = displayedWebOrder(webOrder);
                Dispatch::async(Dispatch::Priority::Default, [order, since, completion] {
                    KXBaseDBManager::StampedEntries answer =
                        KXSortingData().homeDataSince(order, since ? since() : QString());
                    Dispatch::onMain([answer = std::move(answer), since, completion]() mutable {
                        // The catalogue was swapped or updated after this read began:
                        // its rows may include fonts the file no longer has.
                        if (!answer.interrupted && !KXBaseDBManager::shareDBManager().readsCurrentFile(answer)) {
                            KXSortingData().homeListSince(std::move(since), std::move(completion));
                            return;
                        }
                        completion(std::move(answer));
                    });
                });
            });
        });
}

QString KXSortingData::displayedWebOrder(const QString& webOrder) {
    if (UserDefaults::standard().string(KXDefaultsKey::DisplayIsActivedFont) == QLatin1String("0")) return {};
    if (KXCatalogueContext::current().userType() == kEnterpriseAccount) return {};
    return webOrder;
}

// ---- web-activated lists -----------------------------------------------------

void KXSortingData::getFontListSQL(StringBlock completion) {
    KXCatalogueContext& context = KXCatalogueContext::current();
    if (!context.islogin()) {
        completion({});
        return;
    }
    const QStringList family = context.webFamilyFontList();
    if (!context.isRefreshWebFontList() && !family.isEmpty()) {
        completion(withTrailingCommas(family));
        return;
    }
    context.setIsRefreshWebFontList(false);
    KXLogInfo(QStringLiteral("start--getFontListSQL"));
    const QString uid = context.uid();
    // The lists belong to the user they were asked for: after a sign-out or a
    // change of user the answer must not touch the lists or the design-tool file.
    auto stillTheUser = [uid] {
        const KXCatalogueContext& now = KXCatalogueContext::current();
        return now.islogin() && now.uid() == uid;
    };
    DocumentFetch::getText(
        activationListAddress(), [completion, stillTheUser](bool ok, const QByteArray& body) {
            if (!ok || !stillTheUser()) {
                completion({});  // the lists stay as they were
                return;
            }
            // Reading the catalogue for it stays off the main thread; the lists
            // change on the main thread, where sign-in and sign-out happen.
            Dispatch::async(Dispatch::Priority::Default, [body, completion, stillTheUser] {
                auto lists = std::make_shared<const ActivationLists>(activationListsFromAnswer(body));
                Dispatch::onMain([lists, completion, stillTheUser] {
                    if (!stillTheUser()) {
                        KXLogInfo(QStringLiteral("activation list dropped: the user has changed"));
                        completion({});
                        return;
                    }
                    completion(applyActivationLists(*lists));
                });
            });
        });
}

QUrl KXSortingData::activationListAddress() {
    // The service's key material lives in the keychain, never in the defaults.
    const QVariantMap secret = Keychain::shared().value(KXKeychainItem::activate_secret_key).toMap();
    const QByteArray key = Json::toText(secret.value(QStringLiteral("key"))).toUtf8();
    const QByteArray iv = Json::toText(secret.value(QStringLiteral("iv"))).toUtf8();
    const QByteArray uid = KXCatalogueContext::current().uid().toUtf8();
    const QString name = KXStringUtils::URLEncode(
        QString::fromLatin1(KXAESCrypt::AES128DecryptWith(uid, key, iv).value_or(QByteArray()).toBase64()));
    // One arg() call: the encoded name holds "%2B"-like escapes a second call would fill.
    return QUrl(QStringLiteral("%1%2.txt?tag=%3")
                    .arg(UserDefaults::standard().string(KXDefaultsKey::activate_url), name,
                         QString::number(Random::current().bounded(100000))));
}

QString KXSortingData::applyActivationList(const QByteArray& answer) {
    return applyActivationLists(activationListsFromAnswer(answer));
}

QString KXSortingData::applyActivationLists(const ActivationLists& lists) {
    KXCatalogueContext::current().setWebFontLists(lists.active, lists.family);
    // An answer without entries empties the lists and gives no web order.
    if (lists.active.isEmpty() && lists.family.isEmpty()) return {};
    KXLogInfo(QStringLiteral("start-----end"));
    KXLogDebug(QStringLiteral("清单字体信息的sql：%1").arg(lists.webOrder));
    updateJSDesignJson();
    return lists.webOrder;
}

KXSortingData::ActivationLists KXSortingData::activationListsFromAnswer(const QByteArray& answer) {
    KXLogDebug(QStringLiteral("清单字体信息：%1").arg(QString::fromUtf8(answer)));
    const QVariantList entries = jsonstrToArrayWithStr(QString::fromUtf8(answer))
                                     .toMap()
                                     .value(QStringLiteral("orbfontnest"))
                                     .toList();
    if (entries.isEmpty()) return {};

    // Families of the fonts the user may see, in catalogue order.
    QHash<QString, KXWebActiveFontModelPtr> families;
    QHash<QString, QString> familyOfId;
    for (const KXWebActiveFontModelPtr& record : KXBaseDBManager::shareDBManager().getSortnameAndHeatInfo()) {
        if (record->sort_name.isEmpty()) continue;
        KXWebActiveFontModelPtr& family = families[record->sort_name];
        if (!family) family = record;
        const QString id = QString::number(record->fontid);
        family->unActiveIDList.append(id);
        familyOfId.insert(id, record->sort_name);
    }

    QStringList placed;         // family names in the order the entries name them
    QStringList withoutFamily;  // ids outside the visible catalogue families
    QSet<QString> placedSet;
    for (const QVariant& entry : entries) {
        QStringList newInEntry;
        QSet<QString> newSet;
        const QStringList ids = Json::toText(entry.toMap().value(QStringLiteral("fid"))).split(',');
        for (const QString& id : ids) {
            const auto name = familyOfId.constFind(id);
            if (name == familyOfId.cend()) {
                withoutFamily.append(id);
                continue;
            }
            const KXWebActiveFontModelPtr& family = families.value(*name);
            auto record = std::make_shared<KXWebActiveFontModel>();
            record->fontid = id.toInt();
            record->sort_name = family->sort_name;
            record->heat = family->heat;
            record->codeid = family->codeid;
            record->font_weight = family->font_weight;
            family->activeList.push_back(record);
            family->unActiveIDList.removeAll(id);
            if (!placedSet.contains(*name) && !newSet.contains(*name)) {
                newSet.insert(*name);
                newInEntry.append(*name);
            }
        }
        for (const QString& name : orderDicByHeatAscending(newInEntry, families)) {
            placed.append(name);
            placedSet.insert(name);
        }
    }

    QStringList active;
    QStringList family;
    QSet<QString> activeSet;
    QSet<QString> familySet;
    QString webOrder;
    auto addOnce = [](QStringList& list, QSet<QString>& set, const QString& id) {
        if (set.contains(id)) return;
        set.insert(id);
        list.append(id);
    };
    for (const QString& name : placed) {
        const KXWebActiveFontModelPtr& record = families.value(name);
        if (record->activeList.size() > 1) orderDicByCodeidAndFontweightAscending(record->activeList);
        for (const KXWebActiveFontModelPtr& font : record->activeList) {
            const QString id = QString::number(font->fontid);
            addOnce(active, activeSet, id);
            addOnce(family, familySet, id);
            webOrder += id + ',';
        }
        for (const QString& id : record->unActiveIDList) {
            addOnce(family, familySet, id);
            webOrder += id + ',';
        }
    }
    active += withoutFamily;
    family += withoutFamily;
    return {active, family, webOrder};
}

QStringList KXSortingData::orderDicByHeatAscending(const QStringList& names,
                                                   const QHash<QString, KXWebActiveFontModelPtr>& families) {
    QStringList ordered = names;
    std::stable_sort(ordered.begin(), ordered.end(), [&](const QString& a, const QString& b) {
        return families.value(a)->heat < families.value(b)->heat;
    });
    return ordered;
}

void KXSortingData::orderDicByCodeidAndFontweightAscending(std::vector<KXWebActiveFontModelPtr>& records) {
    std::stable_sort(records.begin(), records.end(), [](const auto& a, const auto& b) {
        return std::tie(a->codeid, a->font_weight) < std::tie(b->codeid, b->font_weight);
    });
}

QVariant KXSortingData::jsonstrToArrayWithStr(const QString& text) {
    if (text.isEmpty()) return {};
    return Json::parse(text.toUtf8());
}

void KXSortingData::updateJSDesignJson() {
    // Bound to the context whose lists changed: once that context is replaced
    // the rewrite is no longer its to do.
    std::weak_ptr<KXCatalogueContext> bound = KXCatalogueContext::currentShared();
    Dispatch::after(kDesignFileDelayMs, [bound] {
        const std::shared_ptr<KXCatalogueContext> context = bound.lock();
        if (!context) return;
        context->rewriteDesignToolFile(context->isMembership());
    });
}
