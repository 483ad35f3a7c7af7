// A font's transfer and the rows that show it, in the main window as the
// program opens it, against the stand-in: a tag switch, a scroll, a second
// list of the same font and rows replaced while the font is on its way leave
// every toggle right, on the rows of that font only.

#include "MainWindowListSupport.h"

#include "Home/Collections/KXHomeRecomDetailView.h"
#include "Home/Collections/KXHomeRecommendView.h"
#include "Home/HomeListView/KXFamilyFontListView.h"
#include "Home/HomeWindow/KXHomePageRegistry.h"
#include "ServiceCore/DataCore/KXThemeManager.h"
#include "ServiceCore/FontsCore/KXFontPathsFile.h"
#include "ServiceCore/NetCore/KXDownloadFolder.h"

#include "ServiceCore/DataCore/KXGlobalDataBase.h"
#include "ServiceCore/FontsCore/KXFontTransfers.h"
#include "ServiceCore/NetCore/KXHTTPREQUEST.h"
#include "Widgets/Base/KXBaseButton.h"
#include "support/ChildTest.h"
#include "support/EndlessAnswer.h"
#include "support/FullDisk.h"
#include "support/Warnings.h"

#include <sys/mount.h>
#include <QDir>
#include <QTimer>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <iostream>

using namespace testing_support;

namespace {

using FontTransferRowsTest = MainWindowListTest;

TEST_F(FontTransferRowsTest, ATagSwitchedMidDownloadLeavesTheFontsToggleEndingOnItsOwnRow) {
    serve(301, "VelvoDuti.ttf", 150000);
    ASSERT_GE(indexOf(301), 0);
    click(catalogueRow(301)->aboveBtn());
    EXPECT_EQ(catalogueRow(301)->toggleState(), 2);
    // Redrawn in either theme, the row shows the running transfer.
    for (const bool day : {true, false}) {
        KXThemeManager::themeManager().setIsNight(day);  // true is the light look
        list->homeListBottomViewThemeBtnClick();
        timersStartedBeforeFired(0);  // what the restyle posted has run
        EXPECT_EQ(catalogueRow(301)->toggleState(), 2);
        grabToPng(window, day ? "transfer-loading-day" : "transfer-loading-night");
    }

    // 宋体: the font sits at another index among other fonts.
    KXBaseButton* serif = nullptr;
    for (KXBaseButton* b : list->otherTagBtnA())
        if (b->title() == "宋体") serif = b;
    ASSERT_TRUE(serif);
    const QList<int> before = firstIds(list->dataArray());
    click(serif);
    ASSERT_TRUE(waitUntil([&] { return firstIds(list->dataArray()) != before; }));
    ASSERT_GE(indexOf(301), 0);
    ASSERT_TRUE(waitUntil([&] { return installed("VelvoDuti.ttf"); }, 20000));
    EXPECT_TRUE(waitUntil([&] { return restsAt(catalogueRow(301), 1); }));
    expectOthersUntouched(list->listTableView(), 301);

    // Back on the first tag, the font is active and takes clicks.
    click(list->otherTagBtnA().first());
    ASSERT_TRUE(waitUntil([&] { return firstIds(list->dataArray()) == before; }));
    EXPECT_TRUE(waitUntil([&] { return restsAt(catalogueRow(301), 1); }));
    expectOthersUntouched(list->listTableView(), 301);
    EXPECT_TRUE(user().webActiveFontList().contains("301"));
}

// The service says yes at once; the archive then breaks off. Whether the row
// is in sight or scrolled away, the failure is shown and the toggle goes back.
TEST_F(FontTransferRowsTest, AnArchiveFailingAfterTheActivationAnswerShowsTheFailureAndTurnsTheToggleBack) {
    for (const bool scrolledAway : {false, true}) {
        SCOPED_TRACE(scrolledAway ? "scrolled away" : "in sight");
        const int fontid = kFirstPlain + (scrolledAway ? 5 : 6);
        serve(fontid, QStringLiteral("VelvoBroken%1.ttf").arg(fontid), 100000, 120000);
        const int activations = int(standin->requests("fontActivate").size());
        click(catalogueRow(fontid)->aboveBtn());
        ASSERT_TRUE(waitUntil([&] { return standin->requests("fontActivate").size() > activations; }));
        if (scrolledAway)
            list->listTableView()->scrollRowToVisible(list->listTableView()->numberOfRows() - 1);
        EXPECT_TRUE(waitUntil([] { return shownToast() == "网络不好，请稍后再试"; }, 10000));
        EXPECT_TRUE(waitUntil([&] { return restsAt(catalogueRow(fontid), 0); }));
        EXPECT_FALSE(user().webActiveFontList().contains(QString::number(fontid)));
        EXPECT_FALSE(installed(QStringLiteral("VelvoBroken%1.ttf").arg(fontid)));
        expectOthersUntouched(list->listTableView(), fontid);
        waitUntil([] { return !KXToast::isShowing(); });
    }
}

// An archive announced larger than any font is not fetched on: the row shows
// the failure at once and nothing of it stays on disk.
TEST_F(FontTransferRowsTest, AnArchiveAnnouncedLargerThanAnyFontFailsAtOnceAndLeavesNothing) {
    const int fontid = kFirstPlain + 7;
    const QString name = QStringLiteral("%1.zip").arg(fontid);
    constexpr qint64 kServed = qint64(64) << 20;  // then the server gives up
    auto offered = std::make_shared<std::atomic<qint64>>(0);
    StandinDownload huge;
    huge.stream = StandinStream{.next =
                                    [offered](qint64 offset) {
                                        offered->store(offset);
                                        return offset < kServed ? QByteArray(256 * 1024, 'v') : QByteArray();
                                    },
                                .announcedLength = qint64(3) << 30};
    standin->addDownload(name, huge);
    click(catalogueRow(fontid)->aboveBtn());
    EXPECT_TRUE(waitUntil([] { return shownToast() == "网络不好，请稍后再试"; }, 10000));
    EXPECT_TRUE(waitUntil([&] { return restsAt(catalogueRow(fontid), 0); }));
    EXPECT_LT(offered->load(), kServed / 4) << "the archive was read on";
    EXPECT_FALSE(QFileInfo::exists(KXDownloadFolder::fileForUrl(standin->downloadUrl(name))));
    EXPECT_EQ(QDir(KXDownloadFolder::path()).entryList(QDir::Files | QDir::Hidden), QStringList());
    expectOthersUntouched(list->listTableView(), fontid);
}

// The toasts shown until the font's transfer has ended, the service's answers
// of the switch have been handled and the success look is over.
static QStringList toastsUntilTheTransferEnds(StandinServer& standin, int fontid) {
    QStringList seen;
    auto look = [&] {
        const QString text = shownToast();
        if (!text.isEmpty() && !seen.contains(text)) seen << text;
    };
    waitUntil(
        [&] {
            look();
            return !KXFontTransfers::shared().isRunning(fontid);
        },
        20000);
    QTimer looking;
    QObject::connect(&looking, &QTimer::timeout, look);
    looking.start(5);
    standinAnswersHandled(standin, "fontActivate");
    timersStartedBeforeFired(300);  // the success look's moment, begun by the answer at the latest
    look();
    return seen;
}

// The switch activates on the service and fetches the font on the side. When the
// archive fails the font stays activated (the service keeps it, and every start
// fetches the user's activated fonts again) and the user is told, once, that it
// did not arrive.
TEST_F(FontTransferRowsTest, TheSwitchKeepsTheFontActivatedWhenItsArchiveFailsAndSaysSoOnce) {
    const struct {
        const char* what;
        int httpStatus;
        int bytesPerSecond;
        qint64 resetAfter;
        bool shortBody;
    } cases[] = {
        {.what = "HTTP 500", .httpStatus = 500, .bytesPerSecond = 0, .resetAfter = -1, .shortBody = false},
        {.what = "a stall then a drop",
         .httpStatus = 200,
         .bytesPerSecond = 60000,
         .resetAfter = 90000,
         .shortBody = false},
        {.what = "a short body", .httpStatus = 200, .bytesPerSecond = 0, .resetAfter = -1, .shortBody = true},
    };
    int fontid = kFirstPlain + 10;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ++fontid;
        const QString entry = QStringLiteral("VelvoSwitch%1.ttf").arg(fontid);
        serve(fontid, entry, c.bytesPerSecond, c.resetAfter);
        StandinDownload failing;
        failing.filePath = testing_support::testHome() + QStringLiteral("/served/%1.zip").arg(fontid);
        failing.bytesPerSecond = c.bytesPerSecond;
        failing.resetAfterBytes = c.resetAfter;
        failing.httpStatus = c.httpStatus;
        if (c.shortBody) {
            QFile whole(failing.filePath);
            ASSERT_TRUE(whole.open(QIODevice::ReadOnly));
            failing.data = whole.read(whole.size() / 3);
            failing.filePath.clear();
        }
        standin->addDownload(QStringLiteral("%1.zip").arg(fontid), failing);

        KXHomeListTableCellView* row = catalogueRow(fontid);
        ASSERT_TRUE(row);
        click(row->activeImageView());
        int failureToasts = 0;
        const QMetaObject::Connection counting =
            QObject::connect(&KXFontTransfers::shared(), &KXFontTransfers::ended, [&] {
                QTimer::singleShot(0, [&] {
                    if (shownToast() == QStringLiteral("网络不好，请稍后再试")) ++failureToasts;
                });
            });
        const QStringList toasts = toastsUntilTheTransferEnds(standin.server(), fontid);
        QObject::disconnect(counting);
        // Told once, and the last word whether the service's answer came before or after.
        EXPECT_EQ(failureToasts, 1) << toasts.join(" | ").toStdString();
        EXPECT_EQ(toasts.value(toasts.size() - 1), QStringLiteral("网络不好，请稍后再试"))
            << toasts.join(" | ").toStdString();
        EXPECT_EQ(KXFontTransfers::shared().state(fontid).phase, KXFontTransfers::Phase::Failed);
        EXPECT_TRUE(waitUntil([&] { return restsAt(catalogueRow(fontid), 1); }));
        EXPECT_TRUE(user().webActiveFontList().contains(QString::number(fontid)));
        EXPECT_FALSE(installed(entry));
        waitUntil([] { return !KXToast::isShowing(); });
    }
}

// The service refuses the switch, whose download goes on; a row click then joins
// that download. When the archive breaks off, the click shows the failure and
// the font is not activated.
TEST_F(FontTransferRowsTest, ARowClickJoiningTheSwitchsDownloadEndsWithItsFailure) {
    const int fontid = kFirstPlain + 7;
    const QString entry = QStringLiteral("VelvoJoined%1.ttf").arg(fontid);
    serve(fontid, entry, 60000, 150000);
    standin->scriptAnswer("fontActivate", StandinReply::error(40001, "稍后再试"));
    click(catalogueRow(fontid)->activeImageView());
    ASSERT_TRUE(waitUntil(
        [&] { return KXFontTransfers::shared().request(fontid) == KXFontTransfers::Request::None; }));
    ASSERT_TRUE(KXFontTransfers::shared().isRunning(fontid))
        << "the switch's download goes on; phase " << int(KXFontTransfers::shared().state(fontid).phase);
    EXPECT_EQ(catalogueRow(fontid)->toggleState(), 0);
    EXPECT_FALSE(user().webActiveFontList().contains(QString::number(fontid)));
    waitUntil([] { return !KXToast::isShowing(); });

    click(catalogueRow(fontid)->aboveBtn());
    ASSERT_TRUE(KXFontTransfers::shared().isRunning(fontid));
    const QStringList toasts = toastsUntilTheTransferEnds(standin.server(), fontid);
    EXPECT_TRUE(toasts.contains("网络不好，请稍后再试")) << toasts.join(" | ").toStdString();
    EXPECT_FALSE(toasts.contains("字体已激活")) << toasts.join(" | ").toStdString();
    EXPECT_FALSE(user().webActiveFontList().contains(QString::number(fontid)));
    EXPECT_TRUE(waitUntil([&] { return restsAt(catalogueRow(fontid), 0); }));
    EXPECT_FALSE(installed(entry));
}

// An archive answered chunked without end, plain or compressed, while the
// window is kept busy: the download is refused once for its size, where its
// bytes arrive and not far past the archive's bound, without memory growing
// with what arrived; the row shows the failure and nothing of it stays on disk.
TEST_F(FontTransferRowsTest, AnEndlessArchiveIsRefusedAtItsBoundWhileTheWindowIsBusy) {
    const qint64 bound = KXHTTPREQUEST::kFontArchiveMaxBytes;
    const qint64 limit = bound + loopbackBuffers() + (qint64(1) << 20);
    for (const bool gzip : {false, true}) {
        SCOPED_TRACE(gzip ? "gzip" : "plain");
        const int fontid = kFirstPlain + (gzip ? 9 : 8);
        const QString name = QStringLiteral("%1.zip").arg(fontid);
        const QString url = standin->downloadUrl(name);
        // Held at limit, compressed too: a download counting what came over the wire never ends.
        const EndlessAnswer endless(limit, gzip, true);
        StandinDownload archive;
        archive.stream = endless.stream;
        standin->addDownload(name, archive);
        Warnings warnings;
        resetPeakMemory();
        const qint64 before = residentMemory();
        click(catalogueRow(fontid)->aboveBtn());
        ASSERT_TRUE(waitUntil([&] { return standin->downloadCount(name) == 1; }, 10000));
        blockFor(4000);
        const bool failed = waitUntil([] { return shownToast() == "网络不好，请稍后再试"; }, 120'000);
        const qint64 growth = peakMemory() - before;
        endless.release();
        ASSERT_TRUE(failed) << "the archive was read on";
        EXPECT_TRUE(waitUntil([&] { return restsAt(catalogueRow(fontid), 0); }));
        // The switch's answer, a second fetch and the clean-up on the pool would have come.
        standinAnswersHandled(standin.server(), "fontActivate");
        std::cout << "peak memory growth: " << growth / (1 << 20) << " MB\n";
        EXPECT_LT(growth, bound / 4);
        if (!gzip) EXPECT_LT(endless.offered->load(), limit);
        const QStringList refusals = Warnings::take().filter("refused: larger than");
        EXPECT_EQ(refusals.size(), 1) << refusals.join('\n').toStdString();
        for (const QString& refusal : refusals) {
            EXPECT_TRUE(refusal.contains(url)) << refusal.toStdString();
            EXPECT_TRUE(refusal.contains(QString::number(bound))) << refusal.toStdString();
        }
        EXPECT_EQ(standin->downloadCount(name), 1);
        EXPECT_FALSE(KXGlobalDataBase::sharedKXGlobalDataBase().hasDownLoadTask(url));
        EXPECT_FALSE(QFileInfo::exists(KXDownloadFolder::fileForUrl(url)));
        EXPECT_EQ(QDir(KXDownloadFolder::path()).entryList(QDir::Files | QDir::Hidden), QStringList());
        EXPECT_FALSE(user().webActiveFontList().contains(QString::number(fontid)));
        expectOthersUntouched(list->listTableView(), fontid);
        waitUntil([] { return !KXToast::isShowing(); });
    }
}

TEST_F(FontTransferRowsTest, TheSameFontClickedInTwoListsIsFetchedOnceAndEndsInBoth) {
    serve(101, "VelvoQingliu.ttf", 150000);
    KXHomeListTableCellView* head = catalogueRow(101);
    ASSERT_TRUE(head && head->hasFamilyControls());

    // Clicked first in the family list over the catalogue (its own copy of the font)...
    click(head->familyExpandBtn());
    ASSERT_TRUE(list->isFamilyListShown());
    TableView* familyTable = list->familyListView()->listTableView();
    ASSERT_TRUE(waitUntil([&] { return rowShowing(familyTable, 101) != nullptr; }));
    click(rowShowing(familyTable, 101)->aboveBtn());
    ASSERT_TRUE(waitUntil([&] { return standin->downloadCount("101.zip") == 1; }));
    // ...then, back on the catalogue, in its row there while the archive still comes.
    list->backButtonClick();
    click(catalogueRow(101)->aboveBtn());
    EXPECT_EQ(catalogueRow(101)->toggleState(), 2);
    ASSERT_TRUE(waitUntil([&] { return installed("VelvoQingliu.ttf"); }, 20000));
    EXPECT_TRUE(waitUntil([&] { return restsAt(catalogueRow(101), 1); }));
    expectOthersUntouched(list->listTableView(), 101);
    EXPECT_EQ(standin->downloadCount("101.zip"), 1);

    click(catalogueRow(101)->familyExpandBtn());
    ASSERT_TRUE(waitUntil([&] { return rowShowing(familyTable, 101) != nullptr; }));
    EXPECT_TRUE(waitUntil([&] { return restsAt(rowShowing(familyTable, 101), 1); }));
    expectOthersUntouched(familyTable, 101);
}

TEST_F(FontTransferRowsTest, RowsReplacedWhileTheFontIsHandedOverEndOnTheFontsRowOnly) {
    // A font already on the machine: handed to the font core at once.
    const QString file = copyFontFixtures({"zh-en.ttf"}) + "/zh-en.ttf";
    const int fontid = kFirstPlain + 1;
    const QString name = QStringLiteral("平常字体%1").arg(fontid);
    ASSERT_TRUE(KXFontPathsFile::fontsPlist().setValue(name, file));
    const int index = indexOf(fontid);
    ASSERT_GE(index, 0);
    KXHomeListTableCellView* row = catalogueRow(fontid);
    ASSERT_TRUE(row);
    list->listTableView()->reloadData();
    row = catalogueRow(fontid);

    // The click and a fresh answer for the list in one turn: the font core's
    // end arrives after the rows moved (another font now sits at the index).
    row->aboveBtnclick();
    KXFontEntryList moved;
    const KXFontEntryList& shown = list->dataArray();
    for (size_t i = 0; i < shown.size(); ++i) {
        const KXFontEntry& e = shown[(i + 1) % shown.size()];
        KXFontEntry copy;
        for (const KXFontBaseModelPtr& f : e.fonts)
            copy.fonts.push_back(std::make_shared<KXFontBaseModel>(*f));
        moved.push_back(std::move(copy));
    }
    list->setDataArray(std::move(moved));
    ASSERT_NE(indexOf(fontid), index);

    EXPECT_TRUE(waitUntil([&] { return restsAt(catalogueRow(fontid), 1); }));
    EXPECT_TRUE(user().webActiveFontList().contains(QString::number(fontid)));
    list->listTableView()->scrollRowToVisible(index);
    const int there = list->dataArray()[size_t(index)].first()->fontid;  // another font's row now
    ASSERT_TRUE(waitUntil([&] { return rowShowing(list->listTableView(), there) != nullptr; }));
    expectOthersUntouched(list->listTableView(), fontid);
}

}  // namespace

namespace {

// Run alone in a mount namespace of its own (see below): the program's cache
// folder is a small file system with room left for roomLeft bytes. A font
// switched on fails to arrive: the row ends its busy state switched off (on
// the service too), the user reads once that the disk has no room and where,
// and nothing half-written stays in the downloads folder. fontFile: the font
// served (empty: a small one). switchOn: the user's gesture, giving the row
// that shows the font.
class FullCacheRowsTest : public MainWindowListTest {
  protected:
    using SwitchOn = std::function<KXHomeListTableCellView*(int fontid)>;
    void expectAFullCacheSaid(int fontid, qint64 roomLeft, const QString& fontFile, const SwitchOn& switchOn);
    // The catalogue list's toggle, or its row.
    SwitchOn inTheList(bool toggle) {
        return [this, toggle](int fontid) {
            KXHomeListTableCellView* row = catalogueRow(fontid);
            if (row) click(toggle ? static_cast<QWidget*>(row->activeImageView()) : row->aboveBtn());
            return row;
        };
    }
    // A row of the first recommended collection, opened from its page.
    SwitchOn inACollection() {
        return [this](int fontid) -> KXHomeListTableCellView* {
            home()->tabViewTouched(home()->entry(KXHomePageIdentifier::recommend));
            auto* recommend = qobject_cast<KXHomeRecommendView*>(home()->topmostView());
            if (!recommend || !waitUntil([&] { return !recommend->groupDataA().isEmpty(); })) return nullptr;
            recommend->tableview()->selectRow(0);
            recommend->tablecellClick(recommend->tableview());
            auto* detail = window->findChild<KXHomeRecomDetailView*>();
            if (!detail) return nullptr;
            KXHomeListTableCellView* row = nullptr;
            waitUntil([&] { return (row = rowShowing(detail->detailTableView(), fontid)) != nullptr; });
            if (row) click(row->aboveBtn());
            return row;
        };
    }
};

void FullCacheRowsTest::expectAFullCacheSaid(int fontid, qint64 roomLeft, const QString& fontFile,
                                             const SwitchOn& switchOn) {
    ASSERT_EQ(mountSmallDisk(KXPaths::cacheDir()), QString());
    ASSERT_TRUE(QDir().mkpath(KXPaths::downloadsDir()));
    ASSERT_EQ(fillDisk(KXPaths::cacheDir(), roomLeft), QString());
    const QString entry = QStringLiteral("VelvoFull%1.ttf").arg(fontid);
    serve(fontid, entry, 0, -1, fontFile);
    int ends = 0;
    QObject::connect(&KXFontTransfers::shared(), &KXFontTransfers::ended, window,
                     [&ends, fontid](int id) { ends += id == fontid; });
    QPointer<KXHomeListTableCellView> row = switchOn(fontid);
    ASSERT_TRUE(row);
    const QStringList toasts = toastsUntilTheTransferEnds(standin.server(), fontid);
    const QString said = QStringLiteral("no room on the disk: %1").arg(KXPaths::downloadsDir());
    EXPECT_TRUE(toasts.contains(said)) << toasts.join(" | ").toStdString();
    EXPECT_FALSE(toasts.contains(QStringLiteral("网络不好，请稍后再试"))) << toasts.join(" | ").toStdString();
    EXPECT_EQ(KXFontTransfers::shared().state(fontid).phase, KXFontTransfers::Phase::Failed);
    EXPECT_EQ(ends, 1);
    EXPECT_TRUE(waitUntil([&] { return row && row->model()->fontid == fontid && restsAt(row, 0); }, 10000))
        << "shown as on";
    EXPECT_FALSE(user().webActiveFontList().contains(QString::number(fontid)));
    EXPECT_TRUE(waitUntil([&] {
        const auto last = standin->lastRequest("fontActivate");
        return last && last->form.value("un_add_fonts") == QString::number(fontid);
    })) << "left on on the service";
    EXPECT_FALSE(installed(entry));
    EXPECT_EQ(QDir(KXPaths::downloadsDir()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList());
}

// A font whose archive compresses well: it fits the disk; the font unpacked from it does not.
static QString paddedFont() {
    const QString font = testing_support::testHome() + "/padded.ttf";
    QFile small(testing_support::fixture("fonts/en-zh.ttf"));
    QFile padded(font);
    if (small.open(QIODevice::ReadOnly) && padded.open(QIODevice::WriteOnly))
        padded.write(small.readAll() + QByteArray(2 << 20, '\0'));
    return font;
}

// The archive does not fit.
TEST_F(FullCacheRowsTest, DISABLED_AFontSwitchedOnWithTheCacheOnAFullDisk) {
    expectAFullCacheSaid(kFirstPlain + 12, 0, {}, inTheList(true));
}

// The archive fits; the font unpacked from it does not.
TEST_F(FullCacheRowsTest, DISABLED_AFontUnpackedWithTheCacheOnANearlyFullDisk) {
    expectAFullCacheSaid(kFirstPlain + 13, 600 * 1024, paddedFont(), inTheList(true));
}

// The row clicked: the list's own road fetches and unpacks the font.
TEST_F(FullCacheRowsTest, DISABLED_AFontClickedInTheListWithTheCacheOnAFullDisk) {
    expectAFullCacheSaid(kFirstPlain + 14, 0, {}, inTheList(false));
}

TEST_F(FullCacheRowsTest, DISABLED_AFontClickedInTheListUnpackedOnANearlyFullDisk) {
    expectAFullCacheSaid(kFirstPlain + 15, 600 * 1024, paddedFont(), inTheList(false));
}

// The first three plain fonts are the recommended collection's.
TEST_F(FullCacheRowsTest, DISABLED_AFontClickedInACollectionWithTheCacheOnAFullDisk) {
    expectAFullCacheSaid(kFirstPlain + 1, 0, {}, inACollection());
}

TEST_F(FullCacheRowsTest, DISABLED_AFontClickedInACollectionUnpackedOnANearlyFullDisk) {
    expectAFullCacheSaid(kFirstPlain + 2, 600 * 1024, paddedFont(), inACollection());
}

TEST_F(FullCacheRowsTest, AFontSwitchedOnWithTheCacheOnAFullDiskIsNotShownAsOn) {
    if (!testing_support::canMountInAChild())
        GTEST_SKIP() << "a file system is mounted for the test: root only";
    for (const char* which :
         {"AFontSwitchedOnWithTheCacheOnAFullDisk", "AFontUnpackedWithTheCacheOnANearlyFullDisk",
          "AFontClickedInTheListWithTheCacheOnAFullDisk", "AFontClickedInTheListUnpackedOnANearlyFullDisk",
          "AFontClickedInACollectionWithTheCacheOnAFullDisk",
          "AFontClickedInACollectionUnpackedOnANearlyFullDisk"}) {
        SCOPED_TRACE(which);
        QProcess child;
        testing_support::startAloneWithOwnMounts(child,
                                                 QStringLiteral("FullCacheRowsTest.DISABLED_%1").arg(which));
        testing_support::expectPassedAlone(child, 120000);
    }
}

}  // namespace
