#pragma once
// A tag of the list filters: its name and its id, both as the service gives them.

#include <QString>

class KXHomeListFilterModel {
  public:
    QString tagname;
    QString tagid;
};
