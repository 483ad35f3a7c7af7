/*
 * Stands in for the shared font lookup as long as an instance lives, answering from tables the
 * test fills. The constructor installs it and the destructor leaves null there, so two instances
 * must not overlap. One mutex guards tables, counters and hook, since tasks ask from pool threads.
 */
#pragma once
// Font answers for change-font tests, without fontconfig.

#include "ServiceCore/FontsCore/KXFontLookup.h"

#include <QHash>
#include <QMutex>
#include <QMutexLocker>
#include <QSet>
#include <functional>

class FakeFontLookup : public KXFontLookup {
  public:
    FakeFontLookup() { KXFontLookup::setShared(this); }
    ~FakeFontLookup() override { KXFontLookup::setShared(nullptr); }

    bool isFontAvailable(const QString& postScriptName) override {
        std::function<void()> hook;
        {
            QMutexLocker lock(&mutex);
            ++availabilityLookups;
            hook = onLookup;
        }
        // Called with the mutex released: a hook may call lookups(), and QMutex is not recursive.
        // The answer is formed afterwards, so a font the hook adds already counts.
        if (hook) hook();
        QMutexLocker lock(&mutex);
        return available.contains(postScriptName);
    }
    std::optional<KXFontFileNames> namesOfFile(const QString& path) override {
        QMutexLocker lock(&mutex);
        ++fileReads;
        if (!files.contains(path)) return std::nullopt;
        return files.value(path);
    }
    std::optional<KXFontFileNames> namesOfPostScriptName(const QString& postScriptName) override {
        QMutexLocker lock(&mutex);
        for (const auto& names : files)
            if (names.postScript == postScriptName) return names;
        return std::nullopt;
    }

    int lookups() {
        QMutexLocker lock(&mutex);
        return availabilityLookups;
    }

    QMutex mutex;
    QHash<QString, KXFontFileNames> files;
    QSet<QString> available;
    std::function<void()> onLookup;
    int availabilityLookups = 0;
    int fileReads = 0;
};
