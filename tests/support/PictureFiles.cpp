#include "support/PictureFiles.h"

#include <QList>
#include <QtEndian>
#include <initializer_list>

namespace testing_support {

namespace {

void appendBigEndian16(QByteArray& out, int value) {
    out += char((value >> 8) & 0xFF);
    out += char(value & 0xFF);
}

QByteArray bytes(std::initializer_list<int> values) {
    QByteArray out;
    for (const int value : values) out += char(value);
    return out;
}

void appendSegment(QByteArray& out, uchar marker, const QByteArray& body) {
    out += char(0xFF);
    out += char(marker);
    appendBigEndian16(out, int(body.size()) + 2);
    out += body;
}

// The coded blocks of a scan: each block is a DC difference of category 0
// and, unless the scan holds DC alone, an end of block, one bit each ("0"),
// so all bits are zero; the last byte is padded with ones.
QByteArray zeroBlocks(qint64 blocks, int bitsPerBlock) {
    const qint64 bits = bitsPerBlock * blocks;
    QByteArray data(qsizetype((bits + 7) / 8), '\0');
    if (const int used = int(bits % 8)) data[data.size() - 1] = char(0xFF >> used);
    return data;
}

}  // namespace

QByteArray greyJpeg(QSize size, int components, JpegLayout layout) {
    QByteArray jpeg("\xFF\xD8", 2);
    appendSegment(jpeg, 0xDB, QByteArray(1, '\0') + QByteArray(64, char(1)));  // one quantisation table
    QByteArray frame(1, char(8));                                              // bits per sample
    appendBigEndian16(frame, size.height());
    appendBigEndian16(frame, size.width());
    frame += char(components);
    QList<int> ids;
    for (int id = 1; id <= components; ++id) {
        frame += bytes({id, 0x11, 0});
        ids << id;
    }
    appendSegment(jpeg, layout == JpegLayout::ProgressiveDcOnly ? 0xC2 : 0xC0, frame);
    // A DC and an AC table of one code each, one bit long: the symbol 0
    // (a difference of 0; the end of a block).
    for (const char table : {char(0x00), char(0x10)}) {
        QByteArray huffman(1, table);
        huffman += char(1);
        huffman += QByteArray(15, '\0');
        huffman += char(0);
        appendSegment(jpeg, 0xC4, huffman);
    }
    const qint64 blocks = qint64((size.width() + 7) / 8) * ((size.height() + 7) / 8);
    auto scan = [&jpeg, blocks](const QList<int>& ids, int lastCoefficient) {
        QByteArray header(1, char(ids.size()));
        for (const int id : ids) header += bytes({id, 0});
        header += bytes({0, lastCoefficient, 0});  // no approximation
        appendSegment(jpeg, 0xDA, header);
        jpeg += zeroBlocks(ids.size() * blocks, lastCoefficient == 0 ? 1 : 2);
    };
    switch (layout) {
        case JpegLayout::Interleaved:
            scan(ids, 63);
            break;
        case JpegLayout::ScanPerComponent:
            for (const int id : ids) scan({id}, 63);
            break;
        case JpegLayout::ProgressiveDcOnly:  // the first scan of a progressive picture, and its end
            scan(ids, 0);
            break;
    }
    jpeg += QByteArray("\xFF\xD9", 2);
    return jpeg;
}

QByteArray greyBaselineJpeg(QSize size, bool interleaved) {
    return greyJpeg(size, 3, interleaved ? JpegLayout::Interleaved : JpegLayout::ScanPerComponent);
}

QByteArray iconHoldingPng(const QByteArray& png, int declaredSide) {
    QByteArray icon(6 + 16, '\0');
    uchar* d = reinterpret_cast<uchar*>(icon.data());
    qToLittleEndian<quint16>(1, d + 2);  // an icon
    qToLittleEndian<quint16>(1, d + 4);  // one picture
    d[6] = uchar(declaredSide % 256);    // 0 says 256
    d[7] = uchar(declaredSide % 256);
    qToLittleEndian<quint16>(1, d + 10);   // planes
    qToLittleEndian<quint16>(32, d + 12);  // bits per pixel
    qToLittleEndian<quint32>(quint32(png.size()), d + 14);
    qToLittleEndian<quint32>(quint32(icon.size()), d + 18);
    return icon + png;
}

}  // namespace testing_support
