#pragma once
#include <deque>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "engine/sdk/ad_config.h"
#include "engine/sdk/ads.h"

namespace eng {
class Node;
class Log;
}

namespace eng::sdk {

// Scene nodes the house network draws its ads on. A full-screen panel holds a button named
// "adCloseButton", optionally a button "adCta" (a click) and a text "adCountdown"; the banner
// node is a strip whose own button is the click. Any may be empty: that format then shows
// nothing on screen but still runs its callbacks.
struct HouseAdPanels {
    Node* interstitial = nullptr;
    Node* rewarded = nullptr;
    Node* appOpen = nullptr;
    Node* banner = nullptr;
};

// An in-process ad network: fills requests with house ads after a latency, shows them on
// the panels and reports every event through a queue drained by update() on the main loop.
class HouseAdNetwork : public AdSdk {
public:
    HouseAdNetwork(HouseAdPanels panels, HouseAdSettings settings, Log* log = nullptr);
    ~HouseAdNetwork() override;

    void setSdkInitializedCallback(std::function<void()> handler) override;
    void setSdkKey(const std::string& key) override;
    void initializeSdk() override;
    void setCallbacks(AdFormat format, AdCallbacks callbacks) override;
    void load(AdFormat format, const std::string& adUnitId) override;
    bool isReady(AdFormat format, const std::string& adUnitId) const override;
    void show(AdFormat format, const std::string& adUnitId, const std::string& placement = "") override;
    void createBanner(const std::string& adUnitId, BannerPosition position) override;
    void setBannerBackgroundColor(const std::string& adUnitId, Color color) override;
    void showBanner(const std::string& adUnitId) override;
    void hideBanner(const std::string& adUnitId) override;
    void update(double now) override;

    // Whether the device reaches the network, asked as each load is answered; offline every
    // load fails with NoNetwork, as a real network's would. Without a probe it is always online.
    void setNetworkProbe(std::function<bool()> reachable) { reachable_ = std::move(reachable); }

    // The system back gesture: closes the full-screen ad on screen (a rewarded one
    // without its reward if the countdown has not ended).
    void closeFullscreen();
    bool isShowing(AdFormat format) const;
    bool bannerVisible() const { return bannerVisible_; }
    bool initialized() const { return initialized_; }
    bool hasKey() const { return !key_.empty(); }
    int loadRequests(AdFormat format) const;

private:
    struct Slot {
        bool loading = false;
        bool ready = false;
        std::string adUnitId;
        int loads = 0;  // requests so far, for the flaky pattern
        int shows = 0;
    };
    struct Showing {
        AdFormat format;
        AdInfo info;
        double started = 0;
        bool rewarded = false;
        bool endsEarly = false;  // flaky: the creative gives up before its reward
    };
    struct Timed { double due; std::function<void()> fn; };

    Slot& slot(AdFormat f);
    const Slot* findSlot(AdFormat f) const;
    Node* panelOf(AdFormat f) const;
    AdInfo infoFor(AdFormat f, const std::string& adUnitId, const std::string& placement) const;
    void post(std::function<void()> fn);               // delivered at the next update
    void after(double seconds, std::function<void()> fn);
    void finishLoad(AdFormat f);
    void openPanel();
    void closeShowing(bool byUser);
    void grantReward();
    void refreshBanner();
    void wirePanels();
    void info(const std::string& line) const;
    bool online() const { return !reachable_ || reachable_(); }

    HouseAdPanels panels_;
    HouseAdSettings settings_;
    Log* log_;
    std::function<void()> onInitialized_;
    std::function<bool()> reachable_;
    std::map<AdFormat, AdCallbacks> callbacks_;
    std::map<AdFormat, Slot> slots_;
    std::deque<std::function<void()>> queue_;
    std::vector<Timed> timers_;
    double now_ = 0;
    std::string key_;
    bool initialized_ = false;
    bool initializing_ = false;
    std::vector<Showing> showing_;  // at most one
    // Banner: one strip. A show request made before the banner exists takes effect once it loads.
    std::string bannerId_;
    bool bannerCreated_ = false;
    bool bannerLoaded_ = false;
    bool bannerWanted_ = false;
    bool bannerVisible_ = false;
    Color bannerBackground_{0, 0, 0, 0};
};

}  // namespace eng::sdk
