#pragma once
// The checks a picture passes before it is recognised, the same in the tab
// page and in the recognition window. The file size is read first and the
// dimensions from the file's header, so a picture is decoded only when it is
// within the limits (a small file that claims a huge bitmap costs nothing).
// The report sent to the service for every readable picture is part of the
// result.

#include <QImage>
#include <QString>
#include <optional>

class QWidget;

class KXRecognitionPictureCheck {
  public:
    static constexpr qint64 kMaxBytes = 10'000'000;  // accepted at the bound
    static constexpr int kMinSide = 100;             // accepted at the bound
    static constexpr int kMaxSide = 5000;            // accepted at the bound
    // Decoding is refused above this many pixels, whatever the sides say.
    static constexpr qint64 kPixelBudget = qint64(kMaxSide) * kMaxSide;

    enum class Outcome { Accepted, Unreadable, TooLarge, TooSmall, TooBig };
    // The fields of the picture report ("aIImgLog").
    struct Report {
        QString size;  // whole KiB followed by ".1"
        QString img_type;
        int width = 0;
        int height = 0;
        bool is_success = false;
    };
    struct Result {
        Outcome outcome = Outcome::Unreadable;
        std::optional<Report> report;  // none for an unreadable picture
        QImage image;                  // decoded only when accepted
        QString imageName;             // the file's name
        unsigned imageFileType = 3;    // 4 PNG (extension exactly "png"), else 3 JPEG
    };

    static Result check(const QString& path);
    // The toast text and kind of a refusal; empty for an accepted picture.
    static QString message(Outcome outcome);
    static int toastType(Outcome outcome) { return outcome == Outcome::Unreadable ? 2 : 1; }

    // check(), the report sent, and the refusal's toast on toView. The accepted
    // result, or none.
    static std::optional<Result> checkAndReport(const QString& path, QWidget* toView);
};
