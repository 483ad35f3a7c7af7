#pragma once
// The start-up data requests of the two further launch pages: the service's
// start-up data and, for a signed-in user, the user's collection groups, both
// asked for from a background queue. Each page keeps its own choice of fields.

#include "App/KXStartupData.h"

#include <QObject>

class KXLaunchPageData {
  public:
    enum class Page { Begain, Launch };

    // The payload fields each page stores (payload field, settings key).
    static KXStartupData::FieldKeys fieldsOf(Page page);

    // Labels error reports as start-up data, then requests getBaseInfo and,
    // when a user is signed in, getMyTag; the answers are stored on the main
    // thread while context lives.
    static void request(const QObject* context, Page page);
    // A getMyTag answer with errcode 0 gives the user's collection groups.
    static void storeMyTag(const QVariantMap& answer);
};
