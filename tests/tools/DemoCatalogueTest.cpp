// The demo catalogue that scripts/run starts the program on: the catalogue
// generator's output served by the stand-in as font archives and preview
// images drawn with each font, day and night, and its families counted alike
// by the catalogue list and the search.

#include "Home/HomeData/KXSearchData.h"
#include "Home/HomeData/KXSortingData.h"
#include "Platform/Defaults/UserDefaults.h"
#include "Platform/FontServices/FontFile.h"
#include "Platform/Json/Json.h"
#include "Platform/Paths/KXPaths.h"
#include "Platform/Sqlite/SqliteDatabase.h"
#include "Platform/Sqlite/SqliteStatement.h"
#include "Platform/Zip/ZipArchive.h"
#include "ServiceCore/DataCore/KXDefaultsKeys.h"
#include "ServiceCore/DataCore/KXGlobalDataBase.h"
#include "standin/StandinDemoCatalogue.h"
#include "standin/StandinServer.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <tuple>

namespace {

using testing_support::httpGet;

// Pixels of the colour drawn with some opacity, and whether the corner is transparent.
int inked(const QImage& image, const QColor& color) {
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor p = image.pixelColor(x, y);
            if (p.alpha() > 128 && p.red() == color.red() && p.green() == color.green()) ++n;
        }
    return n;
}

TEST(DemoCatalogue, ServesArchivesAndPreviewsDrawnWithEachFont) {
    ScopedStandin standin;
    ASSERT_TRUE(standin.isRunning());
    QTemporaryDir demo;
    const QString files = standin->downloadUrl("x").chopped(1);  // ".../files/"
    QProcess generator;
    generator.start(
        QDir(QCoreApplication::applicationDirPath()).filePath("../tools/velvo-catalogue-gen"),
        {"--out", demo.filePath("fonts.sqlite"), "--fonts", testing_support::fixture("fonts"), "--count",
         "12", "--base", files.chopped(1), "--manifest", demo.filePath("archives.json")});
    ASSERT_TRUE(generator.waitForFinished(60000));
    ASSERT_EQ(generator.exitCode(), 0) << generator.readAllStandardError().toStdString();

    QString error;
    ASSERT_TRUE(StandinDemoCatalogue::serve(standin.server(), demo.path(), &error)) << error.toStdString();
    const QVariantMap manifest = [&] {
        QFile f(demo.filePath("archives.json"));
        f.open(QIODevice::ReadOnly);
        return Json::parse(f.readAll()).toMap();
    }();
    const QVariantMap first = manifest.value("fonts").toMap().value("1").toMap();
    ASSERT_FALSE(first.isEmpty());

    // The archive holds the face behind the id, named as the catalogue names the
    // font, in a file named after its family and style.
    const testing_support::HttpGot archive = httpGet(files + "archives/1.zip");
    ASSERT_EQ(archive.status, 200);
    QFile zipFile(demo.filePath("1.zip"));
    ASSERT_TRUE(zipFile.open(QIODevice::WriteOnly));
    zipFile.write(archive.body);
    zipFile.close();
    ZipArchive zip;
    ASSERT_TRUE(zip.open(zipFile.fileName()));
    ASSERT_EQ(zip.entries().size(), 1);
    SqliteDatabase catalogue;
    ASSERT_TRUE(catalogue.open(demo.filePath("fonts.sqlite"), SqliteDatabase::Mode::ReadOnly));
    SqliteStatement row = catalogue.prepare("SELECT fontname, ps_name FROM fp_fonts WHERE fontid = 1");
    ASSERT_EQ(row.step(), SqliteStatement::Step::Row);
    ASSERT_TRUE(zip.extractTo(0, demo.filePath("out.ttf")));
    const std::unique_ptr<FontFile> served = FontFile::open(demo.filePath("out.ttf"));
    const std::unique_ptr<FontFile> behind =
        FontFile::open(first.value("path").toString(), int(Json::toInt(first.value("index"))));
    ASSERT_TRUE(served && behind);
    EXPECT_EQ(served->fullName(), row.textValue(0));
    EXPECT_EQ(served->postScriptName(), row.textValue(1));
    EXPECT_EQ(zip.entries().at(0).name, served->familyName() + '-' + served->styleName() + ".ttf");
    EXPECT_EQ(served->glyphCount(), behind->glyphCount());

    // "image" dark text for the day look (white list), "night_image" light text for
    // the night look, on transparency.
    const QImage day = QImage::fromData(httpGet(files + "images/1.png").body, "PNG");
    const QImage night = QImage::fromData(httpGet(files + "images/1_night.png").body, "PNG");
    const QImage show = QImage::fromData(httpGet(files + "images/1_show.png").body, "PNG");
    ASSERT_FALSE(night.isNull());
    ASSERT_FALSE(day.isNull());
    ASSERT_FALSE(show.isNull());
    EXPECT_GT(inked(night, QColor(0xe6, 0xe6, 0xe6)), 100);
    EXPECT_GT(inked(day, QColor(0x22, 0x22, 0x22)), 100);
    EXPECT_EQ(day.pixelColor(0, 0).alpha(), 0);
    EXPECT_GT(show.height(), day.height());

    // A second request is served from the built file; unknown ids and names are 404.
    EXPECT_EQ(httpGet(files + "images/1.png").body, httpGet(files + "images/1.png").body);
    EXPECT_EQ(httpGet(files + "archives/99999.zip").status, 404);
    EXPECT_EQ(httpGet(files + "images/..%2F..%2Fetc%2Fpasswd.png").status, 404);
}

TEST(DemoCatalogue, AFamilyCountsTheSameFontsInTheCatalogueListAndInSearch) {
    QTemporaryDir demo;
    QProcess generator;
    generator.start(QDir(QCoreApplication::applicationDirPath()).filePath("../tools/velvo-catalogue-gen"),
                    {"--out", demo.filePath("fonts.sqlite"), "--fonts", testing_support::fixture("fonts"),
                     "--count", "300"});
    ASSERT_TRUE(generator.waitForFinished(60000));
    ASSERT_EQ(generator.exitCode(), 0) << generator.readAllStandardError().toStdString();
    KXPaths::ensureDir(QFileInfo(KXPaths::catalogueFile()).absolutePath());
    QFile::remove(KXPaths::catalogueFile());
    ASSERT_TRUE(QFile::copy(demo.filePath("fonts.sqlite"), KXPaths::catalogueFile()));

    // The settings of a first start: every character set is listed.
    UserDefaults::standard().setValue(KXDefaultsKey::bigFontsSet, QStringLiteral("1"));
    UserDefaults::standard().setValue(KXDefaultsKey::GB12345Fonts, QStringLiteral("1"));
    KXGlobalDataBase::sharedKXGlobalDataBase().setFamilyFontState(true);  // as the search page sets it

    SqliteDatabase db;
    ASSERT_TRUE(db.open(demo.filePath("fonts.sqlite"), SqliteDatabase::Mode::ReadOnly));
    int families = 0;
    for (const KXFontEntry& listed : KXSortingData().homeDataWithWebOrder(QString())) {
        if (!listed.isFamily()) continue;
        ++families;
        // The service's search for the family's name finds every font of it.
        const QString family = listed.first()->sort_name;
        QStringList ids;
        SqliteStatement select = db.prepare("SELECT fontid FROM fp_fonts WHERE sort_name = ?");
        select.bind(1, family);
        while (select.step() == SqliteStatement::Step::Row) ids << select.textValue(0);
        const KXFontEntryList found = KXSearchData().searchDataByword(ids.join(','));
        ASSERT_EQ(found.size(), 1u) << family.toStdString();
        EXPECT_EQ(found[0].first()->familyNum, listed.first()->familyNum) << family.toStdString();
    }
    EXPECT_GT(families, 10);
}

// A copy of a face whose tables no longer give its look (no PANOSE family, no
// IBM class) and whose name says none ("DejaVu Text").
QByteArray unclassified(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    QByteArray font = file.readAll();
    const auto u16 = [&](qsizetype at) { return (uchar(font[at]) << 8) | uchar(font[at + 1]); };
    const auto u32 = [&](qsizetype at) { return (quint32(u16(at)) << 16) | quint32(u16(at + 2)); };
    for (int i = 0, tables = u16(4); i < tables; ++i) {
        const qsizetype entry = 12 + 16 * i;
        if (font.mid(entry, 4) != "OS/2") continue;
        const qsizetype os2 = qsizetype(u32(entry + 8));
        for (qsizetype b = 30; b < 42; ++b) font[os2 + b] = 0;  // sFamilyClass and panose
    }
    font.replace(QByteArray("Sans"), QByteArray("Text"));
    font.replace(QByteArray("\0S\0a\0n\0s", 8), QByteArray("\0T\0e\0x\0t", 8));
    return font;
}

// A face whose tables and name say nothing of its look is in no style tag, and
// its description names none; a face whose PANOSE says serif is under "宋体".
TEST(DemoCatalogue, AFaceThatSaysNothingOfItsLookIsInNoStyleTag) {
    QTemporaryDir demo;
    QTemporaryDir fonts;
    const QByteArray plain = unclassified("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
    ASSERT_FALSE(plain.isEmpty());
    QFile out(fonts.filePath("plain.ttf"));
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(plain);
    out.close();
    ASSERT_TRUE(QFile::link("/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf", fonts.filePath("serif.ttf")));
    QProcess generator;
    generator.start(QDir(QCoreApplication::applicationDirPath()).filePath("../tools/velvo-catalogue-gen"),
                    {"--out", demo.filePath("fonts.sqlite"), "--fonts", fonts.path(), "--count", "2",
                     "--manifest", demo.filePath("archives.json")});
    ASSERT_TRUE(generator.waitForFinished(60000));
    ASSERT_EQ(generator.exitCode(), 0) << generator.readAllStandardError().toStdString();
    QFile manifestFile(demo.filePath("archives.json"));
    ASSERT_TRUE(manifestFile.open(QIODevice::ReadOnly));
    const QVariantMap manifest = Json::parse(manifestFile.readAll()).toMap().value("fonts").toMap();

    SqliteDatabase db;
    ASSERT_TRUE(db.open(demo.filePath("fonts.sqlite"), SqliteDatabase::Mode::ReadOnly));
    SqliteStatement rows = db.prepare("SELECT fontid, fontname, tags, font_info FROM fp_fonts");
    QStringList seen;
    while (rows.step() == SqliteStatement::Step::Row) {
        const QString face =
            QFileInfo(manifest.value(rows.textValue(0)).toMap().value("path").toString()).fileName();
        const QStringList tags = rows.textValue(2).split(',', Qt::SkipEmptyParts);
        const QString desc = Json::parse(rows.textValue(3).toUtf8()).toMap().value("desc").toString();
        SCOPED_TRACE(face.toStdString() + " " + rows.textValue(1).toStdString());
        if (face == "serif.ttf") {
            EXPECT_TRUE(tags.contains("3")) << "its PANOSE says serif";
            EXPECT_FALSE(tags.contains("4"));
        } else {
            EXPECT_EQ(rows.textValue(1), "DejaVu Text Book");
            for (const char* look : {"3", "4", "5", "6"}) EXPECT_FALSE(tags.contains(look)) << look;
            for (const char* words : {"黑体", "宋体", "衬线"})
                EXPECT_FALSE(desc.contains(QString::fromUtf8(words))) << desc.toStdString();
        }
        seen << face;
    }
    seen.sort();
    EXPECT_EQ(seen, (QStringList{"plain.ttf", "serif.ttf"}));
}

TEST(DemoCatalogue, PreviewDrawsTheName) {
    // A face draws the whole text, what it lacks with another face of the machine.
    const QImage latin = StandinDemoCatalogue::renderPreview(testing_support::fixture("fonts/en-zh.ttf"), 0,
                                                             "Velvo Test", 48, Qt::black);
    ASSERT_FALSE(latin.isNull());
    EXPECT_GT(inked(latin, Qt::black), 100);
    // A real font of the machine draws its name as a line of text.
    for (const auto& [path, name, file] : {std::tuple{"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
                                                      "DejaVu Sans Book", "demo-preview-latin"},
                                           std::tuple{"/usr/share/fonts/truetype/wqy/wqy-microhei.ttc",
                                                      "文泉驿微米黑 Regular", "demo-preview-cjk"}}) {
        if (!QFile::exists(path)) continue;
        const QImage line = StandinDemoCatalogue::renderPreview(path, 0, name, 48, QColor(0x22, 0x22, 0x22));
        ASSERT_FALSE(line.isNull()) << path;
        EXPECT_GT(line.width(), 4 * line.height()) << path;
        EXPECT_GT(inked(line, QColor(0x22, 0x22, 0x22)), 500) << path;
        QDir().mkpath(VELVO_SCREENSHOT_DIR);
        line.save(QStringLiteral(VELVO_SCREENSHOT_DIR "/") + file + ".png");
    }
    EXPECT_TRUE(StandinDemoCatalogue::renderPreview(testing_support::fixture("fonts/not-a-font.ttf"), 0, "x",
                                                    48, Qt::black)
                    .isNull());
}

}  // namespace
