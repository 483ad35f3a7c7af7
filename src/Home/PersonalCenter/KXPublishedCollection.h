#pragma once
// The user's published collections as the older account pages show them: one
// record per collection of the `getMyPublishCollect` answer ("id",
// "collect_name", "img", "fonts", "visits", "is_publish" 0 waiting, 1 under
// review, 2 published, 3 not passed, "is_encrypt", "reason"), and the small
// rules those pages share.

#include <QString>
#include <QVariantMap>

namespace KXPublishedCollection {

// The state picture: a published collection shows the published picture (the
// restricted one when encrypted); the other states show the pictures the
// favourites list uses for them.
QString statePicture(const QVariantMap& record);
// Number of fonts ("fonts" may be absent).
int fontCount(const QVariantMap& record);
// "共%1款".
QString fontCountText(const QVariantMap& record);
// A company name of 13 characters or more becomes its first 11 characters and "...".
QString companyNameText(const QString& name);
// The company badge's width: the name's width plus 68 when that is below 230,
// else the current width; 68 without a name.
int companyBadgeWidth(const QString& name, qreal nameWidth, int currentWidth);

}  // namespace KXPublishedCollection
