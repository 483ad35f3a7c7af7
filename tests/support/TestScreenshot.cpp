/*
 * Saves a widget's picture as a PNG, reads it back, and measures what was drawn. screenshot goes
 * through grabToPng and marks the loaded image with the widget's pixel ratio; pixelIs and inkWidth
 * rely on that ratio to turn logical coordinates into device pixels. textFits needs no picture: it
 * lays the label's text out afresh and compares sizes.
 */
#include "support/TestScreenshot.h"

#include <QDir>
#include <QLabel>
#include <QSaveFile>
#include <QTextDocument>
#include <QWidget>

#include "support/TestSupport.h"

namespace testing_support {

QString grabToPng(QWidget* widget, const QString& name) {
    // The variable, when set at run time, wins over the folder compiled in.
    const QString dir = qEnvironmentVariable("VELVO_SCREENSHOT_DIR", QStringLiteral(VELVO_SCREENSHOT_DIR));
    QDir().mkpath(dir);
    const QString path = dir + "/" + name + ".png";
    // Written whole, then put in place: a test program run beside this one may save a picture
    // of the same name, and a picture read back must never be half of one.
    QSaveFile file(path);
    // Only commit() puts the picture at path; if opening or saving fails, the temporary file is
    // dropped.
    if (file.open(QIODevice::WriteOnly) && widget->grab().save(&file, "PNG")) file.commit();
    return path;
}

QImage screenshot(QWidget* widget, const QString& name) {
    const QString path = grabToPng(widget, name);
    QImage image(path);
    if (image.isNull()) return image;
    // The file holds device pixels and not the ratio: a 100x50 widget at ratio 2 loads as 200x100.
    // Without this line pixelIs and inkWidth would look in the wrong place.
    image.setDevicePixelRatio(widget->devicePixelRatioF());
    return image.convertToFormat(QImage::Format_ARGB32);
}

::testing::AssertionResult pixelIs(const QImage& shot, QPoint p, const QColor& expected, int tolerance) {
    if (shot.isNull()) return ::testing::AssertionFailure() << "no screenshot";
    // At ratio 2 the logical point (10,5) is read at (20,10).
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

::testing::AssertionResult textFits(const QLabel* label) {
    if (!label) return ::testing::AssertionFailure() << "no label";
    QTextDocument doc;
    doc.setDefaultFont(label->font());
    doc.setDocumentMargin(0);
    const bool rich = label->textFormat() == Qt::RichText ||
                      (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(label->text()));
    if (rich)
        doc.setHtml(label->text());
    else
        doc.setPlainText(label->text());
    // contentsRect() leaves out the frame but not the label's margin, so that is taken off each
    // side: 100x30 with margin 4 leaves 92x22.
    const QRect room = label->contentsRect().marginsRemoved(
        QMargins(label->margin(), label->margin(), label->margin(), label->margin()));
    // With a width set, idealWidth() is the widest line after wrapping. Without one, only breaks
    // in the text itself start a new line.
    if (label->wordWrap()) doc.setTextWidth(room.width());
    const QSizeF need(doc.idealWidth(), doc.size().height());
    // Half a pixel of rounding either way.
    if (need.width() <= room.width() + 0.5 && need.height() <= room.height() + 0.5)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << '"' << label->text().toStdString() << "\" needs " << need.width() << "x" << need.height()
           << " in " << room.width() << "x" << room.height();
}

int inkWidth(const QImage& shot, const QRect& area, int tolerance) {
    const qreal ratio = shot.devicePixelRatio();
    // Clipping to the image keeps the pixel reads below in range; a null shot or an area outside
    // it ends as an empty rectangle and 0.
    const QRect device =
        QRect((QPointF(area.topLeft()) * ratio).toPoint(), (QSizeF(area.size()) * ratio).toSize()) &
        shot.rect();
    if (device.isEmpty()) return 0;
    // The corner pixel stands for the background, so the area must start on a spot with nothing
    // drawn. Alpha is not compared below.
    const QColor ground = QColor::fromRgba(shot.pixel(device.topLeft()));
    int left = -1, right = -1;
    for (int y = device.top(); y <= device.bottom(); ++y)
        for (int x = device.left(); x <= device.right(); ++x) {
            const QColor c = QColor::fromRgba(shot.pixel(x, y));
            if (std::abs(c.red() - ground.red()) <= tolerance &&
                std::abs(c.green() - ground.green()) <= tolerance &&
                std::abs(c.blue() - ground.blue()) <= tolerance)
                continue;
            if (left < 0 || x < left) left = x;
            if (x > right) right = x;
        }
    // Both end columns count: 20 to 59 at ratio 2 is 40 device pixels, so 20. A fraction is cut
    // off.
    return left < 0 ? 0 : int((right - left + 1) / ratio);
}

}  // namespace testing_support
