#pragma once
// One font of the upload queue as its row shows it, made from a local-font
// record (keys as the fields; numbers sent as text are taken).

#include <QString>
#include <QVariantMap>
#include <memory>

struct KXFontUpLoadCellModel {
    int fontid = 0;
    int statues = 0;         // not used
    bool isLoading = false;  // not used
    bool isSelected = false;
    double progress = 0;  // 0 to 1; above 0 the row shows progress and the spinner
    QString fontname;
    QString ttfPath;
    int faceIndex = -1;  // a face of the collection file ttfPath names; -1: a font file of its own

    static std::shared_ptr<KXFontUpLoadCellModel> fromDictionary(const QVariantMap& info);
    // The engine's key of this font: its path (or its face's key) when it has one, else its name.
    QString uploadKey() const;
};
using KXFontUpLoadCellModelRef = std::shared_ptr<KXFontUpLoadCellModel>;
