#pragma once
#include <cstdint>
#include <string>

namespace eng {

// How the binary was started: read by stand-ins for outside services (the ads stand-in
// reads `ads`) that have no other way to learn the command line.
struct LaunchOptions {
    std::string ads = "ok";  // "ok": ads load and show; "none": no fill ever; "flaky": every other request fails
    bool offline = false;    // --offline: no network reachability
    uint64_t seed = 1;
    bool headless = true;
    bool autoplay = false;
};

// The one instance for this process; main fills it before the game loads.
inline LaunchOptions& launchOptions() {
    static LaunchOptions options;
    return options;
}

}  // namespace eng
