#include "ServiceCore/DataCore/KXCatalogueRowStore.h"

KXCatalogueRowStore::Session::Session(KXCatalogueRowStore& store) : m_store(store) {
    std::lock_guard lock(store.m_mutex);
    m_generation = store.m_generation;
}

KXCatalogueRowRef KXCatalogueRowStore::Session::find(int fontid) {
    std::lock_guard lock(m_store.m_mutex);
    if (m_store.m_generation != m_generation) return {};
    return m_store.m_rows.value(fontid);
}

void KXCatalogueRowStore::Session::keep(int fontid, const KXCatalogueRowRef& row) {
    std::lock_guard lock(m_store.m_mutex);
    if (m_store.m_generation == m_generation) m_store.m_rows.insert(fontid, row);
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

void KXCatalogueRowStore::invalidate() {
    QHash<int, KXCatalogueRowRef> rows;
    QHash<QByteArray, QString> texts;
    {
        std::lock_guard lock(m_mutex);
        ++m_generation;
        rows.swap(m_rows);
        texts.swap(m_texts);
    }
    // The rows lists still hold stay alive with them.
}

qsizetype KXCatalogueRowStore::size() const {
    std::lock_guard lock(m_mutex);
    return m_rows.size();
}
