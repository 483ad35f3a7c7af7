/*
 * Decides once whether data of the earlier client should be taken over, decodes its user file, and
 * copies its fonts. The check and the decoder share one strict text reader, but the check does not
 * look inside the text, so a positive answer does not promise that decoding will succeed. The font
 * copy works through a sorted listing, collects names in a map, and writes that map in one go
 * after the last file.
 */
#include "ServiceCore/DataMove/KXDataMover.h"

#include "Platform/Defaults/UserDefaults.h"
#include "Platform/Json/Json.h"
#include "Platform/Paths/KXPaths.h"
#include "ServiceCore/DataCore/KXDefaultsKeys.h"
#include "ServiceCore/DataCore/KXGlobalDataBase.h"
#include "ServiceCore/DataCore/KXMLog.h"
#include "ServiceCore/FontsCore/KXFontPathsFile.h"
#include "ServiceCore/FontsCore/KXFontsCore.h"
#include "UserCenter/KXUserCenterConfig.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

namespace {

// The old user file as text; nothing when it is missing, unreadable or not UTF-8.
std::optional<QString> oldUserText() {
    QFile file(KXDataMover::oldUserFile());
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    const QByteArray bytes = file.readAll();
    // A read that fails midway still returns the bytes so far; this keeps a truncated text from
    // being used.
    if (file.error() != QFileDevice::NoError) return std::nullopt;
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString text = utf8.decode(bytes);
    if (utf8.hasError()) return std::nullopt;
    return text;
}

}  // namespace

QString KXDataMover::oldUserFile() {
    return KXPaths::dataHome() + QStringLiteral("/墨集/UsrMsg.json");
}

QString KXDataMover::oldFontsDir() {
    return KXPaths::cacheHome() + QStringLiteral("/QuorvelFont/downft/used");
}

bool KXDataMover::moveDataCheck() {
    UserDefaults& defaults = UserDefaults::standard();
    if (defaults.contains(KXDefaultsKey::datemove)) return false;
    // Stored before anything else: the migration runs at most once, whatever its outcome.
    defaults.setValue(KXDefaultsKey::datemove, QStringLiteral("YES"));
    defaults.synchronize();
    // The flag is already stored, so a false from here on is final: someone signed in now will not
    // get the migration after signing out.
    if (KXUserCenterConfig::sharedKXUserCenterConfig().islogin()) return false;
    if (!KXFontPathsFile::fontsPlist().dictionary().isEmpty()) return false;
    return oldUserText().has_value();
}

std::optional<QVariantMap> KXDataMover::readOldLocalFile() {
    const std::optional<QString> text = oldUserText();
    if (!text) return std::nullopt;
    QByteArray alphabet;
    alphabet.reserve(text->size());
    for (const QChar c : *text) {
        const char16_t u = c.unicode();
        // For example, "eyJh Ijox" and "fQ==" on two lines join to "eyJhIjoxfQ==", which decodes
        // to {"a":1}. The range tests also make the narrowing to char lossless.
        if ((u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9') || u == '+' ||
            u == '/' || u == '=')
            alphabet.append(char(u));
    }
    const auto decoded = QByteArray::fromBase64Encoding(alphabet);
    if (!decoded) return std::nullopt;
    const QVariant object = Json::parse(*decoded);
    // Valid JSON of another shape, such as a list, counts as undecodable.
    if (object.typeId() != QMetaType::QVariantMap) return std::nullopt;
    return object.toMap();
}

bool KXDataMover::isJunk(const QString& fileName) {
    return fileName.startsWith(QLatin1Char('.'));
}

KXDataMover::Outcome KXDataMover::moveOldFiles(const Progress& progress) {
    KXGlobalDataBase::sharedKXGlobalDataBase().setError_tag(QStringLiteral("数据迁移老数据"));
    Outcome outcome;
    // An unreadable folder lists nothing.
    const QFileInfoList listed =
        QDir(oldFontsDir()).entryInfoList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    outcome.entries = int(listed.size());
    // Leaves here with written still false, the font list untouched and progress never called.
    if (listed.isEmpty()) return outcome;

    const QString fontsDir = KXPaths::ensureDir(KXPaths::userFontsDir());
    KXFontsCore& core = KXFontsCore::sharedKXFontsCore();
    for (int i = 0; i < listed.size(); ++i) {
        const QFileInfo& source = listed.at(i);
        const QString name = source.fileName();
        if (!isJunk(name)) {
            const QString target = fontsDir + "/" + name;
            // A file already in the font folder stays and is recorded as it is.
            const bool present = QFileInfo::exists(target);
            // Only regular files are read: a pipe would block, a dangling link reads nothing.
            if (!present && (!source.isFile() || !QFile::copy(source.filePath(), target))) {
                // Reached only when no file was found at the target beforehand, so this clears
                // leftovers of a failed copy and not a font the user already had.
                QFile::remove(target);
                outcome.skipped.append(source.filePath());
                KXLogError(QStringLiteral("migration skipped %1: it cannot be read or copied")
                               .arg(source.filePath()));
            } else {
                const QString fontName =
                    Json::toText(core.getfontnamesBypath(target, 0).value(QStringLiteral("fName")));
                // A file without a font name stays in the font folder but is neither recorded nor
                // listed as skipped. The listing is sorted by name, so if a.ttf and b.ttf share a
                // font name, the entry ends up pointing to b.ttf.
                if (!fontName.isEmpty()) outcome.fonts.insert(fontName, target);
            }
        }
        // Junk and skipped files advance the count too, so the last call reports done equal to
        // total.
        if (progress) progress(i + 1, outcome.entries);
    }
    KXPaths::ensureDir(KXPaths::fontsDownloadDir());
    // The counts need not add up: four old files with one dot file, one failed copy and one
    // nameless font give one font and one skipped.
    outcome.written = KXFontPathsFile::fontsPlist().setValues(outcome.fonts);
    KXLogInfo(QStringLiteral("migration recorded %1 fonts of %2 old files, %3 skipped")
                  .arg(outcome.fonts.size())
                  .arg(outcome.entries)
                  .arg(outcome.skipped.size()));
    return outcome;
}
