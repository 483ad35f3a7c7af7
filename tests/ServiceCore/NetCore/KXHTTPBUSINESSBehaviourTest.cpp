// The endpoint operations with behaviour of their own: the JSON helpers, the
// answers that the folder and tag lists read first, the login with the stored
// token, the crash report label, object lifetime, and the enterprise package
// size query.

#include "Platform/Defaults/UserDefaults.h"
#include "Platform/Dispatch/Dispatch.h"
#include "Platform/Json/Json.h"
#include "Platform/Keychain/Keychain.h"
#include "ServiceCore/DataCore/KXGlobalDataBase.h"
#include "ServiceCore/NetCore/KXEnterpriseTool.h"
#include "ServiceCore/NetCore/KXHTTPBUSINESS.h"
#include "standin/StandinServer.h"
#include "support/LaterMarkers.h"
#include "support/ReservedPort.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>

namespace {

TEST(KXHTTPBUSINESSJson, ArrayToJsonStringIsNeverNull) {
    // A null QString compares equal to "", so the comparison below could not tell the two apart.
    EXPECT_FALSE(KXHTTPBUSINESS::arrayToJsonString(QVariant()).isNull());
    EXPECT_EQ(KXHTTPBUSINESS::arrayToJsonString(QVariant()), "");

    // An empty list, unlike no value, gives the text of an empty JSON array. It is parsed instead
    // of compared, which leaves the layout of the text open.
    const QString empty = KXHTTPBUSINESS::arrayToJsonString(QVariantList{});
    ASSERT_FALSE(empty.isEmpty());
    EXPECT_EQ(Json::parse(empty.toUtf8()).typeId(), QMetaType::QVariantList);
    EXPECT_TRUE(Json::parse(empty.toUtf8()).toList().isEmpty());

    const QVariantList list{QVariantMap{{"fid", "1001"}, {"num", "1"}}};
    const QString text = KXHTTPBUSINESS::arrayToJsonString(list);
    EXPECT_TRUE(text.contains('\n')) << "pretty-printed";
    EXPECT_EQ(Json::parse(text.toUtf8()), QVariant(list));
}

TEST(KXHTTPBUSINESSJson, DicToJsonStringTurnsEveryValueIntoText) {
    // Unlike arrayToJsonString(), this gives a null text for no value, and also for a value that
    // is not a map.
    EXPECT_TRUE(KXHTTPBUSINESS::dicToJsonString(QVariant()).isNull());
    EXPECT_TRUE(KXHTTPBUSINESS::dicToJsonString(QVariantList{1}).isNull());

    const QString text = KXHTTPBUSINESS::dicToJsonString(
        QVariantMap{{"open_member", 1}, {"ratio", 0.5}, {"flag", true}, {"name", "宋体"}});
    EXPECT_TRUE(text.contains('\n')) << "pretty-printed";
    const QVariantMap back = Json::parse(text.toUtf8()).toMap();
    // The type is checked as well, because a number 1 could compare equal to the text "1" once
    // QVariant converts it. The flag true becomes "1", not "true".
    EXPECT_EQ(back.value("open_member").typeId(), QMetaType::QString);
    EXPECT_EQ(back.value("open_member"), "1");
    EXPECT_EQ(back.value("ratio"), "0.5");
    EXPECT_EQ(back.value("flag"), "1");
    EXPECT_EQ(back.value("name"), "宋体");
}

TEST(KXHTTPBUSINESSJson, JsonStringToDictionary) {
    // A null text, a text cut off in the middle and an empty one all end in an invalid variant,
    // not in an empty map.
    EXPECT_FALSE(KXHTTPBUSINESS::JsonStringToDictionary(QString()).isValid());
    EXPECT_FALSE(KXHTTPBUSINESS::JsonStringToDictionary("{\"a\": ").isValid());
    EXPECT_FALSE(KXHTTPBUSINESS::JsonStringToDictionary("").isValid());
    const QVariant v =
        KXHTTPBUSINESS::JsonStringToDictionary(R"({"endpoint": "oss.example", "ids": [1, 2]})");
    ASSERT_EQ(v.typeId(), QMetaType::QVariantMap);
    EXPECT_EQ(v.toMap().value("endpoint"), "oss.example");
    EXPECT_EQ(v.toMap().value("ids").toList().size(), 2);
}

class EndpointBehaviourTest : public ::testing::Test {
  protected:
    void SetUp() override {
        UserDefaults::standard().setValue("macAddress", "aa:bb:cc:dd:ee:ff");
        standin = std::make_unique<ScopedStandin>();
        ASSERT_TRUE(standin->isRunning());
    }
    // The receiver is static and would outlive the test, while the one set by the tag list test
    // refers to a local of that test.
    void TearDown() override { KXHTTPBUSINESS::setMyfontFilterTagsReceiver(nullptr); }

    StandinServer& server() { return standin->server(); }
    // Waits until the stand-in has n requests of path, then for the blocks a
    // test expects (completions >= 0), then for a later answer: a block it does
    // not expect would have run with its own answer, before that.
    void settle(const QString& path, int n = 1, int completions = -1) {
        // Both numbers are totals for the whole test, not for the last call: after a second call
        // that ends in a block it is settle(path, 2, 2). Leave completions out where no block is
        // expected, or where the test checks the counters itself.
        ASSERT_TRUE(waitUntil([&] { return server().requests(path).size() >= n; }));
        if (completions >= 0) ASSERT_TRUE(waitUntil([&] { return successes + failures >= completions; }));
        testing_support::requestsSentSoFarAnswered();
    }

    std::unique_ptr<ScopedStandin> standin;
    int successes = 0;
    int failures = 0;
    QVariantMap answer;
    // The blocks write to the fixture, so the counters add up over the calls of a test, and answer
    // holds the most recent success only.
    DictBlock onSuccess() {
        return [this](const QVariantMap& a) {
            ++successes;
            answer = a;
        };
    }
    KXHTTPFailBlock onFailure() {
        return [this](const KXHTTPError&) { ++failures; };
    }
};

TEST_F(EndpointBehaviourTest, FolderListStoresItsVersionAndAnswersOnlyForSuccess) {
    auto& defaults = UserDefaults::standard();
    KXHTTPBUSINESS business;

    StandinReply ok;
    ok.data = QVariantMap{{"collect_version", 12}, {"tag", QVariantList{}}};
    server().scriptAnswer("getMyTag", ok);
    business.GetCollectGroupsListSuceess(onSuccess(), onFailure());
    ASSERT_TRUE(waitUntil([&] { return successes == 1; }));
    EXPECT_EQ(defaults.value("collect_version").toInt(), 12);

    // A known older value, so that storing the refused answer's 13 or removing the entry would
    // both show.
    defaults.setValue("collect_version", "11");
    StandinReply refused = StandinReply::error(5, "失败");
    refused.data = QVariantMap{{"collect_version", 13}};
    server().scriptAnswer("getMyTag", refused);
    business.GetCollectGroupsListSuceess(onSuccess(), onFailure());
    // No completions are given, because this answer calls neither block.
    settle("getMyTag", 2);
    EXPECT_EQ(successes, 1) << "a refused folder list reaches no block";
    EXPECT_EQ(failures, 0);
    EXPECT_EQ(defaults.value("collect_version"), "11");

    // A broken connection does reach the failure block, unlike an answer that arrives with an
    // error code.
    server().scriptAnswer("getMyTag", StandinReply::reset());
    business.GetCollectGroupsListSuceess(onSuccess(), onFailure());
    ASSERT_TRUE(waitUntil([&] { return failures == 1; }));
    EXPECT_EQ(successes, 1);
}

TEST_F(EndpointBehaviourTest, TagListHandsTagsToTheUserRecordOnlyForSuccess) {
    // Keeps one entry for each call of the receiver, so its size also shows how often it was
    // called.
    QList<QVariantList> received;
    KXHTTPBUSINESS::setMyfontFilterTagsReceiver([&](const QVariantList& tags) { received.append(tags); });
    const QVariantList tags{QVariantMap{{"id", "301"}, {"tag_name", "海报"}, {"is_default", 1}}};
    KXHTTPBUSINESS business;

    StandinReply refused = StandinReply::error(5, "失败");
    // The refused answer carries the same tags as the good one below, so the code alone decides
    // whether they are passed on.
    refused.data = QVariantMap{{"tag", tags}};
    server().scriptAnswer("getMyTag", refused);
    business.getMyTopicWithTagversion("", onSuccess(), onFailure());
    settle("getMyTag", 1, 1);
    EXPECT_EQ(successes, 1) << "the caller sees every answer";
    EXPECT_TRUE(received.isEmpty());

    StandinReply ok;
    ok.data = QVariantMap{{"tag", tags}};
    server().scriptAnswer("getMyTag", ok);
    business.getMyTopicWithTagversion("", onSuccess(), onFailure());
    settle("getMyTag", 2, 2);
    EXPECT_EQ(successes, 2);
    ASSERT_EQ(received.size(), 1);
    EXPECT_EQ(received.front(), tags);
}

TEST_F(EndpointBehaviourTest, FollowedListStoresTheTopLevelVersionWhateverTheCode) {
    auto& defaults = UserDefaults::standard();
    KXHTTPBUSINESS business;

    StandinReply refused;
    // Two versions in one answer, 20 at the top and 99 in the data, show which one is read. The
    // error code 7 does not keep it from being stored, nor the success block from being called.
    refused.envelope = QVariantMap{{"errcode", 7},
                                   {"message", "x"},
                                   {"collect_version", "20"},
                                   {"quorvel_data", QVariantMap{{"collect_version", "99"}}}};
    server().scriptAnswer("getMyCollect", refused);
    business.GetFocusGroupsListSuceess(onSuccess(), onFailure());
    settle("getMyCollect", 1, 1);
    EXPECT_EQ(successes, 1);
    EXPECT_EQ(defaults.value("collect_version"), "20");

    StandinReply without;
    // This answer has no version at the top level, which removes the stored 20 instead of leaving
    // it in place.
    without.envelope = StandinServer::envelope(QVariantMap{{"follow", QVariantList{}}});
    server().scriptAnswer("getMyCollect", without);
    business.GetFocusGroupsListSuceess(onSuccess(), onFailure());
    settle("getMyCollect", 2, 2);
    EXPECT_EQ(successes, 2);
    EXPECT_FALSE(defaults.contains("collect_version"));

    // With nothing stored, the check sends what the service knows as no version.
    business.isUpdateGroupDataByCollectversion(defaults.value("collect_version"), onSuccess(), onFailure());
    settle("checkCollectUpdate");
    EXPECT_EQ(server().lastRequest("checkCollectUpdate")->form.value("collect_version"), "(null)");
}

TEST_F(EndpointBehaviourTest, TagListOperationHandsOverOnlyTheTags) {
    KXHTTPBUSINESS business;
    QList<QVariant> got;
    // Takes the tags themselves, not the whole answer, so these calls do not add to successes.
    VariantBlock collect = [&](const QVariant& v) { got.append(v); };

    business.GetTagListSuceess(collect, onFailure());
    ASSERT_TRUE(waitUntil([&] { return got.size() == 1; }));
    EXPECT_EQ(got[0].typeId(), QMetaType::QVariantList);
    EXPECT_FALSE(got[0].toList().isEmpty());

    // Two ways to have no tags: an error with empty data, and a success without data. Both still
    // call the first block, with an invalid variant and not an empty list, and neither counts as a
    // failure.
    StandinReply noTags = StandinReply::error(3, "无数据");
    noTags.data = QVariantMap{};
    server().scriptAnswer("getTag", noTags);
    business.GetTagListSuceess(collect, onFailure());
    StandinReply noData;
    noData.envelope = QVariantMap{{"errcode", 0}, {"message", "ok"}};
    server().scriptAnswer("getTag", noData);
    business.GetTagListSuceess(collect, onFailure());
    ASSERT_TRUE(waitUntil([&] { return got.size() == 3; }));
    EXPECT_FALSE(got[1].isValid());
    EXPECT_FALSE(got[2].isValid());
    EXPECT_EQ(failures, 0);
}

TEST_F(EndpointBehaviourTest, LoginWithAnEmptyNameUsesTheStoredToken) {
    Keychain::shared().remove("token");  // no one signed in, whatever an earlier test stored
    KXHTTPBUSINESS business;
    business.LoginWithName("", "", onSuccess(), onFailure());
    testing_support::requestsSentSoFarAnswered();  // a sign-in sent before it would have been answered
    testing_support::poolWorkDone();
    EXPECT_TRUE(server().requests("login").isEmpty());
    // With no name and no token there is nothing to sign in with, and the caller hears nothing:
    // neither block runs.
    EXPECT_EQ(successes + failures, 0);

    ASSERT_TRUE(Keychain::shared().setValue("token", "tok-7f3a"));
    business.LoginWithName("", "", onSuccess(), onFailure());
    settle("login", 1, 1);
    EXPECT_EQ(successes, 1);
    const StandinRequest r = *server().lastRequest("login");
    // The empty name and password are sent as they are; the token goes in a field of its own.
    EXPECT_EQ(r.form.value("name"), "");
    EXPECT_EQ(r.form.value("password"), "");
    EXPECT_EQ(r.form.value("token"), "tok-7f3a");
    EXPECT_EQ(r.form.value("tag"), "114");
}

TEST_F(EndpointBehaviourTest, CrashReportIsLabelledAndSentAsThisClient) {
    auto& global = KXGlobalDataBase::sharedKXGlobalDataBase();
    KXHTTPBUSINESS business;

    // A label from some earlier action, which the crash report has to replace.
    global.setError_tag("安装包下载");
    // The identifier line stands in the middle of the report, as in a real one, so it has to be
    // found inside the text and not just at its start.
    const QString report = "Process:         velvo [4242]\n" + KXHTTPBUSINESS::crashReportIdentifierLine() +
                           "\nException Type:  SIGSEGV\n";
    business.upLoadActivationErrorWithClientName("", "", "mac", report, onSuccess(), onFailure());
    settle("clientError");
    StandinRequest r = *server().lastRequest("clientError");
    EXPECT_EQ(r.form.value("error_tag"), "程序崩溃");
    EXPECT_EQ(r.form.value("platform"), "qz_mac") << "the common parameter wins";
    EXPECT_EQ(r.form.value("error_info"), report);
    EXPECT_EQ(global.error_tag(), "程序崩溃");

    // Set again because the crash report changed the shared record as well. A text without the
    // identifier line keeps the label it finds.
    global.setError_tag("安装包下载");
    business.upLoadActivationErrorWithClientName("", "", "mac", "timed out", onSuccess(), onFailure());
    settle("clientError", 2);
    r = *server().lastRequest("clientError");
    EXPECT_EQ(r.form.value("error_tag"), "安装包下载");
}

TEST_F(EndpointBehaviourTest, BlocksRunAfterTheBusinessObjectIsGone) {
    // The delay lets the business object go out of scope before this answer arrives. The other
    // request breaks off, so both the success and the failure block are tried without a live
    // object.
    server().scriptAnswer("getInfo", StandinReply::delayed(300));
    server().scriptAnswer("version", StandinReply::reset());
    {
        KXHTTPBUSINESS business;
        business.getFontDetailInfoByFontid(1001, onSuccess(), onFailure());
        business.getNewAppVersionInfoSuceess(onSuccess(), onFailure());
    }
    ASSERT_TRUE(waitUntil([&] { return successes + failures == 2; }));
    testing_support::requestsSentSoFarAnswered();
    testing_support::poolWorkDone();  // a second block of either would have come
    EXPECT_EQ(successes, 1);
    EXPECT_EQ(failures, 1);
    EXPECT_EQ(answer.value("quorvel_data").toMap().value("font_name"), "墨韵宋体");
}

TEST_F(EndpointBehaviourTest, APageGoneBeforeTheAnswerGetsNoBlockButTheOperationStillStores) {
    auto& defaults = UserDefaults::standard();
    // A value different from the 21 in the answer, so that the later check shows it was really
    // stored.
    defaults.setValue("collect_version", "1");
    StandinReply folders = StandinReply::delayed(200);
    folders.data = QVariantMap{{"collect_version", 21}};
    server().scriptAnswer("getMyTag", folders);
    server().scriptAnswer("version", StandinReply::reset());
    server().scriptAnswer("getInfo", StandinReply::delayed(200));

    // The object given to the constructor stands for a page. Once it is gone, blocks for its
    // requests must not run, while what the operation itself stores is still stored.
    auto gone = std::make_unique<QObject>();
    QObject staying;
    KXHTTPBUSINESS business(gone.get());
    business.GetCollectGroupsListSuceess(onSuccess(), onFailure());
    business.getNewAppVersionInfoSuceess(onSuccess(), onFailure());  // ends in the failure block
    // The business object here is a temporary that ends with the statement; the page it was given
    // lives on, and that decides whether the block runs.
    KXHTTPBUSINESS(&staying).getFontDetailInfoByFontid(1001, onSuccess(), onFailure());
    // The test has not waited since the calls above, and the two delayed answers are still to come
    // when the page goes.
    gone.reset();
    ASSERT_TRUE(waitUntil([&] { return successes == 1; }));
    EXPECT_TRUE(waitUntil([&] { return defaults.value("collect_version").toInt() == 21; }));
    settle("version");
    testing_support::poolWorkDone();  // the answers decoded beside the main thread have come too
    EXPECT_EQ(successes, 1) << "only the living page's answer";
    EXPECT_EQ(failures, 0);
    EXPECT_EQ(defaults.value("collect_version").toInt(), 21);

    // A business object whose context is gone already sends, and calls nothing.
    business.getFontDetailInfoByFontid(1001, onSuccess(), onFailure());
    // The second request shows that the call was sent; the count below stays at the one success
    // from before.
    settle("getInfo", 2);
    EXPECT_EQ(successes, 1);
}

TEST_F(EndpointBehaviourTest, ABusinessObjectOfAPoolThreadAnswersOnTheMainThreadAndLetsGo) {
    // Atomic because the pool thread and the main thread both take part: the connection and the
    // request are made on the one, while the test reads the values on the other.
    std::atomic<bool> transportGone{false};
    std::atomic<bool> answeredOnMain{false};
    std::atomic<int> blocks{0};
    Dispatch::async(Dispatch::Priority::Background, [&] {
        // Lives on the pool thread's stack and is gone when this function returns, which does not
        // wait for the answer.
        KXHTTPBUSINESS business;
        QObject::connect(business.REQUEST().get(), &QObject::destroyed, [&] { transportGone = true; });
        business.getUsderExtendInfoSuceess(
            [&](const QVariantMap&) {
                // Set before the counter, so a test that sees blocks at 1 also sees the final
                // value of this flag.
                answeredOnMain = Dispatch::isMainThread();
                ++blocks;
            },
            [&](const KXHTTPError&) { ++blocks; });
    });
    // Waiting for both also keeps the locals alive, since the blocks and the destroyed handler
    // refer to them.
    ASSERT_TRUE(waitUntil([&] { return blocks == 1 && transportGone; }));
    EXPECT_TRUE(answeredOnMain);
}

TEST_F(EndpointBehaviourTest, EnterprisePackageSize) {
    server().addDownload("evip.zip", StandinDownload{QByteArray(1048576, 'z'), {}, "evip.zip"});
    // The defaults are values that no expected result has for a length, so an entry that was not
    // filled in would show.
    struct Result {
        qint64 length = -1;
        bool error = false;
    };
    QList<Result> results;
    // Shared by all three queries, so the size of results counts every end, wanted or not.
    auto collect = [&](qint64 length, const std::optional<KXHTTPError>& error) {
        results.append({length, error.has_value()});
    };

    auto tool = std::make_unique<KXEnterpriseTool>();
    tool->getUrlFileLength(server().downloadUrl("evip.zip"), collect);
    tool.reset();  // the query needs no live tool
    ASSERT_TRUE(waitUntil([&] { return results.size() == 1; }));
    EXPECT_EQ(results[0].length, 1048576);
    EXPECT_FALSE(results[0].error);
    EXPECT_EQ(server().downloadCount("evip.zip"), 0) << "a HEAD request, no download";

    // A refused address and a closed port both end in the error, once each.
    KXEnterpriseTool other;
    other.getUrlFileLength(server().downloadUrl("missing.zip"), collect);
    const testing_support::ReservedPort closed;
    ASSERT_GT(closed.port(), 0);
    other.getUrlFileLength(QString("http://127.0.0.1:%1/evip.zip").arg(closed.port()), collect);
    ASSERT_TRUE(waitUntil([&] { return results.size() == 3; }, 8000));
    testing_support::requestsSentSoFarAnswered();  // a second end of any would have come
    ASSERT_EQ(results.size(), 3);
    // The two failures may come in either order, so both entries are checked for the same outcome:
    // length 0 together with an error.
    for (int i = 1; i < 3; ++i) {
        EXPECT_EQ(results[i].length, 0);
        EXPECT_TRUE(results[i].error);
    }

    other.browserDownloadZipWithUrlpath(QString());  // nothing to open, nothing happens
}

}  // namespace
