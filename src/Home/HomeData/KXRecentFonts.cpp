/*
 * Keeps two comma-joined id lists in KXFileManager archives and turns the service's recent-fonts
 * answer into records. An archive update reads the whole map, changes one key and writes the map
 * back under one shared lock. The service path goes from the network callback to a background
 * task, where recentFontsFromAnswer checks the records against the catalogue, and then to the main
 * thread with the result.
 */
#include "Home/HomeData/KXRecentFonts.h"

#include "Platform/Dispatch/Dispatch.h"
#include "Platform/Json/Json.h"
#include "ServiceCore/DataCore/KXCatalogueContext.h"
#include "ServiceCore/DataCore/KXFileManager.h"
#include "ServiceCore/NetCore/KXHTTPBUSINESS.h"
#include "ServiceCore/NetCore/KXServiceAnswer.h"

#include <QHash>
#include <QMutex>
#include <QMutexLocker>

const QString KXRecentFonts::kArchiveKey = QStringLiteral("recentFonts");
const QString KXRecentFonts::kActiveUsedKey = QStringLiteral("activeUsed");

namespace {
// Every read-modify-write of the archive holds this lock.
QMutex& archiveLock() {
    // One lock serves both archives; a local static is initialised once, on first use, even when
    // threads race to it.
    static QMutex lock;
    return lock;
}
}  // namespace

void KXRecentFonts::addRecentUsedFonts(const QString& fontid) {
    const QString uid = KXCatalogueContext::current().uid();
    if (uid.isEmpty()) return;
    // Taken before the read and held past the write: two threads that read the same old text would
    // otherwise each write back a list lacking the other's id.
    QMutexLocker lock(&archiveLock());
    KXFileManager& files = KXFileManager::sharedKXFileManager();
    QVariantMap archive = files.returnDecryptDataByPathKey(kArchiveKey).value_or(QVariantMap());
    const QString previous = Json::toText(archive.value(uid));
    // No limit and no de-duplication: a font used again stands in front once more.
    archive.insert(uid, previous.isEmpty() ? fontid : fontid + ',' + previous);
    files.writeEncryptDataWithDictionary(archive, kArchiveKey);
}

QStringList KXRecentFonts::activeUsedIds() {
    const std::optional<QVariantMap> archive =
        KXFileManager::sharedKXFileManager().returnDecryptDataByPathKey(kActiveUsedKey);
    if (!archive) return {};
    return Json::toText(archive->value(QStringLiteral("active"))).split(',', Qt::SkipEmptyParts);
}

void KXRecentFonts::toggleActiveUsed(const QString& fontid) {
    if (fontid.isEmpty()) return;
    QMutexLocker lock(&archiveLock());
    KXFileManager& files = KXFileManager::sharedKXFileManager();
    QVariantMap archive = files.returnDecryptDataByPathKey(kActiveUsedKey).value_or(QVariantMap());
    // Empty pieces (an empty or damaged text) are no ids.
    QStringList ids = Json::toText(archive.value(QStringLiteral("active"))).split(',', Qt::SkipEmptyParts);
    // With "5,7,9" stored, toggling 7 leaves "5,9" and toggling 3 gives "3,5,7,9". removeAll also
    // clears repeats of the id.
    if (ids.contains(fontid))
        ids.removeAll(fontid);
    else
        ids.prepend(fontid);
    archive.insert(QStringLiteral("active"), ids.join(','));
    files.writeEncryptDataWithDictionary(archive, kActiveUsedKey);
}

std::vector<KXFontBaseModelPtr> KXRecentFonts::recentFontsFromAnswer(const QVariantMap& answer) {
    const QVariantMap data = answer.value(QStringLiteral("quorvel_data")).toMap();
    std::vector<KXFontBaseModelPtr> fonts =
        KXFontBaseModel::modelsWithList(data.value("active_info").toList());

    // One catalogue lookup for all ids, for shown fonts only. The service's record
    // stays; the catalogue tells only how the font installs.
    QStringList ids;
    for (const auto& font : fonts) {
        if (font->fontid < kFirstNonCatalogueId) ids << QString::number(font->fontid);
    }
    QHash<int, KXFontBaseModelPtr> catalogue;
    // With no catalogue ids the query is skipped; the empty hash then does no harm, because the
    // fonts left to keep never consult it.
    if (!ids.isEmpty()) {
        for (const KXFontEntry& entry : KXRecentFonts().filterData().fontDataWithFontID(ids.join(','))) {
            for (const auto& record : entry.fonts) catalogue.insert(record->fontid, record);
        }
    }

    std::vector<KXFontBaseModelPtr> kept;
    // Moving a kept font leaves a null pointer in fonts, which is not read again.
    for (auto& font : fonts) {
        // These ids were left out of the lookup, so they are kept here, with install kind 1,
        // before a missing catalogue row could drop them.
        if (font->fontid >= kFirstNonCatalogueId) {
            font->is_install = 1;
            kept.push_back(std::move(font));
            continue;
        }
        const auto found = catalogue.constFind(font->fontid);
        if (found == catalogue.cend()) continue;  // not in the catalogue, or not shown
        font->is_install = (*found)->is_install;
        kept.push_back(std::move(font));
    }
    return kept;
}

void KXRecentFonts::GetRecentFontsData(FontsBlock completion) {
    // finish holds its own copy of completion, because the callbacks that use it can run after
    // this function has returned.
    auto finish = [completion](std::vector<KXFontBaseModelPtr> fonts) {
        Dispatch::onMain([fonts = std::move(fonts), completion]() mutable { completion(std::move(fonts)); });
    };
    KXHTTPBUSINESS().getRecentUserDataSuceess(
        [finish](const QVariantMap& answer) {
            if (!KXServiceAnswer::isSuccess(answer)) {
                finish({});
                return;
            }
            // The catalogue lookup waits on the database queue: not on the main thread.
            Dispatch::async(Dispatch::Priority::Default,
                            [answer, finish] { finish(recentFontsFromAnswer(answer)); });
        },
        [finish](const KXHTTPError&) { finish({}); });
}
