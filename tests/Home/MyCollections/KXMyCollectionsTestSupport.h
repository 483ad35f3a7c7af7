#pragma once
// Shared by the tests of one's own collections: sign-in, the collection
// services with the browser, the login window and the search page recorded
// (the dialogs are the real ones), and the HUD's last message.

#include "Home/Collections/KXCollectionServices.h"

#include <QStringList>
#include <QVariantMap>

class ServicesRecorder : public KXCollectionServices {
  public:
    ServicesRecorder() { KXCollectionServices::setCurrent(this); }
    ~ServicesRecorder() override { KXCollectionServices::setCurrent(nullptr); }
    void showSearchPage(QWidget*, int tabTypeNum, const KXFontEntryList&) override {
        calls << QStringLiteral("search:%1").arg(tabTypeNum);
    }
    void showLoginWindow() override { calls << QStringLiteral("login"); }
    void openURL(const QString& address) override { calls << QStringLiteral("open:%1").arg(address); }
    QStringList calls;
};

namespace mycoll_test {

void signIn(bool in);
// A tag record as the service sends it.
QVariantMap tag(const QVariant& id, const QString& name, const QVariantList& fonts);
// The HUD's kind and text, and forgetting them.
int hudType();
QString hudText();
void clearHud();

}  // namespace mycoll_test
