#pragma once
#include <functional>
#include <memory>
#include <string>

#include "engine/core/node.h"
#include "engine/core/reflect.h"
#include "engine/sdk/ads.h"
#include "engine/sdk/analytics.h"
#include "engine/sdk/attribution.h"

// The game's one gateway to the ad mediation SDK.
class AdsMng : public eng::Behaviour {
public:
    ENG_TYPE_NAME(AdsMng)
    static inline eng::StaticRef<AdsMng> Instance;

    // Ad unit ids in use, set from the platform's ids on the first frame.
    std::string InterstitialAdUnitId = "ENTER_INTERSTITIAL_AD_UNIT_ID_HERE";
    std::string RewardedAdUnitId = "ENTER_REWARD_AD_UNIT_ID_HERE";
    std::string BannerAdUnitId = "ENTER_BANNER_AD_UNIT_ID_HERE";
    std::string AppOpenAdsId = "ENTER_APPOPEN_AD_UNIT_ID_HERE";
    // Per-platform ids and the SDK key: settings from `configPath`, read at creation.
    std::string InterstitialAdUnitIdAndroid, RewardedAdUnitIdAndroid, BannerAdUnitIdAndroid, AppOpenAdsAndroid;
    std::string InterstitialAdUnitIdIos, RewardedAdUnitIdIos, BannerAdUnitIdIos, AppOpenAdsIos;
    std::string configPath = "config/ads";

    static constexpr float _TimePerAdsShowing = 30;
    double _timeShowAds = -1;  // game clock when the last full-screen ad closed
    int interstitialRetryAttempt = 0;
    int rewardedRetryAttempt = 0;
    int appOpenRetryAttempt = 0;
    std::function<void()> _callBackWhenEarnReward;
    std::function<void()> _callBackWhenFail;

    // The house-ad panels (scene values); the built-in network draws on them.
    eng::Node* interstitialPanel = nullptr;
    eng::Node* rewardedPanel = nullptr;
    eng::Node* appOpenPanel = nullptr;
    eng::Node* bannerPanel = nullptr;

    // The outside services. Empty ones are filled with the built-in stand-ins on the first
    // frame; tests may plug their own before it.
    eng::sdk::AdSdk* sdk = nullptr;
    eng::sdk::Analytics* analytics = nullptr;
    eng::sdk::Attribution* attribution = nullptr;

    // Fixed texts naming the mediation platform to the analytics and attribution services.
    static constexpr const char* kAdPlatform = "HouseMediation";
    static constexpr const char* kAttributionSource = "house_mediation";

    void onCreate() override;
    void onStart() override;
    void onUpdate() override;
    void reflect(eng::FieldVisitor& v) override;

    void ShowInterstitial(std::function<void()> callback);
    void ShowRewardedAd(std::function<void()> callback, std::function<void()> failCallBack);
    void OnShowBanner();
    void OnHideBanner();
    void OnShowAppOpen();

    void LoadInterstitial();
    void LoadRewardedAd();
    void LoadAppOpenAds();
    void OnRequestDelayTime();
    void InitializeInterstitialAds();
    void InitializeRewardedAds();
    void InitializeBannerAds();
    void InitilizeAppOpenAds();
    void TrackAdRevenue(const eng::sdk::AdInfo& adInfo);

    // Seconds before the retry after `attempt` failed loads in a row: 2^min(6, attempt).
    static double RetryDelay(int attempt);
    bool SdkKeyLoaded() const { return !sdkKey_.empty(); }

private:
    void OnSdkInitialized();
    void ReadSettings();

    std::string sdkKey_;  // never logged
    bool rewardEarned_ = false;  // during the rewarded ad on screen
    std::unique_ptr<eng::sdk::AdSdk> ownSdk_;
    std::unique_ptr<eng::sdk::Analytics> ownAnalytics_;
    std::unique_ptr<eng::sdk::Attribution> ownAttribution_;
};
