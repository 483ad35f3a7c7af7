#pragma once
// A catalogue statement as the query builders hand it over: fixed SQL text
// with ? placeholders, and the outside values bound to them in order.

#include <QString>
#include <QVariantList>

struct KXSqlQuery {
    QString sql;
    QVariantList values;
};
