// Which pages count as the service's: judged by the page's own address against
// the settings, never by an address a service answer named.

#include "Platform/Config/AppConfig.h"
#include "ServiceCore/NetCore/KXServicePages.h"

#include <gtest/gtest.h>

#include <QUrl>

namespace {

// Checks which page URLs isServicePage accepts while two settings are overridden. An Overrides
// object sets both settings for the length of one test, and its destructor puts an invalid
// QVariant back into each, so the next test does not inherit them. An invalid QVariant given for
// one setting leaves that one at its built-in value.
struct Overrides {
    Overrides(const QVariant& base, const QVariant& hosts) {
        AppConfig::setOverride(QStringLiteral("service_base_url"), base);
        AppConfig::setOverride(QStringLiteral("service_web_hosts"), hosts);
    }
    ~Overrides() {
        AppConfig::setOverride(QStringLiteral("service_base_url"), QVariant());
        AppConfig::setOverride(QStringLiteral("service_web_hosts"), QVariant());
    }
};

TEST(KXServicePages, TheServiceAddressCountsByItsExactOriginAndTheWebHostsOverHttps) {
    // The base has a path, yet pages under other paths of the same origin count: only scheme, host
    // and port are compared. Plain http is accepted here because it is the base's own scheme,
    // while the web hosts need https.
    const Overrides settings(QStringLiteral("http://127.0.0.1:8123/api/"), QVariant());
    const struct {
        const char* url;
        bool service;
    } cases[] = {
        {"http://127.0.0.1:8123/files/web/qqlogin-done.html", true},
        {"HTTP://127.0.0.1:8123/other", true},
        {"http://127.0.0.1:8124/files/web/qqlogin-done.html", false},   // another port
        {"https://127.0.0.1:8123/files/web/qqlogin-done.html", false},  // another scheme
        {"http://localhost:8123/files/web/qqlogin-done.html", false},
        {"http://127.0.0.2:8123/files/web/qqlogin-done.html", false},
        {"https://velvo.app/buy", true},
        {"https://shop.VELVO.app/buy", true},
        {"http://shop.velvo.app/buy", false},
        {"https://velvo.app.example.com/buy", false},
        {"https://evilvelvo.app/buy", false},
        {"ftp://velvo.app/buy", false},
        {"file:///tmp/buy.html", false},
        {"", false},
    };
    // EXPECT lets the remaining rows run after a mismatch, and the streamed URL names the row that
    // failed.
    for (const auto& c : cases)
        EXPECT_EQ(KXServicePages::isServicePage(QUrl(QString::fromLatin1(c.url))), c.service) << c.url;
}

TEST(KXServicePages, TheWebHostsComeFromTheSettingAndTheDefaultServiceAddressCounts) {
    // The space after the comma must not become part of the second host, or the pay page below
    // would be refused.
    const Overrides settings(QVariant(), QStringLiteral("fonts.example, pay.example.org"));
    EXPECT_TRUE(KXServicePages::isServicePage(QUrl("https://www.fonts.example/a")));
    EXPECT_TRUE(KXServicePages::isServicePage(QUrl("https://pay.example.org/a")));
    // The setting replaces the built-in web hosts instead of adding to them.
    EXPECT_FALSE(KXServicePages::isServicePage(QUrl("https://shop.velvo.app/a")));
    // Without the setting the service address is the built-in one.
    EXPECT_TRUE(KXServicePages::isServicePage(QUrl("https://api.velvo.app/page")));
    // The built-in address is matched by exact origin too, so the same host over http is refused.
    EXPECT_FALSE(KXServicePages::isServicePage(QUrl("http://api.velvo.app/page")));
}

}  // namespace
