#include "ServiceCore/DataCore/KXCatalogueRowStore.h"

KXCatalogueRowStore::Session::Session(KXCatalogueRowStore& store) : m_store(store) {
    std::lock_guard lock(store.m_mutex);
    m_generation = store.m_generation;
    m_usable = store.m_changes == 0;
    if (m_usable) m_rows = store.m_rows;
}

void KXCatalogueRowStore::Session::confirm() {
    std::lock_guard lock(m_store.m_mutex);
    if (m_store.m_generation == m_generation) return;
    m_usable = false;
    m_rows.clear();
}

void KXCatalogueRowStore::Session::keep(int fontid, const KXCatalogueRowRef& row) {
    if (!m_usable) return;
    std::lock_guard lock(m_store.m_mutex);
    if (m_store.m_generation == m_generation && m_store.m_changes == 0) m_store.m_rows.insert(fontid, row);
}

QString KXCatalogueRowStore::Session::shared(QByteArrayView utf8) {
    if (utf8.data() == nullptr) return {};
    const QByteArray key = QByteArray::fromRawData(utf8.data(), utf8.size());
    std::lock_guard lock(m_store.m_mutex);
    auto it = m_store.m_texts.constFind(key);
    if (it != m_store.m_texts.cend()) return *it;
    const QString value = utf8.isEmpty() ? QString(QLatin1String("")) : QString::fromUtf8(utf8);
    m_store.m_texts.insert(QByteArray(utf8.data(), utf8.size()), value);
    return value;
}

void KXCatalogueRowStore::clearLocked(QHash<int, KXCatalogueRowRef>& rows,
                                      QHash<QByteArray, QString>& texts) {
    ++m_generation;
    rows.swap(m_rows);
    texts.swap(m_texts);
}

void KXCatalogueRowStore::beginChange() {
    QHash<int, KXCatalogueRowRef> rows;
    QHash<QByteArray, QString> texts;
    std::lock_guard lock(m_mutex);
    ++m_changes;
    clearLocked(rows, texts);
}

void KXCatalogueRowStore::endChange() {
    QHash<int, KXCatalogueRowRef> rows;
    QHash<QByteArray, QString> texts;
    std::lock_guard lock(m_mutex);
    --m_changes;
    clearLocked(rows, texts);
}

void KXCatalogueRowStore::invalidate() {
    QHash<int, KXCatalogueRowRef> rows;
    QHash<QByteArray, QString> texts;
    std::lock_guard lock(m_mutex);
    clearLocked(rows, texts);
}

qsizetype KXCatalogueRowStore::size() const {
    std::lock_guard lock(m_mutex);
    return m_rows.size();
}
