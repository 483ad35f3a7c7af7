#pragma once
// Tells of each answer fetched with BoundedFetch as it reaches the main
// thread, before its caller gets it.

#include <QObject>
#include <QUrl>

class FetchArrivals : public QObject {
    Q_OBJECT
  public:
    static FetchArrivals& shared();

  Q_SIGNALS:
    // Main thread; url is the address the request was made for.
    void arrived(const QUrl& url);
};
