#pragma once
// A check of the font services on one font file: registers the file named by
// the setting "vn_font_loader_file" for the user and logs the name the system
// then gives the font. Nothing in the program uses it; without the setting it
// registers nothing.

#include <QString>
#include <QVariantMap>

class VNFontLoader {
  public:
    // The argument is not used. Always answers an empty dictionary.
    QVariantMap fontNamesByPath(const QString& path);
};
