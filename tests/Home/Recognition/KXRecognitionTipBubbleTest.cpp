// The recognition pages' tip bubble: its button shows and hides it, and a press
// outside the button and the bubble hides it, once.

#include "Home/Recognition/KXRecognitionTipBubble.h"
#include "Platform/UI/Layout/Layout.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>

TEST(RecognitionTipBubble, ItsButtonTogglesItAndAPressOutsideHidesIt) {
    QWidget page;
    page.resize(400, 400);
    auto* button = new QPushButton(&page);
    button->setGeometry(10, 10, 20, 20);
    auto* elsewhere = new QWidget(&page);
    elsewhere->setGeometry(300, 300, 50, 50);
    page.show();

    std::vector<bool> heard;
    auto* bubble = new KXRecognitionTipBubble(
        &page, button, QStringLiteral("提示文字"),
        {QStringLiteral("remaindTipBg"), QSize(290, 175), 12, QMargins(17, 24, 17, 16)},
        [](QWidget* v) { Layout::anchor(v).top(55).left(10).size(290, 175).apply(); },
        [&](bool shown) { heard.push_back(shown); });
    EXPECT_EQ(bubble->view(), nullptr);

    bubble->toggle();
    ASSERT_NE(bubble->view(), nullptr);
    EXPECT_TRUE(bubble->view()->isVisible());
    EXPECT_EQ(bubble->view()->geometry(), QRect(10, 55, 290, 175));
    EXPECT_EQ(bubble->view()->findChildren<QLabel*>().size(), 2);

    // Presses on the button and inside the bubble leave it.
    QTest::mousePress(button, Qt::LeftButton);
    QTest::mousePress(bubble->view(), Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_TRUE(bubble->view()->isVisible());
    // A press anywhere else hides it; a second press changes nothing more.
    QTest::mousePress(elsewhere, Qt::LeftButton);
    EXPECT_FALSE(bubble->view()->isVisible());
    QTest::mousePress(elsewhere, Qt::LeftButton);
    EXPECT_EQ(heard, (std::vector<bool>{true, false}));

    // The button shows it again, and again hides it.
    bubble->toggle();
    bubble->toggle();
    EXPECT_FALSE(bubble->view()->isVisible());
    EXPECT_EQ(heard, (std::vector<bool>{true, false, true, false}));
}
