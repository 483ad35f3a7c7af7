#pragma once
// The white 40-high bar across the top of a collections page, with the back
// button ("返回") at its left.

#include <functional>

class KXBaseButton;
class KXBaseView;
class QWidget;

struct KXCollectionsTopBar {
    KXBaseView* bar = nullptr;
    KXBaseButton* backBtn = nullptr;

    // Builds the bar in page; a click on the back button calls back, bound to page.
    static KXCollectionsTopBar build(QWidget* page, std::function<void()> back);
};
