#pragma once
// A batch of catalogue fonts fetched and installed one after another: fonts already on this machine and
// member fonts the user may not use are passed over; a failing download is tried again after growing delays
// and then skipped, so one bad font never holds up the rest.

#include "Home/HomeData/KXFontBaseModel.h"
#include "Platform/Blocks.h"

#include <QList>
#include <memory>
#include <vector>

class KXFontBatchDownload : public std::enable_shared_from_this<KXFontBatchDownload> {
  public:
    // Waits before each retry of one font; a font is given up after the last.
    static QList<int> defaultRetryDelaysMs() { return {2000, 4000, 8000}; }

    // Works through tasks from the front; done runs on the main thread when every
    // record has been handled.
    static void start(std::vector<KXFontBaseModelPtr> tasks, VoidBlock done,
                      QList<int> retryDelaysMs = defaultRetryDelaysMs());

    // True when the user may fetch the member font: a member, or an enterprise
    // account whose "evipFonts" list holds the font.
    static bool mayUseMemberFont(const KXFontBaseModelPtr& model);

  private:
    KXFontBatchDownload(std::vector<KXFontBaseModelPtr> tasks, VoidBlock done, QList<int> delays);
    // Each step starts the next, so the batch's state is touched by one thread
    // at a time; the checks wait for databases and run on a pool thread.
    void proceed(int delayMs = 0);
    void next();
    void downloaded(const QString& path);
    void failed(const QVariantMap& error);
    void dropFront();

    std::vector<KXFontBaseModelPtr> m_tasks;
    VoidBlock m_done;
    QList<int> m_delays;
    int m_failures = 0;  // of the first record
};
