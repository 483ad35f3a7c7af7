#pragma once
// Dictionaries to keyed-archive bytes and back, and objects to JSON text.
// An archive is self-describing CBOR holding one map with the stored object
// under "listData".

#include <QByteArray>
#include <QString>
#include <QVariant>
#include <QVariantMap>
#include <optional>

class KXTransformer {
  public:
    static KXTransformer& sharedKXTransformer();
    KXTransformer(const KXTransformer&) = delete;
    KXTransformer& operator=(const KXTransformer&) = delete;

    QByteArray returnDataWithDictionary(const QVariantMap& dictionary) const;
    // Nothing when the file cannot be read or does not hold an archived dictionary.
    std::optional<QVariantMap> returnDictionaryWithDataPath(const QString& path) const;
    std::optional<QVariantMap> returnDictionaryWithData(const QByteArray& data) const;

    // Pretty-printed JSON; with WithModel set, the line breaks are removed and the
    // indentation stays. A null text when the object is not JSON-shaped.
    static QString returnStringWithDictionary(const QVariant& object, bool WithModel);

  private:
    KXTransformer() = default;
};
