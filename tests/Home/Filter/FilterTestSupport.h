#pragma once
// Groups, an owner that records what it was told, and clicks for the tests of
// the filter views.

#include "Home/Filter/KXFilterTagButton.h"
#include "Home/Filter/KXFilterViewDelegate.h"
#include "Home/HomeData/KXFilterVocabulary.h"
#include "ServiceCore/DataCore/KXGlobalDataBase.h"

#include <QCoreApplication>
#include <QStringList>
#include <QTest>
#include <QVariantList>
#include <QVariantMap>
#include <functional>

namespace filter_test {

inline QVariantList tags(int n, int firstId = 1, const QString& prefix = QStringLiteral("标签")) {
    QVariantList list;
    for (int i = 0; i < n; ++i)
        list << QVariantMap{{"tagname", prefix + QString::number(firstId + i)},
                            {"tagid", QString::number(firstId + i)}};
    return list;
}

inline QVariantMap group(const QString& name, const QString& kind, int line, const QVariantList& data) {
    return {{"classname", name}, {"classkey", kind}, {"line", line}, {"data", data}};
}

// The weight group of the service: five weights with their names.
inline QVariantMap weightGroup() {
    QVariantList data;
    const char* names[] = {"Light", "Regular", "Medium", "Bold", "Heavy"};
    for (int i = 0; i < 5; ++i)
        data << QVariantMap{{"tagname", QString::number(20 + i)},
                            {"tagid", QString::number(20 + i)},
                            {"tips", QString::fromLatin1(names[i])}};
    return group("字重", "weight", 1, data);
}

// Style (7 tags, line 2), weight, licence scope (last).
inline QVariantList sheetGroups() {
    return {group("风格", "style", 2, tags(7, 1)), weightGroup(),
            group("授权范围", "copyright", 1,
                  {QVariantMap{{"tagname", "免费商用"}, {"tagid", "11"}},
                   QVariantMap{{"tagname", "个人免费"}, {"tagid", "12"}}})};
}

// Records every call, with the view's marker as it read during the call.
class Owner : public KXFilterViewDelegate,
              public KXAdvancedFilterViewDelegate,
              public KXHomeFilterViewDelegate {
  public:
    void filterViewTagsClick(const QVariantMap& tags) override {
        told << tags;
        markers << (marker ? marker() : QString());
        if (onTold) onTold(tags);
    }
    QList<QVariantMap> told;
    QStringList markers;
    std::function<QString()> marker;
    std::function<void(const QVariantMap&)> onTold;
};

// Removed from its parent (deleted later, when the event loop gets back to it).
inline bool removed(const QWidget* view) {
    return !view || !view->parentWidget();
}

inline void click(QWidget* button) {
    QTest::mouseClick(button, Qt::LeftButton);
}

}  // namespace filter_test
