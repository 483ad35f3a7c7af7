#pragma once
// The checks a picture passes before it is recognised, the same in the tab
// page and in the recognition window. The file size is taken first (a file
// over the limit is refused, and only its first block read, for the report);
// then the dimensions from the file's header, so a picture is decoded only when
// it is within the limits (a small file that claims a huge bitmap costs
// nothing). The report sent to the service for every readable picture is part
// of the result.

#include <QImage>
#include <QString>
#include <functional>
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

    // Reads the file: call it off the main thread.
    static Result check(const QString& path);
    // The toast text and kind of a refusal; empty for an accepted picture.
    static QString message(Outcome outcome);
    static int toastType(Outcome outcome) { return outcome == Outcome::Unreadable ? 2 : 1; }

    // check() on the checks' own queue, then on the main thread while toView
    // lives: the report sent, and the refusal's toast on toView or the accepted
    // result handed to accepted. Pictures are answered in the order given.
    static void checkAndReport(const QString& path, QWidget* toView,
                               std::function<void(const Result&)> accepted);
};
