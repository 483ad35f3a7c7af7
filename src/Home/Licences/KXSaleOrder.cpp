/*
 * Keeps which fonts each brand of the order covers, in two lists: the current selection, which
 * becomes the order text, and a remembered one, from which a brand can be switched back on.
 * Toggling a font or changing the brands edits both lists, while switching a brand touches only
 * the current one. The flat font list is filled only by orderText, so call that after an edit and
 * before everythingChosen.
 */
#include "Home/Licences/KXSaleOrder.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

KXSaleOrder::KXSaleOrder() : m_brands(std::make_shared<KXBrandList>()) {}

// The brand list is taken by pointer, not copied, so merge and removeBrandAt edit the caller's
// list too. chooseAll passes m_fonts itself, so it must not be cleared before the assignment.
void KXSaleOrder::setBrands(KXSelectedAuthorisations::List brands, const QStringList& fonts) {
    m_brands = brands ? std::move(brands) : std::make_shared<KXBrandList>();
    m_fonts = fonts;
    m_ori.clear();
    m_allFonts.clear();
    for (const QVariantMap& brand : *m_brands) m_ori.append({KXSaleAuth::brandId(brand), m_fonts});
    m_info = m_ori;
}

QString KXSaleOrder::orderText() {
    m_allFonts.clear();
    QJsonArray order;
    for (const KXSaleOrderEntry& entry : m_info) {
        order.append(QJsonObject{{QStringLiteral("bid"), entry.bid},
                                 {QStringLiteral("fids"), entry.fids.join(QLatin1Char(','))}});
        m_allFonts << entry.fids;
    }
    return QString::fromUtf8(QJsonDocument(order).toJson(QJsonDocument::Compact));
}

// Compares counts: 2 brands and 3 fonts need 6 ids, a font counting once per brand.
bool KXSaleOrder::everythingChosen() const {
    return m_allFonts.size() == m_brands->size() * m_fonts.size();
}

bool KXSaleOrder::isChosen(const QString& bid, const QString& fontid) const {
    for (const KXSaleOrderEntry& entry : m_info)
        if (entry.bid == bid && entry.fids.contains(fontid)) return true;
    return false;
}

namespace {
void toggle(QStringList& fids, const QString& fontid) {
    if (fids.contains(fontid))
        fids.removeAll(fontid);
    else
        fids << fontid;
}
}  // namespace

void KXSaleOrder::toggleFont(const QString& bid, const QString& fontid) {
    bool matched = false;
    // Backwards, so removing an entry does not shift the ones still to visit.
    for (int i = m_info.size() - 1; i >= 0; --i) {
        if (m_info[i].bid != bid) continue;
        matched = true;
        KXSaleOrderEntry changed = m_info[i];
        toggle(changed.fids, fontid);
        if (changed.fids.isEmpty())
            m_info.removeAt(i);
        else
            m_info[i] = changed;
    }
    if (!matched) m_info.append({bid, {fontid}});
    // The entry stays even when its fonts run out, which keeps this list in step with the brands.
    for (KXSaleOrderEntry& entry : m_ori) {
        if (entry.bid != bid) continue;
        toggle(entry.fids, fontid);
        break;
    }
}

// Switching on appends without looking for a current entry, so call it only for a brand that is
// off.
void KXSaleOrder::switchBrand(const QString& bid, bool on) {
    if (on) {
        for (const KXSaleOrderEntry& entry : m_ori)
            if (entry.bid == bid) {
                m_info.append(entry);
                break;
            }
        return;
    }
    for (int i = 0; i < m_info.size(); ++i)
        if (m_info[i].bid == bid) {
            m_info.removeAt(i);
            break;
        }
}

// The row stays put after a removal, so with brands A, B, C and only C chosen, removedRows is 0,
// 0. A brand whose record changed under the same id is removed and joins again with every font.
KXSaleOrder::Merge KXSaleOrder::merge(const KXBrandList& chosen) {
    Merge result;
    for (int row = 0; row < m_brands->size();) {
        const QVariantMap brand = m_brands->at(row);
        if (chosen.contains(brand)) {
            ++row;
            continue;
        }
        const QString bid = KXSaleAuth::brandId(brand);
        m_brands->removeAt(row);
        result.removedRows << row;
        m_info.removeIf([&](const KXSaleOrderEntry& e) { return e.bid == bid; });
        for (int i = 0; i < m_ori.size(); ++i)
            if (m_ori[i].bid == bid) {
                m_ori.removeAt(i);
                break;
            }
    }
    for (const QVariantMap& brand : chosen) {
        if (m_brands->contains(brand)) continue;
        m_brands->append(brand);
        m_ori.append({KXSaleAuth::brandId(brand), m_fonts});
        m_info.append(m_ori.last());
        ++result.added;
    }
    return result;
}

bool KXSaleOrder::removeBrandAt(int row) {
    if (row < 0 || row >= m_brands->size()) return false;
    const QString bid = KXSaleAuth::brandId(m_brands->at(row));
    bool changed = false;
    for (int i = 0; i < m_info.size(); ++i)
        if (m_info[i].bid == bid) {
            m_info.removeAt(i);
            changed = true;
            break;
        }
    // Goes by row, not by id, since this list runs parallel to the brands.
    if (row < m_ori.size()) m_ori.removeAt(row);
    m_brands->removeAt(row);
    return changed;
}
