// The enterprise package tool goes through the program's own network manager
// and the desktop's opener, like everything else that talks to the outside.

#include "ServiceCore/NetCore/KXEnterpriseTool.h"
#include "ServiceCore/NetCore/KXHTTPREQUEST.h"
#include "standin/StandinServer.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QDesktopServices>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QUrl>

// Catches what the program hands to the desktop to open.
class OpenedByDesktop : public QObject {
    Q_OBJECT
  public:
    // While this object lives, QDesktopServices::openUrl() calls open() here for these schemes and
    // starts no browser. The handler is found by name, so open() has to remain a slot. Handlers
    // are registered for the whole process, so two such objects at once would replace each
    // other's.
    OpenedByDesktop() {
        for (const char* scheme : kSchemes)
            QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), this, "open");
    }
    ~OpenedByDesktop() override {
        for (const char* scheme : kSchemes) QDesktopServices::unsetUrlHandler(QString::fromLatin1(scheme));
    }
    QList<QUrl> urls;
  public Q_SLOTS:
    void open(const QUrl& url) { urls.append(url); }

  private:
    // An address whose scheme is not listed would go to the real desktop; a test that tries a new
    // scheme has to add it here.
    static constexpr const char* kSchemes[] = {"http", "https", "file", "ftp", "javascript"};
};

namespace {

TEST(KXEnterpriseTool, SizeQueriesShareTheProgramsNetworkManager) {
    ScopedStandin standin;
    ASSERT_TRUE(standin.isRunning());
    standin->addDownload("evip.zip", StandinDownload{QByteArray(4096, 'z'), {}, "evip.zip"});

    QList<QUrl> seen;
    QNetworkAccessManager* shared = KXHTTPREQUEST::sharedNetworkManager();
    ASSERT_NE(shared, nullptr);
    EXPECT_EQ(shared, KXHTTPREQUEST::sharedNetworkManager());
    // The signal reports the replies of this one manager, so a query sent through another would be
    // missing from the list.
    const QMetaObject::Connection watch =
        QObject::connect(shared, &QNetworkAccessManager::finished, shared,
                         [&](QNetworkReply* reply) { seen.append(reply->url()); });

    int answers = 0;
    KXEnterpriseTool tool;
    for (int i = 0; i < 2; ++i)
        tool.getUrlFileLength(standin->downloadUrl("evip.zip"), [&](qint64 length, const auto& error) {
            EXPECT_EQ(length, 4096);
            EXPECT_FALSE(error);
            ++answers;
        });
    ASSERT_TRUE(waitUntil([&] { return answers == 2; }));
    testing_support::requestsSentSoFarAnswered();  // a further query sent would have been answered
    // The shared manager outlives the test, while the connection writes to a local list.
    QObject::disconnect(watch);
    EXPECT_EQ(seen,
              (QList<QUrl>{QUrl(standin->downloadUrl("evip.zip")), QUrl(standin->downloadUrl("evip.zip"))}));
}

TEST(KXEnterpriseTool, OnlyWebAddressesGoToTheBrowser) {
    OpenedByDesktop desktop;
    KXEnterpriseTool tool;
    for (const char* address : {"", "file:///etc/passwd", "ftp://files.example/evip.zip",
                                "javascript:alert(1)", "not an address", "https://files.example/evip.zip"})
        tool.browserDownloadZipWithUrlpath(QString::fromLatin1(address));
    // The refused addresses leave no entry, so the list holds just the last one tried.
    EXPECT_EQ(desktop.urls, QList<QUrl>{QUrl("https://files.example/evip.zip")});
}

}  // namespace

#include "KXEnterpriseToolTest.moc"
