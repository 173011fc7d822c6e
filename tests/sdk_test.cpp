/*
 * Checks the local ad network, the analytics and attribution recorders and the review client.
 * House ties a headless runtime, the ad panels and the network together, and its callbacks write
 * each delivered event as a line of text. The network delivers the events of load() and show()
 * from a later update(), so a test asks, lets time pass with run() or tap(), and then reads the
 * events. Those two step the runtime before the network, which is handed the scene's time.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/core/runtime.h"
#include "engine/sdk/analytics.h"
#include "engine/sdk/attribution.h"
#include "engine/sdk/house_ads.h"
#include "engine/sdk/review.h"
#include "engine/platform/store.h"
#include "engine/ui/ui.h"

#include "tests/level_harness.h"

namespace {

namespace fs = std::filesystem;
using eng::sdk::AdFormat;
using eng::sdk::AdFill;

std::string freshDir() { return harness::freshDir("sdk"); }

// The house network on bare panels; every event it delivers is written down in order.
struct House {
    // The member order matters: canvas needs rt, panels need canvas, and net gets the panels and a
    // pointer to the log inside rt. Destruction runs in reverse, so net goes before the runtime
    // whose log it was given.
    eng::Runtime rt{{.headless = true, .dataDir = freshDir(),
                     .contentRoots = {TRICKBOX_TEST_CONTENT_DIR, TRICKBOX_CONTENT_DIR}, .echoLog = false}};
    eng::Node* canvas = rt.load("ui/ad_panels");
    eng::sdk::HouseAdPanels panels{canvas->find("Interstitial"), canvas->find("Rewarded"), nullptr, canvas->find("Banner")};
    eng::sdk::HouseAdNetwork net;
    std::vector<std::string> events;

    explicit House(AdFill fill = AdFill::Ok, std::string key = "key")
        : net(panels, settings(fill), &rt.scene.log) {
        net.setSdkKey(key);
        // The callbacks hold this, so a House must stay where it was built; n is copied because it
        // ends with each round of the loop.
        for (AdFormat f : {AdFormat::Interstitial, AdFormat::Rewarded, AdFormat::Banner, AdFormat::AppOpen}) {
            std::string n = eng::sdk::adFormatName(f);
            eng::sdk::AdCallbacks cb;
            cb.onLoaded = [this, n](const std::string& id, const eng::sdk::AdInfo&) { events.push_back(n + " loaded " + id); };
            cb.onLoadFailed = [this, n](const std::string&, const eng::sdk::ErrorInfo& e) {
                events.push_back(n + " loadFailed " + eng::sdk::errorCodeName(e.code));
            };
            cb.onDisplayed = [this, n](const std::string&, const eng::sdk::AdInfo&) { events.push_back(n + " displayed"); };
            cb.onDisplayFailed = [this, n](const std::string&, const eng::sdk::ErrorInfo& e, const eng::sdk::AdInfo&) {
                events.push_back(n + " displayFailed " + eng::sdk::errorCodeName(e.code));
            };
            cb.onClicked = [this, n](const std::string&, const eng::sdk::AdInfo&) { events.push_back(n + " clicked"); };
            cb.onHidden = [this, n](const std::string&, const eng::sdk::AdInfo&) { events.push_back(n + " hidden"); };
            cb.onRewardReceived = [this, n](const std::string&, const eng::sdk::Reward&, const eng::sdk::AdInfo&) {
                events.push_back(n + " reward");
            };
            cb.onRevenuePaid = [this, n](const std::string&, const eng::sdk::AdInfo& info) {
                // std::to_string writes six decimals, so a revenue of 0 reads 0.000000 in the
                // expected lines.
                events.push_back(n + " revenue " + info.networkName + " " + info.adUnitId + " " + info.format + " " +
                                 std::to_string(info.revenue));
            };
            net.setCallbacks(f, std::move(cb));
        }
    }
    static eng::sdk::HouseAdSettings settings(AdFill fill) {
        eng::sdk::HouseAdSettings s;
        s.fill = fill;
        return s;
    }
    void run(double seconds) {
        // 90 steps make one second. Adding 0.5 rounds to the nearest step: 0.6 s is 54 steps even
        // if the product falls a little short of 54.
        for (int i = 0, n = static_cast<int>(seconds * 90 + 0.5); i < n; ++i) {
            rt.step();
            net.update(rt.scene.time.now);
        }
    }
    // Press and release each get a step of their own, so the UI sees both. The network is updated
    // after each, so a click's events are there when tap() returns.
    void tap(eng::Node* n) {
        eng::Vec3 p = n->position();
        rt.scene.input.pointerDown({p.x, p.y});
        rt.step();
        net.update(rt.scene.time.now);
        rt.scene.input.pointerUp({p.x, p.y});
        rt.step();
        net.update(rt.scene.time.now);
    }
    bool has(const std::string& e) const { return std::find(events.begin(), events.end(), e) != events.end(); }
};

TEST(HouseAds, InterstitialLoadsShowsOnItsPanelAndClosesByItsButton) {
    House h;
    bool initialised = false;
    h.net.setSdkInitializedCallback([&] { initialised = true; });
    h.net.initializeSdk();
    EXPECT_FALSE(initialised);  // never from inside the call
    h.run(0.5);
    EXPECT_TRUE(initialised);

    h.net.load(AdFormat::Interstitial, "inter-1");
    EXPECT_TRUE(h.events.empty());
    EXPECT_FALSE(h.net.isReady(AdFormat::Interstitial, "inter-1"));
    h.run(0.6);
    EXPECT_EQ(h.events, std::vector<std::string>{"INTER loaded inter-1"});
    EXPECT_TRUE(h.net.isReady(AdFormat::Interstitial, "inter-1"));
    // Readiness belongs to one ad unit id, not to the format.
    EXPECT_FALSE(h.net.isReady(AdFormat::Interstitial, "other"));

    h.events.clear();
    h.net.show(AdFormat::Interstitial, "inter-1");
    // The panel opens inside show(), while the displayed event waits for the next update.
    EXPECT_TRUE(h.panels.interstitial->activeInHierarchy());
    EXPECT_FALSE(h.net.isReady(AdFormat::Interstitial, "inter-1"));
    h.run(0.1);
    EXPECT_EQ(h.events, (std::vector<std::string>{"INTER displayed", "INTER revenue house inter-1 INTER 0.000000"}));
    h.tap(h.panels.interstitial->find("adCta"));
    EXPECT_TRUE(h.has("INTER clicked"));
    h.tap(h.panels.interstitial->find("adCloseButton"));
    EXPECT_FALSE(h.panels.interstitial->activeInHierarchy());
    EXPECT_EQ(h.events.back(), "INTER hidden");
    // A second show without a new load fails to display.
    h.net.show(AdFormat::Interstitial, "inter-1");
    h.run(0.1);
    EXPECT_EQ(h.events.back(), "INTER displayFailed FullscreenAdNotReady");
}

TEST(HouseAds, RewardedPaysAfterItsCountdownAndOnlyThenOffersTheClose) {
    House h;
    h.net.load(AdFormat::Rewarded, "rw");
    h.run(0.6);
    h.net.show(AdFormat::Rewarded, "rw");
    eng::Node* close = h.panels.rewarded->find("adCloseButton");
    auto* countdown = h.panels.rewarded->find("adCountdown")->get<eng::Text>();
    h.run(0.1);
    EXPECT_FALSE(close->activeInHierarchy());
    // Time left is rounded up: at 0.1 s about 2.9 s remain and 3 is shown, at 1.6 s about 1.4 s
    // remain and 2 is shown, and by 3.1 s the reward has been paid.
    EXPECT_EQ(countdown->text, "Reward in 3");
    h.run(1.5);
    EXPECT_EQ(countdown->text, "Reward in 2");
    EXPECT_FALSE(h.has("REWARDED reward"));
    h.run(1.5);
    EXPECT_TRUE(h.has("REWARDED reward"));
    EXPECT_TRUE(close->activeInHierarchy());
    h.tap(close);
    EXPECT_EQ(h.events.back(), "REWARDED hidden");
    EXPECT_FALSE(h.panels.rewarded->activeInHierarchy());
}

TEST(HouseAds, BackGestureClosesARewardedAdWithoutItsReward) {
    House h;
    h.net.load(AdFormat::Rewarded, "rw");
    h.run(0.6);
    h.net.show(AdFormat::Rewarded, "rw");
    h.run(1.0);
    h.net.closeFullscreen();
    // Closed after 1 s, short of the countdown; three more seconds would bring out a reward paid
    // late.
    h.run(3.0);
    EXPECT_TRUE(h.has("REWARDED hidden"));
    EXPECT_FALSE(h.has("REWARDED reward"));
}

TEST(HouseAds, FillModes) {
    {
        House h(AdFill::None);
        h.net.load(AdFormat::Rewarded, "rw");
        // createBanner() starts a load by itself, so the failure arrives without a call to load().
        h.net.createBanner("b", eng::sdk::BannerPosition::BottomCenter);
        h.run(1.0);
        EXPECT_TRUE(h.has("REWARDED loadFailed NoFill"));
        EXPECT_TRUE(h.has("BANNER loadFailed NoFill"));
        EXPECT_FALSE(h.net.isReady(AdFormat::Rewarded, "rw"));
    }
    {
        House h(AdFill::Flaky);
        std::vector<bool> filled;
        for (int i = 0; i < 6; ++i) {
            if (i == 2) {  // spend the ad, so the next loads go out again
                h.net.show(AdFormat::Interstitial, "i");
                h.net.closeFullscreen();
            }
            h.net.load(AdFormat::Interstitial, "i");
            h.run(3.0);
            filled.push_back(h.net.isReady(AdFormat::Interstitial, "i"));
        }
        // Fills alternate: rounds 0 and 2 fail, 1 and 3 fill. The ad from round 3 is never spent,
        // so it stays ready through rounds 4 and 5. The two failed rounds supply the two error
        // codes checked below.
        EXPECT_EQ(filled, (std::vector<bool>{false, true, false, true, true, true}));
        EXPECT_TRUE(h.has("INTER loadFailed NetworkTimeout"));
        EXPECT_TRUE(h.has("INTER loadFailed NoFill"));
    }
    {
        House h(AdFill::Ok, "");  // no SDK key: nothing fills
        h.net.load(AdFormat::Interstitial, "i");
        h.run(1.0);
        EXPECT_TRUE(h.has("INTER loadFailed AdLoadFailed"));
    }
}

TEST(HouseAds, FlakyRewardedAdsSometimesEndBeforeTheirReward) {
    House h(AdFill::Flaky);
    std::vector<std::string> outcomes;
    for (int show = 0; show < 2; ++show) {
        // A flaky load can fail, so it is repeated until one fills; since fills alternate, the
        // loop ends.
        while (!h.net.isReady(AdFormat::Rewarded, "rw")) {
            h.net.load(AdFormat::Rewarded, "rw");
            h.run(3.0);
        }
        // Without this the reward of the first show would be found again in the second round.
        h.events.clear();
        h.net.show(AdFormat::Rewarded, "rw");
        h.run(3.5);
        // A rewarded ad that has paid stays open until it is closed, while one that ended early
        // may already be gone.
        if (h.net.isShowing(AdFormat::Rewarded)) h.net.closeFullscreen();
        h.run(0.1);
        outcomes.push_back(h.has("REWARDED reward") ? "reward" : "no reward");
    }
    EXPECT_EQ(outcomes, (std::vector<std::string>{"reward", "no reward"}));
}

TEST(HouseAds, BannerShownBeforeItExistsAppearsOnceLoadedAtTheBottomCentre) {
    House h;
    // The wish to show is kept although no banner exists, and is not tied to this id: banner-1
    // appears later with no further showBanner().
    h.net.showBanner("placeholder");
    h.run(0.1);
    EXPECT_FALSE(h.panels.banner->activeSelf());
    h.net.createBanner("banner-1", eng::sdk::BannerPosition::BottomCenter);
    h.net.setBannerBackgroundColor("banner-1", {0, 0, 0, 0});
    h.run(0.6);
    EXPECT_TRUE(h.net.bannerVisible());
    EXPECT_TRUE(h.panels.banner->activeSelf());
    EXPECT_NEAR(h.panels.banner->position().x, 360, 1e-3);
    EXPECT_NEAR(h.panels.banner->position().y, 40, 1e-3);
    EXPECT_FLOAT_EQ(h.panels.banner->get<eng::UiImage>()->color.a, 0);
    EXPECT_TRUE(h.has("BANNER loaded banner-1"));
    EXPECT_TRUE(h.has("BANNER revenue house banner-1 BANNER 0.000000"));
    // Full transparency does not stop the banner from taking taps.
    h.tap(h.panels.banner);
    EXPECT_TRUE(h.has("BANNER clicked"));
    h.net.hideBanner("banner-1");
    EXPECT_FALSE(h.panels.banner->activeSelf());
}

TEST(HouseAds, AnotherFullScreenAdCannotShowOverTheFirst) {
    House h;
    h.net.load(AdFormat::Interstitial, "i");
    h.net.load(AdFormat::AppOpen, "a");
    h.run(0.6);
    h.net.show(AdFormat::Interstitial, "i");
    // AppOpen has been loaded, but it does not count as ready while another full-screen ad is
    // showing, and the attempt fails with its own error code, not the one for a missing ad.
    EXPECT_FALSE(h.net.isReady(AdFormat::AppOpen, "a"));
    h.net.show(AdFormat::AppOpen, "a");
    h.run(0.1);
    EXPECT_TRUE(h.has("APPOPEN displayFailed FullscreenAdAlreadyShowing"));
}

TEST(HouseAds, OfflineEveryLoadFailsWithNoNetworkUntilTheNetworkIsBack) {
    House h;
    bool online = false;
    // The probe reads the local through a reference, so changing online later switches the network
    // on.
    h.net.setNetworkProbe([&] { return online; });
    h.net.load(AdFormat::Interstitial, "i");
    h.net.load(AdFormat::Rewarded, "rw");
    h.net.createBanner("b", eng::sdk::BannerPosition::BottomCenter);
    h.net.showBanner("b");
    h.run(1.0);
    for (const char* e : {"INTER loadFailed NoNetwork", "REWARDED loadFailed NoNetwork", "BANNER loadFailed NoNetwork"})
        EXPECT_TRUE(h.has(e)) << e;
    EXPECT_FALSE(h.net.isReady(AdFormat::Interstitial, "i"));
    EXPECT_FALSE(h.net.isReady(AdFormat::Rewarded, "rw"));
    EXPECT_FALSE(h.net.bannerVisible());
    h.net.show(AdFormat::Rewarded, "rw");
    EXPECT_FALSE(h.panels.rewarded->activeInHierarchy());

    // The network is asked as each load is answered, not when it was made.
    h.net.load(AdFormat::Interstitial, "i");
    online = true;
    h.run(1.0);
    EXPECT_TRUE(h.net.isReady(AdFormat::Interstitial, "i"));
}

TEST(SdkStandIns, EventsAndRevenueRecordsGoToTheStore) {
    eng::Store store(freshDir());
    eng::sdk::StoreAnalytics analytics(&store);
    analytics.logEvent("7");
    // Strings are quoted in the stored JSON and numbers are not; an event without parameters is
    // stored as {}.
    analytics.logEvent("ad_impression", {{"ad_source", std::string("house")}, {"value", 0.25}});
    auto events = store.events();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].name, "7");
    EXPECT_EQ(events[0].paramsJson, "{}");
    EXPECT_EQ(events[1].paramsJson, R"({"ad_source":"house","value":0.25})");
    EXPECT_EQ(analytics.checkAndFixDependenciesAsync().get(), eng::sdk::DependencyStatus::Available);

    eng::sdk::StoreAttribution attribution(&store);
    // Filled by position; the values differ from each other, so swapped fields would show in the
    // checks.
    attribution.trackAdRevenue({"house_mediation", 0, "USD", "house", "unit", "", "INTER"});
    auto revenue = store.adRevenues();
    ASSERT_EQ(revenue.size(), 1u);
    EXPECT_EQ(revenue[0].source, "house_mediation");
    EXPECT_EQ(revenue[0].adUnit, "unit");
    EXPECT_EQ(revenue[0].format, "INTER");
    EXPECT_EQ(revenue[0].currency, "USD");
}

TEST(SdkStandIns, ReviewFlowLaunchesOnlyAfterASuccessfulRequest) {
    eng::Log log;
    log.setEcho(false);
    for (auto error : {eng::ReviewError::None, eng::ReviewError::NoPlayStore}) {
        // A new client each round starts launches from 0, while the shared log gathers both rounds
        // for the checks below.
        eng::ReviewClient client(&log);
        client.simulatedError = error;
        // The launch count is checked right after this call, so the request callback has to run
        // before it returns.
        client.RequestReviewFlow([&](eng::ReviewError e, std::shared_ptr<eng::ReviewInfo> info) {
            if (e == eng::ReviewError::None) client.LaunchReviewFlow(info, [](eng::ReviewError) {});
        });
        EXPECT_EQ(client.launches, error == eng::ReviewError::None ? 1 : 0);
    }
    EXPECT_TRUE(log.contains("Review flow requested: None"));
    EXPECT_TRUE(log.contains("Review flow launched: None"));
    EXPECT_TRUE(log.contains("Review flow requested: NoPlayStore"));
}

TEST(SdkStandIns, AdFillNames) {
    AdFill f;
    EXPECT_TRUE(eng::sdk::parseAdFill("flaky", f));
    EXPECT_EQ(f, AdFill::Flaky);
    EXPECT_TRUE(eng::sdk::parseAdFill("none", f));
    EXPECT_EQ(f, AdFill::None);
    // Names are case-sensitive, and a failed parse leaves f as the previous call set it.
    EXPECT_FALSE(eng::sdk::parseAdFill("OK", f));
    EXPECT_EQ(f, AdFill::None);
}

}  // namespace
