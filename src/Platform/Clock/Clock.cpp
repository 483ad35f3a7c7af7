/*
 * Implements the system defaults for the replaceable clock and random source.
 */
#include "Platform/Clock/Clock.h"

#include <QRandomGenerator>

QDateTime Clock::now() const {
    return QDateTime::currentDateTime();
}

quint32 Random::bounded(quint32 bound) {
    // No integer lies in [0, 0), so a bound of 0 gives 0.
    return bound == 0 ? 0 : QRandomGenerator::global()->bounded(bound);
}
