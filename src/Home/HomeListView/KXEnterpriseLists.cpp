#include "Home/HomeListView/KXEnterpriseLists.h"

#include <QVariantList>

namespace KXEnterpriseLists {

KXFontEntryList rows(const QVariantMap& info, const QString& key) {
    const QVariant value = info.value(key);
    if (value.canConvert<KXFontEntryList>() && value.metaType() == QMetaType::fromType<KXFontEntryList>())
        return value.value<KXFontEntryList>();
    KXFontEntryList list;
    for (const QVariant& v : value.toList()) {
        KXFontEntry entry;
        if (v.metaType().id() == QMetaType::QVariantList) {
            for (const QVariant& f : v.toList())
                if (KXFontBaseModelPtr m = KXFontBaseModel::modelWithDictionary(f.toMap()))
                    entry.fonts.push_back(m);
        } else if (KXFontBaseModelPtr m = KXFontBaseModel::modelWithDictionary(v.toMap())) {
            entry.fonts.push_back(m);
        }
        if (!entry.fonts.empty()) list.push_back(std::move(entry));
    }
    return list;
}

bool isEmpty(const QVariantMap& info, const QString& key) {
    const QVariant value = info.value(key);
    if (value.metaType() == QMetaType::fromType<KXFontEntryList>())
        return value.value<KXFontEntryList>().empty();
    return value.toList().isEmpty();
}

QVariant toVariant(const KXFontEntryList& rows) {
    return QVariant::fromValue(rows);
}

}  // namespace KXEnterpriseLists
