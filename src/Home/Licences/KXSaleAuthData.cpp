/*
 * Turns the raw maps of an authorisation answer into values the purchase pages can use.
 * readAuthAnswer takes out the kinds, brandsOf lists the brands of one kind, and buildBrandIndex
 * flattens them all into a lookup by id, on a worker if asked. Fields that may be numbers or text
 * are read through text and wholePart. The shared selection lives in one static pointer that
 * KXSelectedAuthorisations hands out and replaces.
 */
#include "Home/Licences/KXSaleAuthData.h"

#include "Platform/Dispatch/Dispatch.h"
#include "ServiceCore/DataCore/KXGlobalDataBase.h"

#include <QStringList>
#include <cmath>

namespace KXSaleAuth {

QString text(const QVariant& value) {
    if (!value.isValid() || value.isNull()) return {};
    return value.toString();
}

// Reads through the string form, so 88 and " 88 " both give 88. Text such as "inf" parses as a
// double, hence the isfinite check: casting it to qint64 would be undefined.
qint64 wholePart(const QVariant& value) {
    bool ok = false;
    const double number = value.toString().trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(number)) return 0;
    return qint64(std::trunc(number));
}

bool hasPromotion(const QVariantMap& brand) {
    return wholePart(brand.value(QStringLiteral("activity_price"))) >= 1;
}

QString brandId(const QVariantMap& brand) {
    return text(brand.value(QStringLiteral("brand_id")));
}

// The key's presence is tested first because wholePart would read a missing errorcode as 0, which
// means success. On refusal the outputs stay untouched; either pointer may be null.
bool readAuthAnswer(const QVariantMap& answer, QVariantList* kinds, QString* info) {
    if (!answer.contains(QStringLiteral("errorcode")) ||
        wholePart(answer.value(QStringLiteral("errorcode"))) != 0)
        return false;
    const QVariantMap data = answer.value(QStringLiteral("quorvel_data")).toMap();
    if (kinds) *kinds = data.value(QStringLiteral("auth_data")).toList();
    if (info) *info = text(data.value(QStringLiteral("sell_info")));
    return true;
}

KXBrandList brandsOf(const QVariantMap& kind) {
    KXBrandList brands;
    for (const QVariant& b : kind.value(QStringLiteral("brand_data")).toList())
        if (b.typeId() == QMetaType::QVariantMap) brands << b.toMap();
    return brands;
}

// Keys pass through text(), so an id sent as 7 and one sent as "7" share an entry.
KXBrandIndex buildBrandIndex(const QVariantList& kinds) {
    KXBrandIndex index;
    for (const QVariant& kind : kinds)
        for (const QVariantMap& brand : brandsOf(kind.toMap())) index.insert(brandId(brand), brand);
    return index;
}

void buildBrandIndexAsync(const QObject* context, const QVariantList& kinds,
                          std::function<void(KXBrandIndex)> done) {
    // Bound here, on the main thread: the context may be gone by the time the index is built.
    auto back = Dispatch::bound(
        context,
        [done = std::move(done)](const std::shared_ptr<KXBrandIndex>& index) { done(std::move(*index)); });
    // The worker owns a copy of kinds, and the finished index is moved into done, not copied.
    Dispatch::async(Dispatch::Priority::Default, [kinds, back = std::move(back)] {
        back(std::make_shared<KXBrandIndex>(buildBrandIndex(kinds)));
    });
}

// Integer division: 2 brands give 100, 7 give 100 + 40 * 2 = 180.
int kindRowHeight(const QVariantMap& kind) {
    return 100 + 40 * int(brandsOf(kind).size() / 3);
}

// Comparing whole elements keeps "m20" from matching m2. The order of the tests decides, not the
// order in the text: "m20,m1" is Quality.
PriceClass priceClass(const QString& marketing) {
    const QStringList marks = marketing.split(QLatin1Char(','));
    if (marks.contains(QStringLiteral("m1"))) return PriceClass::Quality;
    if (marks.contains(QStringLiteral("m2"))) return PriceClass::Base;
    if (marks.contains(QStringLiteral("m20"))) return PriceClass::Heart;
    return PriceClass::None;
}

QString priceClassTagImage(PriceClass cls) {
    switch (cls) {
        case PriceClass::Quality:
            return QStringLiteral("salelistQualityTag");
        case PriceClass::Base:
            return QStringLiteral("salelistBaseTag");
        case PriceClass::Heart:
            return QStringLiteral("salelistheartTag");
        case PriceClass::None:
            break;
    }
    return {};
}

QString priceClassCaption(PriceClass cls) {
    switch (cls) {
        case PriceClass::Quality:
            return QStringLiteral("【精品字】");
        case PriceClass::Base:
            return QStringLiteral("【基础字】");
        case PriceClass::Heart:
            return QStringLiteral("【晴岚字】");
        case PriceClass::None:
            break;
    }
    return {};
}

QString sellInfo() {
    return KXGlobalDataBase::sharedKXGlobalDataBase().sell_info();
}

void setSellInfo(const QString& info) {
    KXGlobalDataBase::sharedKXGlobalDataBase().setSell_info(info);
}

}  // namespace KXSaleAuth

namespace {
KXSelectedAuthorisations::List& sharedList() {
    static KXSelectedAuthorisations::List list;
    return list;
}
}  // namespace

KXSelectedAuthorisations::List KXSelectedAuthorisations::shared() {
    if (!sharedList()) sharedList() = std::make_shared<KXBrandList>();
    return sharedList();
}

// Swaps the pointer, not the contents: a page still holding the previous list keeps that one. Null
// becomes a new empty list, so shared() never returns null.
void KXSelectedAuthorisations::setShared(List list) {
    sharedList() = list ? std::move(list) : std::make_shared<KXBrandList>();
}
