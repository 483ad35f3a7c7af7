#pragma once
// Takes the place of the desktop's handler of file addresses while it lives:
// what the program hands to the desktop (a package, a folder) is recorded.

#include <QDesktopServices>
#include <QList>
#include <QObject>
#include <QUrl>

class OpenedFiles : public QObject {
    Q_OBJECT
  public:
    OpenedFiles() { QDesktopServices::setUrlHandler("file", this, "open"); }
    ~OpenedFiles() override { QDesktopServices::unsetUrlHandler("file"); }
    QList<QUrl> urls;

  public Q_SLOTS:
    void open(const QUrl& url) { urls.append(url); }
};
