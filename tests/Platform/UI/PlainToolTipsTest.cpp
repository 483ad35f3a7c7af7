// Tips drawn as typed: besides markup, what a name from outside may hold (line
// breaks, runs of spaces, text that reads as an entity) stays as it is.

#include <gtest/gtest.h>

#include <QLabel>
#include <QTest>
#include <QToolTip>
#include <QWidget>

#include "Platform/UI/Style/PlainToolTips.h"
#include "support/MarkupNames.h"
#include "support/TestPointer.h"

TEST(PlainToolTips, ATipDrawsItsTextAsTypedWithItsSpacesAndLineBreaks) {
    PlainToolTips::install();
    QWidget window;
    window.resize(300, 120);
    auto* spot = new QWidget(&window);
    spot->setGeometry(100, 35, 100, 50);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    const QPoint centre = spot->mapToGlobal(spot->rect().center());
    for (const QString text : {QStringLiteral("两行\n第二行"), QStringLiteral("  spaced   out  "),
                               QStringLiteral("a &amp; b &lt;i&gt;"), QStringLiteral("Tom & Jerry's \"tip\""),
                               QStringLiteral("<p>one</p>\n<img src=\"x.png\">")}) {
        SCOPED_TRACE(text.toStdString());
        spot->setToolTip(text);
        QLabel* tip = testing_support::toolTipUnderPointer(centre);
        ASSERT_TRUE(tip);
        EXPECT_EQ(testing_support::drawnText(tip), text);
        QToolTip::hideText();
    }
}
