#pragma once
// Small helpers of the preferences tests: a notification counter and a
// stand-in for the desktop's handler of file addresses.

#include "Platform/Dispatch/Dispatch.h"
#include "Platform/Notifications/KXNotificationCenter.h"

#include <QAtomicInt>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QObject>
#include <QPointer>
#include <QUrl>

#include <QVariantMap>
#include "support/OpenedFiles.h"
#include "support/TestSupport.h"

// Counts a notification while it lives (from any thread).
struct NoteCounter {
    QAtomicInt count = 0;
    QVariantMap lastUserInfo;  // main-thread posts only
    explicit NoteCounter(const QString& name) {
        KXNotificationCenter::defaultCenter().addObserver(name, static_cast<const void*>(this),
                                                          [this](const KXNotification& note) {
                                                              if (Dispatch::isMainThread())
                                                                  lastUserInfo = note.userInfo;
                                                              count.fetchAndAddOrdered(1);
                                                          });
    }
    ~NoteCounter() { KXNotificationCenter::defaultCenter().removeObserver(static_cast<const void*>(this)); }
    int value() const { return count.loadAcquire(); }
};

using FolderOpener = OpenedFiles;

// Runs the loop until the object is gone; objects removed outside any event
// loop are deleted here.
template <typename T>
bool isRemoved(const QPointer<T>& object) {
    return waitUntil([&] {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return object.isNull();
    });
}
