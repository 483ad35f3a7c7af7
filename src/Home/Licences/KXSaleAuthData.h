#pragma once
// What every page of the licence purchase chain reads: the service's list of
// authorisation kinds and their brands (offers), the brand index over it, the
// price class of a font, the selected-authorisation list the pages share, and
// the small text rules their labels follow. Main thread only, except
// buildBrandIndex, which is pure.

#include <QHash>
#include <QList>
#include <QString>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>
#include <functional>
#include <memory>

class QObject;

using KXBrandList = QList<QVariantMap>;
using KXBrandIndex = QHash<QString, QVariantMap>;

namespace KXSaleAuth {

// A value as the service sent it: the decimal form of a number, or the text.
QString text(const QVariant& value);
// The whole-number part of a number or numeric text ("0.80" → 0, "88" → 88); 0 for anything else.
qint64 wholePart(const QVariant& value);
// A brand's promotion is in force when its activity_price is 1 or more.
bool hasPromotion(const QVariantMap& brand);
QString brandId(const QVariantMap& brand);

// The kinds of a getAllBrand answer (status under "errorcode"); false when the answer is refused.
bool readAuthAnswer(const QVariantMap& answer, QVariantList* kinds, QString* sellInfo);
KXBrandList brandsOf(const QVariantMap& kind);

// brand_id → brand record over every kind in order; a later record with the same id wins.
KXBrandIndex buildBrandIndex(const QVariantList& kinds);
// Builds the index on a worker and hands it to done on the main thread while context lives.
void buildBrandIndexAsync(const QObject* context, const QVariantList& kinds,
                          std::function<void(KXBrandIndex)> done);

// Rows of the brand buttons: 100 + 40 for every full three brands.
int kindRowHeight(const QVariantMap& kind);

enum class PriceClass { None, Quality, Base, Heart };
// The first of m1, m2, m20 (in that order) that is a whole element of marketing.
PriceClass priceClass(const QString& marketing);
// "salelistQualityTag", "salelistBaseTag", "salelistheartTag", or empty.
QString priceClassTagImage(PriceClass cls);
// "【精品字】", "【基础字】", "【晴岚字】", or empty.
QString priceClassCaption(PriceClass cls);

// The sale announcement of the last answer the chooser received.
QString sellInfo();
void setSellInfo(const QString& info);

}  // namespace KXSaleAuth

// The selected-authorisation list the pages hand to each other. Holders keep
// the same list object: a change through one is a change for all of them.
class KXSelectedAuthorisations {
  public:
    using List = std::shared_ptr<KXBrandList>;
    // Made empty on first use.
    static List shared();
    static void setShared(List list);
};
