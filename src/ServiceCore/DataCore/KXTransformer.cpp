/*
 * Wraps a dictionary under one root key in tagged CBOR bytes, reads such bytes back, and renders
 * variants as JSON text. The path reader loads the whole file and hands it to the byte reader,
 * which undoes the wrapping layer by layer and gives up at the first one that does not fit.
 */
#include "ServiceCore/DataCore/KXTransformer.h"

#include "Platform/Json/Json.h"

#include <QCborMap>
#include <QCborValue>
#include <QFile>
#include <QRegularExpression>

namespace {
const QString kRootKey = QStringLiteral("listData");
}

KXTransformer& KXTransformer::sharedKXTransformer() {
    static KXTransformer instance;
    return instance;
}

QByteArray KXTransformer::returnDataWithDictionary(const QVariantMap& dictionary) const {
    QCborMap root;
    root.insert(kRootKey, QCborValue::fromVariant(dictionary));
    // The self-describe tag marks the bytes as ours, whatever follows.
    return QCborValue(QCborKnownTags::Signature, root).toCbor();
}

std::optional<QVariantMap> KXTransformer::returnDictionaryWithDataPath(const QString& path) const {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    return returnDictionaryWithData(file.readAll());
}

std::optional<QVariantMap> KXTransformer::returnDictionaryWithData(const QByteArray& data) const {
    QCborParserError error;
    QCborValue value = QCborValue::fromCbor(data, &error);
    if (error.error != QCborError::NoError) return std::nullopt;
    // The tag is optional on reading: an untagged map goes through the same checks.
    if (value.isTag() && value.tag() == QCborKnownTags::Signature) value = value.taggedValue();
    if (!value.isMap()) return std::nullopt;
    const QCborValue stored = value.toMap().value(kRootKey);
    // A missing key yields an undefined value, which fails here too. A stored empty dictionary
    // passes and comes back as an empty map, not as nothing.
    if (!stored.isMap()) return std::nullopt;
    return stored.toMap().toVariantMap();
}

QString KXTransformer::returnStringWithDictionary(const QVariant& object, bool WithModel) {
    // Only a dictionary or a list makes a JSON document.
    const int type = object.typeId();
    if (type != QMetaType::QVariantMap && type != QMetaType::QVariantList &&
        type != QMetaType::QVariantHash && type != QMetaType::QStringList)
        return {};
    const QByteArray json = Json::write(object, true);
    if (json.isEmpty()) return {};
    QString text = QString::fromUtf8(json);
    // A line break inside a string value is an escape sequence in JSON text, so this removes
    // layout breaks alone.
    if (WithModel) text.remove(QRegularExpression(QStringLiteral("[\\r\\n]+")));
    return text;
}
