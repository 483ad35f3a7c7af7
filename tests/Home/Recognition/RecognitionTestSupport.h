#pragma once
// What the recognition tests share: pictures written to order, a store that
// keeps what is put into it, and the storage settings.

#include "Home/Recognition/KXRecognitionPictureStore.h"

#include <QByteArray>
#include <QList>
#include <QSize>
#include <QString>

// A picture of the given size under the test HOME, encoded in format ("GIF"
// copies a GIF of the program's images, size 240 x 260), padded to bytes when
// bytes is not 0. Its path.
QString writePicture(const QString& name, const QSize& pixels, const char* format, qint64 bytes = 0);
// A small PNG whose header claims width x height.
QString writeClaimingPng(const QString& name, int width, int height);
// A JPEG of the given size whose header lies behind comment blocks that make
// the file about bytes long; the blocks' bodies are holes in a sparse file.
QString writePaddedJpeg(const QString& name, const QSize& pixels, qint64 bytes);
// The object-key prefix of recognition pictures in the storage settings.
void setStoragePrefix(const QString& prefix);

class MemoryPictureStore : public KXRecognitionPictureStore {
  public:
    struct Put {
        QByteArray bytes;
        QString key;
    };
    void put(const QByteArray& bytes, const QString& objectKey, const QObject* context,
             Completion done) override;
    QList<Put> puts;
    bool failNext = false;
    int answerAfterMs = 10;
};
