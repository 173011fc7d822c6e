/*
 * Gives ad formats and error codes the fixed names used in ad records and printed messages. Both
 * functions return string literals, so the pointers stay valid for the whole run and need no
 * freeing.
 */
#include "engine/sdk/ads.h"

namespace eng::sdk {

const char* adFormatName(AdFormat f) {
    switch (f) {
        case AdFormat::Interstitial: return "INTER";
        case AdFormat::Rewarded: return "REWARDED";
        case AdFormat::Banner: return "BANNER";
        case AdFormat::AppOpen: return "APPOPEN";
    }
    return "UNKNOWN";
}

const char* errorCodeName(ErrorCode c) {
    switch (c) {
        case ErrorCode::Unspecified: return "Unspecified";
        case ErrorCode::NoFill: return "NoFill";
        case ErrorCode::AdLoadFailed: return "AdLoadFailed";
        case ErrorCode::NetworkError: return "NetworkError";
        case ErrorCode::NetworkTimeout: return "NetworkTimeout";
        case ErrorCode::NoNetwork: return "NoNetwork";
        case ErrorCode::FullscreenAdAlreadyShowing: return "FullscreenAdAlreadyShowing";
        case ErrorCode::FullscreenAdNotReady: return "FullscreenAdNotReady";
        case ErrorCode::FullscreenAdInvalidShowCall: return "FullscreenAdInvalidShowCall";
        case ErrorCode::AdDisplayFailed: return "AdDisplayFailed";
        case ErrorCode::DontKeepActivitiesEnabled: return "DontKeepActivitiesEnabled";
    }
    // Reached only by a value outside the enum, such as a cast integer; the caller can't tell it
    // from a real Unspecified.
    return "Unspecified";
}

}  // namespace eng::sdk
