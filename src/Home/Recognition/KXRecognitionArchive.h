#pragma once
// The files of one recognition in the "KXFontsTemp" folder of the cache: the
// cut picture (JPEG, or PNG for a picture that came as "png") and a zip archive
// holding it. Both are named by one stem, the MD5 of the picture's name
// without extension followed by the time in milliseconds, so two recognitions
// of the same picture never share a name. Any thread.

#include <QImage>
#include <QString>
#include <optional>

class KXRecognitionArchive {
  public:
    struct Files {
        QString picture;
        QString archive;
    };

    static QString folder();
    static QString stem(const QString& imageName, qint64 msecsSinceEpoch);
    // Writes the picture and its archive; none (and nothing left behind) when
    // either cannot be written.
    static std::optional<Files> write(const QImage& image, const QString& imageName, unsigned imageFileType,
                                      qint64 msecsSinceEpoch, QString* error = nullptr);
    // Deletes both files.
    static void remove(const Files& files);
};
