/*
 * Writes analytics events to the store, each with a name, its parameters as JSON text and a
 * wall-clock time. Without a store, events are dropped silently. The dependency check just hands
 * back the status set on the object, through a future.
 */
#include "engine/sdk/analytics.h"

#include <chrono>

#include <nlohmann/json.hpp>

#include "engine/platform/store.h"

namespace eng::sdk {

const char* dependencyStatusName(DependencyStatus s) {
    switch (s) {
        case DependencyStatus::Available: return "Available";
        case DependencyStatus::UnavailableDisabled: return "UnavailableDisabled";
        case DependencyStatus::UnavailableInvalid: return "UnavailableInvalid";
        case DependencyStatus::UnavailableMissing: return "UnavailableMissing";
        case DependencyStatus::UnavailablePermission: return "UnavailablePermission";
        case DependencyStatus::UnavailableUpdating: return "UnavailableUpdating";
        case DependencyStatus::UnavailableUpdaterequired: return "UnavailableUpdaterequired";
        case DependencyStatus::UnavailableOther: return "UnavailableOther";
    }
    return "UnavailableOther";
}

// A string "3" under level and a number 1.5 under time give {"level":"3","time":1.5}. A repeated
// name keeps its first position but takes the last value. dump() throws if a string is not valid
// UTF-8.
std::string paramsToJson(const std::vector<EventParam>& params) {
    // ordered_json keeps the parameters in the order they were given.
    nlohmann::ordered_json obj = nlohmann::ordered_json::object();
    for (const auto& p : params) {
        if (auto* s = std::get_if<std::string>(&p.value)) obj[p.name] = *s;
        else obj[p.name] = std::get<double>(p.value);
    }
    return obj.dump();
}

static double wallClockSeconds() {
    using namespace std::chrono;
    return duration<double>(system_clock::now().time_since_epoch()).count();
}

std::future<DependencyStatus> StoreAnalytics::checkAndFixDependenciesAsync() {
    // Copied here so the task captures a value and never touches this object from another thread.
    DependencyStatus status = simulatedStatus;
    // Off the main loop, like the real check; it reads nothing shared.
#if defined(__EMSCRIPTEN__)
    std::promise<DependencyStatus> ready;  // no threads on the web: answered at once
    ready.set_value(status);
    return ready.get_future();
#else
    // A future from std::async waits in its destructor, so a caller that drops it blocks until the
    // task ends.
    return std::async(std::launch::async, [status] { return status; });
#endif
}

void StoreAnalytics::logEvent(const std::string& name) {
    if (store_) store_->addEvent(name, "{}", wallClockSeconds());
}

void StoreAnalytics::logEvent(const std::string& name, const std::vector<EventParam>& params) {
    if (store_) store_->addEvent(name, paramsToJson(params), wallClockSeconds());
}

}  // namespace eng::sdk
