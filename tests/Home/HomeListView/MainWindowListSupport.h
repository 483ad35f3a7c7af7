#pragma once
// The main window as the program opens it, over a catalogue whose archives the
// stand-in serves, with a signed-in user: what the tests of font rows in the
// running program share.

#include "Home/HomeListView/KXCloudFonts.h"
#include "Home/HomeListView/KXHomeListTableCellView.h"
#include "Home/HomeListView/KXHomeListView.h"
#include "Home/HomeListView/KXListCellProgressView.h"
#include "Home/HomeWindow/KXHomeViewController.h"
#include "Home/HomeWindow/KXHomeWindow.h"
#include "Platform/Defaults/UserDefaults.h"
#include "Platform/Keychain/Keychain.h"
#include "Platform/Paths/KXPaths.h"
#include "ServiceCore/DataCore/KXCatalogueMemoryContext.h"
#include "ServiceCore/DataCore/KXDefaultsKeys.h"
#include "ServiceCore/FontsCore/KXFontPathsFile.h"
#include "TTFFontsAnalysis/KXLocalFontsStore.h"
#include "UserCenter/KXUserCenterConfig.h"
#include "Widgets/Toast/KXToast.h"
#include "standin/StandinServer.h"
#include "support/CatalogueFixture.h"
#include "support/CatalogueReadAnswered.h"
#include "support/LaterMarkers.h"
#include "support/ShownToast.h"
#include "support/StandinAnswersHandled.h"
#include "support/TestFonts.h"
#include "support/TestSupport.h"
#include "support/TestZip.h"
#include "support/UserFonts.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPointer>
#include <QTest>

class MainWindowListTest : public ::testing::Test {
  protected:
    // Plain fonts after the standard catalogue's, enough to scroll the list;
    // the first three are the stand-in's recommended collection.
    static constexpr int kFirstPlain = 1001;
    static constexpr int kPlainFonts = 30;

    void SetUp() override {
        // An earlier test's installed fonts would be used instead of fetched.
        testing_support::forgetUserFonts();
        // The interface's font and the user's folders: a catalogue font is
        // found by fontconfig only once the program has installed it.
        testing_support::useTestFontconfig(testing_support::interfaceFontDirs());
        ASSERT_TRUE(standin.isRunning());
        QVariantList fonts = testing_support::standardCatalogueFonts();
        const QVariantMap model = fonts.first().toMap();
        for (int i = 0; i < kPlainFonts; ++i) {
            QVariantMap plain = model;
            plain["fontid"] = kFirstPlain + i;
            plain["fontname"] = QStringLiteral("平常字体%1").arg(kFirstPlain + i);
            plain["sort_name"] = QStringLiteral("plain%1").arg(i);
            plain["default_sort"] = 9 - i / 10;
            fonts << plain;
        }
        for (QVariant& f : fonts) {
            QVariantMap m = f.toMap();
            m["download_url"] = standin->downloadUrl(QStringLiteral("%1.zip").arg(m["fontid"].toInt()));
            f = m;
        }
        adjustCatalogue(fonts);
        ASSERT_TRUE(testing_support::writeCatalogue(KXPaths::catalogueFile(), fonts));
        // The list an earlier test's window kept is of the catalogue that test wrote:
        // a new window would show it until its own read answers.
        KXCloudFonts::clear();
        KXCatalogueContext::setCurrent(context);
        UserDefaults::standard().setValue(KXDefaultsKey::install, QStringLiteral("yes"));
        UserDefaults::standard().setValue(KXDefaultsKey::envMark, QStringLiteral("正式环境"));
        KXToast::setDurations(5, 300);
        signIn(true);
        user().setWebActiveFontList({});

        window = KXHomeWindow::openMainWindow();
        list = window->contentViewController()->rightListview();
        ASSERT_TRUE(waitUntil([this] {
            return !list->filterDataDic().isEmpty() && list->otherTagBtnA().size() >= 2 &&
                   list->dataArray().size() > 10;
        }));
    }
    // A test's own changes to the catalogue's rows before the program reads them.
    virtual void adjustCatalogue(QVariantList& fonts) { Q_UNUSED(fonts); }
    void TearDown() override {
        delete window;
        for (QWidget* w : QApplication::topLevelWidgets()) w->close();
        waitUntil([] { return !KXToast::isShowing(); });
    }
    void signIn(bool in) {
        if (in)
            Keychain::shared().setValue(KXKeychainItem::token, "tok-rows");
        else
            Keychain::shared().remove(KXKeychainItem::token);
        user().setIslogin(in);
        user().setUserType(in ? KXUserCenterConfig::NoMembership : KXUserCenterConfig::NotLoggedIn);
        context->setUser(in ? "u1" : "",
                         in ? KXUserCenterConfig::NoMembership : KXUserCenterConfig::NotLoggedIn, false);
    }
    KXHomeViewController* home() const { return window->contentViewController(); }

    // The archive of a font (fontFile, or the fixture en-zh.ttf), sent at a rate
    // that leaves time to act meanwhile; broken off after resetAfter bytes when given.
    void serve(int fontid, const QString& entry, int bytesPerSecond, qint64 resetAfter = -1,
               const QString& fontFile = {}) {
        QFile font(fontFile.isEmpty() ? testing_support::fixture("fonts/en-zh.ttf") : fontFile);
        ASSERT_TRUE(font.open(QIODevice::ReadOnly));
        QByteArray padding(300000, Qt::Uninitialized);  // does not compress
        quint32 x = 2463534242u;
        for (char& b : padding) {
            x ^= x << 13, x ^= x >> 17, x ^= x << 5;
            b = char(x);
        }
        const QString zip = testing_support::testHome() + QStringLiteral("/served/%1.zip").arg(fontid);
        ASSERT_TRUE(testing_support::writeZip(zip, {{entry, font.readAll()}, {"readme.txt", padding}}));
        StandinDownload dl;
        dl.filePath = zip;
        dl.bytesPerSecond = bytesPerSecond;
        dl.resetAfterBytes = resetAfter;
        standin->addDownload(QStringLiteral("%1.zip").arg(fontid), dl);
    }
    int indexOf(int fontid) const {
        return int(testing_support::firstIds(list->dataArray()).indexOf(fontid));
    }
    // The visible row of a table that shows the font, if any.
    static KXHomeListTableCellView* rowShowing(TableView* table, int fontid) {
        for (int r = 0; r < table->numberOfRows(); ++r)
            if (auto* row = qobject_cast<KXHomeListTableCellView*>(table->viewAtRow(r)))
                if (row->isVisible() && row->model() && row->model()->fontid == fontid) return row;
        return nullptr;
    }
    // The catalogue list's row of the font, scrolled into sight.
    KXHomeListTableCellView* catalogueRow(int fontid) {
        const int index = indexOf(fontid);
        if (index < 0) return nullptr;
        list->listTableView()->scrollRowToVisible(index);
        if (KXHomeListTableCellView* row = rowShowing(list->listTableView(), fontid)) return row;
        // Laid out after the scroll; or the list read its rows again meanwhile and started over at
        // the top: scrolled to again until it shows.
        KXHomeListTableCellView* row = nullptr;
        testing_support::waitUntil([&] {
            const int at = indexOf(fontid);
            if (at < 0) return false;
            list->listTableView()->scrollRowToVisible(at);
            row = rowShowing(list->listTableView(), fontid);
            return row != nullptr;
        });
        return row;
    }
    static void click(QWidget* widget) {
        ASSERT_TRUE(widget);
        QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center());
    }
    // At rest: active or not, taking clicks, no circle turning.
    static bool restsAt(KXHomeListTableCellView* row, int toggle) {
        return row && row->toggleState() == toggle && row->isActiveGestureEnabled() &&
               !(row->hasProgressView() && row->cellProgressView()->isVisible());
    }
    // Every visible row of the table but the font's rests inactive.
    static void expectOthersUntouched(TableView* table, int fontid) {
        for (int r = 0; r < table->numberOfRows(); ++r)
            if (auto* row = qobject_cast<KXHomeListTableCellView*>(table->viewAtRow(r)))
                if (row->isVisible() && row->model() && row->model()->fontid != fontid)
                    EXPECT_TRUE(restsAt(row, 0)) << "font " << row->model()->fontid;
    }
    static bool installed(const QString& entry) {
        return QFileInfo(KXPaths::userFontsDir() + "/" + entry).isFile();
    }

    ScopedStandin standin;
    std::shared_ptr<KXCatalogueMemoryContext> context = std::make_shared<KXCatalogueMemoryContext>();
    QPointer<KXHomeWindow> window;
    KXHomeListView* list = nullptr;
};
