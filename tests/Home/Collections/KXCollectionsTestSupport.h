#pragma once
// Shared by the collection and folder page tests: a recorder standing in for
// the dialogs and pages these pages open, the collection's fonts as a small
// catalogue, sign-in, and an archive of a real font served by the stand-in.

#include "Home/Collections/KXCollectionServices.h"
#include "Home/HomeData/KXFontBaseModel.h"

#include <QStringList>
#include <QVariantMap>

class StandinServer;

class ServicesRecorder : public KXCollectionServices {
  public:
    ServicesRecorder() { KXCollectionServices::setCurrent(this); }
    ~ServicesRecorder() override { KXCollectionServices::setCurrent(nullptr); }

    void showSearchPage(QWidget*, int tabTypeNum, const KXFontEntryList& rows) override {
        calls << QStringLiteral("search:%1:%2").arg(tabTypeNum).arg(rows.size());
    }
    void showFontGroupAdd(QWidget*, int fontid, int rowNum, std::function<void(int)> refreshRow) override {
        calls << QStringLiteral("add:%1:%2").arg(fontid).arg(rowNum);
        refresh = std::move(refreshRow);
    }
    void showFontDetail(QWidget*, const KXFontBaseModelPtr& model) override {
        calls << QStringLiteral("detail:%1").arg(model->fontid);
    }
    void showFontGroupCreate(QWidget*, const QString& title, const QVariant& groupid, Completion d) override {
        calls << QStringLiteral("create:%1:%2").arg(title, groupid.toString());
        done = std::move(d);
    }
    void showDeleteGroup(QWidget*, const QVariant& groupID, Completion d) override {
        calls << QStringLiteral("delete:%1").arg(groupID.toString());
        done = std::move(d);
    }
    void showShareCollection(QWidget*, const QVariant& groupID) override {
        calls << QStringLiteral("share:%1").arg(groupID.toString());
    }
    void showLoginWindow() override { calls << QStringLiteral("login"); }
    void openURL(const QString& address) override { calls << QStringLiteral("open:%1").arg(address); }

    QStringList calls;
    Completion done;
    std::function<void(int)> refresh;
};

namespace collections_test {

// Fonts 1001 墨韵宋体, 1002 远山黑体, 1003 清风手写 (the stand-in's collection) and
// 1004, as the working catalogue.
void installCollectionCatalogue();
// Signed in as uid 10086 with a stored token, or signed out.
void signIn(bool in);
// Serves a real font as the archive "<fontid>.zip"; its address.
QString serveFontArchive(StandinServer& standin, int fontid, const QString& entryName);

}  // namespace collections_test
