/*
 * Keeps one process-wide table from identifier to page factory. createPage() looks a factory up,
 * runs it and stamps the page with the identifier, and identifierOf() reads that stamp back.
 * Changes to the table are announced through pagesChanged.
 */
#include "Home/HomeWindow/KXHomePageRegistry.h"

#include "Platform/Dispatch/MainThread.h"

namespace {
constexpr const char* kIdentifierProperty = "kxHomePageIdentifier";
}

KXHomePageRegistry& KXHomePageRegistry::shared() {
    static KXHomePageRegistry* registry = new KXHomePageRegistry();  // lives as long as the process
    return *registry;
}

void KXHomePageRegistry::registerPage(const QString& identifier, KXHomePageFactory factory) {
    KX_ASSERT_MAIN_THREAD();
    // An empty factory could not be called later, so registering one removes the identifier
    // instead.
    if (!factory) return unregisterPage(identifier);
    shared().m_factories.insert(identifier, std::move(factory));
    Q_EMIT shared().pagesChanged();
}

void KXHomePageRegistry::unregisterPage(const QString& identifier) {
    KX_ASSERT_MAIN_THREAD();
    // Removing an identifier that is not there emits nothing.
    if (shared().m_factories.remove(identifier) > 0) Q_EMIT shared().pagesChanged();
}

bool KXHomePageRegistry::hasPage(const QString& identifier) {
    return shared().m_factories.contains(identifier);
}

QStringList KXHomePageRegistry::identifiers() {
    return shared().m_factories.keys();
}

QWidget* KXHomePageRegistry::createPage(const QString& identifier, const KXHomePageRequest& request) {
    KX_ASSERT_MAIN_THREAD();
    const auto it = shared().m_factories.constFind(identifier);
    if (it == shared().m_factories.constEnd()) return nullptr;
    // A copy: the factory may register pages itself.
    const KXHomePageFactory factory = it.value();
    QWidget* page = factory(request);
    if (page) page->setProperty(kIdentifierProperty, identifier);
    return page;
}

QString KXHomePageRegistry::identifierOf(const QWidget* view) {
    if (!view) return {};
    const QVariant stamped = view->property(kIdentifierProperty);
    if (stamped.isValid()) return stamped.toString();
    // Views made elsewhere carry no stamp and go by their class name, which for a class without
    // Q_OBJECT is that of its nearest base that has it.
    return QString::fromLatin1(view->metaObject()->className());
}
