#pragma once
// Shared by the my-fonts tests: sign-in, a small catalogue, and a stand-in
// for the row's activation requests.

#include "Home/MyFonts/KXMyFontsCellCore.h"

class KXMyFontsView;

#include <QStringList>
#include <QVariantMap>
#include <memory>
#include <vector>

namespace myfonts_test {

// Signed in as uid 10086 with a stored token, or signed out.
void signIn(bool in);
// Fonts 1001..1006 and 1101..1160 as the working catalogue; 1004 is marked "vip", 1005 "m3,vip";
// withAddresses: with the archive and picture addresses of the service's records (fontDict).
void installCatalogue(bool withAddresses = false);
// The catalogue, and local fonts 2600001 ("本机宋体") and 2600002 ("本机黑体") on this machine.
void installCatalogueAndLocalFonts(bool withAddresses = false);
// The font file the local fonts table names for 2600001: in the test's home, so
// test programs running side by side never share it.
QString localSongFile();
// A service font dictionary as the tag-info answer lists them.
QVariantMap fontDict(int fontid, const QString& name = QString());
// A tag record of the getMyTag answer.
QVariantMap tag(const QString& id, const QString& name, const QVariantList& fonts, int isDefault = 0);
// The getUseFonts answer listing these fonts, installed for good.
QVariantMap recentAnswer(const QList<int>& ids);
// The tag ids of the page's section headers, in row order.
QStringList headerIds(const KXMyFontsView& page);

// Answers the row's activation requests as a test scripts them.
class CellCoreDouble : public KXMyFontsCellCore {
  public:
    struct Call {
        QString what;  // "activate", "deactivate", "gate"
        int fontid = 0;
        bool isPurchased = false;
        DictBlock success, fail;
    };
    void activate(const KXFontBaseModelPtr& model, bool isPurchased, DictBlock success,
                  DictBlock fail) override {
        record(QStringLiteral("activate"), model->fontid, isPurchased, std::move(success), std::move(fail));
    }
    void deactivate(const KXFontBaseModelPtr& model, DictBlock success, DictBlock fail) override {
        record(QStringLiteral("deactivate"), model->fontid, false, std::move(success), std::move(fail));
    }
    void memberFontClick() override { calls.push_back({QStringLiteral("gate")}); }
    QString marketingOf(int fontid) override { return marketing.value(fontid); }

    // The requests left unanswered fail now, as the real road's always end: a font's request
    // is the process's, and one never answered would hold the font's toggle in later tests.
    void failUnanswered();

    std::vector<Call> calls;  // a test may clear it; the requests stay open until answered
    QHash<int, QString> marketing;

  private:
    struct Open {
        int fontid = 0;
        std::shared_ptr<bool> answered;
        DictBlock fail;
    };
    void record(const QString& what, int fontid, bool isPurchased, DictBlock success, DictBlock fail);
    std::vector<Open> m_open;
};

}  // namespace myfonts_test
