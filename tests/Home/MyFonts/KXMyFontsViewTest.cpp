// The my-fonts page against the stand-in: chips and sections from the tag
// list, the tag fonts, the recently used fonts and the local-fonts table,
// whatever order the answers come in; reloads that overlap; previews for a
// custom text; the recent and local sections changing in place; folding and
// choosing tags; a collection made for a font elsewhere; the look by day and
// by night.

#include "Home/MyFonts/KXMyFontsEitdTipView.h"
#include "Home/MyFonts/KXMyFontsFirstTipView.h"
#include "Home/MyFonts/KXMyFontsPagesSetup.h"
#include "Home/MyFonts/KXMyFontsTag.h"
#include "Home/MyFonts/KXMyFontsView.h"
#include "Home/MyFonts/KXMyFontslistCell.h"
#include "KXMyFontsTestSupport.h"
#include "Platform/Defaults/UserDefaults.h"
#include "Platform/Notifications/KXNotificationCenter.h"
#include "ServiceCore/DataCore/KXDefaultsKeys.h"
#include "ServiceCore/DataCore/KXThemeManager.h"
#include "UserCenter/KXUserCenterConfig.h"
#include "Widgets/Alerts/KXBaseAlertEditView.h"
#include "standin/StandinDemoCatalogue.h"
#include "standin/StandinServer.h"
#include "support/LaterMarkers.h"
#include "support/StandinAnswersHandled.h"
#include "support/TestScreenshot.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QRegularExpression>
#include <QTemporaryDir>

using namespace myfonts_test;

namespace {

// Grey 34 for the day and grey 230 for the night: far enough apart that the tolerance of 40 in
// LooksRightByDayAndByNight can't take one ink for the other.
const QColor kDayInk(0x22, 0x22, 0x22);
const QColor kNightInk(0xe6, 0xe6, 0xe6);

// Tags A (401), B (402, the default) and C (403, empty), in that order.
QVariantMap tagsAnswer() {
    // The default tag is second in the answer, so the page has to move it forward: the answer
    // reads 401, 402, 403, but the sections read 402, 401. The fonts are bare ids here; their
    // records come from getTagInfo.
    return StandinServer::envelope(
        QVariantMap{{"tag", QVariantList{tag("401", "A", {1101}), tag("402", "B", {1102, 1103}, 1),
                                         tag("403", "C", {})}}});
}

// The service's name pictures of the cloud fonts, "names/<id>.png" and
// "names/<id>_night.png": the name drawn dark for the day look, light for the night's.
std::optional<StandinDownload> servedNamePicture(const QString& name) {
    // Static, so the pattern is compiled once however many pictures are asked for. The first group
    // is the font id, the second is empty for a day picture.
    static const QRegularExpression picture(QStringLiteral(R"(^names/(\d+)(_night)?\.png$)"));
    const QRegularExpressionMatch m = picture.match(name);
    if (!m.hasMatch()) return std::nullopt;
    const bool night = !m.captured(2).isEmpty();
    const QImage drawn = StandinDemoCatalogue::renderPreview(testing_support::fixture("fonts/zh-en.ttf"), 0,
                                                             QStringLiteral("字体%1").arg(m.captured(1)), 48,
                                                             night ? kNightInk : kDayInk);
    StandinDownload download;
    QBuffer png(&download.data);
    // The buffer writes straight into download.data. A picture that can't be drawn or encoded
    // gives no download at all instead of an empty one.
    if (drawn.isNull() || !png.open(QIODevice::WriteOnly) || !drawn.save(&png, "PNG")) return std::nullopt;
    download.contentType = "image/png";
    return download;
}

// A cloud font's record as the service lists it, with its name pictures.
QVariantMap record(const StandinServer& server, int fontid) {
    // Starts from fontDict and replaces just the two picture addresses: 1101 gets "names/1101.png"
    // and "names/1101_night.png", the names servedNamePicture knows how to draw.
    QVariantMap font = fontDict(fontid);
    font.insert("image", server.downloadUrl(QStringLiteral("names/%1.png").arg(fontid)));
    font.insert("night_image", server.downloadUrl(QStringLiteral("names/%1_night.png").arg(fontid)));
    return font;
}

QVariantMap tagInfoAnswer(const StandinServer& server) {
    // Lists 402 before 401, the order in which the page asks for them. 403 has no fonts and is not
    // asked for, so it has no entry.
    return StandinServer::envelope(QVariantMap{
        {"tag_info",
         QVariantList{QVariantMap{{"tag_id", "402"},
                                  {"fonts", QVariantList{record(server, 1102), record(server, 1103)}}},
                      QVariantMap{{"tag_id", "401"}, {"fonts", QVariantList{record(server, 1101)}}}}}});
}

// One preview per requested id: "<base>img/<id>-<text>.png".
QVariantMap previewsFor(const StandinRequest& request) {
    QVariantList lists;
    // Skipping empty parts matters for an empty "fids": it gives an empty list, where a plain
    // split would give one entry with id 0. Entries keep the order of the request. Their status 2
    // differs from fontDict's 1, so a test can see that the answer reached a row.
    for (const QString& id : request.form.value("fids").toString().split(',', Qt::SkipEmptyParts))
        lists << QVariantMap{{"fontid", id.toInt()},
                             {"image", QStringLiteral("http://127.0.0.1:9/img/%1-%2.png")
                                           .arg(id, request.form.value("str").toString())},
                             {"night_image", QStringLiteral("http://127.0.0.1:9/img/%1-%2-d.png")
                                                 .arg(id, request.form.value("str").toString())},
                             {"status", 2}};
    return StandinServer::envelope(QVariantMap{{"lists", lists}});
}

// Reads the page's chip data, which doesn't contain the create chip. The widgets in tagsArray()
// do, at index 0, so the chip at index 3 here is the widget at index 4 there.
QStringList chipIds(const KXMyFontsView& page) {
    QStringList ids;
    for (const QVariant& chip : page.headerData()) ids << chip.toMap().value("tag_id").toString();
    return ids;
}

// The font ids of a section's rows, as the table shows them.
QList<int> sectionRows(const KXMyFontsView& page, const QString& tagId) {
    QList<int> ids;
    // Turned on by the wanted section's header and off by the next header, so the rows must follow
    // their own header. A folded section and a missing one both give an empty list. A section
    // shown twice would give its ids twice, which is what lets a size check find a stacked
    // section.
    bool in = false;
    for (const KXMyFontsRow& row : page.dataA()) {
        if (row.isHeader()) {
            in = row.tagId() == tagId;
            continue;
        }
        if (in) ids << row.font->fontid;
    }
    return ids;
}

KXFontBaseModelPtr font(int fontid) {
    return KXFontBaseModel::modelWithDictionary(fontDict(fontid));
}

// Each test starts with a signed-in user and default answers that together fill a page with four
// sections. The page pointer is deleted in TearDown, so a test that deletes a page itself must
// point it at a new page or set it to null before it ends.
class MyFontsPage : public ::testing::Test {
  protected:
    // Runs once for the whole suite: the catalogue and the local fonts table are the same files
    // for each test, without archive or picture addresses in the catalogue.
    static void SetUpTestSuite() { installCatalogueAndLocalFonts(); }
    void SetUp() override {
        ASSERT_TRUE(standin.isRunning());
        // Installed before a page exists, so the rows' activation requests go to the double from
        // the start.
        KXMyFontsCellCore::setCurrent(core);
        signIn(true);
        // The user configuration outlives a test. SectionsKeepTheirOrderWhateverAnswerComesFirst
        // leaves 1103 in this list, which would put 1103 ahead of 1102 in tests that expect the
        // plain answer order.
        user().setWebActiveFontList({});
        KXThemeManager::themeManager().setIsNight(true);
        standin->setDefaultAnswer("getMyTag", tagsAnswer());
        standin->setDownloadOverride(servedNamePicture);
        // Built here and not as a constant, because the picture addresses contain the address of
        // the server running for this test.
        standin->setDefaultAnswer("getTagInfo", tagInfoAnswer(standin.server()));
        standin->setDefaultAnswer(
            "getUseFonts", StandinServer::envelope(
                               QVariantMap{{"active_info", QVariantList{record(standin.server(), 1001)}}}));
        standin->setDefaultAnswer("getFontsImg", &previewsFor);
        window.resize(760, 640);
        window.show();
    }
    // The page goes first, then the requests it left open are failed while the core is still
    // installed, and the core is taken out last. The night look is put back because it too is
    // shared by the process.
    void TearDown() override {
        delete page;
        core->failUnanswered();
        KXMyFontsCellCore::setCurrent(nullptr);
        KXThemeManager::themeManager().setIsNight(true);
    }

    // A page whose sections have all arrived.
    KXMyFontsView* open(const QStringList& sections) {
        // A child of the window, sized to it. When the sections don't arrive in time the failure
        // lists the headers that did, but it isn't fatal: the page is returned and the test goes
        // on.
        page = new KXMyFontsView(&window);
        page->setGeometry(window.rect());
        page->show();
        EXPECT_TRUE(waitUntil([&] { return headerIds(*page) == sections; }))
            << headerIds(*page).join(",").toStdString();
        return page;
    }
    // Lets late answers arrive (they must change nothing): every answer the
    // stand-in holds back has left and been handled, and the rows made of it
    // on the pool have come.
    void settle() {
        // Answers first, pool second: handling an answer is what starts the pool's work, so a wait
        // in the other order could find the pool still idle.
        testing_support::standinAnswersHandled(standin.server());
        testing_support::poolWorkDone();
    }

    // Declared first and therefore destroyed last, after the window and the core.
    ScopedStandin standin;
    std::shared_ptr<CellCoreDouble> core = std::make_shared<CellCoreDouble>();
    QWidget window;
    KXMyFontsView* page = nullptr;
};

// The full order: recent fonts, the default tag, the other tags, local fonts. Tag 403 has a chip
// but no fonts, so it never has a header here.
const QStringList kAllSections{"最近常用", "402", "401", "本地字体"};

}  // namespace

// Goes through three users' views on fresh pages: tags with fonts, an empty tag list, and signed
// out.
TEST_F(MyFontsPage, ChipsFollowTheSignedInUserAndTheDefaultTag) {
    open(kAllSections);
    // The chips have an order of their own: the local chip follows the default tag at once, while
    // the local section is last in the table. The empty tag 403 is listed too.
    EXPECT_EQ(chipIds(*page), (QStringList{"最近常用", "402", "本地字体", "401", "403"}));
    // Tags without fonts are not asked for; the default tag first.
    EXPECT_EQ(standin->lastRequest("getTagInfo")->form.value("tag_id"), "402,401");
    EXPECT_FALSE(standin->lastRequest("getTagInfo")->form.contains("page"));
    // Five chips from the data and the create chip in front of them.
    EXPECT_EQ(page->topicsbgView()->tagsArray().size(), 6);
    EXPECT_EQ(user().groupsInfo().first().toMap().value("id"), "402");
    delete page;

    standin->setDefaultAnswer("getMyTag", StandinServer::envelope(QVariantMap{{"tag", QVariantList{}}}));
    // The first page has already asked for getTagInfo, so its requests are cleared before the
    // check below that the second page sends none.
    standin->clearRequests();
    open({"最近常用", "本地字体"});
    EXPECT_EQ(chipIds(*page), (QStringList{"最近常用", "本地字体"}));
    // That nothing was sent can be judged only once the answers that might lead to a request have
    // been handled.
    settle();
    EXPECT_TRUE(standin->requests("getTagInfo").isEmpty());
    delete page;

    signIn(false);
    open({"本地字体"});
    EXPECT_EQ(chipIds(*page), QStringList{"本地字体"});
    // Signed out, the section is filled from the local fonts table alone, with its two records
    // 2600001 and 2600002.
    EXPECT_EQ(sectionRows(*page, "本地字体").size(), 2);
}

// Holds back one of three answers per round, so that each in turn comes last, and expects the same
// page each time.
TEST_F(MyFontsPage, SectionsKeepTheirOrderWhateverAnswerComesFirst) {
    const struct {
        const char* name;
        const char* slowPath;
    } cases[] = {
        {"recent fonts last", "getUseFonts"}, {"tag fonts last", "getTagInfo"}, {"tags last", "getMyTag"}};
    // Font 1103 is second in tag 402's answer; being web-activated it must move ahead, giving
    // 1103, 1102.
    user().setWebActiveFontList({"1103"});
    for (const auto& c : cases) {
        standin->scriptAnswer(QString::fromUtf8(c.slowPath), StandinReply::delayed(400));
        open(kAllSections);
        settle();
        EXPECT_EQ(headerIds(*page), kAllSections) << c.name;
        // Web-activated fonts first, then the others, each in answer order.
        EXPECT_EQ(sectionRows(*page, "402"), (QList<int>{1103, 1102})) << c.name;
        EXPECT_EQ(sectionRows(*page, "最近常用"), QList<int>{1001}) << c.name;
        delete page;
        // Cleared because TearDown deletes this pointer again after the last round.
        page = nullptr;
    }
}

TEST_F(MyFontsPage, OverlappingReloadsNeverStackSections) {
    // Slow for each request and not just the next one, so the tag fonts of the first load and of
    // the three reloads below can be under way together.
    standin->scriptAnswer("getTagInfo", StandinReply::delayed(300), StandinServer::Times::Always);
    open(kAllSections);
    page->updateMyTags();
    page->refreshListData();
    page->updateMyTags();
    EXPECT_TRUE(waitUntil([&] { return headerIds(*page) == kAllSections; }));
    // Twice, because one answer can start another request: the ids sent to getTagInfo come from
    // the answer to getMyTag.
    settle();
    settle();
    EXPECT_EQ(headerIds(*page), kAllSections);
    // A section stacked by a second load would give four rows here, not two.
    EXPECT_EQ(sectionRows(*page, "402").size(), 2);
}

TEST_F(MyFontsPage, TagListFailureShowsOneRetryView) {
    // Fails each time until clearScripts, so the reload by updateMyTags below fails as well.
    standin->scriptAnswer("getMyTag", StandinReply::status(500), StandinServer::Times::Always);
    // Not made through open(), which would wait for section headers while the tag list keeps
    // failing.
    page = new KXMyFontsView(&window);
    page->setGeometry(window.rect());
    ASSERT_TRUE(waitUntil([&] { return page->errorView() != nullptr; }));
    KXNetErrorView* first = page->errorView();
    page->updateMyTags();
    settle();
    // The same object and not merely some error view: a second failure must not lay another one
    // over the first.
    EXPECT_EQ(page->errorView(), first);
    // With the script gone the default tag list answers again, so the retry must bring the whole
    // page back and take the error view away.
    standin->clearScripts();
    page->KXNetErrorViewRetryBtnClick();
    EXPECT_TRUE(waitUntil([&] { return headerIds(*page) == kAllSections; }));
    EXPECT_EQ(page->errorView(), nullptr);
}

TEST_F(MyFontsPage, CustomTextPreviewsPairWithTheirRows) {
    open(kAllSections);
    // The request counts below run on from here: 1 after the first text, 2 after the answer of the
    // wrong length, 4 after the last two texts.
    standin->clearRequests();
    page->setCustomText("你好");
    ASSERT_TRUE(waitUntil([&] {
        return sectionRows(*page, "402").size() == 2 &&
               page->tagFonts("402").front()->image.endsWith("-你好.png");
    }));
    // One request with the fonts that have service previews, in row order; the others take the text as their
    // title.
    EXPECT_EQ(standin->requests("getFontsImg").size(), 1);
    // The recent font 1001 comes with the service's picture, so it has a preview too.
    EXPECT_EQ(standin->lastRequest("getFontsImg")->form.value("fids").toString(), "1001,1102,1103,1101");
    for (const auto& f : page->tagFonts("402")) {
        EXPECT_EQ(f->image, QStringLiteral("http://127.0.0.1:9/img/%1-你好.png").arg(f->fontid));
        EXPECT_EQ(f->status, 2);
    }
    // Local fonts aren't in the request above; they show the custom text through their title
    // instead of a picture.
    for (const auto& f : page->tagFonts("本地字体")) EXPECT_EQ(f->localTitle, "你好");

    // An answer of the wrong length changes nothing.
    standin->scriptAnswer(
        "getFontsImg",
        StandinReply{.data = QVariantMap{{"lists", QVariantList{QVariantMap{{"image", "x"}}}}}});
    page->setCustomText("短");
    // Waits for the request itself first, since a settle before it was sent would prove nothing
    // about its answer. One entry came back for four requested ids, so the pictures for "你好" must
    // stay.
    ASSERT_TRUE(waitUntil([&] { return standin->requests("getFontsImg").size() == 2; }));
    settle();
    EXPECT_TRUE(page->tagFonts("402").front()->image.endsWith("-你好.png"));

    // The answer for an older text is dropped when it comes last.
    standin->scriptAnswer("getFontsImg", StandinReply::delayed(500));
    page->setCustomText("甲");
    // The delay applies to the request for "甲" only, so the answer for "乙" arrives first and the
    // older one last. The rows must keep "乙".
    page->setCustomText("乙");
    ASSERT_TRUE(waitUntil([&] { return standin->requests("getFontsImg").size() == 4; }));
    settle();
    settle();
    EXPECT_TRUE(page->tagFonts("402").front()->image.endsWith("-乙.png"))
        << page->tagFonts("402").front()->image.toStdString();
}

// Uses the limit of fifty fonts and checks both the font list behind the section and the rows
// shown, which differ once the section is folded.
TEST_F(MyFontsPage, RecentSectionMovesFontsToTheTopAndKeepsFifty) {
    open(kAllSections);
    page->changeRecentWithDataModel(font(1101));
    EXPECT_EQ(sectionRows(*page, "最近常用"), (QList<int>{1101, 1001}));
    page->changeRecentWithDataModel(font(1001));
    // A font already in the section moves to the top and is not listed twice.
    EXPECT_EQ(sectionRows(*page, "最近常用"), (QList<int>{1001, 1101}));

    // The section holds 1001 and 1101, and these 49 fonts make 51, one too many. The last in the
    // list, 1101, is dropped; 1001 stays because it was moved ahead of 1101 just before.
    for (int id = 1102; id <= 1150; ++id) page->changeRecentWithDataModel(font(id));
    EXPECT_EQ(page->tagFonts("最近常用").size(), 50u);
    const QList<int> shown = sectionRows(*page, "最近常用");
    EXPECT_EQ(shown.size(), 50);
    EXPECT_EQ(shown.first(), 1150);
    EXPECT_FALSE(shown.contains(1101));  // the oldest left
    EXPECT_EQ(headerIds(*page), kAllSections);

    // Folded: the list changes, the rows do not.
    page->KXMyFontsListHeaderCellUnfoldClick({{"tag_id", "最近常用"}, {"isUnfold", true}});
    // Taken after the fold, so an added row would show in the count, while the font list must
    // still take in 1151 and stay at fifty.
    const size_t rows = page->dataA().size();
    page->changeRecentWithDataModel(font(1151));
    EXPECT_EQ(page->dataA().size(), rows);
    EXPECT_EQ(page->tagFonts("最近常用").front()->fontid, 1151);
    EXPECT_EQ(page->tagFonts("最近常用").size(), 50u);
}

// The section is made on demand only while no tag is chosen; a chosen tag limits the table to its
// own section.
TEST_F(MyFontsPage, FirstActivationCreatesTheRecentSectionOnlyWithoutAChoice) {
    standin->setDefaultAnswer("getUseFonts", recentAnswer({}));
    open({"402", "401", "本地字体"});
    page->changeRecentWithDataModel(font(1102));
    EXPECT_EQ(headerIds(*page).first(), "最近常用");
    EXPECT_EQ(sectionRows(*page, "最近常用"), QList<int>{1102});
    delete page;

    open({"402", "401", "本地字体"});
    page->KXMyFontsTagsViewTagButtonClick({{"tag_name", "A"}, {"tag_id", "401"}});
    page->changeRecentWithDataModel(font(1102));
    // The activated font must not bring a recent section into the chosen view.
    EXPECT_EQ(headerIds(*page), QStringList{"401"});
}

TEST_F(MyFontsPage, AnUnpackedFontGoesToTheTopOfTheLocalSection) {
    open(kAllSections);
    // The table lists 2600002 second, so its move to the top can be seen. The count of two below
    // shows that the old entry was replaced and not kept beside the new one.
    auto moved = font(2600002);
    page->changeLocalWithDataModel(moved);
    EXPECT_EQ(sectionRows(*page, "本地字体"), (QList<int>{2600002, 2600001}));
    EXPECT_EQ(page->tagFonts("本地字体").size(), 2u);
    EXPECT_EQ(headerIds(*page).last(), "本地字体");
}

// Covers how folds and choices interact: a fold hides rows but keeps the header, a second press on
// a chosen chip takes it out of the choice, and an empty choice brings back all sections.
TEST_F(MyFontsPage, ChoosingAndFoldingSections) {
    open(kAllSections);
    const size_t all = page->dataA().size();
    // The flag tells the state before the click: true folds the section, false opens it again.
    page->KXMyFontsListHeaderCellUnfoldClick({{"tag_id", "402"}, {"isUnfold", true}});
    EXPECT_TRUE(page->isFolded("402"));
    // The two font rows 1102 and 1103 go, the header stays.
    EXPECT_EQ(page->dataA().size(), all - 2);
    EXPECT_TRUE(sectionRows(*page, "402").isEmpty());
    page->KXMyFontsListHeaderCellUnfoldClick({{"tag_id", "402"}, {"isUnfold", false}});
    EXPECT_EQ(sectionRows(*page, "402"), (QList<int>{1102, 1103}));

    // Later choices first; a fold survives further choices and ends with the choice.
    page->KXMyFontsTagsViewTagButtonClick({{"tag_name", "A"}, {"tag_id", "401"}});
    page->KXMyFontsTagsViewTagButtonClick({{"tag_name", "B"}, {"tag_id", "402"}});
    EXPECT_EQ(headerIds(*page), (QStringList{"402", "401"}));
    page->KXMyFontsListHeaderCellUnfoldClick({{"tag_id", "401"}, {"isUnfold", true}});
    page->KXMyFontsTagsViewTagButtonClick({{"tag_name", "本地字体"}, {"tag_id", "本地字体"}});
    // Each new choice goes to the front, so pressing 401, 402 and then the local chip reads local,
    // 402, 401. The fold of 401 was made before the last press and must still hold.
    EXPECT_EQ(headerIds(*page), (QStringList{"本地字体", "402", "401"}));
    EXPECT_TRUE(sectionRows(*page, "401").isEmpty());
    page->KXMyFontsTagsViewTagButtonClick({{"tag_name", "A"}, {"tag_id", "401"}});
    page->KXMyFontsTagsViewTagButtonClick({{"tag_name", "B"}, {"tag_id", "402"}});
    // The third of three second presses: the choice is now empty, which also ends the fold of 401.
    page->KXMyFontsTagsViewTagButtonClick({{"tag_name", "本地字体"}, {"tag_id", "本地字体"}});
    EXPECT_EQ(headerIds(*page), kAllSections);  // local fonts last again, all unfolded
    EXPECT_FALSE(page->isFolded("401"));

    // A chosen tag without fonts: no rows, the empty text.
    page->KXMyFontsTagsViewTagButtonClick({{"tag_name", "C"}, {"tag_id", "403"}});
    EXPECT_TRUE(page->dataA().empty());
    EXPECT_TRUE(page->listView()->isHidden());
    EXPECT_TRUE(page->addFontsButton()->text().contains("添加"));

    // Signed out, a chip changes nothing.
    signIn(false);
    page->KXMyFontsTagsViewTagButtonClick({{"tag_name", "A"}, {"tag_id", "401"}});
    // The one choice left is 403 from the step before; signed out, the press on 401 must not join
    // it.
    EXPECT_EQ(page->seletedTagArray().size(), 1);
}

TEST_F(MyFontsPage, CollectionMadeForAFontElsewhere) {
    UserDefaults::standard().setValue(KXDefaultsKey::appVersion, QStringLiteral("0.9.9.16_beta"));
    UserDefaults::standard().setValue(KXDefaultsKey::newMyfontEditSet, QVariant());
    open(kAllSections);
    // Folded beforehand, so that the fold being gone later tells a full reload from an update in
    // place.
    page->KXMyFontsListHeaderCellUnfoldClick({{"tag_id", "402"}, {"isUnfold", true}});
    // Opening the page has already asked for the tag list, so the check counts from here.
    const int before = standin->requests("getMyTag").size();
    KXNotificationCenter::defaultCenter().post("newTagAddFontid", {{"fontid", "1102"}});
    ASSERT_TRUE(waitUntil([&] { return standin->requests("getMyTag").size() == before + 1; }));
    EXPECT_FALSE(page->isFolded("402"));  // no choice: a full reload, all unfolded
    ASSERT_TRUE(waitUntil([&] { return headerIds(*page) == kAllSections; }));
    EXPECT_TRUE(page->findChild<KXMyFontsEitdTipView*>() != nullptr);

    // With a choice, the new collection (second after the default) joins the bar with the font.
    page->KXMyFontsTagsViewTagButtonClick({{"tag_name", "A"}, {"tag_id", "401"}});
    // The new tag 404 stands right behind the default one. Tag 403 is left out, which tells the
    // two ways of updating apart: adding 404 to the five old chips gives six, while a full reload
    // of this answer would give five.
    standin->setDefaultAnswer(
        "getMyTag", StandinServer::envelope(QVariantMap{
                        {"tag", QVariantList{tag("402", "B", {1102, 1103}, 1), tag("404", "新合集", {1102}),
                                             tag("401", "A", {1101})}}}));
    page->newTagAddFontid("1102");
    ASSERT_TRUE(waitUntil([&] { return chipIds(*page).size() == 6; }));
    EXPECT_EQ(chipIds(*page).at(3), "404");
    ASSERT_EQ(page->tagFonts("404").size(), 1u);
    EXPECT_EQ(page->tagFonts("404").front()->fontid, 1102);
    // One further than in the chip data, because the create chip takes index 0.
    EXPECT_EQ(page->topicsbgView()->tagsArray().at(4)->identifier(), "404");
    // The choice of 401 still decides what the table shows, although 404 now has a chip and a
    // font.
    EXPECT_EQ(headerIds(*page), QStringList{"401"});

    // Only the default collection listed: nothing is added.
    standin->setDefaultAnswer(
        "getMyTag", StandinServer::envelope(QVariantMap{{"tag", QVariantList{tag("402", "B", {}, 1)}}}));
    page->newTagAddFontid("1102");
    settle();
    EXPECT_EQ(chipIds(*page).size(), 6);
}

// Row 0 is a header and keeps its height of 46; row 1 is the recent font 1001 and follows the
// slider.
TEST_F(MyFontsPage, SliderSetsFontRowsOnly) {
    open(kAllSections);
    const struct {
        float value;
        double height;
    } cases[] = {{0, 25}, {0.49f, 34.8}, {0.5f, 45}, {1, 90}};
    // The expected heights fit 25 + 20 * value below one half and 90 * value from there on: 0.49
    // gives 34.8, and 0.5 jumps to 45. The pair around the middle checks that jump.
    for (const auto& c : cases) {
        page->homeListBottomViewSliderValueChange(c.value);
        EXPECT_NEAR(page->heightOfRow(page->listView(), 1), c.height, 0.01) << c.value;
        EXPECT_EQ(page->heightOfRow(page->listView(), 0), 46) << c.value;
    }
}

// Compares colours at fixed points of a picture of the page, then counts ink pixels to make sure
// that the font names are really drawn.
TEST_F(MyFontsPage, LooksRightByDayAndByNight) {
    for (bool day : {true, false}) {
        // Set to the opposite look on purpose of the click below: the page opens by night for the
        // day round, and the theme button turns it.
        KXThemeManager::themeManager().setIsNight(day);
        open(kAllSections);
        page->homeListBottomViewThemeBtnClick();
        const KXThemeManager& theme = KXThemeManager::themeManager();
        // The first header row just under the tag bar, and two chips of the bar.
        auto looks = [&](const QImage& shot) {
            const QList<KXMyFontsTag*> chips = page->topicsbgView()->tagsArray();
            if (chips.size() < 2) return ::testing::AssertionFailure() << "the tag bar has no chips";
            const QPoint header = page->listView()->mapTo(page, QPoint(300, 20));
            ::testing::AssertionResult r = pixelIs(shot, header, theme.myFontHeaderBgColor());
            if (r) r = pixelIs(shot, chips.at(1)->mapTo(page, QPoint(4, 20)), theme.myFontsTagNormoalColor());
            if (r)
                r = pixelIs(shot, chips.at(0)->mapTo(page, QPoint(4, 20)), KXMyFontsTagsView::kCreateYellow);
            return r;
        };
        // The rows of the cloud fonts (the recent one and the tags'), each with its name picture.
        auto cloudRows = [&] {
            QList<KXMyFontslistCell*> cells;
            for (int i = 0; i < int(page->dataA().size()); ++i) {
                const KXMyFontsRow& row = page->dataA().at(size_t(i));
                if (row.isHeader() || row.font->fontid >= 2600001) continue;  // local fonts from 2600001
                // A row without a built cell is left out, so a cell count below four means that
                // the table isn't laid out yet.
                if (auto* cell = qobject_cast<KXMyFontslistCell*>(page->listView()->viewAtRow(i)))
                    cells << cell;
            }
            return cells;
        };
        auto pictured = [&] {
            const QList<KXMyFontslistCell*> cells = cloudRows();
            // The four cloud rows are 1001, 1102, 1103 and 1101. The count is needed because
            // all_of is true for an empty list.
            return cells.size() == 4 && std::all_of(cells.begin(), cells.end(), [](KXMyFontslistCell* c) {
                       return !c->centerIMgView()->pixmap().isNull();
                   });
        };
        // Drawn once the bar and the rows are laid out and the pictures came, which a busy machine does
        // later.
        waitUntil([&] { return pictured() && bool(looks(page->grab().toImage())); });
        const QImage shot = testing_support::screenshot(page, day ? "myfonts-day" : "myfonts-night");
        ASSERT_FALSE(shot.isNull());
        EXPECT_TRUE(looks(shot)) << day;
        // Fatal, because the loop below visits only the cells that exist and would pass over a
        // missing row.
        ASSERT_TRUE(pictured()) << "a cloud row without its name picture";
        // Each picture shows on its row, in the look's ink.
        const int ink = qGray((day ? kDayInk : kNightInk).rgb());
        for (KXMyFontslistCell* cell : cloudRows()) {
            SCOPED_TRACE(cell->model()->fontid);
            QLabel* picture = cell->centerIMgView();
            ASSERT_TRUE(picture->isVisible());
            // The picture's place in the page's coordinates, which are those of the screenshot.
            const QRect at(picture->mapTo(page, QPoint(0, 0)), picture->size());
            int inked = 0;
            // Counts the pixels whose grey is less than 40 from the ink: below 74 by day, above
            // 190 by night. Points outside the screenshot are skipped.
            for (int y = at.top(); y <= at.bottom(); ++y)
                for (int x = at.left(); x <= at.right(); ++x)
                    if (shot.rect().contains(x, y) && std::abs(qGray(shot.pixel(x, y)) - ink) < 40) ++inked;
            EXPECT_GT(inked, 20) << "the row shows no name";
        }
        delete page;
        // The next round and TearDown must not meet the deleted page.
        page = nullptr;
    }
}

// Answers the name dialogs by calling their returnBlock directly, with the name a user would have
// typed.
TEST_F(MyFontsPage, CreatingAndRenamingTags) {
    open(kAllSections);
    const size_t rows = page->dataA().size();
    page->KXMyFontsTagsViewTagButtonClick({{"tag_name", "创建标签"}, {"tag_id", "创建标签"}});
    auto* create = window.findChild<KXBaseAlertEditView*>();
    ASSERT_TRUE(create);
    create->returnBlock({{"name", "字帖"}});
    ASSERT_TRUE(waitUntil([&] { return chipIds(*page).size() == 6; }));
    EXPECT_EQ(standin->lastRequest("createCollect")->form.value("name"), "字帖");
    // The chips now read recent, 402, local, 303, 401, 403: a new tag goes behind the default tag
    // and the local chip.
    EXPECT_EQ(chipIds(*page).at(3), "303");  // the stand-in's new id, fourth chip
    EXPECT_EQ(page->topicsbgView()->tagsArray().at(4)->title(), "字帖");
    EXPECT_EQ(user().groupsInfo().at(1).toMap().value("tag_name"), "字帖");
    EXPECT_EQ(page->dataA().size(), rows);  // a tag without fonts adds no row
    // Otherwise findChild below could return this dialog in place of the rename dialog.
    delete create;

    // Renaming to the same name sends nothing; another name renames header and chip.
    QVariantMap header;
    // The header is copied from the row on show, so the edit call gets the same data as a click on
    // that header would pass.
    for (const KXMyFontsRow& row : page->dataA())
        if (row.isHeader() && row.tagId() == "401") header = row.header;
    page->KXMyFontsListHeaderCellEditTag(header);
    auto* rename = window.findChild<KXBaseAlertEditView*>();
    ASSERT_TRUE(rename);
    rename->returnBlock({{"name", "A"}});
    // Lets a wrongly sent rename arrive before the check that there is none.
    settle();
    EXPECT_TRUE(standin->requests("modifyCollect").isEmpty());
    // The same dialog answers a second time, now with a name that differs from "A".
    rename->returnBlock({{"name", "A2"}});
    ASSERT_TRUE(waitUntil([&] { return !standin->requests("modifyCollect").isEmpty(); }));
    EXPECT_EQ(standin->lastRequest("modifyCollect")->form.value("id"), "401");
    // The chip is waited for, since seeing the request at the server doesn't mean that the page
    // has handled its answer.
    EXPECT_TRUE(waitUntil([&] {
        for (KXMyFontsTag* chip : page->topicsbgView()->tagsArray())
            if (chip->identifier() == "401") return chip->title() == "A2";
        return false;
    }));
    bool renamed = false;
    for (const KXMyFontsRow& row : page->dataA())
        if (row.isHeader() && row.tagId() == "401") renamed = row.header.value("tag_name") == "A2";
    EXPECT_TRUE(renamed);

    // Signed out, the create chip asks for sign-in and opens no dialog.
    delete rename;
    // The rename dialog has just been deleted, so a dialog found after the click could only be a
    // new one.
    signIn(false);
    page->KXMyFontsTagsViewTagButtonClick({{"tag_name", "创建标签"}, {"tag_id", "创建标签"}});
    EXPECT_EQ(window.findChild<KXBaseAlertEditView*>(), nullptr);
}

// Makes the page through the registry instead of its constructor, the way the navigation entry
// gets it.
TEST_F(MyFontsPage, RegisteredForTheNavigationEntryAndTheFirstRunTip) {
    KXMyFontsPagesSetup::install();
    ASSERT_TRUE(KXHomePageRegistry::hasPage(KXHomePageIdentifier::myFonts));
    ASSERT_TRUE(KXHomePageRegistry::hasPage(KXHomePageIdentifier::myFontsFirstTip));
    QWidget* made = KXHomePageRegistry::createPage(KXHomePageIdentifier::myFonts, {nullptr, &window, {}});
    // Kept in the fixture's pointer, so TearDown deletes it like a page made by open().
    page = qobject_cast<KXMyFontsView*>(made);
    ASSERT_TRUE(page);
    EXPECT_TRUE(waitUntil([&] { return headerIds(*page) == kAllSections; }));
    // Owned by this test and destroyed at its end, before the fixture's window.
    std::unique_ptr<QWidget> tip(
        KXHomePageRegistry::createPage(KXHomePageIdentifier::myFontsFirstTip, {nullptr, &window, {}}));
    EXPECT_TRUE(qobject_cast<KXMyFontsFirstTipView*>(tip.get()));
}

// Needs no page, since menuFlags works from the record and the lists passed to it. The table
// varies one or two inputs from case to case, so neighbouring cases show which input turns a flag.
TEST(MyFontsMenu, ItemsFollowTheFontAndItsSection) {
    // Sync is offered for a font file on this machine only.
    QTemporaryDir dir;
    const QByteArray file = dir.filePath("fonts/a.ttf").toUtf8();
    QDir().mkpath(dir.filePath("fonts"));
    // Opening for writing creates an empty file, which is enough for the upload case: the same
    // record with a path to no file loses uploadFont.
    QFile(QString::fromUtf8(file)).open(QIODevice::WriteOnly);
    // Points into the bytes of file, which must therefore stay unchanged while the table is in
    // use.
    const char* a = file.constData();
    const struct {
        const char* name;
        int fontid, status;
        const char* ttfPath;
        bool hasTag, uploaded, localTag, otherPc;
        // Flags not named in a case keep their defaults. For a tag's font, status 2 or an id in
        // the uploaded list gives hasWebFont, while status 1 with a real file and no upload gives
        // uploadFont. The last two cases mark the border for hasActive: 2000000 has it, 2000001
        // doesn't.
        KXMyFontsView::MenuFlags flags;
    } cases[] = {
        {"cloud font of a tag",
         1001,
         2,
         a,
         true,
         false,
         false,
         false,
         {.hasTag = true, .hasWebFont = true, .hasActive = true}},
        {"synced font of a tag",
         1001,
         1,
         a,
         true,
         true,
         false,
         false,
         {.hasTag = true, .hasWebFont = true, .hasActive = true}},
        {"unsynced font of a tag",
         1001,
         1,
         a,
         true,
         false,
         false,
         false,
         {.hasTag = true, .uploadFont = true, .hasActive = true}},
        {"short path", 1001, 1, "/a.ttf", true, false, false, false, {.hasTag = true, .hasActive = true}},
        {"no such file",
         1001,
         1,
         "/fonts/gone.ttf",
         true,
         false,
         false,
         false,
         {.hasTag = true, .hasActive = true}},
        {"a store font",
         1001,
         1,
         "KXMemberFont:1001",
         true,
         false,
         false,
         false,
         {.hasTag = true, .hasActive = true}},
        {"known by its PostScript name",
         1001,
         1,
         "KXPSName:Font1001-Regular",
         true,
         false,
         false,
         false,
         {.hasTag = true, .hasActive = true}},
        {"another computer's font",
         1001,
         1,
         a,
         true,
         false,
         false,
         true,
         {.hasTag = true, .hasActive = true}},
        {"local section", 2600001, 1, a, false, true, true, false, {}},
        {"local section, in the cloud", 2600001, 2, a, false, false, true, false, {.hasWebFont = true}},
        {"id 2000000", 2000000, 0, "", false, false, false, false, {.hasActive = true}},
        {"id 2000001", 2000001, 0, "", false, false, false, false, {}},
    };
    for (const auto& c : cases) {
        KXFontBaseModel r;
        r.fontid = c.fontid;
        r.status = c.status;
        r.ttfPath = QString::fromUtf8(c.ttfPath);
        r.isLocalFontTag = c.localTag;
        r.isOtherPcFont = c.otherPc;
        // The uploaded fonts are passed as id strings, so 1001 becomes "1001".
        const QStringList uploaded = c.uploaded ? QStringList{QString::number(c.fontid)} : QStringList{};
        EXPECT_TRUE(KXMyFontsView::menuFlags(r, c.hasTag, uploaded, {}) == c.flags) << c.name;
    }
    KXFontBaseModel active;
    active.fontid = 1001;
    active.has_info = 1;
    // The last argument lists the active fonts, again as id strings.
    const auto flags = KXMyFontsView::menuFlags(active, false, {}, {"1001"});
    EXPECT_TRUE(flags.isActived && flags.hasInfo);
}

TEST_F(MyFontsPage, RemovingFromATagAndDeletingFromTheCloud) {
    open(kAllSections);
    // The last row belongs to the local section, which is no tag a font could be removed from, so
    // the answer is empty.
    EXPECT_EQ(page->sectionTagOfRow(int(page->dataA().size()) - 1), "");
    // Holds on to the record after its row is gone, which the second removal below needs.
    const auto a = page->tagFonts("401").front();
    int row = -1;
    for (size_t i = 0; i < page->dataA().size(); ++i)
        if (page->dataA()[i].font == a) row = int(i);
    EXPECT_EQ(page->sectionTagOfRow(row), "401");

    // The last font of a section takes its header along; the service is told.
    page->KXMyFontslistCellDeleteFontFromTag(a);
    // Checked without waiting: the rows change at once, before the service has answered.
    EXPECT_FALSE(headerIds(*page).contains("401"));
    EXPECT_TRUE(page->tagFonts("401").empty());
    ASSERT_TRUE(waitUntil([&] { return !standin->requests("deleteLike").isEmpty(); }));
    EXPECT_EQ(standin->lastRequest("deleteLike")->form.value("collect_id").toString(), "401");
    EXPECT_EQ(standin->lastRequest("deleteLike")->form.value("font_id").toString(), "1101");

    // A record that is no longer a row: nothing removed, nothing sent.
    const auto rows = page->dataA().size();
    // The same record again. The count of one request below is the one from the first removal.
    page->KXMyFontslistCellDeleteFontFromTag(a);
    settle();
    EXPECT_EQ(page->dataA().size(), rows);
    EXPECT_EQ(standin->requests("deleteLike").size(), 1);

    // A refused removal loads the tags again.
    const int loads = standin->requests("getMyTag").size();
    standin->scriptAnswer("deleteLike", StandinReply::error(1, "失败"));
    // The row leaves at once here as well, so the refusal has to be undone by a reload. Tag 401
    // comes back with it, because the server's default answer still lists 1101.
    page->KXMyFontslistCellDeleteFontFromTag(page->tagFonts("402").front());
    EXPECT_TRUE(waitUntil([&] { return standin->requests("getMyTag").size() > loads; }));
    ASSERT_TRUE(waitUntil([&] { return headerIds(*page) == kAllSections; }));

    // Deleting from the cloud: a refusal changes nothing; an ok answer takes the font out of every tag.
    const auto b = page->tagFonts("402").front();
    // fontDict gives status 1; 2 and the entry in the uploaded list make 1102 a font that is in
    // the cloud.
    b->status = 2;
    user().setAlredyUploadCloudFontA({QString::number(b->fontid)});
    standin->scriptAnswer("delLocalFonts", StandinReply::error(1, "失败"));
    page->deleteWebFontandtagfont(b);
    ASSERT_TRUE(waitUntil([&] { return standin->requests("delLocalFonts").size() == 1; }));
    settle();
    EXPECT_EQ(b->status, 2);
    EXPECT_EQ(user().alredyUploadCloudFontA().size(), 1);
    // The same record and not just the same id, so the refusal caused neither a removal nor a
    // reload of the row.
    EXPECT_EQ(page->tagFonts("402").front(), b);

    standin->setDefaultAnswer("delLocalFonts", StandinServer::envelope());
    page->deleteWebFontandtagfont(b);
    // Unlike a removal from a tag, this waits for the service's answer before anything changes:
    // the status drops to 0, the id leaves the uploaded list and the rows go.
    ASSERT_TRUE(waitUntil([&] { return b->status == 0; }));
    EXPECT_TRUE(user().alredyUploadCloudFontA().isEmpty());
    for (const auto& f : page->tagFonts("402")) EXPECT_NE(f->fontid, b->fontid);
    EXPECT_EQ(standin->lastRequest("delLocalFonts")->form.value("font_ids").toString(),
              QString::number(b->fontid));
}

TEST_F(MyFontsPage, TagsOfAFontChangedElsewhere) {
    open(kAllSections);
    // Font 1103 starts in tag 402. Naming 401 alone must put it at the top there and also take it
    // out of 402.
    auto moved = font(1103);
    page->refreshTags("401", moved);
    EXPECT_EQ(page->tagFonts("401").front(), moved);
    EXPECT_EQ(sectionRows(*page, "401"), (QList<int>{1103, 1101}));
    EXPECT_EQ(sectionRows(*page, "402"), QList<int>{1102});
    // The chip data keeps its own list of font ids, which must follow the section: 1103 ahead of
    // 1101.
    for (const QVariant& chip : page->headerData())
        if (chip.toMap().value("tag_id") == "401")
            EXPECT_EQ(chip.toMap().value("fonts").toList(), (QVariantList{1103, 1101}));
}
