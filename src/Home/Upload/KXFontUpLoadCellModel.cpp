/*
 * Builds an upload row's model from a loosely typed map, converting each value through Json, and
 * derives the key that identifies its upload.
 */
#include "Home/Upload/KXFontUpLoadCellModel.h"

#include "Platform/Json/Json.h"
#include "ServiceCore/Upload/KXFontsUpload.h"
#include "TTFFontsAnalysis/KXLocalFontsStore.h"

std::shared_ptr<KXFontUpLoadCellModel> KXFontUpLoadCellModel::fromDictionary(const QVariantMap& info) {
    auto model = std::make_shared<KXFontUpLoadCellModel>();
    model->fontid = int(Json::toInt(info.value(QStringLiteral("fontid"))));
    model->statues = int(Json::toInt(info.value(QStringLiteral("statues"))));
    model->isLoading = Json::toInt(info.value(QStringLiteral("isLoading"))) != 0;
    model->isSelected = Json::toInt(info.value(QStringLiteral("isSelected"))) != 0;
    model->progress = Json::toDouble(info.value(QStringLiteral("progress")));
    model->fontname = Json::toText(info.value(QStringLiteral("fontname")));
    model->ttfPath = Json::toText(info.value(QStringLiteral("ttfPath")));
    const QVariant face = info.value(QLatin1String(KXLocalFontsStore::kFaceIndexKey));
    // Without a face index in the map the model keeps its default; a present value is converted
    // with -1 as the fallback.
    if (!Json::isNull(face)) model->faceIndex = int(Json::toInt(face, -1));
    return model;
}

// Computed afresh from path, name and face index, without fontid, so changing one of those three
// can change the key.
QString KXFontUpLoadCellModel::uploadKey() const {
    return KXFontsUpload::keyFor(ttfPath, fontname, faceIndex);
}
