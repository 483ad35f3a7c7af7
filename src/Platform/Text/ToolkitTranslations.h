#pragma once
// The toolkit's own texts (the standard dialogs, the context menus of text
// fields, the buttons of message boxes) in the interface's language, read
// from the distribution's Qt translations.

#include <QString>

namespace ToolkitTranslations {

// The language of the interface, whatever the system's.
inline QString interfaceLanguage() {
    return QStringLiteral("zh_CN");
}

// Installs the toolkit's translations into the running application, once.
// False when they cannot be read (the texts stay the toolkit's English).
bool install();

}  // namespace ToolkitTranslations
