/*
 * Builds the bar and its button as descendants of page and returns plain pointers to them, so page
 * owns both and the pointers must not be used after it is gone.
 */
#include "Home/Collections/KXCollectionsTopBar.h"

#include "Platform/UI/Layout/Layout.h"
#include "Widgets/Base/KXBaseButton.h"
#include "Widgets/Base/KXBaseView.h"
#include "Widgets/Images/KXImages.h"

KXCollectionsTopBar KXCollectionsTopBar::build(QWidget* page, std::function<void()> back) {
    KXCollectionsTopBar top;
    top.bar = new KXBaseView(page);
    top.bar->setLayerBackgroundColor(Qt::white);
    Layout::anchor(top.bar).top(0).left(0).right(0).height(40);
    top.backBtn = new KXBaseButton(top.bar);
    top.backBtn->setObjectName(QStringLiteral("backBtn"));
    top.backBtn->setImage(KXImages::pixmap(QStringLiteral("FamilyFontBackButton"), QSize(22, 22)));
    top.backBtn->setHoverIMG(KXImages::pixmap(QStringLiteral("FamilyFontBackButtonHover"), QSize(22, 22)));
    top.backBtn->setToolTip(QStringLiteral("返回"));
    top.backBtn->setAccessibleName(top.backBtn->toolTip());
    // page is the context object, so the connection ends with it. back must hold a function, since
    // calling an empty one throws.
    QObject::connect(top.backBtn, &QAbstractButton::clicked, page, std::move(back));
    Layout::anchor(top.backBtn).left(10).centerY().size(26, 26);
    return top;
}
