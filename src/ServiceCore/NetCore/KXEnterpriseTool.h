#pragma once
// The enterprise font package: asks the server for its size (a HEAD request,
// unsigned, outside the service transport) and hands its download to the
// user's browser.

#include "ServiceCore/NetCore/KXHTTPREQUEST.h"

#include <QString>
#include <functional>
#include <optional>

class KXEnterpriseTool {
  public:
    // Length in bytes (0 when the server gives none) and the error of a failed query.
    using LengthBlock = std::function<void(qint64 length, const std::optional<KXHTTPError>& error)>;

    // Returns at once; the block runs exactly once, on the main thread. A
    // query needs no live tool: each completion reaches the block it was
    // started with, even when a newer query replaced `block` meanwhile.
    void getUrlFileLength(const QString& url, LengthBlock withResultBlock);
    // Opens an http(s) address in the default browser; anything else does nothing.
    void browserDownloadZipWithUrlpath(const QString& urlpath);

    LengthBlock block() const { return m_block; }
    void setBlock(LengthBlock block) { m_block = std::move(block); }

  private:
    LengthBlock m_block;
};
