#pragma once
// Whether a failed write's error means the disk takes nothing more there:
// full, over the user's quota, or mounted read-only. The user is then told
// "no room on the disk" with the folder, not that the program failed.

#include <QString>
#include <cerrno>

inline bool isNoRoomError(int error) {
    return error == ENOSPC || error == EDQUOT || error == EROFS;
}

// What the user reads then.
inline QString noRoomOnDisk(const QString& folder) {
    return QStringLiteral("no room on the disk: %1").arg(folder);
}

// failure when noRoomOnDisk wrote it, else empty: a reason the user is told
// instead of a network failure.
inline QString noRoomSaid(const QString& failure) {
    return failure.startsWith(QLatin1String("no room on the disk: ")) ? failure : QString();
}
