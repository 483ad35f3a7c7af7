// Pictures through the running main window when the service sends every
// picture as a hostile file: a 31 MB JPEG (a small picture padded with
// comment blocks), a 30000 x 30000 PNG of a few megabytes, an 8000 x 4000 PNG,
// a 16384 x 16384 JPEG whose components come one scan each, pictures under
// every bound on pixels that a decoder holds at hundreds of megabytes (a
// 16-bit PNG, a progressive CMYK JPEG), an icon holding a 5000 x 5000 PNG.
// On each road (the catalogue list, a font's detail page, the recommended
// collections' cards, the window's avatar) every view that shows a picture
// holds it at exactly the pixels it shows, so no paint scales it, and what
// the pictures add to the process's resident memory stays bounded meanwhile.

#include "Home/Collections/KXHomeRecommendCell.h"
#include "Home/Collections/KXHomeRecommendView.h"
#include "Home/FontDetail/KXFontDetailView.h"
#include "Home/HomeGuide/KXRoundedImageView.h"
#include "Home/HomeListView/MainWindowListSupport.h"
#include "Home/HomeWindow/KXHomeAvatarView.h"
#include "Home/HomeWindow/KXHomePageRegistry.h"
#include "Platform/UI/ImageLoader/ImageLoader.h"
#include "Platform/UI/TableView/TableView.h"
#include "ServiceCore/DataCore/KXThemeManager.h"
#include "support/PictureFiles.h"
#include "support/TestPictures.h"
#include "support/TestPointer.h"
#include "support/TestScreenshot.h"
#include "support/Warnings.h"

#include <malloc.h>
#include <zlib.h>
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImageWriter>
#include <QScrollArea>
#include <QtEndian>

using namespace testing_support;

namespace {

// The colour of every hostile picture, so a view showing one is told from one
// showing its placeholder.
const QColor kPictureColour(30, 160, 90);

// A small picture of another colour: what the service sends in a run whose
// level the hostile pictures are measured against.
QByteArray mildPng() {
    QImage image(200, 150, QImage::Format_RGB32);
    image.fill(QColor(200, 60, 60));
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    EXPECT_TRUE(image.save(&buffer, "PNG"));
    return png;
}

// A PNG chunk: length, type, data, CRC of type and data.
void appendChunk(QByteArray& png, const char* type, const QByteArray& data) {
    uchar length[4];
    qToBigEndian<quint32>(quint32(data.size()), length);
    png.append(reinterpret_cast<const char*>(length), 4);
    const QByteArray typed = QByteArray(type, 4) + data;
    png.append(typed);
    uchar crc[4];
    qToBigEndian<quint32>(
        quint32(crc32(0, reinterpret_cast<const Bytef*>(typed.constData()), uInt(typed.size()))), crc);
    png.append(reinterpret_cast<const char*>(crc), 4);
}

// A width x height RGBA (or RGB) PNG of one colour, of 8 or 16 bits a sample,
// written chunk by chunk: every row is the same (the "sub" filter: the colour,
// then no change), so one row is compressed once and its bytes repeated, and
// the picture whole is never made.
QByteArray solidPng(int width, int height, int bits = 8, bool alpha = true) {
    QByteArray png("\x89PNG\r\n\x1a\n", 8);
    QByteArray header(13, '\0');
    qToBigEndian<quint32>(quint32(width), header.data());
    qToBigEndian<quint32>(quint32(height), header.data() + 4);
    header[8] = char(bits);     // bits per sample
    header[9] = alpha ? 6 : 2;  // RGBA or RGB
    appendChunk(png, "IHDR", header);

    const int sampleBytes = bits / 8;
    const int channels = alpha ? 4 : 3;
    QByteArray row(1 + channels * sampleBytes * qsizetype(width), '\0');
    row[0] = 1;  // sub: each byte adds the one a pixel before
    const int samples[] = {kPictureColour.red(), kPictureColour.green(), kPictureColour.blue(), 255};
    for (int c = 0; c < channels; ++c)
        for (int b = 0; b < sampleBytes; ++b) row[1 + c * sampleBytes + b] = char(samples[c]);
    // A full flush leaves the compressor as it began, so every row after it
    // compresses to the same bytes.
    z_stream z{};
    deflateInit2(&z, 9, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY);
    auto deflateRow = [&z, &row](int flush) {
        QByteArray out(int(deflateBound(&z, uLong(row.size()))) + 64, '\0');
        z.next_in = reinterpret_cast<Bytef*>(row.data());
        z.avail_in = uInt(row.size());
        z.next_out = reinterpret_cast<Bytef*>(out.data());
        z.avail_out = uInt(out.size());
        deflate(&z, flush);
        out.resize(out.size() - qsizetype(z.avail_out));
        return out;
    };
    const QByteArray first = deflateRow(Z_FULL_FLUSH);
    const QByteArray again = deflateRow(Z_FULL_FLUSH);
    EXPECT_EQ(first, again);
    QByteArray end(64, '\0');
    z.next_in = nullptr;
    z.avail_in = 0;
    z.next_out = reinterpret_cast<Bytef*>(end.data());
    z.avail_out = uInt(end.size());
    deflate(&z, Z_FINISH);
    end.resize(end.size() - qsizetype(z.avail_out));
    deflateEnd(&z);

    const uLong rowAdler = adler32(1, reinterpret_cast<const Bytef*>(row.constData()), uInt(row.size()));
    uLong adler = 1;
    for (int y = 0; y < height; ++y) adler = adler32_combine(adler, rowAdler, z_off_t(row.size()));

    QByteArray idat("\x78\xda", 2);  // zlib header: deflate, 32 KiB window, best compression
    for (int y = 0; y < height; ++y) {
        idat += first;
        if (idat.size() >= 1024 * 1024) {
            appendChunk(png, "IDAT", idat);
            idat.clear();
        }
    }
    idat += end;
    uchar trailer[4];
    qToBigEndian<quint32>(quint32(adler), trailer);
    idat.append(reinterpret_cast<const char*>(trailer), 4);
    appendChunk(png, "IDAT", idat);
    appendChunk(png, "IEND", QByteArray());
    return png;
}

// An 800 x 600 JPEG made about 31 MB long by comment blocks after its start.
QByteArray paddedJpeg() {
    QImage image(800, 600, QImage::Format_RGB32);
    image.fill(kPictureColour);
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    EXPECT_TRUE(image.save(&buffer, "JPEG", 95));
    const QByteArray payload(65533, 'x');
    QByteArray comments;
    while (comments.size() < 31 * 1024 * 1024) comments += QByteArray("\xff\xfe\xff\xff", 4) + payload;
    return jpeg.left(2) + comments + jpeg.mid(2);
}

struct Hostile {
    const char* name;
    const char* type;
    std::function<QByteArray()> make;
    bool shown;  // a picture the decoder may show; the rest are refused
};

const Hostile kHostiles[] = {
    {"PaddedJpeg31MB", "image/jpeg", paddedJpeg, true},
    {"Png30000x30000", "image/png", [] { return solidPng(30000, 30000); }, false},
    {"Png8000x4000", "image/png", [] { return solidPng(8000, 4000); }, true},
    {"Jpeg16x65500", "image/jpeg",
     [] {
         return solidPicture({16, 65500}, kPictureColour, "JPEG");
     },
     true},
    // Its components in scans of their own: decoded whole, not at an eighth.
    {"JpegInScans16384x16384", "image/jpeg", [] { return greyBaselineJpeg(QSize(16384, 16384), false); },
     false},
    // Under every bound on pixels, but held whole at eight bytes a pixel, twice.
    {"Png16BitRgba4096x4095", "image/png", [] { return solidPng(4096, 4095, 16); }, false},
    {"Png16BitRgb4096x4095", "image/png", [] { return solidPng(4096, 4095, 16, false); }, false},
    // Every coefficient of four components kept to the end: some 300 MiB.
    {"ProgressiveCmykJpeg8000x5000", "image/jpeg",
     [] { return greyJpeg(QSize(8000, 5000), 4, JpegLayout::ProgressiveDcOnly); }, false},
    // Three components at full resolution each (4:4:4).
    {"ProgressiveYCbCr444Jpeg8000x5000", "image/jpeg",
     [] { return greyJpeg(QSize(8000, 5000), 3, JpegLayout::ProgressiveDcOnly); }, false},
    {"SequentialCmykJpegInScans8000x5000", "image/jpeg",
     [] { return greyJpeg(QSize(8000, 5000), 4, JpegLayout::ScanPerComponent); }, false},
    // The directory says 256 x 256; the picture in it is 5000 x 5000.
    {"IconHoldingPng5000x5000", "image/x-icon", [] { return iconHoldingPng(solidPng(5000, 5000)); }, false},
};

// Made once per process: the large ones cost a few seconds.
const QByteArray& hostileFile(int which) {
    static QByteArray files[std::size(kHostiles)];
    if (files[which].isEmpty()) files[which] = kHostiles[which].make();
    return files[which];
}

// The peak of the process's resident memory since the last reset, in MiB.
void resetPeakResident() {
    // What an earlier test freed goes back to the system first: the peak starts from what is in use.
    malloc_trim(0);
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    ASSERT_TRUE(clear.open(QIODevice::WriteOnly));
    ASSERT_EQ(clear.write("5"), 1);
}
qint64 peakResidentMiB() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:")) return line.mid(6).trimmed().split(' ').first().toLongLong() / 1024;
    return -1;
}

// What the hostile pictures may add to the peak of the process's resident
// memory over its peak with every picture a small one: each picture decoded
// no larger than it is shown, and the road's page (some 20 MiB in all), with
// room for an instrumented build; a page that asked for its pictures at the
// largest side adds some 200 MiB with the 8000 x 4000 picture.
constexpr qint64 kPicturesAddMiB = 96;

// The label shows the hostile picture (not a placeholder): its middle is the picture's colour.
bool showsPicture(const QLabel* label) {
    const QPixmap held = label->pixmap();
    if (held.isNull()) return false;
    const QImage image = held.toImage();
    const QColor middle = image.pixelColor(image.width() / 2, image.height() / 2);
    auto near = [](int a, int b) { return std::abs(a - b) <= 12; };
    return middle.alpha() == 255 && near(middle.red(), kPictureColour.red()) &&
           near(middle.green(), kPictureColour.green()) && near(middle.blue(), kPictureColour.blue());
}

// What a view holds is what it shows: the pixels of its contents, so neither
// QLabel's scaled contents nor the view's own drawing scales it at a paint.
::testing::AssertionResult heldAsShown(const QLabel* label) {
    const QSize held = label->pixmap().size();
    const QSize shown = label->contentsRect().size() * label->devicePixelRatio();
    if (held == shown) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << label->metaObject()->className() << " '" << label->objectName().toStdString() << "' holds "
           << held.width() << "x" << held.height() << " pixels and shows " << shown.width() << "x"
           << shown.height();
}

}  // namespace

class HostilePicturesInProgram : public MainWindowListTest, public ::testing::WithParamInterface<int> {
  protected:
    void SetUp() override {
        const QByteArray file = hostileFile(GetParam());
        ASSERT_FALSE(file.isEmpty());
        const QByteArray type = kHostiles[GetParam()].type;
        const QByteArray mild = mildPng();
        // Every picture of the site, sent as it is read from one shared copy.
        standin->setDownloadOverride(
            [file, type, mild, hostile = m_hostile](const QString& name) -> std::optional<StandinDownload> {
                if (!name.startsWith(QLatin1String("img/")) && !name.startsWith(QLatin1String("picture-")))
                    return std::nullopt;
                StandinDownload d;
                d.contentType = hostile->load() ? type : QByteArray("image/png");
                const QByteArray body = hostile->load() ? file : mild;
                StandinStream stream;
                stream.announcedLength = body.size();
                stream.next = [body](qint64 offset) { return body.mid(offset, 256 * 1024); };
                d.stream = stream;
                return d;
            });
        // The window's avatar is the signed-in user's.
        KXUserCenterConfig::sharedKXUserCenterConfig().setUserinfo(
            {{"head", standin->downloadUrl(QStringLiteral("picture-avatar.png"))}, {"uname", "墨白"}});
        // The process's own level: its peak with the window up and every picture a small one.
        forgetPictures();
        resetPeakResident();
        MainWindowListTest::SetUp();
        if (HasFatalFailure()) return;
        ASSERT_TRUE(waitUntil([] { return ImageLoader::sharedLoader().loadsInFlight() == 0; }, 120000));
        m_levelMiB = peakResidentMiB();
        MainWindowListTest::TearDown();
        // The same window again, its pictures hostile.
        forgetPictures();
        m_hostile->store(true);
        resetPeakResident();
        MainWindowListTest::SetUp();
    }
    // An earlier window's pictures would be served from the loader's caches.
    static void forgetPictures() {
        ImageLoader::sharedLoader().clearMemoryCache();
        ImageLoader::sharedLoader().clearDiskCache();
    }
    void TearDown() override {
        MainWindowListTest::TearDown();
        KXUserCenterConfig::sharedKXUserCenterConfig().setUserinfo({});
        standin->setDownloadOverride({});
    }
    // Each font's preview is a picture of its own; each font has a detail page.
    void adjustCatalogue(QVariantList& fonts) override {
        for (QVariant& f : fonts) {
            QVariantMap m = f.toMap();
            m["has_info"] = 1;
            m["image"] = standin->downloadUrl(QStringLiteral("picture-%1.png").arg(m["fontid"].toInt()));
            m["night_image"] = m["image"];
            f = m;
        }
    }
    // Until no picture is on its way, then what the pictures added to the peak so far within the bound.
    void settleWithinBound() {
        ASSERT_TRUE(waitUntil([] { return ImageLoader::sharedLoader().loadsInFlight() == 0; }, 120000));
        QCoreApplication::sendPostedEvents();
        const qint64 added = peakResidentMiB() - m_levelMiB;
        EXPECT_LT(added, kPicturesAddMiB)
            << "peak resident memory over the level of " << m_levelMiB << " MiB";
        RecordProperty("picturesAddMiB", int(added));
    }
    // A hostile picture arrives on the road for the two that can be shown.
    bool arrives() const { return kHostiles[GetParam()].shown; }

    // The labels of the view's subtree that show a picture from the service.
    // (A weight's sample draws a picture of its own, checked apart.)
    static QList<QLabel*> picturesIn(QWidget* root) {
        QList<QLabel*> out;
        for (QLabel* label : root->findChildren<QLabel*>())
            if (label->isVisible() && showsPicture(label) &&
                !label->objectName().startsWith(QLatin1String("picture:font_list:")))
                out << label;
        return out;
    }
    void expectHeldAsShown(const QList<QLabel*>& labels) {
        for (const QLabel* label : labels) EXPECT_TRUE(heldAsShown(label));
    }
    void grab(QWidget* view, const QString& road) {
        for (const bool night : {false, true}) {
            KXThemeManager::themeManager().setIsNight(!night);  // the flag names the day look
            QCoreApplication::processEvents();
            screenshot(view, QStringLiteral("hostile-%1-%2-%3")
                                 .arg(road, QString::fromLatin1(kHostiles[GetParam()].name),
                                      night ? QStringLiteral("night") : QStringLiteral("day")));
        }
        KXThemeManager::themeManager().setIsNight(true);
    }

    std::shared_ptr<std::atomic<bool>> m_hostile = std::make_shared<std::atomic<bool>>(false);
    qint64 m_levelMiB = 0;
};

// The catalogue list turned through by the wheel: every row's preview is held
// at the row's size.
TEST_P(HostilePicturesInProgram, TheCatalogueListHoldsEachPreviewAtTheSizeItsRowShows) {
    QWidget* viewport = list->listTableView();
    const QPoint middle = viewport->mapToGlobal(viewport->rect().center());
    for (int step = 0; step < 150; ++step) {
        wheelUnderPointer(middle, step < 75 ? -120 : 120);
        QCoreApplication::processEvents();
    }
    settleWithinBound();
    QList<QLabel*> previews;
    TableView* table = list->listTableView();
    for (int r = 0; r < table->numberOfRows(); ++r)
        if (auto* row = qobject_cast<KXHomeListTableCellView*>(table->viewAtRow(r)))
            if (row->isVisible() && row->cimageView()->isVisible() && showsPicture(row->cimageView()))
                previews << row->cimageView();
    if (arrives()) EXPECT_GE(previews.size(), 3);
    expectHeldAsShown(previews);
    grab(list, "list");
}

// A font's detail page opened from its row's name: the cover, the pictures
// of the column and the weights' samples are held at their shown sizes.
TEST_P(HostilePicturesInProgram, TheDetailPageHoldsEachPictureAtTheSizeItShows) {
    KXHomeListTableCellView* row = catalogueRow(testing_support::firstIds(list->dataArray()).first());
    ASSERT_TRUE(row);
    click(row->titleLabel());
    ASSERT_TRUE(waitUntil([&] { return window->findChild<KXFontDetailView*>() != nullptr; }));
    auto* page = window->findChild<KXFontDetailView*>();
    settleWithinBound();
    QCoreApplication::processEvents();
    const QList<QLabel*> pictures = picturesIn(page->contentView());
    if (arrives()) {
        // The cover, two introductions, a use, the punctuation, a case.
        EXPECT_GE(pictures.size(), 6);
        EXPECT_TRUE(page->item("cover") && pictures.contains(page->item("cover")));
    }
    expectHeldAsShown(pictures);
    // A weight's sample is drawn at its own size, no larger than its box.
    for (const QString& name : page->itemNames()) {
        if (!name.startsWith(QLatin1String("picture:font_list:"))) continue;
        const auto* sample = qobject_cast<QLabel*>(page->item(name));
        ASSERT_TRUE(sample);
        const QSize held = sample->pixmap().size();
        EXPECT_LE(held.width(), int(200 * sample->devicePixelRatio())) << name.toStdString();
        EXPECT_LE(held.height(), int(20 * sample->devicePixelRatio())) << name.toStdString();
    }
    grab(page, "detail");
}

// The recommended collections from their entry: each card's cover and its
// owner's avatar are held at the card's sizes.
TEST_P(HostilePicturesInProgram, ACollectionCardHoldsItsCoverAndAvatarAtTheirShownSizes) {
    KXLeftTabView* entry = home()->entry(KXHomePageIdentifier::recommend);
    ASSERT_TRUE(entry);
    click(entry);
    KXHomeRecommendView* page = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        page = qobject_cast<KXHomeRecommendView*>(home()->topmostView());
        return page && page->tableview()->viewAtRow(0) && page->tableview()->viewAtRow(0)->isVisible();
    }));
    settleWithinBound();
    QList<QLabel*> pictures;
    for (KXHomeRecommendCell* card : page->findChildren<KXHomeRecommendCell*>()) {
        if (!card->isVisible()) continue;
        for (QLabel* view :
             {static_cast<QLabel*>(card->topImgView()), static_cast<QLabel*>(card->avatarImgView())})
            if (showsPicture(view)) pictures << view;
    }
    if (arrives()) EXPECT_GE(pictures.size(), 2);
    expectHeldAsShown(pictures);
    grab(page, "collections");
}

// The signed-in user's avatar at the top of the window's column.
TEST_P(HostilePicturesInProgram, TheWindowsAvatarIsHeldAtItsShownSize) {
    settleWithinBound();
    KXHomeAvatarView* avatar = home()->avatarImg();
    ASSERT_TRUE(avatar);
    if (arrives()) {
        ASSERT_TRUE(waitUntil([&] { return showsPicture(avatar); }));
        EXPECT_TRUE(heldAsShown(avatar));
    } else if (showsPicture(avatar)) {
        EXPECT_TRUE(heldAsShown(avatar));
    }
    grab(home()->leftMenu(), "avatar");
}

// The My fonts page opened from its entry: the pictures of the user's fonts
// in its rows are held at their shown sizes.
TEST_P(HostilePicturesInProgram, TheMyFontsPageHoldsEachPictureAtTheSizeItShows) {
    QVariantList fonts;
    QVariantList ids;
    for (int id = kFirstPlain; id < kFirstPlain + 8; ++id) {
        const QString picture = standin->downloadUrl(QStringLiteral("picture-my-%1.png").arg(id));
        fonts << QVariantMap{{"fontid", id},
                             {"fontname", QStringLiteral("平常字体%1").arg(id)},
                             {"download_url", standin->downloadUrl(QStringLiteral("%1.zip").arg(id))},
                             {"status", 1},
                             {"is_install", 1},
                             {"image", picture},
                             {"night_image", picture}};
        ids << id;
    }
    standin->setDefaultAnswer(
        "getMyTag", StandinServer::envelope(QVariantMap{
                        {"tag", QVariantList{QVariantMap{
                                    {"id", "402"}, {"tag_name", "B"}, {"fonts", ids}, {"is_default", 1}}}}}));
    standin->setDefaultAnswer(
        "getTagInfo", StandinServer::envelope(QVariantMap{
                          {"tag_info", QVariantList{QVariantMap{{"tag_id", "402"}, {"fonts", fonts}}}}}));
    standin->setDefaultAnswer("getUseFonts", StandinServer::envelope(QVariantMap{{"active_info", fonts}}));
    home()->tabViewTouched(home()->entry(KXHomePageIdentifier::myFonts));
    QWidget* page = home()->topmostView();
    ASSERT_TRUE(page);
    standinAnswersHandled(standin.server());
    poolWorkDone();
    settleWithinBound();
    const QList<QLabel*> pictures = picturesIn(page);
    if (arrives()) EXPECT_GE(pictures.size(), 3);
    expectHeldAsShown(pictures);
    grab(page, "myfonts");
}

INSTANTIATE_TEST_SUITE_P(EveryHostileFile, HostilePicturesInProgram,
                         ::testing::Range(0, int(std::size(kHostiles))),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return std::string(kHostiles[info.param].name);
                         });

// The catalogue names a local file as each row's preview (a picture of the
// user's): the list never reads it, and every row keeps its placeholder.
class LocalPictureAddressesInProgram : public MainWindowListTest {
  protected:
    void adjustCatalogue(QVariantList& fonts) override {
        const QString picture = testHome() + QStringLiteral("/Pictures/mine.png");
        ASSERT_TRUE(QDir().mkpath(QFileInfo(picture).path()));
        QFile file(picture);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(solidPng(400, 300));
        const QStringList addresses = {QUrl::fromLocalFile(picture).toString(), "FILE://" + picture,
                                       "file://localhost" + picture};
        int i = 0;
        for (QVariant& f : fonts) {
            QVariantMap m = f.toMap();
            m["image"] = addresses.at(i++ % addresses.size());
            m["night_image"] = m["image"];
            f = m;
        }
    }
    Warnings warnings;  // from before the window opens
};

TEST_F(LocalPictureAddressesInProgram, TheCatalogueListNeverReadsALocalFile) {
    QWidget* viewport = list->listTableView();
    const QPoint middle = viewport->mapToGlobal(viewport->rect().center());
    for (int step = 0; step < 20; ++step) {
        wheelUnderPointer(middle, -120);
        QCoreApplication::processEvents();
    }
    ASSERT_TRUE(waitUntil([] { return ImageLoader::sharedLoader().loadsInFlight() == 0; }));
    QCoreApplication::processEvents();
    int rows = 0;
    TableView* table = list->listTableView();
    for (int r = 0; r < table->numberOfRows(); ++r) {
        auto* row = qobject_cast<KXHomeListTableCellView*>(table->viewAtRow(r));
        if (!row || !row->isVisible()) continue;
        ++rows;
        EXPECT_FALSE(showsPicture(row->cimageView())) << "row " << r << " shows the local file";
    }
    EXPECT_GE(rows, 3);
    const QString said = Warnings::take().join('\n');
    EXPECT_TRUE(said.contains("image address refused: file://")) << said.toStdString();
}
