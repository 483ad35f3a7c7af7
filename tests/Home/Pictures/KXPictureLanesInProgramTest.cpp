// Ordinary pictures beside large decodes, in the main window as the program
// opens it: every other row of the catalogue list has a picture its decoder
// holds whole at some 50 MiB, one at a time (a progressive JPEG of
// 4000 x 4000 noisy pixels), the rows between a small PNG from another host. The large
// pictures arrive first, so their decodes are asked for first; the small
// ones still all show while most large ones wait for their turn.

#include "Home/HomeListView/MainWindowListSupport.h"
#include "Platform/UI/ImageLoader/ImageLoader.h"
#include "support/TestPictures.h"

#include <QCryptographicHash>
#include <condition_variable>
#include <mutex>

using namespace testing_support;

namespace {

const QByteArray& largeJpeg() {
    static const QByteArray jpeg = noisyProgressiveJpeg({4000, 4000});
    return jpeg;
}

// The small pictures are sent once the test opens the gate.
struct Gate {
    std::mutex mutex;
    std::condition_variable changed;
    QStringList largeAsked, smallAsked;
    bool opened = false;

    void open() {
        {
            std::lock_guard lock(mutex);
            opened = true;
        }
        changed.notify_all();
    }
};

class PictureLanesInProgram : public MainWindowListTest {
  protected:
    void SetUp() override {
        ImageLoader::sharedLoader().clearMemoryCache();
        ImageLoader::sharedLoader().clearDiskCache();
        const QByteArray large = largeJpeg();
        ASSERT_FALSE(large.isEmpty());
        ASSERT_LT(large.size(), 32 << 20);
        standin->setDownloadOverride(
            [gate = gate, large, small = solidPicture({40, 20}, Qt::darkGreen, "PNG")](
                const QString& name) -> std::optional<StandinDownload> {
                if (!name.startsWith(QLatin1String("picture-"))) return std::nullopt;
                const bool isLarge = name.startsWith(QLatin1String("picture-large-"));
                {
                    std::lock_guard lock(gate->mutex);
                    (isLarge ? gate->largeAsked : gate->smallAsked) << name;
                }
                StandinDownload d;
                d.contentType = isLarge ? "image/jpeg" : "image/png";
                const QByteArray body = isLarge ? large : small;
                StandinStream stream;
                stream.announcedLength = body.size();
                stream.next = [gate, body, isLarge](qint64 offset) {
                    if (!isLarge) {
                        std::unique_lock lock(gate->mutex);
                        gate->changed.wait_for(lock, std::chrono::seconds(60), [&] { return gate->opened; });
                    }
                    return body.mid(offset, 256 * 1024);
                };
                d.stream = stream;
                return d;
            });
        MainWindowListTest::SetUp();
    }
    void TearDown() override {
        gate->open();
        MainWindowListTest::TearDown();
        standin->setDownloadOverride({});
        ImageLoader::sharedLoader().clearMemoryCache();
    }
    // Alternate rows: a large picture from the stand-in's address, a small one
    // from the same stand-in named as another host.
    void adjustCatalogue(QVariantList& fonts) override {
        int i = 0;
        for (QVariant& f : fonts) {
            QVariantMap m = f.toMap();
            const int fontid = m["fontid"].toInt();
            QUrl url;
            if (i++ % 2 == 0) {
                url = QUrl(standin->downloadUrl(QStringLiteral("picture-large-%1.jpg").arg(fontid)));
            } else {
                url = QUrl(standin->downloadUrl(QStringLiteral("picture-small-%1.png").arg(fontid)));
                url.setHost(QStringLiteral("localhost"));
            }
            m["image"] = url.toString();
            m["night_image"] = m["image"];
            urls.insert(url.fileName(), url);
            f = m;
        }
    }
    QUrl urlOf(const QString& name) const { return urls.value(name); }
    // Decoded and in the loader's memory.
    bool shown(const QString& name) const {
        return !ImageLoader::sharedLoader().cachedImage(urlOf(name)).isNull();
    }
    // Downloaded and kept under its name: its decode is asked for.
    bool kept(const QString& name) const {
        const QByteArray key = urlOf(name).toString(QUrl::FullyEncoded).toUtf8();
        return QFileInfo::exists(KXPaths::cacheDir() + "/images/" +
                                 QCryptographicHash::hash(key, QCryptographicHash::Sha1).toHex());
    }

    std::shared_ptr<Gate> gate = std::make_shared<Gate>();
    QHash<QString, QUrl> urls;  // by the name the stand-in is asked for
};

TEST_F(PictureLanesInProgram, TheSmallPicturesShowWhileTheLargeDecodesWaitTheirTurn) {
    // The rows' large pictures kept, their decodes asked for, before any small one arrives.
    QStringList large, small;
    ASSERT_TRUE(waitUntil(
        [&] {
            std::lock_guard lock(gate->mutex);
            large = gate->largeAsked;
            small = gate->smallAsked;
            return large.size() >= 3 && small.size() >= 3 &&
                   std::all_of(large.begin(), large.end(), [&](const QString& n) { return kept(n); });
        },
        60000))
        << "asked: " << large.size() << " large, " << small.size() << " small";
    gate->open();
    {
        std::lock_guard lock(gate->mutex);
        small = gate->smallAsked;
    }
    ASSERT_TRUE(waitUntil(
        [&] { return std::all_of(small.begin(), small.end(), [&](const QString& n) { return shown(n); }); },
        60000));
    const qsizetype waiting =
        std::count_if(large.begin(), large.end(), [&](const QString& n) { return !shown(n); });
    // Behind them on two threads, the small ones would wait until all but
    // the last large one had been decoded; beside them, one large decode at a
    // time fits the budget.
    EXPECT_GE(waiting, large.size() - 1) << "of " << large.size() << " large pictures asked for first";
    // Their turns come: each shows.
    EXPECT_TRUE(waitUntil(
        [&] { return std::all_of(large.begin(), large.end(), [&](const QString& n) { return shown(n); }); },
        120000));
}

}  // namespace
