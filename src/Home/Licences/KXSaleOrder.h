#pragma once
// The order of the licence purchase: which fonts each chosen brand covers.
// The current selection lists one entry per brand that covers at least one
// font; the remembered selection keeps one entry per brand of the order, in
// row order, so a brand switched off as a whole keeps its fonts. Main thread only.

#include "Home/Licences/KXSaleAuthData.h"

#include <QStringList>

struct KXSaleOrderEntry {
    QString bid;
    QStringList fids;
    bool operator==(const KXSaleOrderEntry&) const = default;
};

class KXSaleOrder {
  public:
    KXSaleOrder();

    // Every font chosen under every brand. The brand list is the order's own;
    // fonts are the font ids in cart order.
    void setBrands(KXSelectedAuthorisations::List brands, const QStringList& fonts);
    // Chooses every font under every brand again.
    void chooseAll() { setBrands(m_brands, m_fonts); }

    const KXSelectedAuthorisations::List& brands() const { return m_brands; }
    const QStringList& fonts() const { return m_fonts; }
    const QList<KXSaleOrderEntry>& entries() const { return m_info; }
    const QList<KXSaleOrderEntry>& remembered() const { return m_ori; }

    // The compact JSON order text ("[]" when nothing is chosen); also refreshes allFonts.
    QString orderText();
    // The font ids of every entry, one after another, as of the last orderText().
    const QStringList& allFonts() const { return m_allFonts; }
    // Every font chosen under every brand (as of the last orderText()).
    bool everythingChosen() const;
    bool isChosen(const QString& bid, const QString& fontid) const;

    // A font box of a brand's row: toggles the font in that brand's entries.
    void toggleFont(const QString& bid, const QString& fontid);
    // A brand switched on (back to its remembered fonts) or off as a whole.
    void switchBrand(const QString& bid, bool on);
    // Nothing chosen; the remembered selection stays.
    void clearSelection() { m_info.clear(); }

    // Makes the order's brands those of chosen (record equality): rows of
    // brands no longer chosen go (their rows, first to last, as they were
    // when removed), new brands join at the end with every font chosen, the
    // others keep their fonts. Returns the removed rows and the number added.
    struct Merge {
        QList<int> removedRows;
        int added = 0;
    };
    Merge merge(const KXBrandList& chosen);

    // Removes the brand of a row; true when it had fonts chosen (the order changed its price).
    bool removeBrandAt(int row);

  private:
    KXSelectedAuthorisations::List m_brands;
    QStringList m_fonts;
    QList<KXSaleOrderEntry> m_info, m_ori;
    QStringList m_allFonts;
};
