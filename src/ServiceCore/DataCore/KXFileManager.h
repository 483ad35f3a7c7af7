#pragma once
// Keyed-archive files under the cache folder, one per path key:
// kxData/<key>/<key>. Also the ".plsit" property-list files of a key and a few
// file utilities. Safe from any thread (each write replaces its file
// atomically, so a reader sees the old or the new archive).

#include <QHash>
#include <QMutex>
#include <QString>
#include <QVariantList>
#include <QVariantMap>
#include <optional>

struct KXFileError {
    QString name;
    QString message;
};

class KXFileManager {
  public:
    static KXFileManager& sharedKXFileManager();
    KXFileManager(const KXFileManager&) = delete;
    KXFileManager& operator=(const KXFileManager&) = delete;

    // Archives larger than this are deleted when read.
    static constexpr qint64 kMaxArchiveBytes = 10000000;

    // Errors are swallowed: a failed write leaves the previous archive in place.
    void writeEncryptDataWithDictionary(const QVariantMap& dictionary, const QString& pathKey);
    // The same on the archives' writer thread (a save waits for the disk), in
    // the order asked. A later write, read or removal of the key waits for the
    // saves asked before it.
    void writeEncryptDataLater(const QVariantMap& dictionary, const QString& pathKey);
    // Nothing when the key was never written, its file is oversized (then it is
    // deleted) or does not decode.
    std::optional<QVariantMap> returnDecryptDataByPathKey(const QString& pathKey);
    // Deletes the key's archive; its folder stays.
    void removeFileByPathkey(const QString& pathKey);
    // kxData/<component>/<component>, creating the key's folder; the cache folder
    // itself for an empty component.
    QString pathForDocumentWithComponent(const QString& component);
    qint64 lengthOfFile(const QString& path) const;

    // kxData/<key>.plsit, XML property lists.
    void writeToPlistWithDictionary(const QVariantMap& dictionary, const QString& pathKey);
    void writeToPlistWithArray(const QVariantList& array, const QString& pathKey);
    std::optional<QVariantMap> getDicByPlist(const QString& pathKey) const;
    std::optional<QVariantList> getArrayByPlist(const QString& pathKey) const;
    // Deletes every ".plsit" file of kxData.
    void removeAllFiles();

    bool isExistsAtPath(const QString& path) const;
    bool isExistFontsAtPath(const QString& path) const { return isExistsAtPath(path); }
    QString directoryAtPath(const QString& path) const;
    bool createDirectoryAtPath(const QString& path, KXFileError* error = nullptr);
    bool removeItemAtPath(const QString& path, KXFileError* error = nullptr);
    bool copyItemAtPath(const QString& path, const QString& toPath, bool overwrite,
                        KXFileError* error = nullptr);

  private:
    KXFileManager() = default;
    static QString plistPath(const QString& pathKey);
    void saveArchive(const QVariantMap& dictionary, const QString& pathKey);
    // Waits until the saves of pathKey handed to the writer thread are done.
    void waitForLaterWrites(const QString& pathKey);

    QMutex m_laterMutex;
    QHash<QString, int> m_laterWrites;  // saves of each key handed to the writer thread, not yet done
};
