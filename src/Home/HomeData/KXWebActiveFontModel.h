#pragma once
// One catalogue font as the web-activation order sees it; as a family record
// it also collects the family's activated fonts and the ids of the others.

#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

class KXWebActiveFontModel;
using KXWebActiveFontModelPtr = std::shared_ptr<KXWebActiveFontModel>;

class KXWebActiveFontModel {
  public:
    int fontid = 0;
    int heat = 0;
    QString sort_name;
    int codeid = 0;
    int font_weight = 0;
    std::vector<KXWebActiveFontModelPtr> activeList;
    QStringList unActiveIDList;  // font ids as decimal text
};
