/*
 * Tallies arrivals whose address path ends in a slash plus the given path, through a connection
 * held from construction to destruction, and lets a test wait on the tally.
 */
#include "support/AnswerArrivals.h"

#include "Platform/Fetch/FetchArrivals.h"
#include "support/LaterMarkers.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

namespace testing_support {

AnswerArrivals::AnswerArrivals(const QString& path) : m_path(path) {
    const QString ending = QLatin1Char('/') + path;
    // The lambda holds its own share of the counter instead of this, so counting needs no member
    // of the object.
    m_connection = QObject::connect(&FetchArrivals::shared(), &FetchArrivals::arrived,
                                    [count = m_count, ending](const QUrl& url) {
                                        if (url.path().endsWith(ending)) ++*count;
                                    });
}

AnswerArrivals::~AnswerArrivals() {
    QObject::disconnect(m_connection);
}

void AnswerArrivals::waitFor(int n, int timeoutMs) {
    if (!waitUntil([this, n] { return *m_count >= n; }, timeoutMs)) {
        ADD_FAILURE() << n << " answers of " << m_path.toStdString() << " did not arrive (" << *m_count
                      << " did)";
        return;
    }
    poolWorkDone(timeoutMs);
}

}  // namespace testing_support
