#pragma once
#include <string>

namespace eng::sdk {

// How the in-process house-ad network behaves. The fill comes from the command line's
// --ads ok|none|flaky (eng::launchOptions().ads); the timings are set here.
enum class AdFill {
    Ok,     // every load fills after a short latency
    None,   // every load fails with no fill
    Flaky,  // slow; every other load fails, some shows fail or end early
};

struct HouseAdSettings {
    AdFill fill = AdFill::Ok;
    double loadLatency = 0.5;      // seconds from a load request to its answer (Flaky: 2.5)
    double initLatency = 0.2;      // seconds from initialise to the initialised callback
    double rewardCountdown = 3.0;  // seconds a rewarded ad plays before its reward and close
};

// Process-wide settings read by every ads manager made afterwards, with the fill taken from
// the launch options.
HouseAdSettings& houseAdSettings();
// "ok", "none", "flaky"; false for anything else.
bool parseAdFill(const std::string& text, AdFill& out);
const char* adFillName(AdFill f);

}  // namespace eng::sdk
