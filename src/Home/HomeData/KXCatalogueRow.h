#pragma once
// A font's catalogue values in the form lists keep them: the numbers inline,
// every text (name, PostScript name, the four addresses, and the few-valued
// language, marks, family and badge) as UTF-8 in the same allocation. One
// allocation a font: a list of 200,000 fonts costs what 200,000 rows take.
// The addresses' folders are the same for thousands of fonts
// ("https://host/images/"): a row keeps the number of its folder in a table
// the process shares (KXCatalogueRowFolders) and only the rest after it.
// Immutable once made, so lists on any thread can share one row by counted
// references; a list makes the full record (KXFontBaseModel) of a row only
// when something asks for it.

#include "Home/HomeData/KXFontBaseModel.h"

#include <QByteArrayView>
#include <QString>
#include <array>
#include <atomic>
#include <cstdint>

class QStringDecoder;

class KXCatalogueRow {
  public:
    enum Text : uint8_t {
        FontName,
        PsName,
        DownloadUrl,
        Image,
        NightImage,
        Language,
        Marketing,
        SortName,
        NewImage,
        TextCount
    };

    struct Values {
        qint64 is_sell = 0;
        int fontid = 0;
        int time = 0;
        int heat = 0;
        int is_sort_default = 0;
        int has_info = 0;
        int font_weight = 0;
        int is_install = 0;
        int codeid = 0;
        int type = 0;
        bool is_3d = false;
    };

    // A row with one reference, which the caller owns (see KXCatalogueRowRef).
    // A text without data is NULL and makes a null QString, an empty one an
    // empty QString.
    static KXCatalogueRow* create(Values values, const std::array<QByteArrayView, TextCount>& texts);

    KXCatalogueRow(const KXCatalogueRow&) = delete;
    KXCatalogueRow& operator=(const KXCatalogueRow&) = delete;

    void ref() const noexcept { m_refs.fetch_add(1, std::memory_order_relaxed); }
    void deref() const noexcept;

    const Values& values() const { return m_values; }
    // The bytes of a text that is not an address (an address's folder is kept
    // apart: read it with string()).
    QByteArrayView text(Text which) const;
    bool isNull(Text which) const { return m_nulls & (1u << which); }
    // The text as a QString: null for a NULL value, empty for an empty one.
    QString string(Text which) const;

    // The full record: catalogue values, is_like 1, the two marks the list
    // read them with, and familyNum (non-zero only on a family's first record).
    KXFontBaseModelPtr makeRecord(bool recommended, bool activated, quint64 familyNum) const;

  private:
    KXCatalogueRow(Values values, const std::array<QByteArrayView, TextCount>& texts);
    ~KXCatalogueRow() = default;
    const char* textStart() const { return reinterpret_cast<const char*>(this + 1); }
    // The bytes kept in the row, after the folder for an address.
    QByteArrayView stored(Text which) const;
    // The folder of an address, kept apart; empty for other texts.
    QByteArrayView folder(Text which) const;
    // The whole text's size in UTF-8, and the text decoded to UTF-16 at out
    // (room for utf8Size units); returns the end.
    qsizetype utf8Size(Text which) const;
    QChar* decode(Text which, QStringDecoder& decoder, QChar* out) const;

    mutable std::atomic<int> m_refs{1};
    uint16_t m_nulls = 0;
    std::array<uint8_t, TextCount> m_folders{};  // number of each text's folder, 0 for none
    std::array<uint32_t, TextCount> m_ends{};  // end of each text in the bytes after the row
    Values m_values;
};

// A counted reference to a row.
class KXCatalogueRowRef {
  public:
    KXCatalogueRowRef() = default;
    // Takes over the reference `create` handed out.
    static KXCatalogueRowRef adopt(KXCatalogueRow* row) {
        KXCatalogueRowRef ref;
        ref.m_row = row;
        return ref;
    }
    KXCatalogueRowRef(const KXCatalogueRowRef& other) : m_row(other.m_row) {
        if (m_row) m_row->ref();
    }
    KXCatalogueRowRef(KXCatalogueRowRef&& other) noexcept : m_row(std::exchange(other.m_row, nullptr)) {}
    KXCatalogueRowRef& operator=(KXCatalogueRowRef other) noexcept {
        std::swap(m_row, other.m_row);
        return *this;
    }
    ~KXCatalogueRowRef() {
        if (m_row) m_row->deref();
    }
    const KXCatalogueRow* get() const { return m_row; }
    const KXCatalogueRow* operator->() const { return m_row; }
    explicit operator bool() const { return m_row != nullptr; }
    // Gives up the reference without dropping it.
    const KXCatalogueRow* release() { return std::exchange(m_row, nullptr); }

  private:
    const KXCatalogueRow* m_row = nullptr;
};
