#pragma once
// The file name a server suggests in a Content-Disposition header. It is the
// server's text: a caller that saves under it keeps its last component only.

#include <QByteArray>
#include <QString>

namespace ContentDisposition {

// filename* (RFC 5987) first, else filename; empty when there is none.
QString fileName(const QByteArray& header);

}  // namespace ContentDisposition
