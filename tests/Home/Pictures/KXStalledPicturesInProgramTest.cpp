// Pictures whose answers stall, in the main window as the program opens it:
// the catalogue list's previews are held after their headers, and a font
// switched on meanwhile still gets its service answer and its archive at
// once; a stalled picture is given up by its idle time-out, and one sent a
// byte every few seconds (never idle) by its rate.

#include "Home/HomeListView/MainWindowListSupport.h"
#include "Platform/UI/ImageLoader/ImageLoader.h"
#include "support/TestPictures.h"
#include "support/Warnings.h"

#include <condition_variable>
#include <mutex>

using namespace testing_support;

namespace {

// The first few picture answers sent: their headers go, their bodies wait
// until the test ends (or, dripping, come a byte every five seconds).
struct Stall {
    static constexpr int kAnswers = 6;
    std::mutex mutex;
    std::condition_variable opened;
    bool open = false;
    bool drip = false;
    QStringList names;  // of the pictures held

    QStringList held() {
        std::lock_guard lock(mutex);
        return names;
    }
    void release() {
        {
            std::lock_guard lock(mutex);
            open = true;
        }
        opened.notify_all();
    }
};

class StalledPicturesInProgram : public MainWindowListTest {
  protected:
    void SetUp() override {
        // An earlier test's pictures would be served from the loader's caches.
        ImageLoader::sharedLoader().clearMemoryCache();
        ImageLoader::sharedLoader().clearDiskCache();
        standin->setDownloadOverride(
            [stall = stall, png = solidPicture({40, 20}, QColor(30, 160, 90), "PNG")](
                const QString& name) -> std::optional<StandinDownload> {
                if (!name.startsWith(QLatin1String("picture-"))) return std::nullopt;
                StandinDownload d;
                d.contentType = "image/png";
                {
                    std::lock_guard lock(stall->mutex);
                    if (stall->names.size() >= Stall::kAnswers) {
                        d.data = png;
                        return d;
                    }
                    stall->names << name;
                }
                StandinStream stream;
                stream.announcedLength = png.size();
                stream.next = [stall, png](qint64 offset) {
                    std::unique_lock lock(stall->mutex);
                    if (stall->drip) {
                        stall->opened.wait_for(lock, std::chrono::seconds(5), [&] { return stall->open; });
                        return png.mid(offset, 1);
                    }
                    stall->opened.wait(lock, [&] { return stall->open; });
                    return png.mid(offset);
                };
                d.stream = stream;
                return d;
            });
        MainWindowListTest::SetUp();
    }
    void TearDown() override {
        // The stand-in's threads held by a stall go before it stops.
        stall->release();
        MainWindowListTest::TearDown();
        standin->setDownloadOverride({});
    }
    // Each font's preview is a picture of its own.
    void adjustCatalogue(QVariantList& fonts) override {
        for (QVariant& f : fonts) {
            QVariantMap m = f.toMap();
            m["image"] = standin->downloadUrl(QStringLiteral("picture-%1.png").arg(m["fontid"].toInt()));
            m["night_image"] = m["image"];
            f = m;
        }
    }
    // The held pictures the program has given up so far.
    QStringList givenUp() {
        m_seen << Warnings::take();
        QStringList out;
        for (const QString& name : stall->held())
            for (const QString& line : m_seen)
                if (line.startsWith(QLatin1String("image download failed")) && line.contains(name))
                    out << name;
        return out;
    }

    std::shared_ptr<Stall> stall = std::make_shared<Stall>();
    Warnings warnings;  // from before the window opens
    QStringList m_seen;
};

TEST_F(StalledPicturesInProgram, AFontSwitchedOnGoesThroughWhilePicturesStallAndAStalledPictureIsGivenUp) {
    // The rows' previews on their way, the first of them held by the stand-in.
    ASSERT_TRUE(waitUntil([&] {
        return !stall->held().isEmpty() && ImageLoader::sharedLoader().loadsInFlight() >= Stall::kAnswers;
    }));
    const int fontid = firstIds(list->dataArray()).first();
    const QString archive = QStringLiteral("%1.zip").arg(fontid);
    serve(fontid, "VelvoStalled.ttf", 0);
    const qsizetype asked = standin->requests().size();
    KXHomeListTableCellView* row = catalogueRow(fontid);
    ASSERT_TRUE(row);
    click(row->aboveBtn());
    // The service is asked and the archive fetched while the pictures stall:
    // none was given up before.
    ASSERT_TRUE(waitUntil([&] { return standin->downloadCount(archive) >= 1; }, 60000));
    EXPECT_GT(standin->requests().size(), asked) << "the service was asked";
    EXPECT_EQ(givenUp(), QStringList());
    EXPECT_TRUE(
        waitUntil([&] { return installed("VelvoStalled.ttf") && restsAt(catalogueRow(fontid), 1); }, 60000));

    // Nothing more comes for a held picture: the program gives it up itself.
    EXPECT_TRUE(waitUntil([&] { return !givenUp().isEmpty(); }, 60000));
}

// The first pictures come a byte every five seconds: each is given up,
// though it is never idle, and the places of its host go to the pictures
// after it, which all end.
class DrippingPicturesInProgram : public StalledPicturesInProgram {
  protected:
    DrippingPicturesInProgram() { stall->drip = true; }
};

TEST_F(DrippingPicturesInProgram, APictureSentAByteAtATimeIsGivenUpAndThoseAfterItEnd) {
    ASSERT_TRUE(waitUntil([&] { return stall->held().size() >= 4; }));
    EXPECT_TRUE(waitUntil([&] { return givenUp().size() == Stall::kAnswers; }, 90000))
        << "given up: " << givenUp().join(' ').toStdString() << " of "
        << stall->held().join(' ').toStdString();
    EXPECT_TRUE(waitUntil([] { return ImageLoader::sharedLoader().loadsInFlight() == 0; }, 60000));
}

}  // namespace
