#include "Platform/Fetch/FetchArrivals.h"

FetchArrivals& FetchArrivals::shared() {
    static auto* arrivals = new FetchArrivals;  // main thread; lives as long as the process
    return *arrivals;
}
