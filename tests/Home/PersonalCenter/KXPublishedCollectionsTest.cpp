// The older account pages' shared parts: the company name and badge rules, the
// state pictures of published collections, and the published-collections area
// (the invitation, the preview row and the full list).

#include "Home/Collections/KXHomeRecomDetailView.h"
#include "Home/HomeGuide/KXRoundedImageView.h"
#include "Home/PersonalCenter/KXPersonalCenterCollectionCell.h"
#include "Home/PersonalCenter/KXPersonalCenterView.h"
#include "Home/PersonalCenter/KXPersonalPublicCell.h"
#include "Home/PersonalCenter/KXPersonalPublish.h"
#include "Home/PersonalCenter/KXPublishedCollection.h"
#include "Home/PersonalCenter/KXPublishedCollectionsView.h"
#include "PersonalCenterTestSupport.h"
#include "ServiceCore/DataCore/KXThemeManager.h"
#include "Widgets/Images/KXImages.h"
#include "support/TestScreenshot.h"

#include <QLabel>
#include <QTest>

namespace {

QVariantMap record(int id, int publish, int encrypt, const QVariant& fonts = QVariantList{1, 2}) {
    QVariantMap r{{"id", id},
                  {"collect_name", QStringLiteral("收藏%1").arg(id)},
                  {"visits", 42},
                  {"is_publish", publish},
                  {"is_encrypt", encrypt},
                  {"reason", "封面图片不清晰"}};
    if (fonts.isValid()) r.insert("fonts", fonts);
    return r;
}

TEST(PublishedCollectionRules, CompanyNameBadgeWidthAndStatePictures) {
    using namespace KXPublishedCollection;
    EXPECT_EQ(companyNameText("一二三四五六七八九十甲乙"), "一二三四五六七八九十甲乙");     // 12: whole
    EXPECT_EQ(companyNameText("一二三四五六七八九十甲乙丙"), "一二三四五六七八九十甲...");  // 13: cut
    // Characters outside the basic plane count as one each and are never split.
    const QString wide = QString::fromUcs4(U"𠀀𠀁𠀂𠀃𠀄𠀅𠀆𠀇𠀈𠀉𠀊𠀋𠀌");
    EXPECT_EQ(companyNameText(wide), QString::fromUcs4(U"𠀀𠀁𠀂𠀃𠀄𠀅𠀆𠀇𠀈𠀉𠀊") + "...");
    EXPECT_EQ(companyNameText(QString::fromUcs4(U"𠀀𠀁𠀂𠀃𠀄𠀅𠀆𠀇𠀈𠀉𠀊𠀋")).size(), 24);

    EXPECT_EQ(companyBadgeWidth("星河", 161, 100), 229);
    EXPECT_EQ(companyBadgeWidth("星河", 162, 100), 100);  // 230: left as it was
    EXPECT_EQ(companyBadgeWidth("", 0, 100), 68);

    struct Row {
        int publish, encrypt;
        const char* picture;
    };
    const Row rows[] = {{0, 0, "fontManagerStateWait"},    {1, 0, "fontManagerStateChecking"},
                        {2, 0, "fontManagerStateallPub"},  {3, 0, "fontManagerStateNoPass"},
                        {0, 1, "fontManagerStateWait"},    {1, 1, "fontManagerStateChecking"},
                        {2, 1, "fontManagerStatehalfPub"}, {3, 1, "fontManagerStateNoPass"}};
    for (const Row& r : rows)
        EXPECT_EQ(statePicture(record(1, r.publish, r.encrypt)), r.picture) << r.publish << "/" << r.encrypt;
    EXPECT_EQ(fontCountText(record(1, 2, 0, QVariant())), "共0款");
}

TEST_F(PersonalCenterTest, PublishedCollectionsInviteOrPreviewTheFirstAndListAll) {
    QWidget page;
    page.resize(366, 860);
    page.show();
    auto* area = new KXPublishedCollectionsView(&page, &page);
    area->setGeometry(20, 20, 326, 260);
    area->show();

    area->publishCollectionDataWithOriginData({});
    EXPECT_FALSE(area->pushCollectionLabel()->isHidden());
    EXPECT_TRUE(area->collectionScorllView()->isHidden());
    EXPECT_TRUE(area->moreBtn()->isHidden());
    const QString invitation = area->pushCollectionLabel()->text();
    EXPECT_TRUE(invitation.contains("text-decoration: underline;\">发布</a>"));
    KXUserCenterConfig::sharedKXUserCenterConfig().setUserinfo(
        {{"my_collect", "https://www.velvo.app/collect"}});
    KXPublishedCollectionsView::pushCollectionClick();
    EXPECT_EQ(browser, QStringList{"https://www.velvo.app/collect"});

    const QVariantList three{record(601, 1, 0), record(602, 3, 1), record(603, 2, 1)};
    area->publishCollectionDataWithOriginData(three);
    EXPECT_EQ(area->collectionNumLabel()->text(), "发布了3个收藏");
    EXPECT_FALSE(area->collectionScorllView()->isHidden());
    EXPECT_EQ(area->collectionScorllView()->height(), 210);
    EXPECT_EQ(area->previewCell()->data().value("id").toInt(), 601);
    EXPECT_TRUE(area->previewCell()->rejectView()->isHidden());
    // The preview row of a collection under review opens nothing.
    area->tableviewcellclick();
    EXPECT_TRUE(page.findChildren<KXHomeRecomDetailView*>().isEmpty());

    area->moreBtnClick();
    auto* list = page.findChild<KXPersonalPublish*>();
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->cells().size(), 3);
    EXPECT_EQ(list->cells().at(1)->statePictureName(), "fontManagerStateNoPass");
    EXPECT_EQ(list->cells().at(2)->statePictureName(), "fontManagerStatehalfPub");
    EXPECT_EQ(list->cells().at(0)->height(), 250);
    // From the full list every state opens, with the user's name added to a copy.
    KXUserCenterConfig::sharedKXUserCenterConfig().setUserName("墨白");
    list->tableviewcellclick(0);
    auto* detail = list->findChild<KXHomeRecomDetailView*>();
    ASSERT_NE(detail, nullptr);
    ASSERT_TRUE(detail->userinfoDic().has_value());
    EXPECT_EQ(detail->userinfoDic()->value("user_name"), "墨白");
    EXPECT_FALSE(list->groupDataA().first().toMap().contains("user_name"));

    // A rejected first record shows its reason in the preview row.
    area->publishCollectionDataWithOriginData({record(602, 3, 1)});
    EXPECT_FALSE(area->previewCell()->rejectView()->isHidden());
    EXPECT_EQ(area->previewCell()->rejectLabel()->text(), "封面图片不清晰");
    EXPECT_EQ(area->previewCell()->statePictureName(), "fontManagerStateNoPass");
}

TEST_F(PersonalCenterTest, TheOldestPageShowsThePublishedCollectionsOfTheService) {
    UserDefaults::standard().setValue(KXDefaultsKey::vip_type, "vip");
    QWidget host;
    host.resize(366, 860);
    host.show();
    auto* page = new KXPersonalCenterView(&host);
    page->setGeometry(host.rect());
    page->show();
    ASSERT_TRUE(waitUntil([&] { return page->collections()->collectionArray().size() == 2; }));
    ASSERT_TRUE(waitUntil([&] { return page->useDNum()->text() == "25"; }));
    EXPECT_EQ(page->groupsNum()->text(), "2");
    ASSERT_TRUE(waitUntil([&] { return !page->dic().isEmpty(); }));
    EXPECT_EQ(page->nickName()->text(), "字友10086");
    EXPECT_FALSE(page->vipButton()->isHidden());
    EXPECT_TRUE(home.isEmpty()) << "this page's refresh posts nothing";

    // The avatar opens the profile address of the record shown, and only a web address.
    // Clicked through the window, so the press and the release find their widget as the user's do.
    QTest::mouseClick(host.windowHandle(), Qt::LeftButton, {},
                      page->avatarImg()->mapTo(&host, page->avatarImg()->rect().center()));
    const QString profile = page->dic().value("myinfo_url").toString();
    EXPECT_TRUE(profile.endsWith("/web/myinfo"));
    EXPECT_EQ(browser, QStringList{profile});
    QVariantMap unsafe = page->dic();
    unsafe["myinfo_url"] = "file:///etc/passwd";
    page->setUPDataWithDic(unsafe);
    page->settingClick();
    EXPECT_EQ(browser.size(), 1);

    // An enterprise member's badge has its manage button outlined in half-white.
    UserDefaults::standard().setValue(KXDefaultsKey::vip_type, "evip");
    UserDefaults::standard().setValue(KXDefaultsKey::vip_company, "墨白设计");
    page->setUPDataWithDic(page->dic());
    KXBaseButton* manage = page->companyManarBtn();
    EXPECT_EQ(manage->title(), "管理");
    EXPECT_EQ(manage->titleColor(), QColor(Qt::white));
    EXPECT_EQ(manage->layer().borderColor, QColor(255, 255, 255, 128));
    EXPECT_DOUBLE_EQ(manage->layer().borderWidth, 1.2);
    EXPECT_EQ(manage->layer().cornerRadius, 9);
    testing_support::screenshot(page, "oldest-personal-centre-evip");
    UserDefaults::standard().setValue(KXDefaultsKey::vip_type, "vip");
    page->setUPDataWithDic(page->dic());
    // The service's avatar (a square picture) is shown round; the links lie on a grey panel.
    // (Picture and placeholder are both held at the avatar's size.)
    const QImage placeholder = KXImages::pixmap(QStringLiteral("avatarLight"), {60, 60})
                                   .toImage()
                                   .convertToFormat(QImage::Format_ARGB32);
    ASSERT_TRUE(waitUntil([&] {
        const QPixmap held = page->avatarImg()->pixmap();
        return !held.isNull() && held.toImage().convertToFormat(QImage::Format_ARGB32) != placeholder;
    }));
    const QRect avatar = page->avatarImg()->geometry();
    const QRect tags = page->tagsBg()->geometry();
    for (bool day : {true, false}) {
        KXThemeManager::themeManager().setIsNight(day);  // true: the day look
        const QImage shot = testing_support::screenshot(
            page, day ? "oldest-personal-centre-day" : "oldest-personal-centre-night");
        ASSERT_FALSE(shot.isNull());
        EXPECT_TRUE(pixelIs(shot, {4, 850}, Qt::white));
        EXPECT_TRUE(pixelIs(shot, {30, 510}, QColor(238, 84, 84)));  // the logout button
        EXPECT_FALSE(pixelIs(shot, avatar.center(), Qt::white, 20)) << "the picture";
        for (const QPoint& corner :
             {avatar.topLeft(), avatar.topRight(), avatar.bottomLeft(), avatar.bottomRight()})
            EXPECT_TRUE(pixelIs(shot, corner, Qt::white, 6)) << "cut round at the corner";
        EXPECT_TRUE(pixelIs(shot, avatar.topLeft() + QPoint(30, 1), shot.pixelColor(avatar.center()), 60))
            << "the picture reaches the top edge";
        EXPECT_TRUE(pixelIs(shot, tags.topLeft() + QPoint(4, 28), QColor(230, 230, 230)));
        EXPECT_TRUE(pixelIs(shot, tags.topLeft() + QPoint(tags.width() / 2, 1), QColor(230, 230, 230)));
        // Round, not square: the corner pixels are the page's white, not the panel's grey.
        for (const QPoint& corner : {tags.topLeft(), tags.topRight(), tags.bottomLeft(), tags.bottomRight()})
            EXPECT_TRUE(pixelIs(shot, corner, Qt::white, 6)) << "the panel's rounded corner";
    }
    KXThemeManager::themeManager().setIsNight(true);
}

}  // namespace
