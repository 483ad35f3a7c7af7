#pragma once
// Shared pieces of the application shell's tests: a window factory that
// records what the shell asked for, and a main window that records hand-overs.

#include "App/KXAppWindowFactory.h"
#include "ServiceCore/DataCore/KXGlobalDataBase.h"

#include <QStringList>
#include <QWidget>

class RecordingWindowFactory : public KXAppWindowFactory {
  public:
    QWidget* createLaunchWindow() override { return make("launch"); }
    QWidget* createUpdateWindow() override { return make("update"); }
    QStringList made;

  private:
    QWidget* make(const QString& kind) {
        made << kind;
        auto* window = new QWidget;
        window->setObjectName(kind);
        window->resize(200, 100);
        return window;
    }
};

// Stands for the main window: consumes the pending hand-over kind as the
// main window's controller does.
class RecordingMainWindow : public QWidget, public KXBrowserHandoverTarget {
  public:
    void webBrowserhandel() override {
        KXGlobalDataBase& global = KXGlobalDataBase::sharedKXGlobalDataBase();
        kinds << global.browserType();
        fontids << global.webBrowserFontid();
        global.setBrowserType(0);
    }
    QList<quint64> kinds;
    QList<int> fontids;
};
