#include "support/TestScreenshot.h"

#include <QDir>
#include <QWidget>

#include "support/TestSupport.h"

namespace testing_support {

QString grabToPng(QWidget* widget, const QString& name) {
    const QString dir = qEnvironmentVariable("VELVO_SCREENSHOT_DIR", QStringLiteral(VELVO_SCREENSHOT_DIR));
    QDir().mkpath(dir);
    const QString path = dir + "/" + name + ".png";
    widget->grab().save(path);
    return path;
}

QImage screenshot(QWidget* widget, const QString& name) {
    const QString path = grabToPng(widget, name);
    QImage image(path);
    if (image.isNull()) return image;
    image.setDevicePixelRatio(widget->devicePixelRatioF());
    return image.convertToFormat(QImage::Format_ARGB32);
}

::testing::AssertionResult pixelIs(const QImage& shot, QPoint p, const QColor& expected, int tolerance) {
    if (shot.isNull()) return ::testing::AssertionFailure() << "no screenshot";
    const QPoint device = (QPointF(p) * shot.devicePixelRatio()).toPoint();
    if (!shot.rect().contains(device))
        return ::testing::AssertionFailure() << "(" << p.x() << "," << p.y() << ") lies outside the "
                                             << shot.width() << "x" << shot.height() << " screenshot";
    const QColor actual = QColor::fromRgba(shot.pixel(device));
    const bool near = std::abs(actual.red() - expected.red()) <= tolerance &&
                      std::abs(actual.green() - expected.green()) <= tolerance &&
                      std::abs(actual.blue() - expected.blue()) <= tolerance &&
                      std::abs(actual.alpha() - expected.alpha()) <= tolerance;
    if (near) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "pixel (" << p.x() << "," << p.y() << ") is " << actual.name(QColor::HexArgb).toStdString()
           << ", expected " << expected.name(QColor::HexArgb).toStdString();
}

}  // namespace testing_support
