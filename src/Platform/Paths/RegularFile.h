#pragma once
// Opens a file for reading only when it is a regular file reached without a
// link: a FIFO put in its place would block the opening (or its reads) for
// ever, a device would never end, and a link would lead the reader to a file
// the program never wrote.

#include <QFile>
#include <QString>

namespace RegularFile {

// Opens file (not open yet) on path for reading. False, with why set, when
// nothing is there, path is a link, or what is there is not a regular file.
bool open(QFile& file, const QString& path, QString* why = nullptr);

}  // namespace RegularFile
