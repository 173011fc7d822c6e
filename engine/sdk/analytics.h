#pragma once
#include <future>
#include <string>
#include <variant>
#include <vector>

namespace eng { class Store; }

namespace eng::sdk {

// The analytics SDK as the game sees it, and the store-backed stand-in.

enum class DependencyStatus {
    Available,
    UnavailableDisabled,
    UnavailableInvalid,
    UnavailableMissing,
    UnavailablePermission,
    UnavailableUpdating,
    UnavailableUpdaterequired,
    UnavailableOther,
};
const char* dependencyStatusName(DependencyStatus s);

struct EventParam {
    std::string name;
    std::variant<std::string, double> value;
};

// The analytics service's application instance.
struct AnalyticsApp {
    std::string name;
};

class Analytics {
public:
    virtual ~Analytics() = default;
    // Runs off the main loop; the future is ready when the check is done.
    virtual std::future<DependencyStatus> checkAndFixDependenciesAsync() = 0;
    virtual AnalyticsApp* defaultInstance() = 0;
    virtual void logEvent(const std::string& name) = 0;
    virtual void logEvent(const std::string& name, const std::vector<EventParam>& params) = 0;
};

// Events go to the settings database, like a real SDK's offline queue.
class StoreAnalytics : public Analytics {
public:
    explicit StoreAnalytics(Store* store) : store_(store) {}
    std::future<DependencyStatus> checkAndFixDependenciesAsync() override;
    AnalyticsApp* defaultInstance() override { return &app_; }
    void logEvent(const std::string& name) override;
    void logEvent(const std::string& name, const std::vector<EventParam>& params) override;

    // What the dependency check reports (tests set a failure).
    DependencyStatus simulatedStatus = DependencyStatus::Available;

private:
    Store* store_;
    AnalyticsApp app_{"[DEFAULT]"};
};

// Parameters as a JSON object text, in the given order.
std::string paramsToJson(const std::vector<EventParam>& params);

}  // namespace eng::sdk
