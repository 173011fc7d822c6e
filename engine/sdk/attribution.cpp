/*
 * Stamps each ad-revenue record with the system clock's time in seconds and adds it to the store,
 * or drops it without one.
 */
#include "engine/sdk/attribution.h"

#include <chrono>

#include "engine/platform/store.h"

namespace eng::sdk {

void StoreAttribution::trackAdRevenue(const AdRevenueRecord& r) {
    if (!store_) return;
    using namespace std::chrono;
    double now = duration<double>(system_clock::now().time_since_epoch()).count();
    store_->addAdRevenue({r.source, r.currency, r.network, r.adUnit, r.placement, r.format, r.revenue, now});
}

}  // namespace eng::sdk
