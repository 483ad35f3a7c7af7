/*
 * Packs a font's catalogue values and UTF-8 texts into one heap block and unpacks them as QStrings
 * or a full record. Creation first swaps address folders for numbers from the process-wide table,
 * then copies the remaining bytes in right behind the object. Reading decodes the folder and the
 * stored rest one after the other. Once a row is handed out only its reference count changes, and
 * the last deref frees the block.
 */
#include "Home/HomeData/KXCatalogueRow.h"

#include "Home/HomeData/KXCatalogueRowFolders.h"

#include <QStringDecoder>
#include <cstring>
#include <new>

namespace {

bool isAddress(KXCatalogueRow::Text which) {
    return which == KXCatalogueRow::DownloadUrl || which == KXCatalogueRow::Image ||
           which == KXCatalogueRow::NightImage || which == KXCatalogueRow::NewImage;
}

// The folders of a row's addresses, numbered (0 for a text kept whole), and
// the texts with those folders cut off.
struct Split {
    std::array<uint8_t, KXCatalogueRow::TextCount> folders{};
    std::array<QByteArrayView, KXCatalogueRow::TextCount> kept;

    explicit Split(const std::array<QByteArrayView, KXCatalogueRow::TextCount>& texts) : kept(texts) {
        for (int i = 0; i < KXCatalogueRow::TextCount; ++i) {
            if (!isAddress(KXCatalogueRow::Text(i))) continue;
            const qsizetype length = KXCatalogueRowFolders::folderLength(texts[i]);
            if (length == 0) continue;
            folders[i] = KXCatalogueRowFolders::number(texts[i].first(length));
            if (folders[i] != 0) kept[i] = texts[i].sliced(length);
        }
    }
};

}  // namespace

KXCatalogueRow* KXCatalogueRow::create(Values values, const std::array<QByteArrayView, TextCount>& texts) {
    const Split split(texts);
    size_t bytes = 0;
    for (const QByteArrayView& t : split.kept) bytes += size_t(t.size());
    void* memory = ::operator new(sizeof(KXCatalogueRow) + bytes);
    auto* row = new (memory) KXCatalogueRow(std::move(values), split.kept);
    // The constructor sees only the shortened texts; without these numbers addresses would read
    // back without their folders.
    row->m_folders = split.folders;
    return row;
}

KXCatalogueRow::KXCatalogueRow(Values values, const std::array<QByteArrayView, TextCount>& texts)
    : m_values(std::move(values)) {
    char* out = reinterpret_cast<char*>(this + 1);
    uint32_t end = 0;
    for (int i = 0; i < TextCount; ++i) {
        if (texts[i].data() == nullptr) m_nulls |= uint16_t(1u << i);
        if (!texts[i].isEmpty()) std::memcpy(out + end, texts[i].data(), size_t(texts[i].size()));
        // Kept sizes 5, 0 and 3 give ends 5, 5 and 8. NULL and empty texts both take no bytes, so
        // only the m_nulls bit tells them apart.
        end += uint32_t(texts[i].size());
        m_ends[i] = end;
    }
}

void KXCatalogueRow::deref() const noexcept {
    if (m_refs.fetch_sub(1, std::memory_order_acq_rel) != 1) return;
    const KXCatalogueRow* row = this;
    // Built by placement new in a block larger than its type, the row is destroyed by hand before
    // the raw block is freed.
    row->~KXCatalogueRow();
    ::operator delete(const_cast<KXCatalogueRow*>(row));
}

QByteArrayView KXCatalogueRow::stored(Text which) const {
    const uint32_t begin = which == 0 ? 0 : m_ends[which - 1];
    return {textStart() + begin, qsizetype(m_ends[which] - begin)};
}

QByteArrayView KXCatalogueRow::folder(Text which) const {
    return KXCatalogueRowFolders::folder(m_folders[which]);
}

QByteArrayView KXCatalogueRow::text(Text which) const {
    Q_ASSERT(m_folders[which] == 0);
    return stored(which);
}

qsizetype KXCatalogueRow::utf8Size(Text which) const {
    return folder(which).size() + stored(which).size();
}

QChar* KXCatalogueRow::decode(Text which, QStringDecoder& decoder, QChar* out) const {
    // Clears what a broken sequence at the end of an earlier text may have left in the shared
    // decoder. No reset is needed between the two parts: a folder ends with '/', a single byte, so
    // the cut splits no character.
    decoder.resetState();
    out = decoder.appendToBuffer(out, folder(which));
    return decoder.appendToBuffer(out, stored(which));
}

QString KXCatalogueRow::string(Text which) const {
    if (isNull(which)) return {};
    if (utf8Size(which) == 0) return QString(QLatin1String(""));
    QString whole(utf8Size(which), Qt::Uninitialized);  // UTF-16 needs no more units than UTF-8 bytes
    QStringDecoder decoder(QStringDecoder::Utf8);
    whole.truncate(decode(which, decoder, whole.data()) - whole.constData());
    return whole;
}

KXFontBaseModelPtr KXCatalogueRow::makeRecord(bool recommended, bool activated, quint64 familyNum) const {
    auto m = std::make_shared<KXFontBaseModel>();
    m->fontid = m_values.fontid;
    m->time = m_values.time;
    m->heat = m_values.heat;
    m->is_sort_default = m_values.is_sort_default;
    m->has_info = m_values.has_info;
    m->font_weight = m_values.font_weight;
    m->is_sell = m_values.is_sell;
    m->is_install = m_values.is_install;
    m->codeid = m_values.codeid;
    m->type = m_values.type;
    m->is_3d = m_values.is_3d;
    m->is_like = 1;
    m->isRecommend = recommended;
    m->isActivedFont = activated;
    m->familyNum = familyNum;

    // The texts share one allocation: each field points into it,
    // ended by a 0 as a QString's text must be. A field changed later gets a
    // buffer of its own, as with any shared QString.
    static constexpr QString KXFontBaseModel::*kFields[TextCount] = {
        &KXFontBaseModel::fontname,  &KXFontBaseModel::ps_name,     &KXFontBaseModel::download_url,
        &KXFontBaseModel::image,     &KXFontBaseModel::night_image, &KXFontBaseModel::language,
        &KXFontBaseModel::marketing, &KXFontBaseModel::sort_name,   &KXFontBaseModel::isnew_imgage};
    qsizetype units = 0;
    for (int i = 0; i < TextCount; ++i)
        if (!isNull(Text(i))) units += utf8Size(Text(i)) + 1;
    // Reached only when every text is NULL, since an empty one still adds 1.
    if (units == 0) return m;
    QString block(units, Qt::Uninitialized);
    // Fetched once, while block is the sole owner: calling data() after fields share the buffer
    // would detach to a copy.
    QChar* out = block.data();
    QStringDecoder decoder(QStringDecoder::Utf8);
    for (int i = 0; i < TextCount; ++i) {
        if (isNull(Text(i))) continue;
        if (utf8Size(Text(i)) == 0) {
            (*m).*kFields[i] = QString(QLatin1String(""));
            continue;
        }
        QChar* start = out;
        out = decode(Text(i), decoder, out);
        const qsizetype length = out - start;
        *out++ = QChar(0);
        QString::DataPointer& shared = block.data_ptr();
        // The QString built below takes over a reference without adding one, so it is counted
        // here; block drops its own on return.
        shared.d_ptr()->ref();
        (*m).*kFields[i] =
            QString(QString::DataPointer(shared.d_ptr(), reinterpret_cast<char16_t*>(start), length));
    }
    return m;
}
