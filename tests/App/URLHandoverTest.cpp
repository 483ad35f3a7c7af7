// The URL-scheme hand-over: the kinds a link yields, a link that waits for
// the start-up data, handling the same link twice, and what reaches the log.

#include "App/AppDelegate.h"
#include "App/KXURLHandover.h"
#include "AppTestSupport.h"
#include "Platform/Defaults/UserDefaults.h"
#include "Platform/Keychain/Keychain.h"
#include "Platform/Paths/KXPaths.h"
#include "ServiceCore/DataCore/KXAESCrypt.h"
#include "ServiceCore/DataCore/KXDefaultsKeys.h"
#include "ServiceCore/DataCore/KXGlobalDataBase.h"
#include "ServiceCore/DataCore/KXMLog.h"
#include "ServiceCore/DataCore/KXMLogManager.h"
#include "standin/StandinServer.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QDirIterator>
#include <QUrl>

namespace {

// The stand-in's key material (its start-up data answer).
const QString kKey = "7A1C4E9B2D6F8A03";
const QString kIv = "3F8D2B6E9C1A4750";

// Makes the ciphertext the delegate is expected to decrypt; AES128DecryptWith is the call that
// produces it here, whatever its name says. A failed call gives a null string, which would turn
// the link into a bare scheme.
QString encrypt(const QByteArray& plain, const QString& key = kKey, const QString& iv = kIv) {
    const std::optional<QByteArray> cipher = KXAESCrypt::AES128DecryptWith(plain, key.toUtf8(), iv.toUtf8());
    return cipher ? QString::fromLatin1(cipher->toBase64()) : QString();
}

// A link as a web page builds it: the Base64 text percent-encoded after the scheme.
QString linkOf(const QString& text) {
    // Base64 may hold '+', '/' and '=', which toPercentEncoding escapes: a trailing "==" travels
    // as "%3D%3D".
    return "darodivivur://" + QString::fromLatin1(QUrl::toPercentEncoding(text));
}

// The token and the uid live in two stores. Signing out in these tests removes the token alone, so
// a uid left from an earlier sign-in does not count as signed in.
void signIn(const QString& uid) {
    Keychain::shared().setValue(KXKeychainItem::token, "token-of-" + uid);
    UserDefaults::standard().setValue(KXDefaultsKey::uid, uid);
}

class URLHandoverTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(standin.isRunning());
        // With the key material already stored, a link can be evaluated at once, without
        // initBaseInfo. Tests of the waiting case remove it again.
        Keychain::shared().setValue(KXKeychainItem::activate_secret_key,
                                    QVariantMap{{"key", kKey}, {"iv", kIv}});
    }
    void TearDown() override { Keychain::shared().remove(KXKeychainItem::token); }
    ScopedStandin standin;
    AppDelegate delegate;
    RecordingMainWindow mainWindow;
};

// Runs the table through one delegate. A link that cannot be decrypted gives 0, a missing token 1,
// and a foreign uid or a text that is no JSON object 2; the token counts first, so "hello" without
// a token gives 1. For the matching uid, open_type 2 gives 3, 3 gives 5 and 7 gives 4. The "too
// long" text is valid JSON after its 20000 spaces, so its 0 comes from the length.
TEST_F(URLHandoverTest, KindsOfHandover) {
    const struct {
        const char* name;
        QString text;
        const char* signedInAs;  // nullptr: no token
        bool keys;
        quint64 kind;
        // Compared for kind 3 alone; in the other rows the value is a filler.
        int fontid;
    } cases[] = {
        {.name = "no key material",
         .text = encrypt(R"({"uid": 1002, "open_type": 2, "fid": 321})"),
         .signedInAs = "1002",
         .keys = false,
         .kind = 0,
         .fontid = 0},
        {.name = "undecryptable",
         .text = "bm90IGEgY2lwaGVydGV4dA==",
         .signedInAs = "1002",
         .keys = true,
         .kind = 0,
         .fontid = 0},
        {.name = "not Base64",
         .text = "%%%<script>",
         .signedInAs = "1002",
         .keys = true,
         .kind = 0,
         .fontid = 0},
        {.name = "other key",
         .text = encrypt(R"({"uid": 1002})", "0000000000000000"),
         .signedInAs = "1002",
         .keys = true,
         .kind = 0,
         .fontid = 0},
        {.name = "too long",
         .text = encrypt(QByteArray(20000, ' ') + R"({"uid": 1002, "open_type": 3})"),
         .signedInAs = "1002",
         .keys = true,
         .kind = 0,
         .fontid = 0},
        {.name = "not JSON, signed in",
         .text = encrypt("hello"),
         .signedInAs = "1002",
         .keys = true,
         .kind = 2,
         .fontid = 0},
        {.name = "not JSON, no token",
         .text = encrypt("hello"),
         .signedInAs = nullptr,
         .keys = true,
         .kind = 1,
         .fontid = 0},
        {.name = "no token",
         .text = encrypt(R"({"uid": 1002, "open_type": 2, "fid": 321})"),
         .signedInAs = nullptr,
         .keys = true,
         .kind = 1,
         .fontid = 0},
        {.name = "other uid",
         .text = encrypt(R"({"uid": 1001, "open_type": 2, "fid": 321})"),
         .signedInAs = "1002",
         .keys = true,
         .kind = 2,
         .fontid = 0},
        {.name = "use font",
         .text = encrypt(R"({"uid": 1002, "open_type": 2, "fid": 321})"),
         .signedInAs = "1002",
         .keys = true,
         .kind = 3,
         .fontid = 321},
        {.name = "use font, texts",
         .text = encrypt(R"({"uid": "1002", "open_type": "2", "fid": "321"})"),
         .signedInAs = "1002",
         .keys = true,
         .kind = 3,
         .fontid = 321},
        {.name = "use font, bad fid",
         .text = encrypt(R"({"uid": 1002, "open_type": 2, "fid": "x; rm -rf"})"),
         .signedInAs = "1002",
         .keys = true,
         .kind = 3,
         .fontid = 0},
        {.name = "member fonts",
         .text = encrypt(R"({"uid": 1002, "open_type": 3})"),
         .signedInAs = "1002",
         .keys = true,
         .kind = 5,
         .fontid = 0},
        {.name = "refresh",
         .text = encrypt(R"({"uid": 1002, "open_type": 7})"),
         .signedInAs = "1002",
         .keys = true,
         .kind = 4,
         .fontid = 0},
        {.name = "array",
         .text = encrypt(R"([1002, 2, 321])"),
         .signedInAs = "1002",
         .keys = true,
         .kind = 2,
         .fontid = 0},
    };
    for (const auto& c : cases) {
        if (c.signedInAs)
            signIn(c.signedInAs);
        else
            Keychain::shared().remove(KXKeychainItem::token);
        // Both branches are needed because the store outlasts a case: the first case removes the
        // keys and the second needs them back.
        if (c.keys)
            Keychain::shared().setValue(KXKeychainItem::activate_secret_key,
                                        QVariantMap{{"key", kKey}, {"iv", kIv}});
        else
            Keychain::shared().remove(KXKeychainItem::activate_secret_key);
        // The font id is shared and would carry over: "use font, bad fid" expects 0 right after
        // two cases that set 321.
        KXGlobalDataBase::sharedKXGlobalDataBase().setWebBrowserFontid(0);
        mainWindow.kinds.clear();
        mainWindow.fontids.clear();

        delegate.handleURLEvent(linkOf(c.text));
        // There is no wait here: handleURLEvent must have called the main window exactly once by
        // the time it returns, also for a link it cannot read.
        ASSERT_EQ(mainWindow.kinds.size(), 1) << c.name;
        EXPECT_EQ(mainWindow.kinds.at(0), c.kind) << c.name;
        if (c.kind == 3) EXPECT_EQ(mainWindow.fontids.at(0), c.fontid) << c.name;
        // The text is kept even when it is unusable: "%%%<script>" travels as
        // "%25%25%25%3Cscript%3E" and must come back unchanged.
        EXPECT_EQ(delegate.webBrowserStr(), c.text) << c.name << ": scheme removed, percent-decoded";
    }
    // Every link is reported to the service as received.
    ASSERT_TRUE(
        waitUntil([&] { return standin->requests("OpenClient").size() == int(std::size(cases)); }));
    // Reports travel on parallel connections, so they may arrive in any order.
    QStringList sent, expected;
    for (const auto& request : standin->requests("OpenClient"))
        sent << request.form.value("parameter").toString();
    // The report carries the text still percent-encoded, unlike webBrowserStr, so the expected
    // side is encoded again. Sorting both lists compares them with duplicates counted.
    for (const auto& c : cases) expected << QString(QUrl::toPercentEncoding(c.text));
    sent.sort();
    expected.sort();
    EXPECT_EQ(sent, expected);
}

TEST_F(URLHandoverTest, SameLinkTwiceIsHandledTwiceAndLeavesNothingPending) {
    signIn("1002");
    const QString link = linkOf(encrypt(R"({"uid": 1002, "open_type": 2, "fid": 321})"));
    for (int i = 0; i < 2; ++i) {
        delegate.handleURLEvent(link);
        // The recording window sets the kind back to 0 as it takes it, so anything else here would
        // be a hand-over raised again after it was consumed.
        EXPECT_EQ(KXGlobalDataBase::sharedKXGlobalDataBase().browserType(), 0u) << i;
    }
    EXPECT_EQ(mainWindow.kinds, (QList<quint64>{3, 3}));
    EXPECT_EQ(mainWindow.fontids, (QList<int>{321, 321}));
}

TEST_F(URLHandoverTest, LinkBeforeTheStartupDataIsEvaluatedWhenItArrives) {
    signIn("1002");
    // SetUp stored the key material, so it has to go before the link arrives.
    Keychain::shared().remove(KXKeychainItem::activate_secret_key);
    delegate.handleURLEvent(linkOf(encrypt(R"({"uid": 1002, "open_type": 3})")));
    EXPECT_EQ(mainWindow.kinds, QList<quint64>{0}) << "no key material yet";

    delegate.initBaseInfo();  // the stand-in hands out the key material
    // The first entry is the 0 from the early attempt. The second comes without another
    // handleURLEvent, so the delegate must have kept the link; open_type 3 then gives 5.
    ASSERT_TRUE(waitUntil([&] { return mainWindow.kinds.size() == 2; }));
    EXPECT_EQ(mainWindow.kinds.at(1), 5u);
}

// Does not use the fixture, whose RecordingMainWindow would take the kind. Setup and clean-up are
// therefore repeated by hand.
TEST(URLHandoverWithoutMainWindow, KindStaysPendingForTheMainWindow) {
    ScopedStandin standin;
    ASSERT_TRUE(standin.isRunning());
    AppDelegate delegate;
    signIn("1002");
    // Keys and token are both present, so the missing main window is what holds the evaluation
    // back.
    Keychain::shared().setValue(KXKeychainItem::activate_secret_key, QVariantMap{{"key", kKey}, {"iv", kIv}});
    delegate.handleURLEvent(linkOf(encrypt(R"({"uid": 1002, "open_type": 2, "fid": 55})")));
    EXPECT_EQ(KXGlobalDataBase::sharedKXGlobalDataBase().browserType(), 0u)
        << "not evaluated without a main window";

    delegate.initBaseInfo();
    // Nobody resets the kind here, so the 3 stays readable once the start-up data has arrived.
    ASSERT_TRUE(
        waitUntil([] { return KXGlobalDataBase::sharedKXGlobalDataBase().browserType() == 3; }));
    EXPECT_EQ(KXGlobalDataBase::sharedKXGlobalDataBase().webBrowserFontid(), 55)
        << "pending for the main window";
    Keychain::shared().remove(KXKeychainItem::token);
}

TEST_F(URLHandoverTest, NothingOfTheHandoverReachesTheLog) {
    KXMLogManager::start();
    KXMLogManager::sharedInstance().addFileLogger();
    // Turns on the detailed levels too, so a leak in a debug or verbose line is also caught.
    KXMLogManager::sharedInstance().switchLogLevel(KXLogFlagError | KXLogFlagWarn | KXLogFlagInfo |
                                                   KXLogFlagDebug | KXLogFlagVerbose);
    signIn("1002");
    // The long font id is unlikely to appear in the log by chance, as a short one might within a
    // time or a count.
    const QByteArray plain = R"({"uid": 1002, "open_type": 2, "fid": 987654})";
    const QString text = encrypt(plain);
    delegate.handleURLEvent(linkOf(text));
    delegate.handleURLEvent(linkOf(encrypt("plain words, not JSON")));
    delegate.handleURLEvent("darodivivur://bm90IGEgY2lwaGVydGV4dA%3D%3D");
    // Waiting for the three reports lets log lines written while sending them reach the file
    // before it is read.
    ASSERT_TRUE(waitUntil([&] { return standin->requests("OpenClient").size() == 3; }));
    KXLogInfo("end of the hand-over test");
    KXMLogManager::sharedInstance().flush();

    QByteArray logged;
    for (const QString& path : KXMLogManager::sharedInstance().filePaths()) {
        QFile file(path);
        if (file.open(QIODevice::ReadOnly)) logged += file.readAll();
    }
    // The checks for absent text would pass on an empty or unreadable log. This marker, written
    // last, and the line about the received link show that there was something to search.
    ASSERT_TRUE(logged.contains("end of the hand-over test")) << "the log was written";
    EXPECT_TRUE(logged.contains("hand-over link received"));
    // Covers the keys, the link text both raw and percent-encoded, and pieces of the decrypted
    // content. The raw and encoded forms differ when the Base64 has '+', '/' or '=', so one search
    // would not find both.
    for (const QByteArray& secret :
         {kKey.toUtf8(), kIv.toUtf8(), text.toUtf8(), QUrl::toPercentEncoding(text), QByteArray("987654"),
          QByteArray("plain words"), QByteArray("bm90IGEgY2lwaGVydGV4dA"), QByteArray("open_type")})
        EXPECT_FALSE(logged.contains(secret)) << secret.constData();
}

}  // namespace
