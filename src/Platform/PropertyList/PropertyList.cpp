/*
 * Converts between XML property lists and QVariant trees with two recursive functions that mirror
 * each other, readValue() and writeValue(). parse() checks the plist root and hands its first
 * element to readValue(), which goes down through readDict() and readArray(). An error raised at
 * any depth stays in the shared reader, ends the loops above it, and makes parse() drop the
 * partial tree. serialize() builds the whole document in memory, so write() has all its bytes
 * before it touches the file.
 */
#include "Platform/PropertyList/PropertyList.h"

#include "Platform/Paths/SaveWhole.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

namespace {

// Declared ahead because readDict() and readArray() call it and it calls them.
QVariant readValue(QXmlStreamReader& xml);

// A key is held until the next value element arrives. Of two equal keys the later value stays, and
// the map sorts by key, so the file's order is lost.
QVariant readDict(QXmlStreamReader& xml) {
    QVariantMap map;
    QString key;
    // Ends at the dict's own end element or on an error, which leaves the reader where readValue()
    // promises it.
    while (xml.readNextStartElement()) {
        if (xml.name() == u"key") {
            key = xml.readElementText();
        } else {
            map.insert(key, readValue(xml));
        }
    }
    return map;
}

QVariant readArray(QXmlStreamReader& xml) {
    QVariantList list;
    while (xml.readNextStartElement()) list.append(readValue(xml));
    return list;
}

// Expects the reader on a value's start element; leaves it on its end element.
QVariant readValue(QXmlStreamReader& xml) {
    const auto name = xml.name();
    if (name == u"dict") return readDict(xml);
    if (name == u"array") return readArray(xml);
    if (name == u"string") return xml.readElementText();
    // Text that is not a number gives 0 and raises no error.
    if (name == u"integer") return xml.readElementText().trimmed().toLongLong();
    if (name == u"real") return xml.readElementText().trimmed().toDouble();
    if (name == u"true" || name == u"false") {
        // Compared before moving on, because name is a view of the reader's text and not a copy.
        const bool v = name == u"true";
        xml.skipCurrentElement();
        return v;
    }
    if (name == u"date") return QDateTime::fromString(xml.readElementText().trimmed(), Qt::ISODate);
    if (name == u"data") {
        // Base64 in these files is usually wrapped and indented, so line breaks, tabs and spaces
        // go before decoding.
        QByteArray text = xml.readElementText().toLatin1();
        text.replace('\n', "").replace('\t', "").replace(' ', "");
        return QByteArray::fromBase64(text);
    }
    // After this the reader yields no further elements, so each enclosing loop ends.
    xml.raiseError(QStringLiteral("unknown element %1").arg(name.toString()));
    return {};
}

void writeValue(QXmlStreamWriter& xml, const QVariant& v) {
    switch (v.typeId()) {
        case QMetaType::QVariantMap: {
            xml.writeStartElement("dict");
            const auto map = v.toMap();
            for (auto it = map.begin(); it != map.end(); ++it) {
                xml.writeTextElement("key", it.key());
                writeValue(xml, it.value());
            }
            xml.writeEndElement();
            return;
        }
        case QMetaType::QVariantHash: {
            // A hash has no fixed order; going through a map writes the keys sorted, so equal
            // content gives equal bytes.
            QVariantMap map;
            const auto hash = v.toHash();
            for (auto it = hash.begin(); it != hash.end(); ++it) map.insert(it.key(), it.value());
            writeValue(xml, map);
            return;
        }
        case QMetaType::QVariantList:
        case QMetaType::QStringList: {
            xml.writeStartElement("array");
            for (const auto& item : v.toList()) writeValue(xml, item);
            xml.writeEndElement();
            return;
        }
        case QMetaType::Bool:
            xml.writeEmptyElement(v.toBool() ? "true" : "false");
            return;
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::Long:
        case QMetaType::LongLong:
        case QMetaType::ULong:
        case QMetaType::ULongLong:
        case QMetaType::Short:
        case QMetaType::UShort:
            xml.writeTextElement("integer", QString::number(v.toLongLong()));
            return;
        case QMetaType::Double:
        case QMetaType::Float:
            // 17 significant digits bring back the same double: 0.1 is written as
            // 0.10000000000000001.
            xml.writeTextElement("real", QString::number(v.toDouble(), 'g', 17));
            return;
        case QMetaType::QDateTime:
            // Written in UTC to whole seconds: 14:00 at +02:00 becomes 12:00:00Z.
            xml.writeTextElement("date", v.toDateTime().toUTC().toString(Qt::ISODate));
            return;
        case QMetaType::QByteArray:
            xml.writeTextElement("data", QString::fromLatin1(v.toByteArray().toBase64()));
            return;
        default:
            // Types without an element of their own go as text; an invalid value becomes an empty
            // string.
            xml.writeTextElement("string", v.toString());
            return;
    }
}

}  // namespace

QVariant PropertyList::parse(const QByteArray& data, QString* error) {
    QXmlStreamReader xml(data);
    QVariant result;
    if (xml.readNextStartElement() && xml.name() == u"plist") {
        // Only the first element inside plist is read. An empty plist gives an invalid QVariant
        // without an error.
        if (xml.readNextStartElement()) result = readValue(xml);
    } else if (!xml.hasError()) {
        // Raised only when the reader has no error of its own, so that a syntax error keeps its
        // more exact message.
        xml.raiseError(QStringLiteral("not a property list"));
    }
    if (xml.hasError()) {
        if (error) *error = xml.errorString();
        return {};
    }
    return result;
}

QVariant PropertyList::read(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    return parse(file.readAll());
}

QByteArray PropertyList::serialize(const QVariant& value) {
    QByteArray out;
    QXmlStreamWriter xml(&out);
    xml.setAutoFormatting(true);
    // A negative indent means tabs, here one for each level.
    xml.setAutoFormattingIndent(-1);
    xml.writeStartDocument();
    xml.writeDTD(
        QStringLiteral("<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
                       "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">"));
    xml.writeStartElement("plist");
    xml.writeAttribute("version", "1.0");
    writeValue(xml, value);
    xml.writeEndElement();
    xml.writeEndDocument();
    return out;
}

bool PropertyList::write(const QString& path, const QVariant& value, QString* why) {
    return saveWhole(path, serialize(value), why);
}
