#include "game/services/analytics_mng.h"

#include <chrono>

#include "engine/platform/device.h"
#include "engine/core/scene.h"

void AnalyticsMng::onCreate() {
    CheckInternet::device = scene().device;
    if (!analytics) {
        own_ = std::make_unique<eng::sdk::StoreAnalytics>(scene().store);
        analytics = own_.get();
    }
    if (!Service) Service = analytics;
}

void AnalyticsMng::onStart() {
    // The check runs off the main loop; its result is taken up in onUpdate, so the only
    // thing the worker touches is the future's shared state.
    check_ = analytics->checkAndFixDependenciesAsync();
}

void AnalyticsMng::onUpdate() {
    if (checkDone_ || !check_.valid()) return;
    if (check_.wait_for(std::chrono::seconds(0)) != std::future_status::ready) return;
    eng::sdk::DependencyStatus status = check_.get();
    checkDone_ = true;
    if (status == eng::sdk::DependencyStatus::Available) {
        app = analytics->defaultInstance();
    } else {
        scene().log.error(std::string("Could not resolve all analytics dependencies: ") +
                          eng::sdk::dependencyStatusName(status));
    }
}

void AnalyticsMng::TrackEvent(const std::string& lvl) {
    if (Service) Service->logEvent(lvl);
}

ENG_REGISTER(AnalyticsMng);

bool CheckInternet::IsConnectionNetwork() { return device && device->internetReachable(); }
