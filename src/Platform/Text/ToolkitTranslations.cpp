/*
 * Loads the toolkit's translation file for the interface language and installs it, with the
 * running application as its owner.
 */
#include "Platform/Text/ToolkitTranslations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

namespace ToolkitTranslations {

bool install() {
    QCoreApplication* app = QCoreApplication::instance();
    if (!app) return false;
    static const QString kName = QStringLiteral("velvoToolkitTranslations");
    // The named child marks an earlier success; a failed attempt deletes its translator, so the
    // next call tries again.
    if (app->findChild<QTranslator*>(kName, Qt::FindDirectChildrenOnly)) return true;
    auto* translator = new QTranslator(app);
    translator->setObjectName(kName);
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    if (!translator->load(QStringLiteral("qtbase_") + interfaceLanguage(), folder) ||
        !QCoreApplication::installTranslator(translator)) {
        delete translator;
        return false;
    }
    return true;
}

}  // namespace ToolkitTranslations
