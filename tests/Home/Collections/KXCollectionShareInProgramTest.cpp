// A collection shared as the user shares it: the main window with the
// program's pages, the share page's address stored from the service's start-up
// data as the program's start stores it, the detail page's share button, a
// target of the dialog, and the desktop opener given the address.

#include "App/KXStartupData.h"
#include "Home/Collections/KXHomeRecomDetailView.h"
#include "Home/Collections/KXHomeRecommendCell.h"
#include "Home/Collections/KXHomeRecommendView.h"
#include "Home/HomeWindow/HomeWindowTestSupport.h"
#include "Home/MyCollections/KXCollectionDialogs.h"
#include "Platform/UI/TableView/TableView.h"
#include "ServiceCore/NetCore/KXHTTPBUSINESS.h"
#include "support/FakeDesktopOpener.h"

#include <QPointer>
#include <QTest>
#include <memory>

namespace {

class CollectionShareInProgram : public HomePagesTest {
  protected:
    // The start-up data asked of the service and stored as the program's start does.
    void storeStartupData() {
        auto stored = std::make_shared<bool>(false);
        KXHTTPBUSINESS business;
        business.GetINITDataWithDataVersion(
            QString(),
            [stored](const QVariantMap& answer) { *stored = KXStartupData::applyStartupDataAnswer(answer); },
            {});
        ASSERT_TRUE(waitUntil([stored] { return *stored; }));
    }
};

TEST_F(CollectionShareInProgram, EachTargetOpensTheSharePageWithOneIdAndItsTarget) {
    FakeDesktopOpener opener(0);
    signIn(KXUserCenterConfig::NoMembership);
    storeStartupData();
    makeHome();

    QTest::mouseClick(home->entry(KXHomePageIdentifier::recommend), Qt::LeftButton);
    auto* page = qobject_cast<KXHomeRecommendView*>(home->topmostView());
    ASSERT_TRUE(page);
    KXHomeRecommendCell* card = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        return (card = qobject_cast<KXHomeRecommendCell*>(page->tableview()->viewAtRow(0))) != nullptr;
    }));
    QTest::mouseClick(card->titleLabel(), Qt::LeftButton, {}, card->titleLabel()->rect().center());
    KXHomeRecomDetailView* detail = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (detail = page->findChild<KXHomeRecomDetailView*>()) != nullptr; }));
    ASSERT_EQ(detail->infoDic().value("id").toInt(), 501);

    QTest::mouseClick(detail->shareBtn(), Qt::LeftButton, {}, detail->shareBtn()->rect().center());
    QPointer<KXShareCollectionGroupView> dialog = home->window()->findChild<KXShareCollectionGroupView*>();
    ASSERT_TRUE(dialog);
    // The share page of the stand-in's own root, which its start-up data names.
    const QString sharePage = QUrl(standin->baseUrl()).resolved(QUrl("/web/share")).toString();
    QStringList expected;
    for (KXBaseButton* target : dialog->shareButtons()) {
        QTest::mouseClick(target, Qt::LeftButton, {}, target->rect().center());
        expected << sharePage + "?id=501&direct=" + target->objectName();
        ASSERT_TRUE(waitUntil([&] { return opener.addresses().size() == expected.size(); }));
    }
    EXPECT_EQ(opener.addresses(), expected);
    EXPECT_TRUE(expected.join(' ').contains("direct=weibo"));
    EXPECT_TRUE(dialog);  // sharing leaves the dialog open
    EXPECT_TRUE(opener.runsEnded());
}

}  // namespace
