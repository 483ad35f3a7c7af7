// The identity of one program, given by its build target:
// VELVO_BUILD_VERSION and VELVO_BUILD_UPDATE_KEY.

#include "Platform/Build/BuildIdentity.h"

QString BuildIdentity::version() {
    return QStringLiteral(VELVO_BUILD_VERSION);
}

QString BuildIdentity::updatePublicKey() {
    return QStringLiteral(VELVO_BUILD_UPDATE_KEY);
}
