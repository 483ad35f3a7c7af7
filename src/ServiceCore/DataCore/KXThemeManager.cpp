/*
 * Applies one look by running both theme tables through the setters, choosing the day or night
 * column of each row. The manager is a single object that views read afterwards.
 */
#include "ServiceCore/DataCore/KXThemeManager.h"

#include "Platform/Dispatch/MainThread.h"

namespace {

QColor colour(long rgb, double alpha) {
    // fromRgb ignores any alpha in the number, so the opacity is set separately. The marker -1
    // must not get here; the caller filters it out.
    QColor c = QColor::fromRgb(static_cast<QRgb>(rgb));
    c.setAlphaF(static_cast<float>(alpha));
    return c;
}

}  // namespace

KXThemeManager& KXThemeManager::themeManager() {
    static KXThemeManager instance;  // thread-safe once-only creation
    return instance;
}

void KXThemeManager::setIsNight(bool isNight) {
    KX_ASSERT_MAIN_THREAD();
    m_isNight = isNight;
    // The flag true selects the day set.
#define KX_APPLY_COLOUR(name, d, da, n, na)          \
    {                                                \
        const long rgb = isNight ? (d) : (n);        \
        const double alpha = isNight ? (da) : (na);  \
        if (rgb >= 0) set##name(colour(rgb, alpha)); \
    }
// A null name skips the setter, so the property keeps its previous value.
#define KX_APPLY_IMAGE(name, d, n)                      \
    {                                                   \
        const char* value = isNight ? (d) : (n);        \
        if (value) set##name(QString::fromUtf8(value)); \
    }
    // Each table row becomes one setter call, so a new row is applied without a change here.
    KX_THEME_COLOURS(KX_APPLY_COLOUR)
    KX_THEME_IMAGES(KX_APPLY_IMAGE)
#undef KX_APPLY_COLOUR
#undef KX_APPLY_IMAGE
}
