// The demo's custom previews (getFontsImg): the asked text drawn whole with the
// row's font, what the font lacks with a face of the machine, as the program
// draws text itself.

#include "Platform/Json/Json.h"
#include "standin/StandinDemoCatalogue.h"
#include "standin/StandinServer.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <QUrl>
#include <QUrlQuery>
#include <cmath>
#include <vector>

namespace {

using testing_support::httpGet;

const QString kLatinFace = QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
const QString kChineseFace = QStringLiteral("/usr/share/fonts/truetype/wqy/wqy-microhei.ttc");

// The text drawn by Qt with the face's family at 48 pixels: Qt takes what the
// face lacks from the machine's other faces.
QImage drawnLocally(const QString& path, const QString& text) {
    const int id = QFontDatabase::addApplicationFont(path);
    const QStringList families = QFontDatabase::applicationFontFamilies(id);
    if (families.isEmpty()) return {};
    QFont font(families.first());
    font.setPixelSize(48);
    const QFontMetrics metrics(font);
    QImage image(metrics.horizontalAdvance(text) + 48, metrics.height() + 24, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setFont(font);
    painter.setPen(Qt::black);
    painter.drawText(24, 12 + metrics.ascent(), text);
    return image;
}

// Where a picture has ink, and how much of it each of 64 equal columns of that
// place holds.
struct Ink {
    QRect box;
    std::vector<double> columns = std::vector<double>(64, 0.0);
};

Ink inkOf(const QImage& picture) {
    const QImage image = picture.convertToFormat(QImage::Format_ARGB32);
    Ink ink;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(image.pixel(x, y)) > 96) ink.box |= QRect(x, y, 1, 1);
    if (ink.box.isEmpty()) return ink;
    for (int y = ink.box.top(); y <= ink.box.bottom(); ++y)
        for (int x = ink.box.left(); x <= ink.box.right(); ++x)
            if (qAlpha(image.pixel(x, y)) > 96)
                ink.columns[size_t((x - ink.box.left()) * 64 / ink.box.width())] += 1.0;
    return ink;
}

// How alike two columns of ink are, -1 to 1.
double correlation(const std::vector<double>& a, const std::vector<double>& b) {
    double meanA = 0, meanB = 0;
    for (size_t i = 0; i < a.size(); ++i) meanA += a[i] / double(a.size()), meanB += b[i] / double(b.size());
    double ab = 0, aa = 0, bb = 0;
    for (size_t i = 0; i < a.size(); ++i) {
        ab += (a[i] - meanA) * (b[i] - meanB);
        aa += (a[i] - meanA) * (a[i] - meanA);
        bb += (b[i] - meanB) * (b[i] - meanB);
    }
    return aa > 0 && bb > 0 ? ab / std::sqrt(aa * bb) : 0.0;
}

// The picture getFontsImg names for the text drawn with the font, or why there is none.
QImage servedPreview(ScopedStandin& standin, int fontid, const QString& text, QString* why) {
    QUrlQuery query;
    query.addQueryItem("fids", QString::number(fontid));
    query.addQueryItem("str", text);
    QUrl ask(standin.baseUrl() + "getFontsImg");
    ask.setQuery(query);
    const QVariantList lists = Json::parse(httpGet(ask.toString(QUrl::FullyEncoded)).body)
                                   .toMap()
                                   .value("quorvel_data")
                                   .toMap()
                                   .value("lists")
                                   .toList();
    if (lists.size() != 1) {
        *why = QStringLiteral("%1 pictures named").arg(lists.size());
        return {};
    }
    const testing_support::HttpGot got = httpGet(lists.first().toMap().value("image").toString());
    if (got.status != 200) *why = QStringLiteral("HTTP %1").arg(got.status);
    return QImage::fromData(got.body, "PNG");
}

TEST(DemoPreview, TheWholeTextIsDrawnWithTheFontAndAFallbackForWhatItLacks) {
    if (!QFile::exists(kLatinFace) || !QFile::exists(kChineseFace))
        GTEST_SKIP() << "needs the DejaVu and WenQuanYi faces (scripts/install-deps)";
    ScopedStandin standin;
    ASSERT_TRUE(standin.isRunning());
    QTemporaryDir built;
    StandinDemoCatalogue::serveCustomPreviews(standin.server(), {{1, kLatinFace}, {2, kChineseFace}},
                                              built.path());
    // The texts the program sends: what the user types (twelve characters at
    // most) and the service's own presets, drawn whole however long.
    QStringList texts{QStringLiteral("永和九年 Abc")};
    for (const QVariant& preset : Json::parse(httpGet(standin.baseUrl() + "getBaseInfo").body)
                                      .toMap()
                                      .value("quorvel_data")
                                      .toMap()
                                      .value("custom_content")
                                      .toList())
        texts << preset.toString();
    ASSERT_TRUE(texts.contains("The quick brown fox jumps over the lazy dog"));

    for (const auto& [fontid, face] : {std::pair{1, kLatinFace}, std::pair{2, kChineseFace}}) {
        for (const QString& text : texts) {
            SCOPED_TRACE(QStringLiteral("%1: %2").arg(face, text).toStdString());
            QString why;
            const QImage served = servedPreview(standin, fontid, text, &why);
            ASSERT_FALSE(served.isNull()) << why.toStdString();
            const QImage expected = drawnLocally(face, text);
            ASSERT_FALSE(expected.isNull());
            const Ink got = inkOf(served), want = inkOf(expected);
            ASSERT_FALSE(got.box.isEmpty());
            // As wide and as high as the text, with its ink where the text has it.
            EXPECT_NEAR(double(got.box.width()) / want.box.width(), 1.0, 0.05)
                << got.box.width() << " against " << want.box.width();
            EXPECT_NEAR(double(got.box.height()) / want.box.height(), 1.0, 0.15)
                << got.box.height() << " against " << want.box.height();
            EXPECT_GT(correlation(got.columns, want.columns), 0.85);
            const QString name = QStringLiteral("demo-preview-%1-%2").arg(fontid).arg(texts.indexOf(text));
            QDir().mkpath(VELVO_SCREENSHOT_DIR);
            served.save(QStringLiteral(VELVO_SCREENSHOT_DIR "/") + name + ".png");
            expected.save(QStringLiteral(VELVO_SCREENSHOT_DIR "/") + name + "-local.png");
        }
    }

    // A text longer than any the program sends gets no picture.
    QString why;
    EXPECT_TRUE(servedPreview(standin, 1, QString(101, u'x'), &why).isNull());
    EXPECT_EQ(why, "0 pictures named");
}

}  // namespace
