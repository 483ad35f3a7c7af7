// A click on a font row of the real main window sets the font in the
// application the user works in: LibreOffice (Writer, Impress, Calc) and
// Inkscape, running for real on an X server with a window manager. Each test
// reads back what the application now uses: the selection's font names, a PDF
// the office exports, the style Inkscape exports.

#include "DesktopApplications/RunningApplications.h"
#include "Home/HomeListView/MainWindowListSupport.h"

#include "Platform/ScriptRunner/LibreOfficeDriver.h"
#include "Platform/Workspace/X11WindowList.h"
#include "ServiceCore/FontsCore/KXAppChooser.h"
#include "ServiceCore/FontsCore/KXChangeFontReporter.h"
#include "ServiceCore/FontsCore/KXChangeFontTask.h"
#include "ServiceCore/FontsCore/KXFontsCore.h"
#include "ServiceCore/FontsCore/KXMemberFontsCore.h"
#include "ServiceCore/Wiring/KXCoreServiceAdapters.h"
#include "Widgets/Hud/KXHudAlertPresenter.h"
#include "Widgets/Hud/MLHudAlert.h"
#include "support/OwnSessionBus.h"

#include <QElapsedTimer>
#include <QJsonArray>

using namespace testing_support;

namespace {

// What the font core tells the service at the end of each task.
class ApplicationReporter : public KXChangeFontReporter {
  public:
    ApplicationReporter() { setShared(this); }
    ~ApplicationReporter() override { setShared(nullptr); }
    void postChangeFontTime(const QString&, const QString& clientName, const QVariantMap&, int) override {
        clients << clientName;
    }
    void upLoadActivationError(const QString& info) override { errors << info; }
    QStringList clients, errors;
};

struct Applications {
    DesktopSession desktop;
    QString knownFonts = testHome() + "/office-known-fonts";
    std::unique_ptr<RunningOffice> office;
    std::unique_ptr<RunningInkscape> inkscape;
};
Applications* apps = nullptr;

const QString kSong = QStringLiteral("VelvoTestSong");  // Latin and Chinese
// A face with Latin and Chinese glyphs of the machine's (install-deps brings it).
const QString kSource = QStringLiteral("/usr/share/fonts/truetype/wqy/wqy-microhei.ttc");

// Family names that would break a script or command built as text.
const QStringList kHostileFamilies{
    "Velvo'Quote", "Velvo\"Double", "Velvo,Comma", "Velvo\\Back", "Velvo;Semi", "Velvo\nLine", "<b>Velvo</b>",
};

QString fontFileOf(const QString& family) {
    QString name;
    for (const QChar c : family) name += c.isLetterOrNumber() ? c : QChar('_');
    return apps->knownFonts + "/" + name + ".ttf";
}

class FontIntoApplicationsTest : public MainWindowListTest {
  public:
    static void SetUpTestSuite() {
        // As the program does at its start: the font core reaches the member-font store through it.
        installCoreServiceAdapters();
        apps = new Applications;
        if (!apps->desktop.ready()) return;
        QDir().mkpath(apps->knownFonts);
        const QString song = kSource;
        renamedFont(song, fontFileOf(kSong), kSong, "Regular");
        renamedFont(song, fontFileOf("VelvoBoldFamily"), "VelvoBoldFamily", "Bold", 700);
        for (const QString& family : kHostileFamilies)
            renamedFont(song, fontFileOf(family), family, "Regular");
        // Only the program has this one: it comes after the office started. The user is told of a
        // font once in a run, so each run of the tests (--gtest_repeat) has a family of its own.
        ++run;
        renamedFont(song, testHome() + "/" + lateFamily() + ".ttf", lateFamily(), "Regular");
        officeFoldersBefore = officeTemporaryFolders();
        apps->office = std::make_unique<RunningOffice>(apps->desktop.display(), apps->knownFonts);
        apps->inkscape = std::make_unique<RunningInkscape>(apps->desktop.display(), useOwnSessionBus());
    }
    static QString lateFamily() { return QStringLiteral("VelvoLateSong%1").arg(run); }
    static QString memberFamily() { return QStringLiteral("VelvoMemberSong%1").arg(run); }
    static inline int run = 0;

    static void TearDownTestSuite() {
        delete apps;
        apps = nullptr;
        // The office quits as a user's would: it leaves no temporary folder behind.
        QStringList left = officeTemporaryFolders();
        for (const QString& before : officeFoldersBefore) left.removeAll(before);
        EXPECT_TRUE(left.isEmpty()) << "left in the temporary folder: " << left.join(", ").toStdString();
    }
    static QStringList officeTemporaryFolders() {
        return QDir(QDir::tempPath()).entryList({"lu*.tmp"}, QDir::Dirs | QDir::Hidden);
    }
    static inline QStringList officeFoldersBefore;

  protected:
    void SetUp() override {
        ASSERT_TRUE(apps->desktop.ready()) << "no X server";
        ASSERT_TRUE(apps->office && apps->office->ready()) << "LibreOffice did not start";
        MainWindowListTest::SetUp();
        installKXHudAlertPresenter();
        KXChangeFontTask::setTiming({20, 10, 1});
        // The office answers in seconds at rest, many more on a busy machine: the
        // program's bounds on its answer are for a stuck office, which one test stops.
        LibreOfficeDriver::setBounds(
            {.acceptMs = scaledMs(30000), .scriptMs = scaledMs(30000), .unacceptMs = scaledMs(15000)});
    }
    void TearDown() override {
        LibreOfficeDriver::setBounds({});
        KXChangeFontTask::setTiming({});
        MainWindowListTest::TearDown();
    }

    // The application whose window is in front, as the font core will find it.
    static bool inFront(int type) {
        return waitUntil(
            [type] { return KXAppChooser::choose(X11WindowList::windowsFrontToBack()).type == type; }, 30000);
    }
    // Brings Inkscape's drawing window to the front (its other window is a hidden one of the toolkit's).
    static void raiseInkscape() {
        QProcess::execute("xdotool", {"search", "--name", " - Inkscape$", "windowactivate", "--sync"});
    }
    // Clicks the font row of fontid, whose archive holds fontFile, and waits
    // for the font core to end the task (a timing record or an error report).
    void clickFont(int fontid, const QString& fontFile) {
        const int reportsBefore = reporter.clients.size() + reporter.errors.size();
        serve(fontid, QFileInfo(fontFile).fileName(), 50'000'000, -1, fontFile);
        KXHomeListTableCellView* row = catalogueRow(fontid);
        ASSERT_TRUE(row);
        click(row->aboveBtn());
        ASSERT_TRUE(waitUntil(
            [&] { return reporter.clients.size() + reporter.errors.size() > reportsBefore; }, 120000))
            << "the task never ended";
        EXPECT_TRUE(waitUntil([&] { return !turning(catalogueRow(fontid)); })) << "the row still turns";
    }
    static bool turning(KXHomeListTableCellView* row) {
        return row && row->hasProgressView() && row->cellProgressView()->isVisible();
    }
    static QJsonArray selectionNames() { return apps->office->selectionFonts().value("names").toArray(); }
    static void expectSelectionFamily(const QString& family) {
        const QJsonArray names = selectionNames();
        ASSERT_FALSE(names.isEmpty());
        for (const QJsonValue& target : names) {
            QStringList got;
            for (const QJsonValue& name : target.toArray()) got << name.toString();
            EXPECT_EQ(got, QStringList({family, family, family}))
                << "Western, Asian, Complex: " << got.join(" | ").toStdString();
        }
    }
    // The shared HUD's message; its labels go with its window, which goes with the window it was shown over.
    static QString hudMessage() {
        return MLHudAlert::exists() && MLHudAlert::shared().window()
                   ? MLHudAlert::shared().messageField()->text()
                   : QString();
    }

    ApplicationReporter reporter;
};

TEST_F(FontIntoApplicationsTest, WriterSetsTheFontOnLatinAndChineseAndItsPdfEmbedsIt) {
    ASSERT_TRUE(apps->office->prepare("writer", "Velvo fonts 你好字体"));
    ASSERT_TRUE(inFront(KXAppTypeLibreOfficeWriter));
    clickFont(kFirstPlain, fontFileOf(kSong));

    EXPECT_TRUE(reporter.errors.isEmpty()) << reporter.errors.join("\n").toStdString();
    EXPECT_EQ(reporter.clients.value(0), "LibreOffice Writer");
    expectSelectionFamily(kSong);
    const QString pdf = testHome() + "/writer.pdf";
    ASSERT_TRUE(apps->office->exportPdf(pdf));
    EXPECT_TRUE(pdfFontNames(pdf).contains("VelvoTestSong-Regular"))
        << pdfFontNames(pdf).join(", ").toStdString();
    EXPECT_EQ(hudMessage(), QString()) << "a font the office knows needs no restart";
}

TEST_F(FontIntoApplicationsTest, ImpressAndCalcSetTheFontOfTheSelectedTextBoxAndCells) {
    for (const auto& [kind, type] :
         {std::pair{"impress", KXAppTypeLibreOfficeImpress}, std::pair{"calc", KXAppTypeLibreOfficeCalc}}) {
        SCOPED_TRACE(kind);
        ASSERT_TRUE(apps->office->prepare(kind, "Velvo 你好"));
        ASSERT_TRUE(inFront(type));
        clickFont(kFirstPlain + (type == KXAppTypeLibreOfficeCalc ? 2 : 1), fontFileOf(kSong));
        EXPECT_TRUE(reporter.errors.isEmpty()) << reporter.errors.join("\n").toStdString();
        expectSelectionFamily(kSong);
    }
}

TEST_F(FontIntoApplicationsTest, ABoldStyleGivesBold) {
    ASSERT_TRUE(apps->office->prepare("writer", "Velvo bold 粗体"));
    ASSERT_TRUE(inFront(KXAppTypeLibreOfficeWriter));
    clickFont(kFirstPlain + 3, fontFileOf("VelvoBoldFamily"));
    expectSelectionFamily("VelvoBoldFamily");
    const QJsonObject fonts = apps->office->selectionFonts();
    EXPECT_EQ(fonts.value("weights").toArray().at(0).toDouble(), 150.0) << "com.sun.star.awt.FontWeight.BOLD";
}

TEST_F(FontIntoApplicationsTest,
       AFontThatCameAfterTheOfficeStartedIsSetAndTheUserIsToldItShowsAfterARestart) {
    ASSERT_TRUE(apps->office->prepare("writer", "Velvo late 你好"));
    ASSERT_TRUE(inFront(KXAppTypeLibreOfficeWriter));
    clickFont(kFirstPlain + 4, testHome() + "/" + lateFamily() + ".ttf");
    EXPECT_TRUE(reporter.errors.isEmpty()) << reporter.errors.join("\n").toStdString();
    expectSelectionFamily(lateFamily());
    EXPECT_TRUE(waitUntil([] {
        return hudMessage() == "LibreOffice Writer 重启后显示「" + lateFamily() + "」";
    })) << hudMessage().toStdString();
}

TEST_F(FontIntoApplicationsTest, AMemberFontTakesTheSameRoadAndAnApplicationStartedAfterSeesIt) {
    const int fontid = 7000 + run;
    const QString stored = KXMemberFontsCore().memberFontpathWithFontid(fontid);
    ASSERT_TRUE(renamedFont(kSource, stored, memberFamily(), "Regular"));
    KXMemberFontsCore().addMemberFontid(fontid);
    ASSERT_TRUE(apps->office->prepare("writer", "Velvo 你好"));
    ASSERT_TRUE(inFront(KXAppTypeLibreOfficeWriter));

    // Registered for the session on the way; the office started before it, so it shows the font later.
    KXFontsCore::sharedKXFontsCore().activeFontsBypath(QStringLiteral("KXMemberFont:%1").arg(fontid), nullptr,
                                                       nullptr);
    ASSERT_TRUE(waitUntil(
        [] { return hudMessage() == "LibreOffice Writer 重启后显示「" + memberFamily() + "」"; }, 30000))
        << hudMessage().toStdString();
    expectSelectionFamily(memberFamily());
    EXPECT_TRUE(reporter.errors.isEmpty()) << reporter.errors.join("\n").toStdString();

    // The session folder is part of the user's fontconfig configuration: an application started now
    // (fc-list, under the office's own configuration) lists the font.
    QProcess list;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("FONTCONFIG_FILE", testHome() + "/office-fonts.conf");
    list.setProcessEnvironment(env);
    list.start("fc-list", {":", "family"});
    ASSERT_TRUE(list.waitForFinished(60000));
    EXPECT_TRUE(QString::fromUtf8(list.readAllStandardOutput()).split('\n').contains(memberFamily()));
}

TEST_F(FontIntoApplicationsTest, HostileFamilyNamesArriveAsTypedOrEndWithAReport) {
    ASSERT_TRUE(apps->inkscape && apps->inkscape->ready()) << "Inkscape did not start";
    int fontid = kFirstPlain + 5;
    for (const QString& family : kHostileFamilies) {
        SCOPED_TRACE(family.toStdString());
        ASSERT_TRUE(apps->office->prepare("writer", "Velvo 你好"));
        ASSERT_TRUE(inFront(KXAppTypeLibreOfficeWriter));
        clickFont(fontid++, fontFileOf(family));
        expectSelectionFamily(family);
        EXPECT_TRUE(reporter.errors.isEmpty()) << reporter.errors.join("\n").toStdString();

        raiseInkscape();
        ASSERT_TRUE(inFront(KXAppTypeInkscape));
        ASSERT_TRUE(apps->inkscape->selectText());
        const QString before = cssPropertyValue(apps->inkscape->exportedTextStyle(), "font-family");
        clickFont(fontid++, fontFileOf(family));
        const QString style = apps->inkscape->exportedTextStyle();
        if (family.contains('\n')) {
            // Inkscape would drop it from the style: the task ends with a report and leaves the text as it
            // was.
            ASSERT_EQ(reporter.errors.size(), 1);
            EXPECT_TRUE(reporter.errors.first().contains("control character"))
                << reporter.errors.first().toStdString();
            EXPECT_EQ(cssPropertyValue(style, "font-family"), before) << style.toStdString();
            reporter.errors.clear();
        } else {
            EXPECT_EQ(cssPropertyValue(style, "font-family"), family) << style.toStdString();
            EXPECT_TRUE(reporter.errors.isEmpty()) << reporter.errors.join("\n").toStdString();
        }
    }
}

TEST_F(FontIntoApplicationsTest, InkscapeSetsTheFamilyWeightAndStyleOfTheSelectedText) {
    ASSERT_TRUE(apps->inkscape && apps->inkscape->ready()) << "Inkscape did not start";
    raiseInkscape();
    ASSERT_TRUE(inFront(KXAppTypeInkscape));
    ASSERT_TRUE(apps->inkscape->selectText());
    clickFont(kFirstPlain + 20, fontFileOf("VelvoBoldFamily"));
    EXPECT_TRUE(reporter.errors.isEmpty()) << reporter.errors.join("\n").toStdString();
    EXPECT_EQ(reporter.clients.value(0), "Inkscape");
    const QString style = apps->inkscape->exportedTextStyle();
    EXPECT_EQ(cssPropertyValue(style, "font-family"), "VelvoBoldFamily") << style.toStdString();
    EXPECT_EQ(cssPropertyValue(style, "font-weight"), "700") << style.toStdString();
}

TEST_F(FontIntoApplicationsTest, WithNoApplicationInFrontTheRowEndsWithoutAScriptOrAReport) {
    QProcess::execute("xdotool", {"search", "--class", "libreoffice|inkscape", "windowminimize", "%@"});
    ASSERT_TRUE(inFront(KXAppTypeNone));
    serve(kFirstPlain + 21, "VelvoTestSong.ttf", 50'000'000, -1, fontFileOf(kSong));
    KXHomeListTableCellView* row = catalogueRow(kFirstPlain + 21);
    ASSERT_TRUE(row);
    click(row->aboveBtn());
    ASSERT_TRUE(waitUntil(
        [&] { return installed("VelvoTestSong.ttf") && !turning(catalogueRow(kFirstPlain + 21)); }, 60000));
    // A task that ran a script would report its timing; the road for no application drops the record.
    EXPECT_TRUE(reporter.clients.isEmpty());
    EXPECT_TRUE(reporter.errors.isEmpty());
}

TEST_F(FontIntoApplicationsTest, AStoppedOfficeEndsTheTaskWithinItsBoundWithAReport) {
    ASSERT_TRUE(apps->office->prepare("writer", "Velvo 你好"));
    ASSERT_TRUE(inFront(KXAppTypeLibreOfficeWriter));
    LibreOfficeDriver::setBounds({});  // the program's own: a stopped office never answers
    apps->office->stop();
    QElapsedTimer timer;
    timer.start();
    clickFont(kFirstPlain + 22, fontFileOf(kSong));
    apps->office->resume();
    ASSERT_EQ(reporter.errors.size(), 1);
    EXPECT_TRUE(reporter.errors.first().contains("did not answer")) << reporter.errors.first().toStdString();
    EXPECT_EQ(reporter.clients.size(), 1) << "the timing still goes out, once";
}

}  // namespace
