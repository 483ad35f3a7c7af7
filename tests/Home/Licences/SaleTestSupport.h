#pragma once
// The browser's place for the purchase page tests: records the addresses
// the pages hand to the desktop while it lives.

#include <QDesktopServices>
#include <QObject>
#include <QUrl>

class SaleUrlRecorder : public QObject {
    Q_OBJECT
  public:
    SaleUrlRecorder() {
        for (const char* scheme : {"http", "https", "file"})
            QDesktopServices::setUrlHandler(scheme, this, "open");
    }
    ~SaleUrlRecorder() override {
        for (const char* scheme : {"http", "https", "file"}) QDesktopServices::unsetUrlHandler(scheme);
    }
    QList<QUrl> urls;

  public Q_SLOTS:
    void open(const QUrl& url) { urls.append(url); }
};
