#pragma once
// Tells the service about the fonts found on this machine (sendLocalFonts) and
// stores them with the ids it answers. A report's text is made on the calling
// thread and the answer arrives on the main thread; storing it runs off the
// main thread, then the completion runs on the main thread.

#include "Platform/Blocks.h"

#include <QString>
#include <QVariantList>
#include <QVariantMap>
#include <memory>

class KXLocalFontsStore;

class KXLocalFontsReporter {
  public:
    static constexpr int kReportChunk = 100;

    explicit KXLocalFontsReporter(std::shared_ptr<KXLocalFontsStore> store);

    // Reports the items and stores the matching records with the answered ids;
    // done on the main thread after the answer was handled. A single-file
    // report logs its failures as such.
    void report(const QVariantList& items, const QVariantList& records, bool singleFile,
                VoidBlock done = {}) const;
    // Reports the records in chunks of kReportChunk, one after the other
    // without waiting; done after the last answer.
    void reportAll(const QVariantList& records, VoidBlock done = {}) const;
    // Puts the answered ids ({"font_md5", "font_id"}) into the records with the same hash and stores them.
    void storeWithAnsweredIds(QVariantList records, const QVariantList& fontids) const;

    // What the service is told of one record.
    static QVariantMap uploadItem(const QVariantMap& record, bool encodeVersion);
    // The text of a report: compact JSON, "/" not escaped.
    static QString reportText(const QVariantList& items);

  private:
    std::shared_ptr<KXLocalFontsStore> m_store;  // kept alive by reports in flight
};
