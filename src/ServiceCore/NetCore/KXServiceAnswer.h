#pragma once
// Reading the service's answer envelope the same way everywhere: the common
// error handling of the transport and every caller that looks at "errcode".

#include "Platform/Json/Json.h"

#include <QVariantMap>

namespace KXServiceAnswer {

// The answer's "errcode" as a number; an answer without one is a success (0).
inline qint64 errcode(const QVariantMap& answer) {
    return Json::toInt(answer.value(QStringLiteral("errcode")), 0);
}

inline bool isSuccess(const QVariantMap& answer) {
    return errcode(answer) == 0;
}

}  // namespace KXServiceAnswer
