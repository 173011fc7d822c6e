/*
 * Maps the fill setting between its command-line words and the enum, and holds the one settings
 * object, built on first use and shared by reference.
 */
#include "engine/sdk/ad_config.h"

namespace eng::sdk {

HouseAdSettings& houseAdSettings() {
    static HouseAdSettings settings;
    return settings;
}

// On an unknown word, out keeps its previous value.
bool parseAdFill(const std::string& text, AdFill& out) {
    if (text == "ok") out = AdFill::Ok;
    else if (text == "none") out = AdFill::None;
    else if (text == "flaky") out = AdFill::Flaky;
    else return false;
    return true;
}

const char* adFillName(AdFill f) {
    switch (f) {
        case AdFill::Ok: return "ok";
        case AdFill::None: return "none";
        case AdFill::Flaky: return "flaky";
    }
    return "ok";
}

}  // namespace eng::sdk
