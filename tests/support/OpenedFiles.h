#pragma once
// Takes the place of the desktop's handler of file addresses while it lives:
// what the program hands to the desktop (a package, a folder) is recorded.

#include "Platform/Workspace/Workspace.h"

#include <QDesktopServices>
#include <QList>
#include <QObject>
#include <QUrl>

class OpenedFiles : public QObject {
    Q_OBJECT
  public:
    OpenedFiles() { QDesktopServices::setUrlHandler("file", this, "open"); }
    // The program's own opener takes the addresses again.
    ~OpenedFiles() override { Workspace::installDesktopOpener(); }
    QList<QUrl> urls;

  public Q_SLOTS:
    void open(const QUrl& url) { urls.append(url); }
};
