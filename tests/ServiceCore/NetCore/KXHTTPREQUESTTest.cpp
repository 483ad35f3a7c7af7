// The transport against the stand-in service: signature, common parameters,
// and the common handling of every kind of answer.

#include "Platform/Clock/Clock.h"
#include "Platform/Config/AppConfig.h"
#include "Platform/Defaults/UserDefaults.h"
#include "Platform/Dispatch/Dispatch.h"
#include "Platform/Fetch/DocumentFetch.h"
#include "Platform/Fetch/FetchArrivals.h"
#include "Platform/Fetch/ReplySizeLimit.h"
#include "Platform/Keychain/Keychain.h"
#include "Platform/Paths/KXPaths.h"
#include "ServiceCore/DataCore/KXFileManager.h"
#include "ServiceCore/NetCore/KXHTTPREQUEST.h"
#include "TransportTestSupport.h"
#include "standin/StandinServer.h"
#include "support/EndlessAnswer.h"
#include "support/LaterMarkers.h"
#include "support/TestSupport.h"
#include "support/Warnings.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QMutex>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QThread>
#include <atomic>
#include <iostream>

namespace {

class TransportTest : public ::testing::Test {
  protected:
    void SetUp() override {
        qputenv("VELVO_KEYCHAIN", "memory");
        ASSERT_TRUE(standin.isRunning());
    }

    // Posts and waits for the one block that runs.
    struct Outcome {
        int successCalls = 0;
        int failCalls = 0;
        QVariantMap answer;
        // Filled only by the fail block; after a success it keeps its default value.
        KXHTTPError error;
    };
    // Takes the parameters by value because the transport adds the common ones and the signature
    // to the dictionary it is given. The caller's literal stays as written.
    Outcome post(const QString& path, QVariantMap parameter) {
        // Shared with both blocks, so one that runs after this function has returned still writes
        // to live memory.
        auto out = std::make_shared<Outcome>();
        KXHTTPREQUEST request;
        request.PostJsonWithURLString(
            KXHTTPREQUEST::serviceBaseUrl() + path, parameter,
            [out](const QVariantMap& answer) {
                ++out->successCalls;
                out->answer = answer;
            },
            [out](const KXHTTPError& error) {
                ++out->failCalls;
                out->error = error;
            });
        // EXPECT and not ASSERT, since gtest's ASSERT can't be used in a function that returns a
        // value. After a time-out both counts come back as 0 and fail the caller's checks.
        EXPECT_TRUE(waitUntil([&] { return out->successCalls + out->failCalls > 0; }, 15000));
        // A second block would show up by now.
        testing_support::requestsSentSoFarAnswered();
        testing_support::poolWorkDone();
        return *out;
    }

    ScopedStandin standin;
};

TEST(TransportSignature, GoldenSecretOfAFixedDictionary) {
    // The signature depends on this text as well as on the dictionary, so it is fixed here for the
    // expected digest to hold, and the override is taken back at the end of the test.
    AppConfig::setOverride("request_sign_text", "0123456789");
    const QVariantMap dictionary{{"tag", "163"},         {"fontid", 12}, {"UIID", "UI-1"}, {"token", ""},
                                 {"platform", "qz_mac"}, {"Zeta", "z"},  {"_u", "x"},      {"a b", "中文 &="},
                                 {"tag2", "t"},          {"price", 1.5}, {"flag", true}};
    // Keys by character code (upper case, "_", lower case; a prefix first), values as plain text.
    EXPECT_EQ(KXHTTPREQUEST::dictionaryToMD5HexSting(dictionary), "c22f9a171600c8ad4c6b5b4cf9d399f9");
    // The stand-in signs the form it receives: every value as text.
    QVariantMap form;
    // The transport signs typed values such as 12, 1.5 and true, but a form carries only text.
    // Converting each value with formText and getting the same digest shows that both ends sign
    // the same characters.
    for (auto it = dictionary.cbegin(); it != dictionary.cend(); ++it)
        form.insert(it.key(), KXHTTPREQUEST::formText(it.value()));
    EXPECT_EQ(StandinServer::expectedSecret(form), "c22f9a171600c8ad4c6b5b4cf9d399f9");
    EXPECT_TRUE(KXHTTPREQUEST::md5HexDigest("").isNull());
    AppConfig::setOverride("request_sign_text", QVariant());
}

TEST(TransportSignature, SubstituteMachineAddressUsesTheCalendarYearAndIsStoredOnce) {
    qputenv("VELVO_KEYCHAIN", "memory");
    // 30 December 2024 already belongs to week-year 2025.
    FakeClock clock(QDateTime(QDate(2024, 12, 30), QTime(10, 0, 0)));
    // Returns 42 whatever bound it is asked for, and checks that the caller asks for 9999. With
    // the fixed clock this makes the generated address a constant.
    FakeRandom random([](quint32 bound) {
        EXPECT_EQ(bound, 9999u);
        return 42u;
    });
    Clock::setCurrent(&clock);
    Random::setCurrent(&random);
    // A format using the week-based year would print 2025 here, so this date tells the two kinds
    // of year apart.
    EXPECT_EQ(KXHTTPREQUEST::getCurrentTimes(), "2024-12-30 10:00:00");

    UserDefaults::standard().remove("macAddress");  // stored by an earlier request of the process
    const QVariantMap first = KXHTTPREQUEST::getPostParamWithTag("130");
    EXPECT_EQ(first.value("mac").toString(), "f1c485b8651ab24484540d5d0ae70545");
    // An address generated anew would now be built from another time. Getting the same value
    // therefore shows that the second request used the stored one.
    clock.advanceSecs(5);
    const QVariantMap second = KXHTTPREQUEST::getPostParamWithTag("130");
    EXPECT_EQ(second.value("mac"), first.value("mac"));
    // Reading the defaults back from disk drops what is only held in memory, so the check below
    // sees the written value.
    UserDefaults::standard().reload();  // it was written to disk at once
    EXPECT_EQ(UserDefaults::standard().string("macAddress"), first.value("mac").toString());

    // The fakes are local objects and the process holds pointers to them, so both must be taken
    // back before the test returns.
    Clock::setCurrent(nullptr);
    Random::setCurrent(nullptr);
}

TEST_F(TransportTest, PostCarriesTheCommonParametersAndAValidSignature) {
    UserDefaults& defaults = UserDefaults::standard();
    defaults.setValue("UIID", "machine-1");
    defaults.setValue("macType", "ThinkPad X1");
    defaults.setValue("macAddress", "aa:bb:cc:dd:ee:ff");
    defaults.setValue("typeFrom", "official");
    defaults.setValue("appVersion", "1.2.3");
    defaults.setValue("SystemVersion", "Debian 12");
    // No "dataVersion" stored: the key is left out even when the caller set it.
    // Nor a token (earlier tests of the process may have stored both).
    defaults.remove("dataVersion");
    // Removed so that the form checked below is the one of a signed-out user; a token is stored
    // further down for the other case.
    Keychain::shared().remove("token");
    standin->setDefaultAnswer("getInfo", StandinServer::envelope(QVariantMap{{"fontid", 7}}));

    // Tries three things beside the tag: a number, which must travel as text; data_version, which
    // is dropped because no dataVersion is stored; and an invalid value, whose key must not be
    // sent at all.
    QVariantMap parameter{{"tag", "163"}, {"fontid", 7}, {"data_version", "9"}, {"gone", QVariant()}};
    KXHTTPREQUEST request;
    bool done = false;
    QVariantMap answer;
    request.PostJsonWithURLString(
        KXHTTPREQUEST::serviceBaseUrl() + "getInfo", parameter,
        [&](const QVariantMap& a) {
            done = true;
            answer = a;
        },
        [&](const KXHTTPError&) { done = true; });
    // The caller's dictionary is signed in place.
    EXPECT_EQ(parameter.value("secret").toString().size(), 32);
    ASSERT_TRUE(waitUntil([&] { return done; }));
    EXPECT_EQ(answer.value("quorvel_data").toMap().value("fontid").toInt(), 7);

    const auto sent = standin->lastRequest("getInfo");
    ASSERT_TRUE(sent);
    EXPECT_TRUE(sent->signatureValid);
    const QVariantMap expected{{"tag", "163"},
                               {"fontid", "7"},
                               {"UIID", "machine-1"},
                               {"token", ""},
                               {"system", "ThinkPad X1"},
                               {"platform", "qz_mac"},
                               {"mac", "aa:bb:cc:dd:ee:ff"},
                               {"source_type", "official"},
                               {"version", "1.2.3"},
                               {"SystemVersion", "Debian 12"},
                               {"secret", parameter.value("secret")}};
    // Compares the whole form, so an unexpected extra key fails the test just as a missing one
    // does.
    EXPECT_EQ(sent->form, expected);

    // A stored token travels as `token`.
    Keychain::shared().setValue("token", "tok-123");
    // Builds the complete, signed dictionary without sending anything, so the effect of the stored
    // token can be checked directly.
    const QVariantMap signedIn = KXHTTPREQUEST::getPostParamWithTag("136");
    EXPECT_EQ(signedIn.value("token").toString(), "tok-123");
    EXPECT_EQ(signedIn.value("tag").toString(), "136");
    EXPECT_EQ(signedIn.value("secret").toString(), StandinServer::expectedSecret(signedIn));
}

TEST_F(TransportTest, RequestsFromAnyThreadAnswerOnTheMainThread) {
    standin->setDefaultAnswer("ping", StandinServer::envelope());
    // Atomic because the blocks and the waiting test could run on different threads if the
    // transport broke the rule tested here.
    std::atomic<bool> successOnMain{false};
    std::atomic<int> calls{0};
    // The worker runs no event loop and ends as soon as the request is handed over. The request
    // object and its parameters are gone by then, so the answer must not depend on either.
    QThread* worker = QThread::create([&] {
        KXHTTPREQUEST request;
        QVariantMap parameter{{"tag", "999"}};
        request.PostJsonWithURLString(
            KXHTTPREQUEST::serviceBaseUrl() + "ping", parameter,
            [&](const QVariantMap&) {
                // Written before the counter goes up, so once the test sees a call this flag
                // already has its value.
                successOnMain = Dispatch::isMainThread();
                ++calls;
            },
            [&](const KXHTTPError&) { ++calls; });
    });
    worker->start();
    ASSERT_TRUE(waitUntil([&] { return calls.load() > 0; }));
    // A QThread must not be deleted while it runs, so its end is awaited first.
    worker->wait();
    delete worker;
    EXPECT_TRUE(successOnMain);
    EXPECT_EQ(calls, 1);
}

TEST_F(TransportTest, StandinRefusesABadSignature) {
    // A plain network manager is used because KXHTTPREQUEST would sign the form correctly by
    // itself.
    QNetworkAccessManager manager;
    QNetworkRequest request(QUrl(standin.baseUrl() + "getInfo"));
    request.setHeader(QNetworkRequest::ContentTypeHeader, "application/x-www-form-urlencoded");
    QVariantMap form = KXHTTPREQUEST::getPostParamWithTag("163");
    // The secret was made for the full set of common parameters. The body sends just tag and token
    // with it and adds one character to the secret, so it can't match.
    std::unique_ptr<QNetworkReply> reply(
        manager.post(request, "tag=163&token=&secret=" + form.value("secret").toByteArray() + "x"));
    ASSERT_TRUE(waitUntil([&] { return reply->isFinished(); }));
    EXPECT_EQ(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 403);
    ASSERT_TRUE(standin->lastRequest("getInfo"));
    EXPECT_FALSE(standin->lastRequest("getInfo")->signatureValid);
}

// One row per kind of answer: which block runs and what the transport does after.
struct MatrixCase {
    // Appears in the trace of a failing check, which tells the rows of the table apart.
    const char* name;
    std::function<void(StandinServer&)> script;
    // True means the success block runs. That is so for each readable JSON object, even one
    // carrying an error code; the fail block is for answers that don't arrive or can't be used.
    bool success;
    // Whether the error record afterwards holds the parameters of the request.
    bool stored;
    bool signOut;
    // Whether a warning with the answer's own message is shown to the user.
    bool hud;
};

// Sends the same request against one kind of answer after another and compares the side effects
// with the row. An absent code or 0 has none; 122 is stored and signs the user out; 126 warns
// without being stored; an answer tagged 147 is stored without a warning; other codes are stored
// and warned about. Answers that can't be used go to the fail block and are stored without a
// warning.
TEST_F(TransportTest, ErrorMatrix) {
    const QVariantMap data{{"k", "v"}};
    const std::vector<MatrixCase> cases = {
        {"errcode absent",
         [&](StandinServer& s) {
             StandinReply r;
             r.envelope = QVariantMap{{"message", "ok"}, {"quorvel_data", data}};
             s.scriptAnswer("matrix", r);
         },
         true, false, false, false},
        {"errcode 0", [&](StandinServer& s) { s.scriptAnswer("matrix", StandinReply::error(0, "ok")); }, true,
         false, false, false},
        {"errcode 122 signs out",
         [&](StandinServer& s) { s.scriptAnswer("matrix", StandinReply::error(122, "登录失效")); }, true,
         true, true, false},
        {"errcode 126 only warns",
         [&](StandinServer& s) { s.scriptAnswer("matrix", StandinReply::error(126, "提示126")); }, true,
         false, false, true},
        {"tag 147 with an error",
         [&](StandinServer& s) {
             StandinReply r = StandinReply::error(5, "等待扫码");
             r.envelope = QVariantMap{{"tag", "147"}, {"quorvel_data", data}};
             s.scriptAnswer("matrix", r);
         },
         true, true, false, false},
        {"another code",
         [&](StandinServer& s) { s.scriptAnswer("matrix", StandinReply::error(7, "参数错误")); }, true, true,
         false, true},
        {"string errcode",
         [&](StandinServer& s) {
             // The code arrives as text here and must be treated like the number 9, not like an
             // absent code.
             StandinReply r;
             r.envelope = QVariantMap{{"errcode", "9"}, {"message", "九"}, {"quorvel_data", data}};
             s.scriptAnswer("matrix", r);
         },
         true, true, false, true},
        {"HTTP 500", [&](StandinServer& s) { s.scriptAnswer("matrix", StandinReply::status(500)); }, false,
         true, false, false},
        {"connection reset", [&](StandinServer& s) { s.scriptAnswer("matrix", StandinReply::reset()); },
         false, true, false, false},
        {"malformed body", [&](StandinServer& s) { s.scriptAnswer("matrix", StandinReply::malformed()); },
         false, true, false, false},
        {"empty body",
         [&](StandinServer& s) {
             StandinReply r;
             r.rawBody = QByteArray();
             s.scriptAnswer("matrix", r);
         },
         false, true, false, false},
        {"unacceptable content type",
         [&](StandinServer& s) {
             StandinReply r;
             r.contentType = "application/xml";
             s.scriptAnswer("matrix", r);
         },
         false, true, false, false},
        {"JSON that is not an object",
         [&](StandinServer& s) {
             StandinReply r;
             // Valid JSON, but an array: the success block takes a map, so this ends as a failure.
             r.rawBody = QByteArray("[1, 2]");
             s.scriptAnswer("matrix", r);
         },
         false, true, false, false},
        {"no service at all",
         [&](StandinServer&) { AppConfig::setOverride("service_base_url", "http://127.0.0.1:1/"); }, false,
         true, false, false},
    };

    standin->setDefaultAnswer("matrix", StandinServer::envelope(data));
    for (const MatrixCase& c : cases) {
        SCOPED_TRACE(c.name);
        KXHTTPREQUEST::httpServerErrorsRecorded();  // no earlier failure's record lands after the reset
        KXFileManager::sharedKXFileManager().writeEncryptDataWithDictionary(
            {{"errorinfo", ""}}, "httpServerError");  // the first error after none only creates the record
        // Both recorders are created anew for each row, so their counts belong to this row's
        // answer alone.
        RecordingAlertPresenter hud;
        HomeNotificationRecorder notes;
        c.script(standin.server());

        const Outcome out = post("matrix", {{"tag", "150"}, {"password", "hunter2"}});
        // The last row points the address at a port where nobody listens. Restoring it after each
        // request keeps the rows independent of their order.
        AppConfig::setOverride("service_base_url", standin.baseUrl());

        EXPECT_EQ(out.successCalls, c.success ? 1 : 0);
        EXPECT_EQ(out.failCalls, c.success ? 0 : 1);
        // The data reaches the caller unchanged even when the answer carries an error code, so
        // callers have to look at the code themselves.
        if (c.success) EXPECT_EQ(out.answer.value("quorvel_data").toMap(), data);
        if (!c.success) EXPECT_FALSE(out.error.localizedDescription.isEmpty());

        // The record is written on a queue of its own. Without this wait the file could be read
        // before the write.
        KXHTTPREQUEST::httpServerErrorsRecorded();
        const QVariantMap record = KXFileManager::sharedKXFileManager()
                                       .returnDecryptDataByPathKey("httpServerError")
                                       .value_or(QVariantMap());
        // The reset at the top of the round leaves a record without this key, so its presence
        // means that this row's answer was stored.
        EXPECT_EQ(record.contains("param"), c.stored);
        if (c.stored) {
            const QVariantMap param = record.value("param").toMap();
            EXPECT_EQ(param.value("tag").toString(), "150");
            // The caller passed no mac, so finding one shows that the record holds the completed
            // parameters, from which token, secret and password were then taken out.
            EXPECT_TRUE(param.contains("mac"));
            EXPECT_FALSE(param.contains("token"));
            EXPECT_FALSE(param.contains("secret"));
            EXPECT_FALSE(param.contains("password"));
            // An answer with an error code is recorded with the server's message, a failed
            // transfer with the transport's own description.
            const QString message =
                c.success ? out.answer.value("message").toString() : out.error.localizedDescription;
            EXPECT_TRUE(record.value("errorinfo").toString().contains(":" + message + "\n"))
                << record.value("errorinfo").toString().toStdString();
        }

        EXPECT_EQ(notes.posts.size(), c.signOut ? 1 : 0);
        if (c.signOut) EXPECT_EQ(notes.posts.value(0), KXHomeNotification::loginOutPayload());
        // ASSERT, because the first entry is read by index just below.
        ASSERT_EQ(hud.huds.size(), c.hud ? 1 : 0);
        if (c.hud) {
            EXPECT_EQ(hud.huds[0].first, KXAlertPresenter::HudWarning);
            EXPECT_EQ(hud.huds[0].second, out.answer.value("message").toString());
        }
    }
}

TEST_F(TransportTest, ErrorRecordNestsThePreviousRecordAndKeepsNoSecrets) {
    // Lets writes still queued by earlier tests finish before the file is removed; one arriving
    // later would bring a record back.
    KXHTTPREQUEST::httpServerErrorsRecorded();
    KXFileManager::sharedKXFileManager().removeFileByPathkey("httpServerError");
    const QVariantMap param{{"tag", "117"},     {"phone", "13800000000"}, {"code", "4321"},
                            {"password", "pw"}, {"token", "tok"},         {"secret", "s"}};
    // With no record on disk the first call only creates one: its message and parameters are not
    // kept, as the check below shows.
    KXHTTPREQUEST::writeHttpServerError("first", param);
    EXPECT_EQ(KXFileManager::sharedKXFileManager().returnDecryptDataByPathKey("httpServerError"),
              (QVariantMap{{"errorinfo", ""}}));

    FakeClock clock(QDateTime(QDate(2025, 3, 4), QTime(5, 6, 7)));
    Clock::setCurrent(&clock);
    KXHTTPREQUEST::writeHttpServerError("second", param);
    KXHTTPREQUEST::writeHttpServerError("third", param);
    Clock::setCurrent(nullptr);

    const QVariantMap record = KXFileManager::sharedKXFileManager()
                                   .returnDecryptDataByPathKey("httpServerError")
                                   .value_or(QVariantMap());
    // The tag and the phone number stay, while code, password, token and secret are left out of
    // the stored parameters.
    EXPECT_EQ(record.value("param").toMap(), (QVariantMap{{"tag", "117"}, {"phone", "13800000000"}}));
    const QString info = record.value("errorinfo").toString();
    // The newest entry leads with its time and message, and the JSON text of the record before it
    // follows after the line break.
    EXPECT_TRUE(info.startsWith("2025-03-04 05:06:07:third\n{")) << info.toStdString();
    // The line break after the older message is looked for as a backslash and an n: being inside a
    // JSON string, it was escaped once.
    EXPECT_TRUE(info.contains("2025-03-04 05:06:07:second\\n")) << info.toStdString();
    // Searches the whole text, so values kept by an older, nested record would be found as well as
    // those of the newest.
    for (const char* secret : {"4321", "hunter", "tok", "\"pw\""})
        EXPECT_FALSE(info.contains(secret)) << secret;
}

TEST_F(TransportTest, ErrorRecordStaysSmallThroughARunOfErrors) {
    KXFileManager::sharedKXFileManager().removeFileByPathkey("httpServerError");
    const QVariantMap param{{"tag", "117"}, {"ticket", "wx-ticket-0001"}};
    // Each new record would carry the one before as escaped text. A quotation mark then takes 2
    // characters after one nesting, 4 after two and 1024 after ten, so sixty errors kept in full
    // could not be stored.
    for (int i = 0; i < 60; ++i) KXHTTPREQUEST::writeHttpServerError(QString("poll %1").arg(i), param);
    const QString info = KXFileManager::sharedKXFileManager()
                             .returnDecryptDataByPathKey("httpServerError")
                             .value_or(QVariantMap())
                             .value("errorinfo")
                             .toString();
    EXPECT_TRUE(info.contains(":poll 59\n{")) << "the newest error leads";
    EXPECT_TRUE(info.contains(":poll 58")) << "the one before is nested";
    EXPECT_LT(info.size(), 64 * 1024) << "nesting doubles escapes; the record must not grow with every error";
}

TEST_F(TransportTest, CancelRequestEndsRunningPostsInTheirFailBlock) {
    // The delay of 1.5 seconds leaves time to cancel while the answer is still outstanding.
    StandinReply slow = StandinReply::delayed(1500);
    standin->scriptAnswer("slow", slow);
    standin->setDefaultAnswer("slow", StandinServer::envelope());
    KXHTTPREQUEST request;
    int success = 0, fail = 0;
    QVariantMap parameter{{"tag", "101"}};
    request.PostJsonWithURLString(
        KXHTTPREQUEST::serviceBaseUrl() + "slow", parameter, [&](const QVariantMap&) { ++success; },
        [&](const KXHTTPError&) { ++fail; });
    // Waits until the server has received the request, so that the cancel meets a post really
    // under way and not one still to be sent.
    ASSERT_TRUE(waitUntil([&] { return standin->lastRequest("slow").has_value(); }));
    request.cancelRequest();
    ASSERT_TRUE(waitUntil([&] { return fail > 0; }));
    testing_support::requestsSentSoFarAnswered();
    testing_support::poolWorkDone();  // the cancelled answer would have come
    EXPECT_EQ(success, 0);
    // Cancelling is reported and not silent: the caller gets its one fail block and can tidy up
    // there.
    EXPECT_EQ(fail, 1);
}

// A valid answer of about size bytes, made as it is sent; offered then holds
// how far the server got before the client hung up or the body ended.
StandinStream growingAnswer(int errcode, qint64 size, std::shared_ptr<std::atomic<qint64>> offered = {}) {
    // Builds a JSON object from a head, a row repeated up to the wanted size and a tail that
    // closes it. The errcode goes into the head, so one generator serves both plain successes and
    // answers that make the transport warn.
    StandinStream stream = standinGrowingJson(
        QByteArrayLiteral("{\"errcode\":") + QByteArray::number(errcode) +
            QByteArrayLiteral(",\"message\":\"slow down\",\"quorvel_data\":{\"rows\":["),
        QByteArrayLiteral("{\"fontid\":1,\"fontname\":\"0123456789abcdef0123456789abcdef\"}"),
        QByteArrayLiteral("]}}"), size);
    // The old generator is copied into the new lambda before the assignment replaces it, so the
    // wrapper calls the original and not itself.
    if (offered)
        stream.next = [next = stream.next, offered](qint64 offset) {
            offered->store(offset);
            return next(offset);
        };
    return stream;
}

using testing_support::loopbackBuffers;

// Past the bound an answer is not read on, whether its length is announced
// (it is refused at its headers) or not (at the bound): one failure, with
// its reason, and the error is stored as any transport failure is.
TEST_F(TransportTest, AnAnswerPastTheSizeBoundIsRefusedOnceWithoutBeingReadOn) {
    KXFileManager::sharedKXFileManager().writeEncryptDataWithDictionary({{"errorinfo", ""}},
                                                                        "httpServerError");
    struct Case {
        const char* name;
        std::optional<qint64> announced;
        // The server's offset must stay below this. With an announced length the bound itself is
        // enough, as the client refuses at the headers; otherwise the limit allows for what the
        // buffers take in.
        qint64 hungUpBefore;
        bool chunked = false;
        QByteArray contentType = "application/octet-stream";
    };
    const qint64 bound = KXHTTPREQUEST::kAnswerMaxBytes;
    // Unannounced, the server may get as far as the bound and the buffers
    // between the two ends (on loopback they grow to tens of megabytes).
    const qint64 unannouncedLimit = bound + loopbackBuffers() + (qint64(1) << 20);
    const Case cases[] = {
        {.name = "announced", .announced = qint64(3) << 30, .hungUpBefore = bound},
        {.name = "unannounced", .announced = std::nullopt, .hungUpBefore = unannouncedLimit},
        {.name = "chunked", .announced = std::nullopt, .hungUpBefore = unannouncedLimit, .chunked = true},
        {.name = "chunked, compressed if the client asks for it",
         .announced = std::nullopt,
         .hungUpBefore = unannouncedLimit,
         .chunked = true,
         .contentType = "application/json"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto offered = std::make_shared<std::atomic<qint64>>(0);
        // Past the limit the server holds the answer open until the client is
        // done: a client reading on to the end would never end.
        auto released = std::make_shared<std::atomic<bool>>(false);
        StandinReply reply;
        // The size asked for lies a full bound above the limit, so the generator can't run out
        // before the waiting stage below begins.
        reply.stream = growingAnswer(0, unannouncedLimit + bound, offered);
        reply.stream->next = [next = reply.stream->next, released, unannouncedLimit](qint64 offset) {
            if (offset < unannouncedLimit) return next(offset);
            // Checks every 10 ms whether the client is done, for at most 120 seconds, so a failing
            // test can't keep the server waiting for good. The empty block after that ends the
            // answer.
            for (int waited = 0; !*released && waited < 120'000; waited += 10) QThread::msleep(10);
            return QByteArray();
        };
        reply.stream->announcedLength = c.announced;
        reply.stream->chunked = c.chunked;
        reply.contentType = c.contentType;
        standin->scriptAnswer("huge", reply);
        // Must exist before the request is sent, so that it collects the warning the refusal logs.
        Warnings warnings;
        const Outcome out = post("huge", {{"tag", "101"}});
        *released = true;
        // Exactly one refusal may be logged per answer; the checks below want it to name the path
        // and the bound.
        const QStringList refusals = Warnings::take().filter("refused");
        ASSERT_EQ(refusals.size(), 1) << refusals.join('\n').toStdString();
        EXPECT_TRUE(refusals.front().contains("/huge")) << refusals.front().toStdString();
        EXPECT_TRUE(refusals.front().contains(QString::number(bound))) << refusals.front().toStdString();
        EXPECT_EQ(out.successCalls, 0);
        ASSERT_EQ(out.failCalls, 1);
        EXPECT_EQ(out.error.code, KXHTTPError::TooLarge);
        EXPECT_EQ(out.error.localizedDescription,
                  QStringLiteral("The answer is larger than %1 bytes").arg(bound));
        // The offset shows how far the server really got. Without it, a client that read
        // everything and reported the failure afterwards would pass.
        EXPECT_LT(offered->load(), c.hungUpBefore);
        // The record is written on its own queue, so it is complete only after this wait.
        KXHTTPREQUEST::httpServerErrorsRecorded();  // the record is written on its own queue
        const QString stored = KXFileManager::sharedKXFileManager()
                                   .returnDecryptDataByPathKey("httpServerError")
                                   ->value("errorinfo")
                                   .toString();
        EXPECT_TRUE(stored.contains(out.error.localizedDescription));
    }
}

// An answer compressed although the request asked for it as it is, as a
// broken server may send it, is decoded, chunked or ended by the connection.
TEST_F(TransportTest, AnAnswerCompressedUnaskedIsDecoded) {
    for (const bool chunked : {true, false}) {
        SCOPED_TRACE(chunked ? "chunked" : "ended by the connection");
        StandinReply reply;
        // Far below the size bound, so decoding is the only thing tested here.
        reply.stream = growingAnswer(0, 300 * 1024);
        reply.stream->gzip = true;
        reply.stream->chunked = chunked;
        standin->scriptAnswer("zipped", reply);
        const Outcome out = post("zipped", {{"tag", "101"}});
        ASSERT_EQ(out.successCalls, 1) << out.error.localizedDescription.toStdString();
        // One row of the generator is 58 characters plus a separating comma, so 300 KiB hold about
        // 5200 rows. More than 1000 shows that the body was decoded well past its first blocks.
        EXPECT_GT(out.answer.value("quorvel_data").toMap().value("rows").toList().size(), 1000);
    }
}

// The documents the service publishes (lists, flags) are read whole too: an
// endless one fails once, at the bound.
TEST_F(TransportTest, AnEndlessDocumentFailsOnceAtTheBound) {
    for (const QByteArray type :
         {QByteArray(), QByteArray("application/octet-stream"), QByteArray("text/plain")}) {
        // The empty type doubles as the switch for the variant that isn't chunked and ends with
        // the connection; the two named types are sent chunked.
        const bool chunked = !type.isEmpty();
        SCOPED_TRACE(type.isEmpty() ? "ended by the connection" : "chunked " + type.toStdString());
        auto offered = std::make_shared<std::atomic<qint64>>(0);
        auto released = std::make_shared<std::atomic<bool>>(false);
        // The most an unannounced answer can get through: the bound, what the loopback buffers
        // hold and 1 MiB to spare. Beyond it the generator stops sending and waits.
        const qint64 limit = ReplySizeLimit::kAnswerMaxBytes + loopbackBuffers() + (qint64(1) << 20);
        StandinReply reply;
        reply.stream = growingAnswer(0, limit + ReplySizeLimit::kAnswerMaxBytes, offered);
        reply.stream->next = [next = reply.stream->next, released, limit](qint64 offset) {
            if (offset < limit) return next(offset);
            for (int waited = 0; !*released && waited < 120'000; waited += 10) QThread::msleep(10);
            return QByteArray();
        };
        reply.stream->chunked = chunked;
        if (chunked) reply.contentType = type;
        standin->scriptAnswer("document", reply);
        int calls = 0;
        // Starts as true, so the final check passes only if the block really reported a failure.
        bool ok = true;
        DocumentFetch::getText(
            QUrl(KXHTTPREQUEST::serviceBaseUrl() + "document"),
            [&](bool fetched, const QByteArray&) {
                ++calls;
                ok = fetched;
            },
            60'000);
        EXPECT_TRUE(waitUntil([&] { return calls > 0; }, 30'000)) << "the document was read on";
        *released = true;
        testing_support::requestsSentSoFarAnswered();
        testing_support::poolWorkDone();  // a second block would have come
        EXPECT_EQ(calls, 1);
        EXPECT_FALSE(ok);
    }
}

// Every path of the service answering chunked without end, every other one
// gzip-compressed whatever the request asked for, while the main thread is
// kept busy: each request fails once for its size, no answer is read on far
// past the bound, and the process's memory stays bounded.
TEST_F(TransportTest, EndlessAnswersOnEveryPathStopAtTheBoundWhileTheMainThreadIsBusy) {
    using namespace testing_support;
    const qint64 bound = KXHTTPREQUEST::kAnswerMaxBytes;
    const qint64 limit = bound + loopbackBuffers() + (qint64(1) << 20);
    const QStringList paths = standin->defaultAnswerPaths();
    // Guards the test itself: with an empty list each loop below would pass without checking
    // anything.
    ASSERT_GT(paths.size(), 20);
    // One path's answer with the results of its request. The answer is kept here so that it can be
    // released when all requests have ended.
    struct Flow {
        QString path;
        bool gzip;
        EndlessAnswer answer;
        int successes = 0;
        int failures = 0;
        KXHTTPError error;
    };
    // Held by pointer because the blocks keep the address of their Flow; a vector of plain values
    // would move them as it grows.
    std::vector<std::unique_ptr<Flow>> flows;
    for (const QString& path : paths) {
        // Alternates by position: the first path is plain, the second compressed, the third plain
        // again.
        const bool gzip = flows.size() % 2 == 1;
        flows.push_back(std::make_unique<Flow>(Flow{path, gzip, EndlessAnswer(limit, gzip)}));
        StandinReply reply;
        reply.stream = flows.back()->answer.stream;
        // Each request for the path gets the endless answer, so a repeated request can't fall back
        // to the ordinary one and succeed.
        standin->scriptAnswer(path, reply, StandinServer::Times::Always);
    }
    // The peak is reset before the baseline is read, so the growth computed later covers this test
    // and not the heavier ones before it.
    resetPeakMemory();
    const qint64 before = residentMemory();

    KXHTTPREQUEST request;
    for (const auto& flow : flows) {
        // A new dictionary for each post, since the transport writes the signature into the one it
        // receives.
        QVariantMap parameter{{"tag", "101"}};
        Flow* f = flow.get();
        request.PostJsonWithURLString(
            KXHTTPREQUEST::serviceBaseUrl() + f->path, parameter, [f](const QVariantMap&) { ++f->successes; },
            [f](const KXHTTPError& error) {
                ++f->failures;
                f->error = error;
            });
    }
    // Some answers must be under way before the main thread is blocked, or the pause would pass
    // with nothing arriving.
    ASSERT_TRUE(waitUntil([&] { return standin->requests().size() >= 6; }));
    // For four seconds the main thread handles no events while the server keeps sending. A bound
    // enforced only there would let the received data pile up meanwhile.
    blockFor(4000);
    // The result is kept and checked later instead of asserted here, so the answers still held
    // open are released even after a time-out.
    const bool ended = waitUntil(
        [&] {
            return std::all_of(flows.begin(), flows.end(),
                               [](const auto& f) { return f->successes + f->failures > 0; });
        },
        120'000);
    // Read before the release, so that it covers the downloads themselves and not the clean-up
    // after them.
    const qint64 growth = peakMemory() - before;
    for (const auto& f : flows) f->answer.release();
    testing_support::requestsSentSoFarAnswered();
    testing_support::poolWorkDone();  // a second block of any would have come
    EXPECT_TRUE(ended);
    std::cout << "peak memory growth: " << growth / (1 << 20) << " MB over " << flows.size() << " answers\n";
    for (const auto& f : flows) {
        SCOPED_TRACE((f->path + (f->gzip ? " (gzip)" : " (plain)")).toStdString());
        EXPECT_EQ(f->successes, 0);
        // Exactly one end per request, checked after the waits above, so a second fail block would
        // already have been counted.
        EXPECT_EQ(f->failures, 1);
        // On a loaded machine the stand-in may give up on a connection first.
        EXPECT_TRUE(f->error.code == KXHTTPError::TooLarge ||
                    f->error.code == int(QNetworkReply::RemoteHostClosedError))
            << f->error.localizedDescription.toStdString();
        // Compressed, what the kernel holds stands for far more: only a plain answer's count tells.
        if (!f->gzip) EXPECT_LT(f->answer.offered->load(), limit);
    }
    // The bound, a few answers at once and their buffers; nowhere near the gigabytes of a read without end.
    EXPECT_LT(growth, qint64(512) << 20);
}

// A large answer is decoded away from the main thread: what the main thread
// was given to do when the answer arrived runs first. The answer then reaches
// its one block; a context gone meanwhile receives nothing, while the common
// handling of the answer still happens.
TEST_F(TransportTest, ALargeAnswerIsDecodedWhileTheMainThreadGoesOn) {
    // Catches the warning that the common handling shows, which is the only visible sign of the
    // answer in the second part.
    RecordingAlertPresenter alerts;
    // Runs fn on the main thread's turn after the next answer arrived.
    QObject turns;
    // The queued connection puts fn behind the event being handled, so it runs on the main
    // thread's next turn and not inside the arrival itself. The single shot ends it after one
    // answer, so the first part's function doesn't run again in the second.
    auto onArrival = [&turns](std::function<void()> fn) {
        QObject::connect(
            &FetchArrivals::shared(), &FetchArrivals::arrived, &turns, [fn](const QUrl&) { fn(); },
            Qt::ConnectionType(Qt::QueuedConnection | Qt::SingleShotConnection));
    };
    const QString url = KXHTTPREQUEST::serviceBaseUrl() + "large";
    int successes = 0, failures = 0;
    // Adds 1 to successes only if the decoded answer has its data. Both totals are captured by
    // reference, so the function passed to onArrival can read them on its turn.
    auto count = [&](KXHTTPREQUEST& request, const QObject* context) {
        QVariantMap parameter{{"tag", "101"}};
        request.PostJsonWithURLString(
            url, parameter, [&](const QVariantMap& answer) { successes += answer.contains("quorvel_data"); },
            [&](const KXHTTPError&) { ++failures; }, context);
    };

    {
        SCOPED_TRACE("context alive");
        StandinReply reply;
        // About 4 MiB with errcode 0: large enough to be decoded on the pool, and free of any
        // error handling.
        reply.stream = growingAnswer(0, 4 << 20);
        standin->scriptAnswer("large", reply);
        KXHTTPREQUEST request;
        QObject page;
        // -1 means the turn never came, which the check for 0 below tells apart from a turn that
        // came before the answer's block.
        int seenOnTheTurn = -1;
        onArrival([&] { seenOnTheTurn = successes + failures; });
        count(request, &page);
        ASSERT_TRUE(waitUntil([&] { return successes + failures > 0; }, 15000));
        testing_support::poolWorkDone();  // a second block would have come
        EXPECT_EQ(seenOnTheTurn, 0) << "the answer was decoded before the main thread went on";
        EXPECT_EQ(successes, 1);
        EXPECT_EQ(failures, 0);
    }
    {
        SCOPED_TRACE("context gone on that turn");
        successes = failures = 0;
        StandinReply reply;
        // The same size with errcode 5, so the common handling has something to show although the
        // caller is gone.
        reply.stream = growingAnswer(5, 4 << 20);
        standin->scriptAnswer("large", reply);
        KXHTTPREQUEST request;
        auto page = std::make_unique<QObject>();
        // Destroys the context after the answer has arrived but before it is delivered, the moment
        // at which a block could still reach a page that no longer exists.
        onArrival([&] { page.reset(); });
        count(request, page.get());
        // Neither block will run, so the warning is what the test waits for.
        ASSERT_TRUE(waitUntil([&] { return !alerts.huds.isEmpty(); }, 15000));
        EXPECT_EQ(alerts.huds.first().second, "slow down");
        testing_support::poolWorkDone();  // the answer, decoded on the pool, would have come
        // Confirms that the page was destroyed on that turn; otherwise the missing blocks would
        // prove nothing.
        EXPECT_FALSE(page);
        EXPECT_EQ(successes + failures, 0);
    }
}

TEST(TransportHelpers, JsonTextAndDownloadFolder) {
    const QString json = KXHTTPREQUEST::dicToJsonString({{"a", 1}, {"b", "x"}, {"c", QVariantList{1, 2}}});
    // Each value is written as text: the number 1 becomes "1" and the list becomes the compact
    // "[1,2]", itself inside quotation marks. The keys are in order and indented by four spaces.
    EXPECT_EQ(json, "{\n    \"a\": \"1\",\n    \"b\": \"x\",\n    \"c\": \"[1,2]\"\n}");
    const QString folder = KXHTTPREQUEST::creatDirectoryWithSuggestName("ignored");
    // The name passed in has no effect on the result. Callers get the common download folder with
    // a slash at the end, ready for a file name to be added.
    EXPECT_EQ(folder, KXPaths::downloadsDir() + "/");
    // The folder exists once the call returns, so a caller can write into it without creating it.
    EXPECT_TRUE(QFileInfo(folder).isDir());
}

}  // namespace
