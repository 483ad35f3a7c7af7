// The font row as a widget: drawing, progress milestones on a hand-moved
// clock, the activation toggle against the stand-in service, the row click,
// praise, the context menu and recycling.

#include "Home/HomeListView/KXHomeListTableCellView.h"

#include "Home/HomeListView/KXActiveFontImageView.h"
#include "Home/HomeListView/KXListCellProgressView.h"
#include "Platform/Keychain/Keychain.h"
#include "Platform/Notifications/KXNotificationCenter.h"
#include "ServiceCore/DataCore/KXDefaultsKeys.h"
#include "ServiceCore/DataCore/KXGlobalDataBase.h"
#include "ServiceCore/DataCore/KXThemeManager.h"
#include "ServiceCore/FontsCore/KXFontTransfers.h"
#include "ServiceCore/FontsCore/KXFontsCore.h"
#include "ServiceCore/FontsCore/KXMemberGatePages.h"
#include "UserCenter/KXUserCenterConfig.h"
#include "Widgets/Toast/KXToast.h"
#include "standin/StandinServer.h"
#include "support/ShownToast.h"
#include "support/StandinAnswersHandled.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QCursor>

#include <QLabel>
#include <QPointer>
#include <QTest>

using namespace testing_support;

namespace {

// Delayed reactions run when the test moves the clock.
class HandTimers : public KXHomeListCellTimers {
  public:
    void after(QObject* context, int ms, std::function<void()> fn) override {
        items.push_back({now + ms, context, std::move(fn)});
    }
    void advance(int ms) {
        const qint64 until = now + ms;
        for (;;) {
            auto next = items.end();
            for (auto it = items.begin(); it != items.end(); ++it)
                if (it->due <= until && (next == items.end() || it->due < next->due)) next = it;
            if (next == items.end()) break;
            Item item = std::move(*next);
            items.erase(next);
            now = item.due;
            if (item.context) item.fn();
        }
        now = until;
    }
    struct Item {
        qint64 due;
        QPointer<QObject> context;
        std::function<void()> fn;
    };
    qint64 now = 0;
    std::vector<Item> items;
};

class RecordingOwner : public KXHomeListTableCellViewDeleagte {
  public:
    void downloadTTFPath(const QString&) override {}
    void collectionBtnClick(const KXFontBaseModelPtr& model) override {
        calls << (model ? "collect" : "signIn");
    }
    void cellMouseDown(const KXFontBaseModelPtr&) override { calls << "cellMouseDown"; }
    void fontTitleClick(const KXFontBaseModelPtr&) override { calls << "fontTitleClick"; }
    void familyExpandBtnClick(KXBaseButton* button) override { calls << "family:" + button->objectName(); }
    void seeFontDemoClick(const KXFontBaseModelPtr&) override { calls << "seeFontDemo"; }
    void cellMemberBtnClick() override {}
    QStringList calls;
};

class GatePages : public KXMemberGatePages {
  public:
    void openLoginWindow(int) override { calls << "login"; }
    void showJoinOffer(VoidBlock) override { calls << "joinOffer"; }
    QStringList calls;
};

void signIn(bool in, bool member = false) {
    if (in)
        Keychain::shared().setValue(KXKeychainItem::token, "tok-row");
    else
        Keychain::shared().remove(KXKeychainItem::token);
    user().setIslogin(in);
    user().setUserType(member ? KXUserCenterConfig::Member : KXUserCenterConfig::NoMembership);
}

KXFontBaseModelPtr cellRecord(int fontid, const QString& name = QStringLiteral("测试黑体")) {
    auto m = std::make_shared<KXFontBaseModel>();
    m->fontid = fontid;
    m->fontname = name;
    m->cellHeight = 110 / 3.5;
    m->is_like = 1;
    m->is_install = 1;
    m->has_info = 1;
    return m;
}

class RowTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(standin.isRunning());
        KXHomeListCellTimers::setCurrent(&timers);
        KXMemberGatePages::setCurrent(pages);
        KXToast::setDurations(5, 600);
        KXThemeManager::themeManager().setIsNight(true);
        signIn(true);
        user().setWebActiveFontList({});
        user().setMyPraiseArray({});
        user().setEvipInfo({});
        KXGlobalDataBase::sharedKXGlobalDataBase().setActivation({});
        KXGlobalDataBase::sharedKXGlobalDataBase().setScrollSate(false);
        KXHomeListTableCellView::setPendingClickFontName(QString());
        window.resize(640, 110);
        // The pointer is the process's: it rests off every window until a test moves it.
        QCursor::setPos(QPoint(-100, -100));
        row = new KXHomeListTableCellView(&window);
        row->setGeometry(0, 0, 640, 110);
        row->setDelegate(&owner);
        window.show();
        KXNotificationCenter::defaultCenter().addObserver(
            "homelistcellClick", this, [this](const KXNotification& n) { readyPosts << n.object; });
    }
    void TearDown() override {
        KXNotificationCenter::defaultCenter().removeObserver(this);
        // The transfers a test started as a road would are the process's: no road ends them here.
        for (int fontid : {501, 502}) KXFontTransfers::shared().abandon(fontid);
        KXHomeListCellTimers::setCurrent(nullptr);
        KXMemberGatePages::setCurrent(nullptr);
        // Let a showing toast go, so the next test can show its own.
        waitUntil([] { return !KXToast::isShowing(); });
    }
    // The pointer onto the row's preview band, or off every window; the row follows it.
    void pointOnRow() {
        QCursor::setPos(row->mapToGlobal(QPoint(300, 60)));
        row->followPointer();
    }
    void pointOff() {
        QCursor::setPos(QPoint(-100, -100));
        row->followPointer();
    }
    bool waitForToast(const QString& text) {
        return waitUntil([&] { return shownToast() == text; });
    }

    ScopedStandin standin;
    HandTimers timers;
    std::shared_ptr<GatePages> pages = std::make_shared<GatePages>();
    RecordingOwner owner;
    QWidget window;
    KXHomeListTableCellView* row = nullptr;
    QList<const void*> readyPosts;
};

}  // namespace

TEST_F(RowTest, ARowThatNeverDrewShowsTitleAndToggleOnly) {
    EXPECT_EQ(row->titleLabel()->text(), "疾风知劲草");
    EXPECT_TRUE(row->titleLabel()->isVisible());
    EXPECT_TRUE(row->activeImageView()->isVisible());
    for (QWidget* w :
         {(QWidget*)row->collectionBtn(), (QWidget*)row->authorizeBtn(), (QWidget*)row->state2ImgView(),
          (QWidget*)row->centerTitleLabel(), (QWidget*)row->systemFontTextField()})
        EXPECT_FALSE(w->isVisible());
    EXPECT_TRUE(row->cimageView()->pixmap().isNull());
    EXPECT_FALSE(row->hasFamilyControls());
    EXPECT_FALSE(row->hasProgressView());
    EXPECT_FALSE(row->hasPraiseButton());
}

TEST_F(RowTest, DrawingPlacesTitleBadgesAndButtonsAndNeverWritesMarketing) {
    auto m = cellRecord(501);
    m->marketing = "vip,m3,m5";
    m->isMemberFont = false;
    row->setModel(m);
    EXPECT_EQ(m->marketing, "vip,m3,m5");
    EXPECT_FALSE(m->isMemberFont);
    EXPECT_DOUBLE_EQ(row->totalBtnWidth(), 80);

    // Title on the toggle's right edge, sized to its text + 4.
    const QRect toggle = row->activeImageView()->geometry();
    EXPECT_EQ(toggle, QRect(8, 12, 24, 12));
    const QRect title = row->titleLabel()->geometry();
    EXPECT_EQ(title.x(), 32);
    EXPECT_EQ(title.width(),
              int(std::ceil(QFontMetricsF(row->titleLabel()->font()).horizontalAdvance("测试黑体") + 4)));
    // Member then free badge, chained with 2-point gaps.
    QWidget* member = row->badgeView(KXHomeListCellLook::Member);
    QWidget* free = row->badgeView(KXHomeListCellLook::Free);
    ASSERT_TRUE(member && free);
    EXPECT_TRUE(member->isVisible());
    EXPECT_EQ(member->x(), title.right() + 1 + 2);
    EXPECT_EQ(free->x(), member->geometry().right() + 1 + 2);
    EXPECT_EQ(row->badgeView(KXHomeListCellLook::GBK), nullptr);  // never needed, never made

    // Praise and see-examples line up leftwards from the collect button, 10 apart.
    row->verbBtn();
    row->seeFontDemoBtn();
    const QRect collect = row->collectionBtn()->geometry();
    EXPECT_EQ(collect, QRect(640 - 15 - 50, 110 - 5 - 20, 50, 20));
    EXPECT_EQ(row->verbBtn()->geometry().right() + 1, collect.x() - 10);
    EXPECT_EQ(row->seeFontDemoBtn()->geometry().right() + 1, row->verbBtn()->x() - 10);
    EXPECT_EQ(row->seeFontDemoBtn()->geometry().bottom() + 1, 110 - 5);

    // A long title is cut at the tail.
    m->fontname = QString(200, QChar(0x5B57));
    row->setModel(m);
    EXPECT_LT(row->titleLabel()->width(), 640);
    EXPECT_TRUE(row->titleLabel()->text().endsWith(QChar(0x2026)));
    EXPECT_EQ(row->titleText(), m->fontname);
}

TEST_F(RowTest, AClickOnThePreviewBandReachesTheRowClickArea) {
    auto m = cellRecord(501);
    row->setModel(m);
    QWidget* hit = row->childAt(300, 70);
    EXPECT_EQ(hit, row->aboveBtn());
    EXPECT_EQ(row->childAt(row->activeImageView()->geometry().center()), row->activeImageView());
    pointOnRow();
    EXPECT_EQ(row->childAt(row->collectionBtn()->geometry().center()), row->collectionBtn());
}

TEST_F(RowTest, ProgressMilestonesOnAHandMovedClock) {
    auto m = cellRecord(501);
    m->marketing = "m3";
    m->is_family_default = 1;
    m->is_family_Expand = 1;
    m->familyNum = 3;
    m->ttfPath.clear();
    KXHomeListTableCellView::setPendingClickFontName(m->fontname);
    row->setModel(m);

    // The font's road, as the list writes it; the row draws it as it goes.
    KXFontTransfers& transfers = KXFontTransfers::shared();
    ASSERT_TRUE(transfers.startDownload(501));
    transfers.downloadProgress(501, 0.5);
    EXPECT_TRUE(readyPosts.isEmpty());
    EXPECT_TRUE(timers.items.empty());
    EXPECT_TRUE(row->cellProgressView()->isVisible());

    transfers.downloadProgress(501, 1.0);  // 0.85
    timers.advance(999);
    EXPECT_FALSE(row->authorizeBtn()->isVisible());
    timers.advance(1);
    EXPECT_TRUE(row->authorizeBtn()->isVisible());
    timers.advance(4000);
    EXPECT_FALSE(row->authorizeBtn()->isVisible());

    transfers.unpackProgress(501, 0.14 / 0.15);      // 0.99
    EXPECT_TRUE(row->collectionBtn()->isVisible());  // a family head shows it at 0.99
    timers.advance(3999);
    EXPECT_TRUE(row->cellProgressView()->isVisible());
    timers.advance(1);
    EXPECT_FALSE(row->cellProgressView()->isVisible());

    transfers.handedOver(501, "/fonts/501.ttf");  // 0.95
    row->setModel(m);
    ASSERT_EQ(readyPosts.size(), 1);  // once, from the state mark
    EXPECT_EQ(readyPosts.first(), row->state2ImgView());
    EXPECT_TRUE(KXHomeListTableCellView::pendingClickFontName().isEmpty());
    transfers.finished(501);
}

TEST_F(RowTest, TheEndOfTheFontsTransferFinishesALoadingToggle) {
    auto m = cellRecord(501);
    row->setModel(m);
    ASSERT_TRUE(KXFontTransfers::shared().startDownload(501));  // the owner's road
    row->aboveBtnclick();                                       // not web-activated: loading, activation sent
    EXPECT_EQ(row->toggleState(), 2);
    EXPECT_TRUE(row->activeImageView()->animates());
    EXPECT_FALSE(row->isActiveGestureEnabled());
    ASSERT_TRUE(waitUntil([&] { return standin->requests("fontActivate").size() == 1; }));
    standinAnswersHandled(standin.server(), "fontActivate");  // the service's yes is in
    EXPECT_EQ(row->toggleState(), 2);                         // still loading: the font is not there yet
    EXPECT_FALSE(user().webActiveFontList().contains("501"));

    KXFontTransfers::shared().handedOver(501, "/fonts/501.ttf");
    KXNotificationCenter::defaultCenter().post(KXEndCellLoadingNotification, nullptr,
                                               {{"ttfPath", "/fonts/501.ttf"}});
    ASSERT_TRUE(waitUntil([&] { return row->toggleState() == 3; }));
    EXPECT_TRUE(m->isActivedFont);
    EXPECT_TRUE(user().webActiveFontList().contains("501"));
    EXPECT_EQ(row->toggleState(), 3);
    EXPECT_TRUE(row->isActiveGestureEnabled());
    EXPECT_TRUE(waitForToast("字体已激活"));
    timers.advance(300);
    EXPECT_EQ(row->toggleState(), 1);
}

TEST_F(RowTest, AFailedTransferIsNeverShownAsAnActivation) {
    auto m = cellRecord(501);
    standin->scriptAnswer("fontActivate", StandinReply::delayed(300));
    row->setModel(m);
    ASSERT_TRUE(KXFontTransfers::shared().startDownload(501));
    row->aboveBtnclick();
    ASSERT_EQ(row->toggleState(), 2);

    KXFontTransfers::shared().failed(501);
    EXPECT_EQ(row->toggleState(), 0);
    EXPECT_TRUE(row->isActiveGestureEnabled());
    EXPECT_FALSE(m->isActivedFont);
    EXPECT_TRUE(waitForToast("网络不好，请稍后再试"));

    // The late yes of the service activates nothing here: the font is not there.
    ASSERT_TRUE(waitUntil([&] { return standin->requests("fontActivate").size() == 1; }));
    standinAnswersHandled(standin.server(), "fontActivate");
    EXPECT_FALSE(user().webActiveFontList().contains("501"));
    row->setModel(m);
    EXPECT_EQ(row->toggleState(), 0);

    // A refusal changes no list and stops the toggle while the font still comes.
    auto other = cellRecord(502);
    standin->scriptAnswer("fontActivate", StandinReply::error(7, "no"));
    row->setModel(other);
    ASSERT_TRUE(KXFontTransfers::shared().startDownload(502));
    row->aboveBtnclick();
    ASSERT_TRUE(waitUntil([&] { return row->toggleState() == 0; }));
    EXPECT_FALSE(user().webActiveFontList().contains("502"));
    EXPECT_FALSE(other->isActivedFont);
}

TEST_F(RowTest, ToggleOutcomesAgainstTheStandin) {
    struct Case {
        const char* name;
        bool listed;
        std::optional<StandinReply> reply;
        int toggle;
        bool activedFont;
        bool inList;
        QString toast;
    };
    const Case cases[] = {
        {"activation succeeded", false, std::nullopt, 1, true, true, "字体已激活"},
        {"activation refused", false, StandinReply::error(5, "busy"), 0, false, false,
         "网络不好，请稍后再试"},
        {"activation lost", false, StandinReply::status(500), 0, false, false, "网络不好，请稍后再试"},
        {"deactivation succeeded", true, std::nullopt, 0, false, false, "字体已取消激活"},
        {"deactivation refused", true, StandinReply::error(5, "busy"), 1, true, true, "网络不好，请稍后再试"},
    };
    int fontid = 700;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString id = QString::number(++fontid);
        user().setWebActiveFontList(c.listed ? QStringList{id} : QStringList{});
        auto m = cellRecord(fontid);
        m->isActivedFont = c.listed;
        // A font already on this machine: the service's answer alone decides (a
        // font still to fetch is told by its transfer's end, FontTransferRowsTest).
        m->ttfPath = testing_support::testHome() + QStringLiteral("/fonts/%1.ttf").arg(fontid);
        row->setModel(m);
        ASSERT_EQ(row->toggleState(), c.listed ? 1 : 0);
        // The switch is an image: named after its tooltip for assistive tools.
        EXPECT_EQ(row->activeImageView()->accessibleName(), c.listed ? "取消激活" : "激活字体");
        if (c.reply) standin->scriptAnswer("fontActivate", *c.reply);
        row->activeBtnClicked();
        EXPECT_FALSE(row->isActiveGestureEnabled());
        EXPECT_EQ(row->toggleState(), c.listed ? 1 : 2);  // a deactivation keeps its look while it runs
        row->activeBtnClicked();                          // a second click while it runs does nothing
        ASSERT_TRUE(waitUntil([&] { return row->isActiveGestureEnabled(); }));
        timers.advance(300);
        EXPECT_EQ(row->toggleState(), c.toggle);
        EXPECT_EQ(m->isActivedFont, c.activedFont);
        EXPECT_EQ(user().webActiveFontList().contains(id), c.inList);
        EXPECT_TRUE(waitForToast(c.toast));
        const QString form = c.listed ? "un_add_fonts" : "add_fonts";
        EXPECT_EQ(standin->requests("fontActivate").size(), 1);
        EXPECT_EQ(standin->lastRequest("fontActivate")->form.value(form), id);
        standin->clearRequests();
        ASSERT_TRUE(waitUntil([] { return !KXToast::isShowing(); }));
    }
}

TEST_F(RowTest, TheMemberGateAndSignInComeFirst) {
    // A member font without membership in the catalogue list: only the gate.
    auto m = cellRecord(601);
    m->marketing = "vip";
    user().setWebActiveFontList({"601"});
    row->setModel(m);
    EXPECT_EQ(row->toggleState(), 0);  // listed, but the user may not use it
    row->activeBtnClicked();
    row->aboveBtnclick();
    row->KXRightMenuAlertViewActiveFont();
    EXPECT_EQ(pages->calls, QStringList({"joinOffer", "joinOffer", "joinOffer"}));
    EXPECT_TRUE(owner.calls.isEmpty());
    requestsSentSoFarAnswered();
    EXPECT_TRUE(standin->requests("fontActivate").isEmpty());

    // "取消激活" has no gate.
    row->KXRightMenuAlertViewCancelActiveFont();
    ASSERT_TRUE(waitUntil([&] { return !user().webActiveFontList().contains("601"); }));

    // The same font in the enterprise list goes ahead.
    pages->calls.clear();
    m->cellType = 10;
    row->setModel(m);
    row->activeBtnClicked();
    EXPECT_EQ(row->toggleState(), 2);
    ASSERT_TRUE(waitUntil([&] { return user().webActiveFontList().contains("601"); }));
    EXPECT_TRUE(pages->calls.isEmpty());

    // Signed out: the toggle and both entries only ask the owner for sign-in.
    signIn(false);
    auto plain = cellRecord(602);
    row->setModel(plain);
    row->activeBtnClicked();
    row->KXRightMenuAlertViewActiveFont();
    row->KXRightMenuAlertViewCancelActiveFont();
    EXPECT_EQ(owner.calls, QStringList({"signIn", "signIn", "signIn"}));
    EXPECT_EQ(row->toggleState(), 0);

    // The row click still reaches the owner, then stops.
    owner.calls.clear();
    row->aboveBtnclick();
    EXPECT_EQ(owner.calls, QStringList({"cellMouseDown"}));
    EXPECT_TRUE(KXGlobalDataBase::sharedKXGlobalDataBase().activation().isEmpty());
}

TEST_F(RowTest, RowClicksAreCountedPerFont) {
    auto m = cellRecord(501);
    m->ttfPath = "/fonts/a.ttf";
    user().setWebActiveFontList({"501"});
    row->setModel(m);
    row->aboveBtnclick();
    // Web-activated with a file: the marker flies at once.
    ASSERT_EQ(readyPosts.size(), 1);
    EXPECT_TRUE(KXHomeListTableCellView::pendingClickFontName().isEmpty());
    EXPECT_TRUE(m->isActivedFont);
    QVariantList activation = KXGlobalDataBase::sharedKXGlobalDataBase().activation();
    ASSERT_EQ(activation.size(), 1);
    EXPECT_EQ(activation[0].toMap(), (QVariantMap{{"fid", "501"}, {"num", "1"}}));

    row->aboveBtnclick();
    row->setModel(cellRecord(502));
    row->aboveBtnclick();
    activation = KXGlobalDataBase::sharedKXGlobalDataBase().activation();
    ASSERT_EQ(activation.size(), 2);
    EXPECT_EQ(activation[0].toMap().value("num"), "2");
    EXPECT_EQ(activation[1].toMap(), (QVariantMap{{"fid", "502"}, {"num", "1"}}));
    // 502 is not web-activated: its click also asks the service to activate it.
    // Waited for, so the answer comes from this test's stand-in: one lost with
    // it would fail later and show its toast over the next test's.
    ASSERT_TRUE(waitUntil([&] { return standin->requests("fontActivate").size() == 1; }));
    EXPECT_EQ(standin->lastRequest("fontActivate")->form.value("add_fonts"), "502");

    // A record without a service id only reaches the owner.
    owner.calls.clear();
    row->setModel(cellRecord(0));
    row->aboveBtnclick();
    EXPECT_EQ(owner.calls, QStringList({"cellMouseDown"}));
    EXPECT_EQ(KXGlobalDataBase::sharedKXGlobalDataBase().activation().size(), 2);
}

TEST_F(RowTest, ARowClickOnAnActivatedFontThatIsNotInstalledSpinsTheCircle) {
    auto m = cellRecord(501);
    user().setWebActiveFontList({"501"});
    row->setModel(m);
    ASSERT_TRUE(KXFontTransfers::shared().startDownload(501));  // the owner's road
    row->aboveBtnclick();
    ASSERT_TRUE(row->hasProgressView());
    EXPECT_TRUE(row->cellProgressView()->isVisible());
    EXPECT_TRUE(row->cellProgressView()->isTurning());
    EXPECT_TRUE(row->isDownloading());
    EXPECT_EQ(row->toggleState(), 1);
    EXPECT_EQ(KXHomeListTableCellView::pendingClickFontName(), m->fontname);  // no file yet: waits for 0.95
}

TEST_F(RowTest, PraiseStateMachine) {
    auto m = cellRecord(1001);
    row->setModel(m);
    pointOnRow();
    ASSERT_TRUE(row->verbBtn()->isVisible());
    ASSERT_TRUE(waitUntil([&] { return row->verbBtn()->title() == "18"; }));  // the service's count
    EXPECT_EQ(m->praise_num, 18);
    EXPECT_EQ(standin->lastRequest("praiseInfo")->form.value("font_ids"), "1001");

    // Praise and take it back: nothing is sent, the count is as it was.
    row->verbBtn()->click();
    EXPECT_EQ(row->verbBtn()->title(), "19");
    row->verbBtn()->click();
    EXPECT_EQ(row->verbBtn()->title(), "18");
    pointOff();
    requestsSentSoFarAnswered();
    EXPECT_TRUE(standin->requests("praise").isEmpty());

    // A refused praise leaves the list alone; the next hover shows the list's
    // state again, and a praise given then is sent as it ends.
    standin->scriptAnswer("praise", StandinReply::error(9, "later"));
    KXHomeListTableCellView::setPendingClickFontName(QString());
    pointOnRow();
    row->verbBtn()->click();
    pointOff();
    ASSERT_TRUE(waitUntil([&] { return standin->requests("praise").size() == 1; }));
    standinAnswersHandled(standin.server(), "praise");
    EXPECT_TRUE(user().myPraiseArray().isEmpty());
    pointOnRow();
    EXPECT_FALSE(row->verbBtn()->isChecked());
    row->verbBtn()->click();
    pointOff();
    ASSERT_TRUE(waitUntil([&] { return user().myPraiseArray() == QVariantList{"1001"}; }));
    EXPECT_EQ(standin->lastRequest("praise")->form.value("praise_ids"), "1001");
    EXPECT_EQ(standin->lastRequest("praise")->form.value("un_praise_ids"), "");

    // Signed out: the click is undone and the owner asked for sign-in.
    signIn(false);
    const QString before = row->verbBtn()->title();
    const bool state = row->verbBtn()->isChecked();
    row->verbBtn()->click();
    EXPECT_EQ(row->verbBtn()->isChecked(), state);
    EXPECT_EQ(row->verbBtn()->title(), before);
    EXPECT_EQ(owner.calls, QStringList({"signIn"}));
}

TEST_F(RowTest, APraiseCountForAnotherRecordIsDropped) {
    auto first = cellRecord(1001);
    row->setModel(first);
    standin->scriptAnswer("praiseInfo", StandinReply::delayed(300));
    pointOnRow();
    auto second = cellRecord(1002, "另一款");
    second->praise_num = 4;
    pointOff();
    row->setModel(second);  // recycled before the answer, the pointer gone
    ASSERT_TRUE(waitUntil([&] { return standin->requests("praiseInfo").size() == 1; }));
    standinAnswersHandled(standin.server(), "praiseInfo");
    EXPECT_EQ(second->praise_num, 4);
    EXPECT_EQ(first->praise_num, 0);
    EXPECT_EQ(row->verbBtn()->title(), "4");
}

TEST_F(RowTest, ARecordWithoutServiceIdOrPreviewShowsNoHover) {
    // No service id and no preview: nothing.
    row->setModel(cellRecord(0, "本机字体"));
    pointOnRow();
    EXPECT_FALSE(row->hasPraiseButton());
}

TEST_F(RowTest, DelayedReactionsActOnTheShownRecordAndDieWithTheRow) {
    auto paid = cellRecord(501);
    paid->marketing = "m3";
    ASSERT_TRUE(KXFontTransfers::shared().startDownload(501));
    KXFontTransfers::shared().downloadProgress(501, 1.0);  // 0.85, drawn by the row showing it
    row->setModel(paid);
    // Recycled to a font without "m3" before the hint is due: no hint.
    row->setModel(cellRecord(502));
    timers.advance(1000);
    EXPECT_FALSE(row->authorizeBtn()->isVisible());

    // With the program's own timers: the hint of a row that is gone never
    // runs, while a live row showing the same font gets its hint.
    KXHomeListCellTimers::setCurrent(nullptr);
    auto* other = new KXHomeListTableCellView(&window);
    other->setGeometry(0, 0, 640, 110);
    row->setModel(paid);
    other->setModel(paid);
    delete row;
    row = nullptr;
    EXPECT_TRUE(waitUntil([&] { return other->authorizeBtn()->isVisibleTo(other); }));
    bool ran = false;
    bool kept = false;
    auto* gone = new QObject;
    KXHomeListCellTimers::current().after(gone, 20, [&] { ran = true; });
    KXHomeListCellTimers::current().after(other, 20, [&] { kept = true; });
    delete gone;
    EXPECT_TRUE(waitUntil([&] { return kept; }));
    EXPECT_FALSE(ran);
}

// The table draws a spare row for its next font while the row is hidden, and a
// row's page may be hidden when a delayed reaction comes: what the row showed
// for the font it left must not come back with it.
TEST_F(RowTest, WhatAHiddenRowLeavesBehindStaysHidden) {
    auto paid = cellRecord(501);
    paid->marketing = "m3";
    KXFontTransfers& transfers = KXFontTransfers::shared();
    ASSERT_TRUE(transfers.startDownload(501));
    transfers.downloadProgress(501, 1.0);  // 0.85
    row->setModel(paid);
    timers.advance(1000);
    ASSERT_TRUE(row->authorizeBtn()->isVisible());
    row->hide();
    row->setModel(cellRecord(502, "第二款"));
    row->show();
    EXPECT_FALSE(row->authorizeBtn()->isVisible());

    row->setModel(paid);
    transfers.unpackProgress(501, 0.14 / 0.15);  // 0.99
    ASSERT_TRUE(row->cellProgressView()->isVisible());
    window.hide();
    timers.advance(4000);
    window.show();
    EXPECT_FALSE(row->cellProgressView()->isVisible());
    transfers.finished(501);
}

TEST_F(RowTest, ALoadingToggleBelongsToItsFontNotToTheRow) {
    standin->scriptAnswer("fontActivate", StandinReply::delayed(400));
    auto a = cellRecord(501);
    auto b = cellRecord(502, "第二款");
    row->setModel(a);
    row->activeBtnClicked();
    EXPECT_EQ(row->toggleState(), 2);
    row->setModel(b);  // scrolled away: b is not loading
    EXPECT_EQ(row->toggleState(), 0);
    EXPECT_TRUE(row->isActiveGestureEnabled());
    row->setModel(a);  // back: still loading
    EXPECT_EQ(row->toggleState(), 2);
    row->setModel(b);
    ASSERT_TRUE(waitUntil([&] { return user().webActiveFontList().contains("501"); }));
    EXPECT_TRUE(a->isActivedFont);
    EXPECT_EQ(row->toggleState(), 0);  // b's toggle untouched by a's answer
}

TEST_F(RowTest, FamilyControlsReportTheRowNumber) {
    auto head = cellRecord(501);
    head->is_family_default = 1;
    head->familyNum = 4;
    head->rowNum = 7;
    row->setModel(head);
    ASSERT_TRUE(row->hasFamilyControls());
    EXPECT_EQ(row->familyExpandLabel()->text(), "4款字体");
    EXPECT_FALSE(row->activeImageView()->isVisible());
    row->KXBaseTextFieldMouseClick(row->familyExpandLabel());
    EXPECT_TRUE(row->familyExpandBtn()->isChecked());
    EXPECT_EQ(owner.calls, QStringList({"family:7"}));

    // An expanded family in search results stays as it is.
    owner.calls.clear();
    head->is_family_Expand = 1;
    row->setIsSearchResult(true);
    row->setModel(head);
    row->KXBaseTextFieldMouseClick(row->familyExpandLabel());
    EXPECT_TRUE(owner.calls.isEmpty());

    // Another record hides the family controls.
    row->setIsSearchResult(false);
    row->setModel(cellRecord(502));
    EXPECT_FALSE(row->familyExpandBtn()->isVisible());
    EXPECT_FALSE(row->familyExpandLabel()->isVisible());
}

TEST_F(RowTest, TheContextMenuShowsTheRecordsEntries) {
    auto m = cellRecord(501);
    user().setWebActiveFontList({"501"});
    row->setModel(m);
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(300, 60), row->mapToGlobal(QPointF(300, 60)),
                      Qt::RightButton, Qt::RightButton, Qt::NoModifier);
    QApplication::sendEvent(row, &press);
    KXRightMenuAlertView* menu = KXRightMenuAlertView::shareRightMenuAlertView();
    ASSERT_TRUE(menu->isShown());
    QStringList titles;
    for (KXBaseView* item : menu->menuItems()) {
        const auto labels = item->findChildren<QLabel*>();
        for (QLabel* l : labels)
            if (!l->text().isEmpty()) titles << l->text();
    }
    EXPECT_EQ(titles, QStringList({"编辑字体标签", "查看字体设计案例", "取消激活"}));
    menu->removeAlertView();
}
