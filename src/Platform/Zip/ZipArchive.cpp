#include "Platform/Zip/ZipArchive.h"

#include <minizip/unzip.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace {

unzFile zipOf(void* p) {
    return static_cast<unzFile>(p);
}

void setError(QString* error, const QString& text) {
    if (error) *error = text;
}

// Names flagged UTF-8 are UTF-8; others are usually UTF-8 too, and the rest are kept as Latin-1.
QString decodeName(const QByteArray& raw, bool utf8Flag) {
    if (utf8Flag) return QString::fromUtf8(raw);
    QString text = QString::fromUtf8(raw);
    if (text.contains(QChar::ReplacementCharacter)) text = QString::fromLatin1(raw);
    return text;
}

}  // namespace

ZipArchive::~ZipArchive() {
    close();
}

void ZipArchive::close() {
    if (m_zip) unzClose(zipOf(m_zip));
    m_zip = nullptr;
    m_entries.clear();
    m_positions.clear();
}

bool ZipArchive::open(const QString& path, QString* error) {
    close();
    unzFile zip = unzOpen64(QFile::encodeName(path).constData());
    if (!zip) {
        setError(error, QFileInfo::exists(path) ? QStringLiteral("%1 is not a zip archive").arg(path)
                                                : QStringLiteral("%1 does not exist").arg(path));
        return false;
    }
    m_zip = zip;
    for (int rc = unzGoToFirstFile(zip); rc == UNZ_OK; rc = unzGoToNextFile(zip)) {
        unz_file_info64 info{};
        char name[4096];
        if (unzGetCurrentFileInfo64(zip, &info, name, sizeof name, nullptr, 0, nullptr, 0) != UNZ_OK) {
            setError(error, QStringLiteral("%1: damaged entry list").arg(path));
            close();
            return false;
        }
        unz64_file_pos pos{};
        unzGetFilePos64(zip, &pos);
        Entry entry;
        entry.name = decodeName(QByteArray(name), info.flag & (1 << 11)).replace('\\', '/');
        entry.size = qint64(info.uncompressed_size);
        entry.isDirectory = entry.name.endsWith('/');
        entry.encrypted = info.flag & 1;
        m_entries.append(entry);
        m_positions.append({pos.pos_in_zip_directory, pos.num_of_file});
    }
    return true;
}

bool ZipArchive::isSafeEntryName(const QString& name) {
    QString n = name;
    n.replace('\\', '/');
    if (n.isEmpty() || n.startsWith('/')) return false;
    if (n.size() >= 2 && n.at(1) == ':' && n.at(0).isLetter()) return false;
    for (const QString& part : n.split('/'))
        if (part == QLatin1String("..")) return false;
    return true;
}

bool ZipArchive::extractTo(int index, const QString& path, const QByteArray& password, QString* error) {
    if (!m_zip || index < 0 || index >= m_entries.size()) {
        setError(error, QStringLiteral("no such entry"));
        return false;
    }
    const Entry& entry = m_entries.at(index);
    if (!isSafeEntryName(entry.name) || entry.isDirectory) {
        setError(error, QStringLiteral("refused entry %1").arg(entry.name));
        return false;
    }
    unzFile zip = zipOf(m_zip);
    unz64_file_pos pos{m_positions.at(index).first, m_positions.at(index).second};
    if (unzGoToFilePos64(zip, &pos) != UNZ_OK ||
        unzOpenCurrentFilePassword(zip, password.isEmpty() ? nullptr : password.constData()) != UNZ_OK) {
        setError(error, QStringLiteral("%1: cannot open the entry").arg(entry.name));
        return false;
    }
    QDir().mkpath(QFileInfo(path).absolutePath());
    QSaveFile out(path);
    bool ok = out.open(QIODevice::WriteOnly);
    QString why = ok ? QString() : QStringLiteral("cannot write %1: %2").arg(path, out.errorString());
    QByteArray buffer(256 * 1024, Qt::Uninitialized);
    while (ok) {
        const int n = unzReadCurrentFile(zip, buffer.data(), unsigned(buffer.size()));
        if (n < 0) {
            ok = false;
            why = password.isEmpty() && entry.encrypted
                      ? QStringLiteral("%1: the entry needs a password").arg(entry.name)
                      : QStringLiteral("%1: damaged data (%2)").arg(entry.name).arg(n);
        } else if (n == 0) {
            break;
        } else if (out.write(buffer.constData(), n) != n) {
            ok = false;
            why = QStringLiteral("cannot write %1: %2").arg(path, out.errorString());
        }
    }
    // Closing checks the CRC, which also catches a wrong password.
    const int closed = unzCloseCurrentFile(zip);
    if (ok && closed != UNZ_OK) {
        ok = false;
        why = closed == UNZ_CRCERROR
                  ? QStringLiteral("%1: checksum mismatch (damaged or wrong password)").arg(entry.name)
                  : QStringLiteral("%1: damaged data (%2)").arg(entry.name).arg(closed);
    }
    if (ok && !out.commit()) {
        ok = false;
        why = QStringLiteral("cannot write %1: %2").arg(path, out.errorString());
    }
    if (!ok) {
        out.cancelWriting();
        setError(error, why);
    }
    return ok;
}
