/*
 * Links the game to an ad SDK: it reads the ad unit ids, keeps ads loaded, shows them on request
 * and reports their revenue. Creation settles which services are used, the first frame starts the
 * SDK, and its initialized callback sets up app-open ads at once and the other formats two seconds
 * later. After that each full-screen format restocks itself: a close loads the next ad, a failed
 * load retries after a growing delay. The show calls leave the caller's callbacks in shared
 * members, which the SDK callbacks run later.
 */
#include "game/services/ads_mng.h"

#include <algorithm>
#include <cmath>

#include "engine/platform/launch.h"
#include "engine/scenefile/loader.h"
#include "engine/scenefile/resources.h"
#include "engine/core/scene.h"
#include "engine/sdk/house_ads.h"
#include "game/services/analytics_mng.h"
#include "game/shell/main_ui.h"

using eng::sdk::AdFormat;
using eng::sdk::AdInfo;
using eng::sdk::ErrorInfo;

namespace {

// Does nothing while there is no main UI or it has no level container.
void SetContainerActive(bool on) {
    if (Mn_Main_UI* ui = Mn_Main_UI::instance; ui && ui->levelToPlay) ui->levelToPlay->setActive(on);
}

// A missing section, a missing key or a value that is not text all give an empty string. The
// contains checks must come first, because reading an absent key from a const json object is
// undefined.
std::string Setting(const nlohmann::json& doc, const char* platform, const char* key) {
    if (!doc.contains(platform) || !doc[platform].is_object()) return "";
    const auto& p = doc[platform];
    return p.contains(key) && p[key].is_string() ? p[key].get<std::string>() : "";
}

}  // namespace

void AdsMng::onCreate() {
    // The first one created keeps the place; a later one does not replace it.
    if (!Instance) Instance = this;
    CheckInternet::device = scene().device;
    ReadSettings();
    // The delayed calls below go by name through invoke, so these names must match the ones used
    // there.
    registerMethod("LoadInterstitial", [this] { LoadInterstitial(); });
    registerMethod("LoadRewardedAd", [this] { LoadRewardedAd(); });
    registerMethod("LoadAppOpenAds", [this] { LoadAppOpenAds(); });
    registerMethod("OnRequestDelayTime", [this] { OnRequestDelayTime(); });
    // An SDK plugged in beforehand is kept; the built-in network is made only when there is none.
    if (!sdk) {
        eng::sdk::HouseAdPanels panels{interstitialPanel, rewardedPanel, appOpenPanel, bannerPanel};
        eng::sdk::HouseAdSettings settings = eng::sdk::houseAdSettings();
        eng::sdk::parseAdFill(eng::launchOptions().ads, settings.fill);
        auto house = std::make_unique<eng::sdk::HouseAdNetwork>(panels, settings, &scene().log);
        // Offline (--offline, or no network at all) no ad loads, so none can show.
        house->setNetworkProbe([] { return CheckInternet::IsConnectionNetwork(); });
        // The plain pointer is taken before the move, which leaves `house` empty. `ownSdk_` owns
        // the network and `sdk` only points at it.
        sdk = house.get();
        ownSdk_ = std::move(house);
    }
    if (!attribution) {
        ownAttribution_ = std::make_unique<eng::sdk::StoreAttribution>(scene().store);
        attribution = ownAttribution_.get();
    }
}

// With no settings file the ids and the key simply stay as they were, and the game goes on.
void AdsMng::ReadSettings() {
    const eng::Resources* res = scene().resources;
    if (!res || !res->exists(configPath, ".json")) {
        scene().log.info("Ad settings not found: " + configPath);
        return;
    }
    try {
        nlohmann::json doc = eng::parseJsonFile(res->resolve(configPath, ".json"));
        if (doc.contains("sdkKey") && doc["sdkKey"].is_string()) sdkKey_ = doc["sdkKey"].get<std::string>();
        InterstitialAdUnitIdAndroid = Setting(doc, "android", "interstitial");
        RewardedAdUnitIdAndroid = Setting(doc, "android", "rewarded");
        BannerAdUnitIdAndroid = Setting(doc, "android", "banner");
        AppOpenAdsAndroid = Setting(doc, "android", "appOpen");
        InterstitialAdUnitIdIos = Setting(doc, "ios", "interstitial");
        RewardedAdUnitIdIos = Setting(doc, "ios", "rewarded");
        BannerAdUnitIdIos = Setting(doc, "ios", "banner");
        AppOpenAdsIos = Setting(doc, "ios", "appOpen");
    } catch (const std::exception& e) {
        // The message names the file and the bad value, never the key itself.
        scene().log.info(std::string("Ad settings unreadable: ") + e.what());
    }
}

void AdsMng::onStart() {
    // The ids in use must be set before the SDK starts, because the loads that follow
    // initialization ask for ads by them. This overwrites whatever the scene gave those four
    // fields.
    InterstitialAdUnitId = InterstitialAdUnitIdAndroid;
    RewardedAdUnitId = RewardedAdUnitIdAndroid;
    BannerAdUnitId = BannerAdUnitIdAndroid;
    AppOpenAdsId = AppOpenAdsAndroid;
    // Set before initializeSdk, so the report cannot come before there is something to receive it.
    sdk->setSdkInitializedCallback([this] { OnSdkInitialized(); });
    sdk->setSdkKey(sdkKey_);
    sdk->initializeSdk();
}

void AdsMng::onUpdate() {
    // The SDK gets the game clock, the same one that stamps `_timeShowAds`.
    if (sdk) sdk->update(scene().time.now);
}

void AdsMng::OnSdkInitialized() {
    scene().log.info("Ad SDK initialized");
    InitilizeAppOpenAds();
    // Interstitial, rewarded and banner ads wait two seconds; only app-open ads are requested
    // right away.
    invoke("OnRequestDelayTime", 2);
}

void AdsMng::OnRequestDelayTime() {
    InitializeInterstitialAds();
    InitializeRewardedAds();
    InitializeBannerAds();
}

// The wait doubles with each failure in a row and stops growing at the sixth: attempt 1 gives 2 s,
// 3 gives 8 s, 6 and beyond give 64 s.
double AdsMng::RetryDelay(int attempt) { return std::pow(2.0, std::min(6, attempt)); }

void AdsMng::InitializeInterstitialAds() {
    eng::sdk::AdCallbacks cb;
    cb.onLoaded = [this](const std::string&, const AdInfo&) {
        scene().log.info("Interstitial loaded");
        // A good load ends the run of failures, so the next failure waits 2 s again.
        interstitialRetryAttempt = 0;
    };
    cb.onLoadFailed = [this](const std::string&, const ErrorInfo& e) {
        // Counted before the delay is worked out, so the first failure waits 2 s and not 1 s.
        ++interstitialRetryAttempt;
        scene().log.info(std::string("Interstitial failed to load with error code: ") + eng::sdk::errorCodeName(e.code));
        invoke("LoadInterstitial", RetryDelay(interstitialRetryAttempt));
    };
    cb.onDisplayFailed = [this](const std::string&, const ErrorInfo& e, const AdInfo&) {
        // Despite its name, this member also holds what the game does after an interstitial. It
        // runs on a failed display too, or the caller would wait forever.
        if (_callBackWhenEarnReward) _callBackWhenEarnReward();
        scene().log.info(std::string("Interstitial failed to display with error code: ") + eng::sdk::errorCodeName(e.code));
        LoadInterstitial();
    };
    cb.onHidden = [this](const std::string&, const AdInfo&) {
        // Stamped before the callback, so an interstitial asked for from inside it already meets
        // the 30 second gap.
        _timeShowAds = scene().time.now;
        if (_callBackWhenEarnReward) _callBackWhenEarnReward();
        scene().log.info("Interstitial dismissed");
        LoadInterstitial();
    };
    cb.onRevenuePaid = [this](const std::string&, const AdInfo& info) {
        scene().log.info("Interstitial revenue paid");
        TrackAdRevenue(info);
    };
    sdk->setCallbacks(AdFormat::Interstitial, std::move(cb));
    // Loads only once the callbacks are in place, so the first result is not lost.
    LoadInterstitial();
}

void AdsMng::InitializeRewardedAds() {
    eng::sdk::AdCallbacks cb;
    cb.onLoaded = [this](const std::string&, const AdInfo&) {
        scene().log.info("Rewarded ad loaded");
        rewardedRetryAttempt = 0;
    };
    cb.onLoadFailed = [this](const std::string&, const ErrorInfo& e) {
        ++rewardedRetryAttempt;
        scene().log.info(std::string("Rewarded ad failed to load with error code: ") + eng::sdk::errorCodeName(e.code));
        invoke("LoadRewardedAd", RetryDelay(rewardedRetryAttempt));
    };
    cb.onDisplayFailed = [this](const std::string&, const ErrorInfo& e, const AdInfo&) {
        scene().log.info(std::string("Rewarded ad failed to display with error code: ") + eng::sdk::errorCodeName(e.code));
        if (_callBackWhenFail) _callBackWhenFail();
        LoadRewardedAd();
    };
    cb.onDisplayed = [this](const std::string&, const AdInfo&) { scene().log.info("Rewarded ad displayed"); };
    cb.onClicked = [this](const std::string&, const AdInfo&) { scene().log.info("Rewarded ad clicked"); };
    cb.onHidden = [this](const std::string&, const AdInfo&) {
        // A rewarded ad counts towards the gap before the next interstitial as well.
        _timeShowAds = scene().time.now;
        scene().log.info("Rewarded ad dismissed");
        LoadRewardedAd();
        // Closed before its reward: nothing else would bring the level container back, and
        // the player would be left on an empty screen. Some networks report the reward just
        // after the close, so give it one frame before putting the level back.
        if (!rewardEarned_) {
            delay(0, [this] {
                // The flag is read again after the wait: if the reward came in between, its own
                // handler has already brought the container back.
                if (!rewardEarned_) SetContainerActive(true);
            });
        }
    };
    cb.onRewardReceived = [this](const std::string&, const eng::sdk::Reward&, const AdInfo&) {
        // Set first, so a close reported afterwards does not schedule the container's return. The
        // caller's callback then runs while the level is still hidden, and the container comes
        // back after it.
        rewardEarned_ = true;
        scene().log.info("Rewarded ad received reward");
        if (_callBackWhenEarnReward) _callBackWhenEarnReward();
        SetContainerActive(true);
    };
    cb.onRevenuePaid = [this](const std::string&, const AdInfo& info) {
        scene().log.info("Rewarded ad revenue paid");
        TrackAdRevenue(info);
    };
    sdk->setCallbacks(AdFormat::Rewarded, std::move(cb));
    LoadRewardedAd();
}

void AdsMng::InitializeBannerAds() {
    eng::sdk::AdCallbacks cb;
    cb.onLoaded = [this](const std::string&, const AdInfo&) { scene().log.info("Banner ad loaded"); };
    // A failed banner is only logged; no retry is scheduled from here, unlike the full-screen
    // formats.
    cb.onLoadFailed = [this](const std::string&, const ErrorInfo& e) {
        scene().log.info(std::string("Banner ad failed to load with error code: ") + eng::sdk::errorCodeName(e.code));
    };
    cb.onClicked = [this](const std::string&, const AdInfo&) { scene().log.info("Banner ad clicked"); };
    cb.onRevenuePaid = [this](const std::string&, const AdInfo& info) {
        scene().log.info("Banner ad revenue paid");
        TrackAdRevenue(info);
    };
    sdk->setCallbacks(AdFormat::Banner, std::move(cb));
    sdk->createBanner(BannerAdUnitId, eng::sdk::BannerPosition::BottomCenter);
    sdk->setBannerBackgroundColor(BannerAdUnitId, eng::Color{0, 0, 0, 0});
}

// Works like the other full-screen formats but writes no log lines of its own.
void AdsMng::InitilizeAppOpenAds() {
    eng::sdk::AdCallbacks cb;
    cb.onLoaded = [this](const std::string&, const AdInfo&) { appOpenRetryAttempt = 0; };
    cb.onLoadFailed = [this](const std::string&, const ErrorInfo&) {
        ++appOpenRetryAttempt;
        invoke("LoadAppOpenAds", RetryDelay(appOpenRetryAttempt));
    };
    cb.onHidden = [this](const std::string&, const AdInfo&) {
        _timeShowAds = scene().time.now;
        // The next ad is requested as soon as this one closes, ready for the next OnShowAppOpen.
        LoadAppOpenAds();
    };
    cb.onRevenuePaid = [this](const std::string&, const AdInfo& info) { TrackAdRevenue(info); };
    sdk->setCallbacks(AdFormat::AppOpen, std::move(cb));
    LoadAppOpenAds();
}

void AdsMng::LoadInterstitial() { sdk->load(AdFormat::Interstitial, InterstitialAdUnitId); }
void AdsMng::LoadRewardedAd() { sdk->load(AdFormat::Rewarded, RewardedAdUnitId); }
void AdsMng::LoadAppOpenAds() {
    // Skips the request when an ad is already waiting to be shown.
    if (!sdk->isReady(AdFormat::AppOpen, AppOpenAdsId)) sdk->load(AdFormat::AppOpen, AppOpenAdsId);
}

// The callback is what the game does next, so it runs with or without an ad: after the close or a
// failed display, or at once when nothing can be shown.
void AdsMng::ShowInterstitial(std::function<void()> callback) {
    // A negative time means no full-screen ad has closed yet. After one closes at 100 s, 130 s is
    // still too early and anything later passes.
    bool spaced = _timeShowAds < 0 || scene().time.now > _timeShowAds + _TimePerAdsShowing;
    if (sdk && sdk->isReady(AdFormat::Interstitial, InterstitialAdUnitId) && spaced) {
        _callBackWhenEarnReward = std::move(callback);
        sdk->show(AdFormat::Interstitial, InterstitialAdUnitId);
        return;
    }
    if (callback) callback();
}

// Unlike an interstitial, this ignores the 30 second gap. When no ad is ready only the fail
// callback runs, and the level container is never hidden.
void AdsMng::ShowRewardedAd(std::function<void()> callback, std::function<void()> failCallBack) {
    if (sdk && sdk->isReady(AdFormat::Rewarded, RewardedAdUnitId)) {
        _callBackWhenEarnReward = std::move(callback);
        _callBackWhenFail = std::move(failCallBack);
        // Cleared for each showing, or a reward from an earlier ad would make the close handler
        // leave the container hidden.
        rewardEarned_ = false;
        SetContainerActive(false);
        sdk->show(AdFormat::Rewarded, RewardedAdUnitId);
        return;
    }
    if (failCallBack) failCallBack();
}

void AdsMng::OnShowBanner() {
    // Without a network the request is dropped, not kept for later.
    if (CheckInternet::IsConnectionNetwork() && sdk) sdk->showBanner(BannerAdUnitId);
}

void AdsMng::OnHideBanner() {
    if (sdk) sdk->hideBanner(BannerAdUnitId);
}

void AdsMng::OnShowAppOpen() {
    // No gap is checked here, though closing this ad does start the one for interstitials.
    if (sdk && sdk->isReady(AdFormat::AppOpen, AppOpenAdsId)) sdk->show(AdFormat::AppOpen, AppOpenAdsId);
}

// Attribution is told first, so trouble in analytics cannot cost that record. Both are given the
// amount as US dollars.
void AdsMng::TrackAdRevenue(const AdInfo& adInfo) {
    eng::sdk::AdRevenueRecord record;
    record.source = kAttributionSource;
    record.revenue = adInfo.revenue;
    record.currency = "USD";
    record.network = adInfo.networkName;
    record.adUnit = adInfo.adUnitId;
    record.placement = adInfo.placement;
    record.format = adInfo.format;
    attribution->trackAdRevenue(record);

    // A plugged-in service comes first, then the game's shared one. The fallback is made on first
    // need and kept for later calls.
    eng::sdk::Analytics* a = analytics ? analytics : AnalyticsMng::Service.get();
    if (!a) {
        if (!ownAnalytics_) ownAnalytics_ = std::make_unique<eng::sdk::StoreAnalytics>(scene().store);
        a = ownAnalytics_.get();
    }
    try {
        a->logEvent("ad_impression", {
            {"ad_platform", std::string(kAdPlatform)},
            {"ad_source", adInfo.networkName},
            {"ad_unit_name", adInfo.adUnitId},
            {"ad_format", adInfo.format},
            {"value", adInfo.revenue},
            {"currency", std::string("USD")},
        });
    } catch (...) {
        // Analytics trouble must never stop the game; the revenue record is already in.
    }
}

// Only the ids in use, the settings path and the panels are scene fields. The key and the
// per-platform ids are left out, since they come from the settings file.
void AdsMng::reflect(eng::FieldVisitor& v) {
    v.field("InterstitialAdUnitId", InterstitialAdUnitId);
    v.field("RewardedAdUnitId", RewardedAdUnitId);
    v.field("BannerAdUnitId", BannerAdUnitId);
    v.field("AppOpenAdsId", AppOpenAdsId);
    v.field("configPath", configPath);
    v.field("interstitialPanel", interstitialPanel);
    v.field("rewardedPanel", rewardedPanel);
    v.field("appOpenPanel", appOpenPanel);
    v.field("bannerPanel", bannerPanel);
}

ENG_REGISTER(AdsMng);
