#pragma once
#include <functional>
#include <string>

#include "engine/node.h"
#include "engine/reflect.h"

// The game's one gateway to the ad mediation SDK.
class AdsMng : public eng::Behaviour {
public:
    ENG_TYPE_NAME(AdsMng)
    static inline eng::StaticRef<AdsMng> Instance;

    void ShowInterstitial(std::function<void()> callback);
    void ShowRewardedAd(std::function<void()> callback, std::function<void()> failCallBack);
    void OnShowBanner();
    void OnHideBanner();
    void OnShowAppOpen();
    // (further members: the services issue adds them)
};
