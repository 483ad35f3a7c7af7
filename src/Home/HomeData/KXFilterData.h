#pragma once
// Catalogue lists from tag choices, from id lists, and the per-licence-tag
// counts of the filter panels. Holds no state; make one per use.

#include "Home/HomeData/KXFontEntry.h"
#include "ServiceCore/DataCore/KXSqlQuery.h"

#include <QString>
#include <QVariantMap>
#include <functional>

class KXFilterData {
  public:
    using EntriesBlock = std::function<void(KXFontEntryList)>;

    // Tag choices: group name to the chosen tag ids. "字体标签" must all match
    // (the entry is taken out of the caller's dictionary); every other group
    // matches with any one of its tags.
    static const QString kFontTagsGroup;      // "字体标签"
    static const QString kPersonalTagsGroup;  // "个人标签"

    // The filter result of the font list: the web order is brought up to date
    // first; the list is read on a background queue and handed to completion on
    // the main thread. A newer filter started before the list is read
    // supersedes this one: its completion is then not called.
    void dataByTagsDictionary(QVariantMap& tags, EntriesBlock completion);
    // The same for a given web order (see KXSortingData::displayedWebOrder);
    // blocks. Interrupted by a newer filter read: empty, *interrupted set.
    KXFontEntryList dataByTagsDictionaryWithWebOrder(QVariantMap& tags, const QString& webOrder,
                                                     bool* interrupted = nullptr);
    // The statement of the filter result; "字体标签" is taken out of tags.
    static KXSqlQuery tagsQuery(QVariantMap& tags, const QString& recommend, const QString& webOrder);
    // The recommended ids and the web order as one comma list.
    static QString joinOrderLists(const QString& recommend, const QString& webOrder);

    // Filter reads on one channel supersede each other ("filter" unless set): a
    // list shown beside another filtered list gives itself a channel of its own.
    void setChannel(const QString& channel) { m_channel = channel; }

    // The filter inside a set of fonts (the enterprise fonts), in the set's order.
    KXFontEntryList filterDataWithFontids(const QString& fontids, QVariantMap& tags);
    // The listed fonts that are shown, in the list's order (one trailing comma allowed).
    KXFontEntryList recentDataWithIDs(const QString& ids);
    // The listed fonts that are shown, in catalogue order.
    KXFontEntryList fontDataWithFontID(const QString& ids);

    // Fonts of a weight above 200 and below 300; the argument is not used.
    KXFontEntryList dataByFontWeight(const QString& weight = {});
    // Fonts of language 1 (true) or 2 (false).
    KXFontEntryList dataByLanguage(bool language);
    // Always empty.
    KXFontEntryList getMemberData() { return {}; }

    // Counts the shown fonts of each licence tag ({"data": [{"tagid", "tagname"}]})
    // on a background queue and publishes the table as
    // KXGlobalDataBase::copyrightCountDic when complete. Returns at once.
    void copyrightDataCountWithCopyrightInfo(const QVariantMap& info);
    // The counts table, computed on the calling thread.
    static QVariantMap copyrightCounts(const QVariantMap& info);

  private:
    QString m_channel = QStringLiteral("filter");
    quint64 m_ticket = 0;  // the read's place on the channel, when taken on asking
};
