#pragma once
#include <functional>
#include <string>

#include "engine/draw/image.h"

namespace eng::sdk {

// The ad mediation SDK as the game sees it. A real mediation SDK implements this;
// HouseAdNetwork (house_ads.h) is the in-process stand-in. Every callback is delivered
// on the main loop, from update().

enum class AdFormat { Interstitial, Rewarded, Banner, AppOpen };
const char* adFormatName(AdFormat f);  // "INTER", "REWARDED", "BANNER", "APPOPEN"

// The SDK's own error codes; the game prints them by name.
enum class ErrorCode {
    Unspecified,
    NoFill,
    AdLoadFailed,
    NetworkError,
    NetworkTimeout,
    NoNetwork,
    FullscreenAdAlreadyShowing,
    FullscreenAdNotReady,
    FullscreenAdInvalidShowCall,
    AdDisplayFailed,
    DontKeepActivitiesEnabled,
};
const char* errorCodeName(ErrorCode c);

struct AdInfo {
    std::string adUnitId;
    std::string format;       // adFormatName
    std::string networkName;  // "house" for house ads
    std::string placement;
    double revenue = 0;       // US dollars; 0 for house ads
};

struct ErrorInfo {
    ErrorCode code = ErrorCode::Unspecified;
    std::string message;
};

struct Reward {
    std::string label;
    int amount = 0;
};

// One format's event handlers; any may be empty.
struct AdCallbacks {
    std::function<void(const std::string& adUnitId, const AdInfo&)> onLoaded;
    std::function<void(const std::string& adUnitId, const ErrorInfo&)> onLoadFailed;
    std::function<void(const std::string& adUnitId, const AdInfo&)> onDisplayed;
    std::function<void(const std::string& adUnitId, const ErrorInfo&, const AdInfo&)> onDisplayFailed;
    std::function<void(const std::string& adUnitId, const AdInfo&)> onClicked;
    std::function<void(const std::string& adUnitId, const AdInfo&)> onHidden;
    std::function<void(const std::string& adUnitId, const Reward&, const AdInfo&)> onRewardReceived;
    std::function<void(const std::string& adUnitId, const AdInfo&)> onRevenuePaid;
};

enum class BannerPosition { TopCenter, BottomCenter };

class AdSdk {
public:
    virtual ~AdSdk() = default;
    virtual void setSdkInitializedCallback(std::function<void()> handler) = 0;
    virtual void setSdkKey(const std::string& key) = 0;
    virtual void initializeSdk() = 0;
    // Replaces the handlers of one format.
    virtual void setCallbacks(AdFormat format, AdCallbacks callbacks) = 0;

    // Full-screen formats (interstitial, rewarded, app-open).
    virtual void load(AdFormat format, const std::string& adUnitId) = 0;
    virtual bool isReady(AdFormat format, const std::string& adUnitId) const = 0;
    virtual void show(AdFormat format, const std::string& adUnitId, const std::string& placement = "") = 0;

    // Banner.
    virtual void createBanner(const std::string& adUnitId, BannerPosition position) = 0;
    virtual void setBannerBackgroundColor(const std::string& adUnitId, Color color) = 0;
    virtual void showBanner(const std::string& adUnitId) = 0;
    virtual void hideBanner(const std::string& adUnitId) = 0;

    // Main-loop pump: delivers due loads and queued callbacks. `now` is the game clock, seconds.
    virtual void update(double now) = 0;
};

}  // namespace eng::sdk
