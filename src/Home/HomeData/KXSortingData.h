#pragma once
// The home list in its one order (recommended ids, with the user's web-activated
// fonts inserted, first; then the catalogue's default order), and the upkeep of
// the user's web-activated font lists. Holds no state; make one per use.

#include "Home/HomeData/KXFontEntry.h"
#include "Home/HomeData/KXWebActiveFontModel.h"
#include "Platform/Blocks.h"
#include "ServiceCore/DataCore/KXBaseDBManager.h"
#include "ServiceCore/DataCore/KXSqlQuery.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QVariant>
#include <functional>

class KXSortingData {
  public:
    using EntriesBlock = std::function<void(KXFontEntryList)>;
    // The design tool's file is rewritten this long after a new activation list.
    static constexpr int kDesignFileDelayMs = 2500;

    // The home list. The web order is brought up to date first (a fetch when it
    // is due); the list is then read on a background queue and handed to
    // completion on the main thread. sortType is not used.
    void soringDataBySortType(int sortType, EntriesBlock completion);
    // The same, with the stamp of the answer (see KXBaseDBManager::homeEntriesSince).
    // since runs on the background queue just before the read and names the
    // answer already at hand: when it is still the answer, nothing is read.
    // completion runs once, on the main thread; a read a newer home read
    // interrupted answers with interrupted set and no entries.
    using StampedBlock = std::function<void(KXBaseDBManager::StampedEntries)>;
    void homeListSince(std::function<QString()> since, StampedBlock completion);
    // The home list for a given web order; blocks while the query runs. A newer
    // home read interrupts this one: it then answers empty with *interrupted set.
    KXFontEntryList homeDataWithWebOrder(const QString& webOrder, bool* interrupted = nullptr);
    KXBaseDBManager::StampedEntries homeDataSince(const QString& webOrder, const QString& since);
    // The statement of the home list; recommend and cutLength as the
    // recommendation refresh gives them.
    static KXSqlQuery homeQuery(const QString& recommend, const QString& cutLength, const QString& webOrder);
    // The order list: the web order inserted into the recommended ids at cutLength.
    static QString homeOrderList(const QString& recommend, const QString& cutLength, const QString& webOrder);

    // The web order text ("id," per font), or empty. Refreshes the user's web
    // lists when due: without a fetch, completion runs at once; with one, on the
    // main thread once the answer has been applied or the fetch has failed.
    // An answer that arrives after sign-out or for another user than the one
    // it was asked for is dropped (completion gets empty text).
    void getFontListSQL(StringBlock completion);
    // The web order as the lists use it: empty when the user switched the web
    // order off ("DisplayIsActivedFont" "0") or is an enterprise account.
    static QString displayedWebOrder(const QString& webOrder);
    // Applies an activation-list answer to the user's web lists; returns the web
    // order text. Reads the catalogue: call it off the main thread.
    QString applyActivationList(const QByteArray& answer);

    // What an activation-list answer makes of the user's lists.
    struct ActivationLists {
        QStringList active;
        QStringList family;
        QString webOrder;
    };
    // Computes the lists without changing anything. Reads the catalogue.
    static ActivationLists activationListsFromAnswer(const QByteArray& answer);
    // Replaces the user's lists and schedules the design-tool file; returns the web order.
    static QString applyActivationLists(const ActivationLists& lists);
    // The address of the signed-in user's activation list; invalid when the
    // settings it needs are missing.
    static QUrl activationListAddress();

    // Names ordered by their family record's heat, ascending; equal heat keeps the given order.
    static QStringList orderDicByHeatAscending(const QStringList& names,
                                               const QHash<QString, KXWebActiveFontModelPtr>& families);
    // Orders a family's activated records by codeid, then weight; equal records keep their order.
    static void orderDicByCodeidAndFontweightAscending(std::vector<KXWebActiveFontModelPtr>& records);
    // The parsed JSON value, or an invalid value for a missing text or not JSON.
    static QVariant jsonstrToArrayWithStr(const QString& text);
    // Schedules the rewrite of the design-tool file (2.5 s later, main thread).
    static void updateJSDesignJson();
};
