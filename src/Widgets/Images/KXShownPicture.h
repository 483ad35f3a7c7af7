#pragma once
// A picture from the service on a label, costing what the label shows: the
// loader decodes it to the label's shown size, and the label gets it shaped
// to its exact pixels (stretched, cut to fill or fitted whole, as the label
// draws it) once when it arrives and again only when the label's size
// changes. A label's paint then never scales it: neither QLabel's scaled
// contents nor a view that draws its pixmap into its bounds. Main thread only.

#include "Platform/UI/ImageLoader/ImageLoader.h"

#include <QPixmap>
#include <QSize>
#include <QUrl>

class QLabel;

namespace KXShownPicture {

enum class Shape {
    Stretch,  // fills the label, its shape given up (a label with scaled contents)
    Fill,     // fills the label, its shape kept, the overflow cut
    Fit,      // whole, its shape kept, centred on a clear ground
};

// picture as exactly pixels, in shape. Nothing larger than the picture or
// pixels is made on the way, whatever the picture's shape.
QPixmap shaped(const QPixmap& picture, QSize pixels, Shape shape);

// The most points a view's side that follows its picture's shape reaches.
constexpr int kMostFollowingSide = ImageLoader::kMaxDecodedSide;

// The length of a view's side that follows its picture's shape, given its
// other side: side times shape (the picture's followed side over its other
// one), at least a point and at most kMostFollowingSide, so that a picture
// of an extreme shape never makes a huge view. 0 without a shape.
double followingShape(double side, double shape);

// Loads url onto label as setImage does, shown at shown points (the label's
// size when empty). completed gets the picture as decoded.
void load(QLabel* label, const QUrl& url, QSize shown, Shape shape = Shape::Stretch,
          const QPixmap& placeholder = QPixmap(), ImageLoader::Completion completed = {},
          bool refreshCached = false);

}  // namespace KXShownPicture
