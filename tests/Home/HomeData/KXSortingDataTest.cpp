// The home order and the upkeep of the web-activated lists, on the small
// catalogue and over real HTTP for the activation list.

#include "Home/HomeData/KXSortingData.h"
#include "Platform/Defaults/UserDefaults.h"
#include "Platform/Dispatch/Dispatch.h"
#include "Platform/Keychain/Keychain.h"
#include "ServiceCore/DataCore/KXAESCrypt.h"
#include "ServiceCore/DataCore/KXCatalogueContext.h"
#include "ServiceCore/DataCore/KXCatalogueMemoryContext.h"
#include "ServiceCore/DataCore/KXDefaultsKeys.h"
#include "ServiceCore/DataCore/KXStringUtils.h"
#include "support/CatalogueFixture.h"
#include "support/LaterMarkers.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <optional>

using testing_support::entryIds;
using testing_support::firstIds;

namespace {

// Serves the activation list of every user under /act/ (plain HTTP/1.0 on
// the main thread's event loop, like the fetch itself).
class ActivationServer {
  public:
    ActivationServer() {
        // No port is given, so the system picks a free one and prefix() asks for it afterwards.
        m_server.listen(QHostAddress::LocalHost);
        QObject::connect(&m_server, &QTcpServer::newConnection, &m_server, [this] {
            // One newConnection signal can stand for several waiting connections, so they are
            // taken until none is left.
            while (QTcpSocket* socket = m_server.nextPendingConnection()) {
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                    // A request may arrive in pieces, so it is collected until the blank line that
                    // ends its headers. The buffer belongs to the server, not the socket, which
                    // relies on requests coming one at a time.
                    m_request += socket->readAll();
                    if (!m_request.contains("\r\n\r\n")) return;
                    ++m_hits;
                    // The second word of the request line is the path; what follows the question
                    // mark is cut off because it differs from fetch to fetch.
                    m_lastPath = QString::fromLatin1(m_request.split(' ').value(1)).section('?', 0, 0);
                    m_request.clear();
                    socket->write("HTTP/1.0 " + QByteArray::number(m_status) +
                                  " X\r\nContent-Type: text/plain\r\nContent-Length: " +
                                  QByteArray::number(m_body.size()) + "\r\n\r\n" + m_body);
                    // The socket closes only after the written bytes have gone out, and the close
                    // ends the HTTP/1.0 answer.
                    socket->disconnectFromHost();
                });
                // The socket is the sender of this signal, so it may be deleted only once control
                // is back in the event loop.
                QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
    }
    QString prefix() const { return QStringLiteral("http://127.0.0.1:%1/act/").arg(m_server.serverPort()); }
    // The answer stays in force for later requests until it is replaced, so it must be set before
    // the event loop runs the fetch.
    void answer(const QByteArray& body, int status = 200) {
        m_body = body;
        m_status = status;
    }
    int hits() const { return m_hits; }
    QString lastPath() const { return m_lastPath; }

  private:
    QTcpServer m_server;
    QByteArray m_request;
    QByteArray m_body;
    int m_status = 200;
    int m_hits = 0;
    QString m_lastPath;
};

class SortingTest : public ::testing::Test {
  protected:
    // A failed assertion here keeps the test body from running on a missing catalogue.
    void SetUp() override {
        ASSERT_FALSE(testing_support::installStandardCatalogue().isEmpty());
        KXCatalogueContext::setCurrent(context);
    }
    void TearDown() override { KXCatalogueContext::setCurrent(nullptr); }

    // Sets up what a fetch of the lists depends on: a user, the mark that the lists are due, the
    // key for the address and the address prefix. A completed fetch clears the mark, so a test
    // calls this again to make another one due.
    void signIn() {
        context->setUser("u1", 2, false);
        context->setIsRefreshWebFontList(true);
        Keychain::shared().setValue(KXKeychainItem::activate_secret_key,
                                    QVariantMap{{"key", "0123456789abcdef"}, {"iv", "fedcba9876543210"}});
        UserDefaults::standard().setValue(KXDefaultsKey::activate_url, server.prefix());
    }

    std::shared_ptr<KXCatalogueMemoryContext> context = std::make_shared<KXCatalogueMemoryContext>();
    ActivationServer server;
};

// Two entries: the first names qingliu (heat 50) and duti (heat 10) and an id
// outside the catalogue; the second the hidden family and a font of a
// character set the user does not list.
const QByteArray kAnswer = R"({"orbfontnest": [{"fid": "102,301,9999"}, {"fid": "501,401"}]})";

}  // namespace

TEST(KXSortingDataOrder, WebOrderIsInsertedAtTheCutPosition) {
    // The cut is an offset in characters, not a count of ids: 2 lies behind "5," and the web
    // order's own last comma then separates it from the 9. An empty cut counts as 0. From the end
    // of the list onwards, as with 20, the web order is appended after a comma, which is why an
    // empty recommendation gives ",12,13,".
    const struct {
        QString recommend, cut, web, order;
    } cases[] = {
        {"5,9,4", "2", "12,13,", "5,12,13,9,4"},
        {"5,9,4", "20", "12,13,", "5,9,4,12,13,"},
        {"5,9,4", "0", "12,13,", "12,13,5,9,4"},
        {"5,9,4", "", "12,13,", "12,13,5,9,4"},
        {"5,9,4", "2", "", "5,9,4"},
        {"", "", "12,13,", ",12,13,"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(KXSortingData::homeOrderList(c.recommend, c.cut, c.web), c.order)
            << c.recommend.toStdString() << " / " << c.cut.toStdString();
}

TEST_F(SortingTest, HomeListPutsTheOrderListFirstThenDefaultOrderWithFamiliesFolded) {
    // The cut of 4 is the length of "301,", so "103," goes in just before 601. The row of 103's
    // family moves as a whole and is still headed by 101.
    context->setRecommendation("301,601", "", "4");
    // Order list "301,103,601": 103 pulls its family forward; the rest by default_sort.
    EXPECT_EQ(entryIds(KXSortingData().homeDataWithWebOrder("103,")),
              (QList<QList<int>>{{301}, {101, 103, 102}, {601}, {201}, {403}, {501}}));

    // Without the lists 301 and 601 fall back to their places in the default order, third and
    // last.
    context->setRecommendation("", "", "");
    EXPECT_EQ(firstIds(KXSortingData().homeDataWithWebOrder("")), (QList<int>{101, 201, 301, 403, 501, 601}))
        << "without lists: default_sort descending (codeid 2 and 3 not listed)";
}

TEST_F(SortingTest, WebOrderIsIgnoredWhenSwitchedOffOrForEnterpriseAccounts) {
    context->setUser("u1", 2, false);
    EXPECT_EQ(KXSortingData::displayedWebOrder("1,2,"), "1,2,");
    UserDefaults::standard().setValue(KXDefaultsKey::DisplayIsActivedFont, "0");
    EXPECT_EQ(KXSortingData::displayedWebOrder("1,2,"), "");
    // Switched on again, so that the account kind alone can be what empties the next answer.
    UserDefaults::standard().setValue(KXDefaultsKey::DisplayIsActivedFont, "1");
    context->setUser("u1", 16, false);
    EXPECT_EQ(KXSortingData::displayedWebOrder("1,2,"), "");
}

TEST_F(SortingTest, ActivationListBuildsTheListsAndTheWebOrder) {
    context->setUser("u1", 2, false);
    const QString webOrder = KXSortingData().applyActivationList(kAnswer);
    // Entry one: duti before qingliu by heat; entry two: the hidden family after them.
    EXPECT_EQ(webOrder, "301,102,101,103,501,");
    // Ids that give no place in the order, 9999 and 401, are kept behind the others. The active
    // list has only ids the answer names; the family list also has 101 and 103, the relatives of
    // 102, right after it.
    EXPECT_EQ(context->webActiveFontList(), (QStringList{"301", "102", "501", "9999", "401"}));
    EXPECT_EQ(context->webFamilyFontList(), (QStringList{"301", "102", "101", "103", "501", "9999", "401"}));
    // The rewrite is started with a delay, so it has to be waited for and cannot be checked
    // straight after the call.
    EXPECT_TRUE(waitUntil([&] { return context->designToolRewrites() == 1; }))
        << "the design-tool file is rewritten after the lists change";

    // An answer that cannot be parsed empties the stored lists, unlike a failed fetch, which
    // leaves them as they are.
    EXPECT_EQ(KXSortingData().applyActivationList("not json"), "");
    EXPECT_TRUE(context->webActiveFontList().isEmpty());
    EXPECT_TRUE(context->webFamilyFontList().isEmpty());
}

TEST_F(SortingTest, WebListsAreFetchedWhenDueAndAnsweredFromMemoryOtherwise) {
    signIn();
    server.answer(kAnswer);
    // An empty string is a valid answer, so another text marks that none has come yet.
    QString result = "unset";
    // The KXSortingData is a temporary and gone after this statement, so the running fetch must
    // not depend on it.
    KXSortingData().getFontListSQL([&](const QString& order) { result = order; });
    EXPECT_EQ(result, "unset") << "the fetch does not block the caller";
    // Waiting lets the event loop run, which both the fetch and the server here need.
    ASSERT_TRUE(waitUntil([&] { return result != "unset"; }));
    EXPECT_EQ(result, "301,102,101,103,501,");
    EXPECT_EQ(server.hits(), 1);

    // The address carries the encrypted user id and a cache-breaking tag.
    const QByteArray encrypted =
        KXAESCrypt::AES128DecryptWith("u1", "0123456789abcdef", "fedcba9876543210").value_or("").toBase64();
    // Base64 can contain a slash or a plus, so it is encoded before it becomes one part of the
    // path.
    EXPECT_EQ(server.lastPath(), "/act/" + KXStringUtils::URLEncode(encrypted) + ".txt");

    // Not due: the stored family list, each id with a comma, without a fetch.
    KXSortingData().getFontListSQL([&](const QString& order) { result = order; });
    // The callback has already run when the call returns, so there is nothing to wait for. This
    // order still has 9999 and 401, which the one built from the fetched answer leaves out.
    EXPECT_EQ(result, "301,102,101,103,501,9999,401,");
    EXPECT_EQ(server.hits(), 1);

    // A failed fetch keeps the lists and answers nothing.
    context->setIsRefreshWebFontList(true);
    server.answer("gone", 404);
    result = "unset";
    KXSortingData().getFontListSQL([&](const QString& order) { result = order; });
    ASSERT_TRUE(waitUntil([&] { return result != "unset"; }));
    EXPECT_EQ(result, "");
    // The five ids of the first fetch are still there.
    EXPECT_EQ(context->webActiveFontList().size(), 5);
    // A failure clears the mark too, so the next call answers from memory and does not try again
    // until the lists are marked due.
    EXPECT_FALSE(context->isRefreshWebFontList());

    context->setUser("", 1, false);
    KXSortingData().getFontListSQL([&](const QString& order) { result = order; });
    EXPECT_EQ(result, "") << "no web order without a user";
}

TEST_F(SortingTest, HomeListArrivesOnTheMainThreadAfterTheListsAreRefreshed) {
    signIn();
    server.answer(kAnswer);
    UserDefaults::standard().setValue(KXDefaultsKey::DisplayIsActivedFont,
                                      "0");  // lists kept, order not used
    // An empty optional means that no list has come, which an empty list could not express.
    std::optional<KXFontEntryList> list;
    bool onMain = false;
    KXSortingData().soringDataBySortType(0, [&](KXFontEntryList entries) {
        onMain = Dispatch::isMainThread();
        list = std::move(entries);
    });
    ASSERT_TRUE(waitUntil([&] { return list.has_value(); }));
    EXPECT_TRUE(onMain);
    EXPECT_EQ(firstIds(*list), (QList<int>{101, 201, 301, 403, 501, 601}));
    EXPECT_EQ(context->webActiveFontList().size(), 5) << "the lists are refreshed all the same";

    UserDefaults::standard().setValue(KXDefaultsKey::DisplayIsActivedFont, "1");
    // Without the reset the wait below would end at once on the first list.
    list.reset();
    // The first call has cleared the due mark, so this one takes its order from the stored family
    // list. 9999 and 401 are in it but give no entry.
    KXSortingData().soringDataBySortType(0, [&](KXFontEntryList entries) { list = std::move(entries); });
    ASSERT_TRUE(waitUntil([&] { return list.has_value(); }));
    // The web order first; web-family records join their family at the end, in row order.
    EXPECT_EQ(entryIds(*list), (QList<QList<int>>{{301}, {102, 101, 103}, {501}, {201}, {403}, {601}}));
}

TEST_F(SortingTest, ALateActivationListIsDroppedAfterSignOutOrForAnotherUser) {
    // Signed out while the answer is on its way; then a different user signed in.
    const int rewrites = context->designToolRewrites();
    for (const QString& next : {QString(), QStringLiteral("u2")}) {
        signIn();
        context->setWebFontLists({}, {});
        server.answer(kAnswer);
        QString result = "unset";
        KXSortingData().getFontListSQL([&](const QString& order) { result = order; });
        // The event loop has not run since the request was made, so the user changes before the
        // answer can be handled.
        if (next.isEmpty()) {
            context->setUser("", 1, false);
        } else {
            context->setUser(next, 2, false);
            // The second user gets lists of their own, which the late answer would overwrite if it
            // were applied.
            context->setWebFontLists({"77"}, {"77", "78"});
        }
        // The callback must still run for a dropped answer, or whoever waits for the order would
        // hang.
        ASSERT_TRUE(waitUntil([&] { return result != "unset"; }));
        EXPECT_EQ(result, "") << "no web order from another user's answer";
        const QStringList family = next.isEmpty() ? QStringList() : QStringList{"77", "78"};
        EXPECT_EQ(context->webFamilyFontList(), family) << "the lists are left alone";
    }
    testing_support::poolWorkDone();
    // A rewrite would come from a delayed timer, so the unchanged counter means something only
    // after that delay has passed.
    testing_support::timersStartedBeforeFired(KXSortingData::kDesignFileDelayMs);
    EXPECT_EQ(context->designToolRewrites(), rewrites) << "the design-tool file is not rewritten";
}

TEST_F(SortingTest, TheFirstHomeListWaitsForTheRecommendation) {
    context->setRecommendationPending();
    std::optional<KXFontEntryList> list;
    KXSortingData().soringDataBySortType(0, [&](KXFontEntryList entries) { list = std::move(entries); });
    testing_support::poolWorkDone();  // a list read at once would have been handed over
    EXPECT_FALSE(list.has_value()) << "not listed before the recommendation is there";
    // The arrival of the recommendation releases the waiting request; it is not asked for again.
    // 601 and 301 then lead, and the rest follow in default order.
    context->setRecommendation("601,301", "", "");
    ASSERT_TRUE(waitUntil([&] { return list.has_value(); }));
    EXPECT_EQ(firstIds(*list), (QList<int>{601, 301, 101, 201, 403, 501}));
}
