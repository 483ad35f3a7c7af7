#pragma once
// Real zip archives for tests: written with minizip (any entry name, hostile
// ones included), or with the zip program when an entry has a password.

#include <QByteArray>
#include <QList>
#include <QString>

namespace testing_support {

struct ZipEntrySpec {
    QString name;
    QByteArray data;
    QByteArray password;   // empty: not encrypted
    quint32 unixMode = 0;  // st_mode stored as made on Unix (0: none), e.g. 0120777 for a link
};

// Writes the archive (replacing path); false when it cannot be written.
bool writeZip(const QString& path, const QList<ZipEntrySpec>& entries);
// An archive holding one fixture font of tests/fixtures/fonts under entryName
// (the fixture's own name when empty).
bool writeFontZip(const QString& path, const QString& fixtureFont, const QString& entryName = {},
                  const QByteArray& password = {});

}  // namespace testing_support
