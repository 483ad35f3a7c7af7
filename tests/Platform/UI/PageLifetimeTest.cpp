// A page goes away while its service answer, timers, images and observers are
// still on their way: none of them may reach it. A twin page that stays shows
// that each of them would have arrived.

#include "Platform/Dispatch/Dispatch.h"
#include "Platform/Dispatch/DispatchTimer.h"
#include "Platform/Notifications/KXNotificationCenter.h"
#include "Platform/UI/ImageLoader/ImageLoader.h"
#include "ServiceCore/NetCore/KXHTTPBUSINESS.h"
#include "standin/StandinServer.h"
#include "support/AnswerArrivals.h"
#include "support/DispatchTimersFired.h"
#include "support/LaterMarkers.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>
#include <QLabel>
#include <memory>

namespace {

QByteArray smallPng() {
    QImage image(40, 30, QImage::Format_RGB32);
    image.fill(Qt::red);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// What a page receives, by kind.
using Arrivals = std::shared_ptr<QStringList>;

class Page : public QWidget {
  public:
    Page() : picture(new QLabel(this)), refusedPicture(new QLabel(this)) {}
    QLabel* picture;
    QLabel* refusedPicture;
};

// Starts on page what pages start: a service request, a hop, a delayed call,
// a timer, two image loads (one refused at once, reported later) and an observer.
void startWork(Page* page, const Arrivals& arrivals, const QUrl& imageUrl) {
    KXHTTPBUSINESS(page).getFontDetailInfoByFontid(
        7, [page, arrivals](const QVariantMap&) { *arrivals << "answer" + page->objectName(); },
        [page, arrivals](const KXHTTPError&) { *arrivals << "answer" + page->objectName(); });
    Dispatch::onMain(page, [page, arrivals] { *arrivals << "hop" + page->objectName(); });
    Dispatch::after(page, 80, [page, arrivals] { *arrivals << "after" + page->objectName(); });
    Dispatch::DispatchTimer::start(page, 60, 0, false,
                                   [page, arrivals] { *arrivals << "timer" + page->objectName(); });
    ImageLoader::sharedLoader().setImage(
        page->picture, imageUrl, {},
        [page, arrivals](const QPixmap&, ImageLoader::Result) { *arrivals << "image" + page->objectName(); });
    ImageLoader::sharedLoader().setImage(page->refusedPicture, QUrl("ftp://127.0.0.1/x.png"), {},
                                         [page, arrivals](const QPixmap&, ImageLoader::Result) {
                                             *arrivals << "refused" + page->objectName();
                                         });
    KXNotificationCenter::defaultCenter().addObserver(
        "velvo.test.page", page,
        [page, arrivals](const KXNotification&) { *arrivals << "note" + page->objectName(); });
}

}  // namespace

TEST(PageLifetime, NothingReachesAPageDestroyedWhileItsWorkIsOnItsWay) {
    qputenv("VELVO_KEYCHAIN", "memory");
    ScopedStandin standin;
    ASSERT_TRUE(standin.isRunning());
    standin->scriptAnswer("getInfo", StandinReply::delayed(300), StandinServer::Times::Always);
    StandinDownload picture;
    picture.data = smallPng();
    picture.bytesPerSecond = int(picture.data.size()) * 3;  // about a third of a second
    standin->addDownload("page.png", picture);
    const QUrl imageUrl(standin->downloadUrl("page.png"));

    auto arrivals = std::make_shared<QStringList>();
    testing_support::AnswerArrivals answers("getInfo");
    auto* gone = new Page;
    gone->setObjectName(":gone");
    auto* staying = new Page;
    staying->setObjectName(":staying");
    startWork(gone, arrivals, imageUrl);
    startWork(staying, arrivals, imageUrl);
    delete gone;
    KXNotificationCenter::defaultCenter().post("velvo.test.page");

    const QStringList kinds{"answer", "hop", "after", "timer", "image", "refused", "note"};
    EXPECT_TRUE(waitUntil([&] {
        for (const QString& kind : kinds)
            if (!arrivals->contains(kind + ":staying")) return false;
        return true;
    })) << arrivals->join(", ").toStdString();
    // The gone page's work would have arrived by the markers of its channels:
    // both answers arrived, the picture loads ended, the pool's work done, and
    // timers of their lengths fired.
    answers.waitFor(2);
    EXPECT_TRUE(waitUntil([] { return ImageLoader::sharedLoader().loadsInFlight() == 0; }));
    testing_support::poolWorkDone();
    testing_support::timersStartedBeforeFired(80);
    testing_support::dispatchTimersStartedBeforeFired(60);
    EXPECT_EQ(arrivals->filter(":gone"), QStringList());
    EXPECT_EQ(arrivals->size(), kinds.size());
    EXPECT_EQ(KXNotificationCenter::defaultCenter().observerCount("velvo.test.page"), 1);
    delete staying;
    EXPECT_EQ(KXNotificationCenter::defaultCenter().observerCount("velvo.test.page"), 0);
}
