#include "Home/Recognition/KXRecognitionPictureCheck.h"

#include "Platform/Dispatch/Dispatch.h"
#include "ServiceCore/NetCore/KXHTTPBUSINESS.h"
#include "Widgets/Toast/KXToast.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <algorithm>

namespace {

// Enough for the header of a picture of the usual kinds.
constexpr qint64 kHeaderBytes = 256 * 1024;

}  // namespace

KXRecognitionPictureCheck::Result KXRecognitionPictureCheck::check(const QString& path) {
    Result r;
    const QFileInfo info(path);
    r.imageName = info.fileName();
    const QString ext = info.suffix();
    r.imageFileType = ext == QLatin1String("png") ? 4 : 3;
    // Only the lower-case extension counts as GIF.
    if (!info.isFile() || ext == QLatin1String("gif")) return r;

    // Weighed before it is read: a header can sit behind any amount of
    // metadata, so the header of a file over the limit is looked for in its
    // first block only, and the file is refused whatever that holds.
    const qint64 bytes = info.size();
    const bool tooLarge = bytes > kMaxBytes;
    QBuffer head;
    QImageReader reader;
    if (tooLarge) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) return r;
        head.setData(file.read(kHeaderBytes));
        head.open(QIODevice::ReadOnly);
        reader.setDevice(&head);
    } else {
        reader.setFileName(path);
    }
    const QSize size = reader.size();
    if (!reader.canRead() || !size.isValid() || size.isEmpty()) {
        if (tooLarge) r.outcome = Outcome::TooLarge;
        return r;
    }

    const int shorter = std::min(size.width(), size.height());
    const int longer = std::max(size.width(), size.height());
    // The report's flag is strict at every bound while the refusals let the bounds pass.
    r.report = Report{.size = QStringLiteral("%1.1").arg(bytes / 1024),
                      .img_type = ext,
                      .width = size.width(),
                      .height = size.height(),
                      .is_success = longer < kMaxSide && bytes < kMaxBytes && shorter > kMinSide};
    if (tooLarge) {
        r.outcome = Outcome::TooLarge;
        return r;
    }
    if (shorter < kMinSide) {
        r.outcome = Outcome::TooSmall;
        return r;
    }
    if (longer > kMaxSide || qint64(size.width()) * size.height() > kPixelBudget) {
        r.outcome = Outcome::TooBig;
        return r;
    }
    // Within the limits: decode, with the allocation bounded by the budget.
    reader.setAllocationLimit(int(kPixelBudget * 4 / (1024 * 1024)) + 1);
    QImage image = reader.read();
    if (image.isNull() || image.size() != size) {
        r.outcome = Outcome::Unreadable;
        return r;
    }
    r.image = std::move(image);
    r.outcome = Outcome::Accepted;
    return r;
}

QString KXRecognitionPictureCheck::message(Outcome outcome) {
    switch (outcome) {
        case Outcome::Unreadable:
            return QStringLiteral("无法识别的图片类型");
        case Outcome::TooLarge:
            return QStringLiteral("图片大小不能超过10M");
        case Outcome::TooSmall:
            return QStringLiteral("图片尺寸不小于100x100");
        case Outcome::TooBig:
            return QStringLiteral("图片尺寸不大于5000x5000");
        case Outcome::Accepted:
            break;
    }
    return {};
}

void KXRecognitionPictureCheck::checkAndReport(const QString& path, QWidget* toView,
                                               std::function<void(const Result&)> accepted) {
    static Dispatch::SerialQueue* queue =
        new Dispatch::SerialQueue(QStringLiteral("KXRecognitionPictureCheck"));
    queue->asyncThen(
        toView, [path] { return check(path); },
        [toView, accepted = std::move(accepted)](const Result& r) {
            if (r.report) {
                // The answer is not used.
                KXHTTPBUSINESS().uploadAiFontImageLogWithSize(
                    r.report->size, r.report->img_type, r.report->width, r.report->height,
                    r.report->is_success, [](const QVariantMap&) {}, [](const KXHTTPError&) {});
            }
            if (r.outcome != Outcome::Accepted) {
                KXToast::showKXToastTitle(message(r.outcome), toastType(r.outcome), toView);
                return;
            }
            if (accepted) accepted(r);
        });
}
