#pragma once
#include <future>
#include <memory>
#include <string>

#include "engine/core/node.h"
#include "engine/core/reflect.h"
#include "engine/sdk/analytics.h"

namespace eng { class Device; }

class AnalyticsMng : public eng::Behaviour {
public:
    ENG_TYPE_NAME(AnalyticsMng)
    // The analytics service's application instance, set when the start-up check succeeds.
    eng::sdk::AnalyticsApp* app = nullptr;

    // The service every TrackEvent goes to: the current scene's, set at creation.
    static inline eng::StaticRef<eng::sdk::Analytics> Service;

    void onCreate() override;
    void onStart() override;
    void onUpdate() override;

    // Records an event named `lvl`, without parameters.
    static void TrackEvent(const std::string& lvl);

    // Tests may plug a service before creation.
    eng::sdk::Analytics* analytics = nullptr;
    // True once the start-up check has finished and its log line is written.
    bool checkDone() const { return checkDone_; }

private:
    std::unique_ptr<eng::sdk::Analytics> own_;
    std::future<eng::sdk::DependencyStatus> check_;
    bool checkDone_ = false;
};

struct CheckInternet {
    static bool IsConnectionNetwork();
    // The current scene's device, set when a service or dialog is created.
    static inline eng::StaticRef<eng::Device> device;
};
