/*
 * Checks ads, audio, analytics and connectivity in headless runtimes that load real scenes or
 * prefabs. Most ad tests put a hand-driven SDK behind the ads manager and fire its callbacks
 * themselves; a second fixture keeps the SDK the scene came with. Fixtures reach the game through
 * static pointers, so they read those after loading and swap in fakes before stepping. Scene time
 * moves only when a test steps the runtime, which lets waits be measured exactly. Clip synthesis
 * and the analytics check finish on other threads, so those tests also sleep in real time.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "engine/audio/audio.h"
#include "engine/platform/device.h"
#include "engine/core/runtime.h"
#include "engine/sdk/ads.h"
#include "engine/platform/store.h"
#include "engine/ui/ui.h"
#include "game/framework/level.h"
#include "game/services/ads_mng.h"
#include "game/services/analytics_mng.h"
#include "game/services/audio_manager.h"
#include "game/shell/main_ui.h"

#include "tests/level_harness.h"

namespace {

namespace fs = std::filesystem;
using eng::sdk::AdFormat;

std::string freshDir() { return harness::freshDir("svc"); }

// The test content root is listed ahead of the game's own. Log echo is off, and the tests read log
// lines from the scene instead.
eng::RuntimeOptions options() {
    return {.headless = true, .dataDir = freshDir(), .contentRoots = {TRICKBOX_TEST_CONTENT_DIR, TRICKBOX_CONTENT_DIR},
            .echoLog = false};
}

// An ad SDK the test drives by hand: it records requests and fires callbacks on demand.
struct FakeAdSdk : eng::sdk::AdSdk {
    // Held until the test calls it by hand, as nothing in the fake fires it. Manager set-up after
    // SDK start therefore begins at a moment the test picks.
    std::function<void()> initialized;
    // Indexing with [] adds an entry for a format that has none, so the manager must have
    // registered its callbacks before a test fires one.
    std::map<AdFormat, eng::sdk::AdCallbacks> cb;
    // A format missing here counts as not ready. show() sets its entry back to false, so a test
    // has to set it to true again before each further ad.
    std::map<AdFormat, bool> ready;
    std::string key;
    // One recorded request. The time is scene time, which lets retry waits be computed as
    // differences between entries.
    struct Call { std::string what; AdFormat format; std::string id; double time; };
    std::vector<Call> calls;
    eng::Scene* scene = nullptr;

    // Gives 0 until a scene is attached, so a call recorded before that carries time 0.
    double now() const { return scene ? scene->time.now : 0; }
    void setSdkInitializedCallback(std::function<void()> h) override { initialized = std::move(h); }
    void setSdkKey(const std::string& k) override { key = k; }
    // Initialisation belongs to no format, so it is filed under Banner; count it with
    // count("init", AdFormat::Banner).
    void initializeSdk() override { calls.push_back({"init", AdFormat::Banner, "", now()}); }
    void setCallbacks(AdFormat f, eng::sdk::AdCallbacks c) override { cb[f] = std::move(c); }
    void load(AdFormat f, const std::string& id) override { calls.push_back({"load", f, id, now()}); }
    // Looks up with find because the method is const and [] on a map would insert. The unit id
    // plays no part in the answer.
    bool isReady(AdFormat f, const std::string&) const override {
        auto it = ready.find(f);
        return it != ready.end() && it->second;
    }
    // Records the request and uses up the readiness, but fires no callback. The ad counts as open
    // until the test calls onHidden or onDisplayFailed itself.
    void show(AdFormat f, const std::string& id, const std::string&) override {
        calls.push_back({"show", f, id, now()});
        ready[f] = false;
    }
    void createBanner(const std::string& id, eng::sdk::BannerPosition) override { calls.push_back({"createBanner", AdFormat::Banner, id, now()}); }
    void setBannerBackgroundColor(const std::string&, eng::Color c) override { bannerColor = c; }
    void showBanner(const std::string& id) override { calls.push_back({"showBanner", AdFormat::Banner, id, now()}); }
    void hideBanner(const std::string& id) override { calls.push_back({"hideBanner", AdFormat::Banner, id, now()}); }
    // Does nothing with time, so no ad event happens unless a test causes it.
    void update(double) override {}
    // Starts fully opaque, so reading alpha 0 later proves that the manager set the colour.
    eng::Color bannerColor{1, 1, 1, 1};

    // Times come out in request order, so back() is the latest load. That is what the retry test
    // subtracts the failure time from.
    std::vector<double> loadTimes(AdFormat f) const {
        std::vector<double> out;
        for (auto& c : calls) if (c.what == "load" && c.format == f) out.push_back(c.time);
        return out;
    }
    int count(const std::string& what, AdFormat f) const {
        int n = 0;
        // Both comparisons bind tighter than &&, so each call adds 1 when name and format both
        // match and 0 otherwise.
        for (auto& c : calls) n += c.what == what && c.format == f;
        return n;
    }
    eng::sdk::AdInfo info(AdFormat f) const { return {"unit", eng::sdk::adFormatName(f), "house", "", 0}; }
    eng::sdk::ErrorInfo error() const { return {eng::sdk::ErrorCode::NoFill, "none"}; }
};

// The flag can be flipped between calls in one test, and the next query sees the new value.
struct FakeDevice : eng::HeadlessDevice {
    bool reachable = true;
    bool internetReachable() const override { return reachable; }
};

// The real main scene with the fake SDK plugged into the ads manager before its first frame.
struct AdsGame {
    eng::Runtime rt{options()};
    FakeAdSdk sdk;
    FakeDevice device;
    AdsMng* ads = nullptr;
    Mn_Main_UI* ui = nullptr;

    // Order matters here. The instances are read once the scene has loaded, and the fake SDK and
    // device go in before the first step, because that frame passes the key and the init request
    // to whichever SDK is plugged in.
    explicit AdsGame(bool online = true) {
        device.reachable = online;
        LoadMainScene(rt, "main", "ui/order3");
        ads = AdsMng::Instance.get();
        ui = Mn_Main_UI::instance.get();
        sdk.scene = &rt.scene;
        ads->sdk = &sdk;
        CheckInternet::device = &device;
        rt.step();
    }
    // SDK ready and every format set up, as 2 s after start.
    void initialise() {
        // A failed ASSERT leaves only this helper, not the test that called it.
        ASSERT_TRUE(sdk.initialized);
        sdk.initialized();
        // The delayed set-up falls 2 s after the SDK reports ready; the extra 0.1 s puts the clock
        // clearly past it.
        rt.runSeconds(2.1);
    }
    // Compares whole lines, so a line with anything before or after the expected text does not
    // count.
    bool logged(const std::string& line) const {
        for (auto& l : rt.scene.log.lines()) if (l.text == line) return true;
        return false;
    }
    int logCount() const { return static_cast<int>(rt.scene.log.lines().size()); }
};

// ---- Ads manager ----

TEST(AdsManager, ReadsTheKeyAndUnitIdsFromSettingsAndSetsUpEveryFormat) {
    AdsGame g;
    // Only the length of the key is compared here. The loop at the end of the test then makes sure
    // that no log line contains the key.
    EXPECT_EQ(g.sdk.key.size(), 86u);
    EXPECT_EQ(g.ads->InterstitialAdUnitId, "31c9d1c863111d6d");
    EXPECT_EQ(g.ads->RewardedAdUnitId, "c88e4ae58ae91b40");
    EXPECT_EQ(g.ads->BannerAdUnitId, "c88870eb24753a94");
    EXPECT_EQ(g.ads->AppOpenAdsId, "7419cfe015a1bc04");
    EXPECT_EQ(g.sdk.count("init", AdFormat::Banner), 1);

    g.sdk.initialized();
    EXPECT_TRUE(g.logged("Ad SDK initialized"));
    EXPECT_EQ(g.sdk.count("load", AdFormat::AppOpen), 1);  // at once
    // 1.9 s and then 0.2 s more stand on either side of the 2 s mark: nothing loaded at 1.9,
    // everything set up at 2.1.
    g.rt.runSeconds(1.9);
    EXPECT_EQ(g.sdk.count("load", AdFormat::Interstitial), 0);
    g.rt.runSeconds(0.2);
    EXPECT_EQ(g.sdk.count("load", AdFormat::Interstitial), 1);
    EXPECT_EQ(g.sdk.count("load", AdFormat::Rewarded), 1);
    EXPECT_EQ(g.sdk.count("createBanner", AdFormat::Banner), 1);
    EXPECT_FLOAT_EQ(g.sdk.bannerColor.a, 0);
    for (auto& l : g.rt.scene.log.lines()) EXPECT_EQ(l.text.find(g.sdk.key), std::string::npos) << l.text;
}

// Pins the interval as strictly more than 30 s. With the last close at T, a request at T + 30.0 is
// refused and one at T + 30.01 is shown. A refused request still runs the continuation, so the
// player is never held up.
TEST(AdsManager, InterstitialExactlyThirtySecondsAfterTheLastCloseIsNotShown) {
    AdsGame g;
    g.initialise();
    int runs = 0;
    auto next = [&] { ++runs; };
    g.sdk.ready[AdFormat::Interstitial] = true;
    // The first one of a run shows at once.
    g.ads->ShowInterstitial(next);
    EXPECT_EQ(g.sdk.count("show", AdFormat::Interstitial), 1);
    // While the ad is open the continuation waits; it runs from onHidden, not from the show
    // request.
    EXPECT_EQ(runs, 0);
    g.sdk.cb[AdFormat::Interstitial].onHidden("unit", g.sdk.info(AdFormat::Interstitial));
    EXPECT_EQ(runs, 1);
    EXPECT_TRUE(g.logged("Interstitial dismissed"));
    // Exact equality holds because no frame passes between the close and this check.
    EXPECT_EQ(g.ads->_timeShowAds, g.rt.scene.time.now);

    // Showing the first ad cleared the flag. Without setting it again, the refusal below could
    // come from a missing ad instead of the interval.
    g.sdk.ready[AdFormat::Interstitial] = true;
    // One single frame of 30 s puts the clock exactly on the limit, with no sum of small steps to
    // round.
    g.rt.step(30.0);
    g.ads->ShowInterstitial(next);
    EXPECT_EQ(g.sdk.count("show", AdFormat::Interstitial), 1);
    EXPECT_EQ(runs, 2);  // moved on at once
    g.rt.step(0.01);
    g.ads->ShowInterstitial(next);
    EXPECT_EQ(g.sdk.count("show", AdFormat::Interstitial), 2);
    EXPECT_EQ(runs, 2);

    // A display failure moves on too, without moving the clock of the last close.
    double closed = g.ads->_timeShowAds;
    // The second ad ends in a display failure and never gets onHidden, so the continuation can
    // only have run from the failure path.
    g.sdk.cb[AdFormat::Interstitial].onDisplayFailed("unit", g.sdk.error(), g.sdk.info(AdFormat::Interstitial));
    EXPECT_EQ(runs, 3);
    EXPECT_EQ(g.ads->_timeShowAds, closed);
    EXPECT_TRUE(g.logged("Interstitial failed to display with error code: NoFill"));
}

// An app-open ad closes and an interstitial is asked for 10 s later. It is ready, so only the
// shared interval can stop it, and the continuation runs at once.
TEST(AdsManager, AFullScreenAdOfAnyFormatRestartsTheThirtySeconds) {
    AdsGame g;
    g.initialise();
    g.sdk.cb[AdFormat::AppOpen].onHidden("unit", g.sdk.info(AdFormat::AppOpen));
    g.sdk.ready[AdFormat::Interstitial] = true;
    int runs = 0;
    g.rt.step(10.0);
    g.ads->ShowInterstitial([&] { ++runs; });
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(g.sdk.count("show", AdFormat::Interstitial), 0);
}

// Fails each format seven times in a row and measures the scene time until the next load request.
// The wait after failure n is 2^n seconds with n capped at 6: 2, 4, 8, 16, 32, 64, then 64 again.
TEST(AdsManager, FailedLoadsRetryAfterTwoFourEightUpToSixtyFourSeconds) {
    struct Case { AdFormat format; const char* line; };
    // The null line marks a format that writes nothing to the log when a load fails, so the log
    // check is skipped for it.
    for (Case c : {Case{AdFormat::Interstitial, "Interstitial failed to load with error code: NoFill"},
                   Case{AdFormat::Rewarded, "Rewarded ad failed to load with error code: NoFill"},
                   Case{AdFormat::AppOpen, nullptr}}) {
        AdsGame g;
        g.initialise();
        std::vector<double> waits;
        for (int i = 0; i < 7; ++i) {
            // The request count before the failure is what tells the loop that a new load has come
            // in. A plain check for an existing load would already hold from the set-up.
            size_t before = g.sdk.loadTimes(c.format).size();
            double failedAt = g.rt.scene.time.now;
            g.sdk.cb[c.format].onLoadFailed("unit", g.sdk.error());
            while (g.sdk.loadTimes(c.format).size() == before && g.rt.scene.time.now < failedAt + 100) g.rt.step(0.25);
            // Steps of 0.25 s land exactly on every expected wait, hence the tight tolerance. If
            // no retry comes, the loop gives up after 100 s, well beyond the longest wait of 64,
            // and back() is then an older load, so the wait comes out as zero or less and fails
            // the comparison.
            waits.push_back(g.sdk.loadTimes(c.format).back() - failedAt);
        }
        std::vector<double> expected{2, 4, 8, 16, 32, 64, 64};
        ASSERT_EQ(waits.size(), expected.size());
        for (size_t i = 0; i < waits.size(); ++i)
            EXPECT_NEAR(waits[i], expected[i], 1e-6) << eng::sdk::adFormatName(c.format) << " failure " << i + 1;
        if (c.line) {
            EXPECT_TRUE(g.logged(c.line));
        }
        // One success resets the sequence.
        g.sdk.cb[c.format].onLoaded("unit", g.sdk.info(c.format));
        // After seven failures the next wait would be 64 s again. The success just reported brings
        // it back to 2.
        size_t before = g.sdk.loadTimes(c.format).size();
        double failedAt = g.rt.scene.time.now;
        g.sdk.cb[c.format].onLoadFailed("unit", g.sdk.error());
        while (g.sdk.loadTimes(c.format).size() == before && g.rt.scene.time.now < failedAt + 100) g.rt.step(0.25);
        EXPECT_NEAR(g.sdk.loadTimes(c.format).back() - failedAt, 2.0, 1e-6) << eng::sdk::adFormatName(c.format);
    }
}

TEST(AdsManager, RewardRunsBeforeTheLevelContainerComesBack) {
    AdsGame g;
    g.initialise();
    g.sdk.ready[AdFormat::Rewarded] = true;
    std::vector<std::string> seen;
    // The reward action records the state of the level container at the moment it runs, which
    // proves the order of the two and not just that both happened.
    g.ads->ShowRewardedAd([&] { seen.push_back(g.ui->levelToPlay->activeSelf() ? "reward:active" : "reward:inactive"); },
                          [&] { seen.push_back("fail"); });
    EXPECT_FALSE(g.ui->levelToPlay->activeSelf());
    // A reference into a std::map stays valid when other entries are added, so it can be kept
    // across the calls below.
    auto& cb = g.sdk.cb[AdFormat::Rewarded];
    cb.onDisplayed("unit", g.sdk.info(AdFormat::Rewarded));
    cb.onRewardReceived("unit", {"coins", 1}, g.sdk.info(AdFormat::Rewarded));
    EXPECT_EQ(seen, std::vector<std::string>{"reward:inactive"});
    // The container is back as soon as the reward callback returns, while the ad is still open and
    // before any frame.
    EXPECT_TRUE(g.ui->levelToPlay->activeSelf());
    // Closing after the reward must neither run an action a second time nor switch the container
    // off again.
    cb.onHidden("unit", g.sdk.info(AdFormat::Rewarded));
    g.rt.step();
    EXPECT_EQ(seen, std::vector<std::string>{"reward:inactive"});
    EXPECT_TRUE(g.ui->levelToPlay->activeSelf());
    for (const char* line : {"Rewarded ad displayed", "Rewarded ad received reward", "Rewarded ad dismissed"})
        EXPECT_TRUE(g.logged(line)) << line;
    // One load from the set-up and one from the close.
    EXPECT_EQ(g.sdk.count("load", AdFormat::Rewarded), 2);  // reloaded on close
}

TEST(AdsManager, RewardedAdClosedBeforeItsRewardGivesTheLevelBack) {
    AdsGame g;
    g.initialise();
    // Opens a level first, so there is a child in the container whose visibility can be checked
    // once the ad is gone.
    g.ui->HandleClickChoseLevel(0);
    g.sdk.ready[AdFormat::Rewarded] = true;
    std::vector<std::string> seen;
    g.ads->ShowRewardedAd([&] { seen.push_back("reward"); }, [&] { seen.push_back("fail"); });
    ASSERT_FALSE(g.ui->levelToPlay->activeSelf());
    g.sdk.cb[AdFormat::Rewarded].onHidden("unit", g.sdk.info(AdFormat::Rewarded));
    // The container's return after an unrewarded close is checked only once a frame has passed;
    // the next test depends on that gap.
    g.rt.step();
    // Closing early is neither a reward nor a failure, so neither action runs.
    EXPECT_TRUE(seen.empty());
    EXPECT_TRUE(g.ui->levelToPlay->activeSelf());
    EXPECT_TRUE(g.ui->levelToPlay->child(0)->activeInHierarchy());
    EXPECT_TRUE(g.logged("Rewarded ad dismissed"));
}

// The close arrives first and the reward follows with no frame between them. The reward action
// must still find the container inactive, so the close may not bring it back on the spot.
TEST(AdsManager, RewardReportedJustAfterTheCloseStillComesFirst) {
    AdsGame g;
    g.initialise();
    g.sdk.ready[AdFormat::Rewarded] = true;
    std::vector<bool> containerAtReward;
    // The failure action is left empty, as this path must not need one.
    g.ads->ShowRewardedAd([&] { containerAtReward.push_back(g.ui->levelToPlay->activeSelf()); }, {});
    g.sdk.cb[AdFormat::Rewarded].onHidden("unit", g.sdk.info(AdFormat::Rewarded));
    g.sdk.cb[AdFormat::Rewarded].onRewardReceived("unit", {"coins", 1}, g.sdk.info(AdFormat::Rewarded));
    g.rt.step();
    EXPECT_EQ(containerAtReward, std::vector<bool>{false});
    EXPECT_TRUE(g.ui->levelToPlay->activeSelf());
}

TEST(AdsManager, NoRewardedAdReadyOrADisplayFailureRunsTheFailureAction) {
    AdsGame g;
    g.initialise();
    int fails = 0, rewards = 0;
    // The log length is taken after the set-up lines, so any line added by the refused request
    // would show up as a difference.
    int lines = g.logCount();
    // The ready flag was never set, so the failure action runs inside the call and the container
    // stays active.
    g.ads->ShowRewardedAd([&] { ++rewards; }, [&] { ++fails; });
    EXPECT_EQ(fails, 1);
    EXPECT_EQ(g.logCount(), lines);  // nothing logged
    EXPECT_TRUE(g.ui->levelToPlay->activeSelf());

    g.sdk.ready[AdFormat::Rewarded] = true;
    g.ads->ShowRewardedAd([&] { ++rewards; }, [&] { ++fails; });
    // Counted after the show and before the failure, so the one extra load can only come from the
    // display failure.
    int loads = g.sdk.count("load", AdFormat::Rewarded);
    g.sdk.cb[AdFormat::Rewarded].onDisplayFailed("unit", g.sdk.error(), g.sdk.info(AdFormat::Rewarded));
    EXPECT_EQ(fails, 2);
    EXPECT_EQ(rewards, 0);
    EXPECT_EQ(g.sdk.count("load", AdFormat::Rewarded), loads + 1);
    EXPECT_TRUE(g.logged("Rewarded ad failed to display with error code: NoFill"));
}

TEST(AdsManager, CallbackLogLines) {
    AdsGame g;
    g.initialise();
    struct Case { AdFormat f; std::string event; std::string line; };
    std::vector<Case> cases = {
        {AdFormat::Interstitial, "loaded", "Interstitial loaded"},
        {AdFormat::Interstitial, "revenue", "Interstitial revenue paid"},
        {AdFormat::Rewarded, "loaded", "Rewarded ad loaded"},
        {AdFormat::Rewarded, "clicked", "Rewarded ad clicked"},
        {AdFormat::Rewarded, "revenue", "Rewarded ad revenue paid"},
        {AdFormat::Banner, "loaded", "Banner ad loaded"},
        {AdFormat::Banner, "failed", "Banner ad failed to load with error code: NoFill"},
        {AdFormat::Banner, "clicked", "Banner ad clicked"},
        {AdFormat::Banner, "revenue", "Banner ad revenue paid"},
    };
    // Each event must write its line last and at Info level, even the banner's load failure. An
    // event name that matches none of the first three branches is treated as revenue.
    for (auto& c : cases) {
        auto& cb = g.sdk.cb[c.f];
        auto info = g.sdk.info(c.f);
        if (c.event == "loaded") cb.onLoaded("unit", info);
        else if (c.event == "failed") cb.onLoadFailed("unit", g.sdk.error());
        else if (c.event == "clicked") cb.onClicked("unit", info);
        else cb.onRevenuePaid("unit", info);
        ASSERT_FALSE(g.rt.scene.log.lines().empty());
        EXPECT_EQ(g.rt.scene.log.lines().back().text, c.line);
        EXPECT_EQ(g.rt.scene.log.lines().back().level, eng::Log::Level::Info);
    }
    // The banner is never retried.
    g.rt.runSeconds(5);
    // A retry like that of the other formats would come 2 s after the failure, well within the 5 s
    // just run.
    EXPECT_EQ(g.sdk.count("createBanner", AdFormat::Banner), 1);
    // App-open events are silent.
    int lines = g.logCount();
    g.sdk.cb[AdFormat::AppOpen].onLoaded("unit", g.sdk.info(AdFormat::AppOpen));
    g.sdk.cb[AdFormat::AppOpen].onLoadFailed("unit", g.sdk.error());
    // A failed app-open load still schedules its retry, as the retry test shows; only the log
    // stays quiet.
    EXPECT_EQ(g.logCount(), lines);
}

TEST(AdsManager, BannerIsShownOnlyWhenOnline) {
    {
        AdsGame g(false);  // offline from the first frame, when the shell asks for it
        g.ads->OnShowBanner();
        EXPECT_EQ(g.sdk.count("showBanner", AdFormat::Banner), 0);
    }
    {
        AdsGame g;
        // The count starts from whatever the first frame has already asked for, so only the
        // explicit request is measured.
        int before = g.sdk.count("showBanner", AdFormat::Banner);
        g.ads->OnShowBanner();
        ASSERT_EQ(g.sdk.count("showBanner", AdFormat::Banner), before + 1);
        EXPECT_EQ(g.sdk.calls.back().id, g.ads->BannerAdUnitId);
    }
}

// Keeps its own copy of each record, so a test can read them after the call has returned.
struct RecordingAttribution : eng::sdk::Attribution {
    std::vector<eng::sdk::AdRevenueRecord> records;
    void trackAdRevenue(const eng::sdk::AdRevenueRecord& r) override { records.push_back(r); }
};

// Passes the start-up check with an already fulfilled future but throws from both logEvent
// overloads. Failures therefore appear only when an event is sent.
struct ThrowingAnalytics : eng::sdk::Analytics {
    std::future<eng::sdk::DependencyStatus> checkAndFixDependenciesAsync() override {
        std::promise<eng::sdk::DependencyStatus> p;
        // The value is stored before the future is handed out. The shared state outlives the local
        // promise, so the caller can read it at once.
        p.set_value(eng::sdk::DependencyStatus::Available);
        return p.get_future();
    }
    eng::sdk::AnalyticsApp* defaultInstance() override { return nullptr; }
    void logEvent(const std::string&) override { throw std::runtime_error("analytics down"); }
    void logEvent(const std::string&, const std::vector<eng::sdk::EventParam>&) override { throw std::runtime_error("analytics down"); }
};

TEST(AdsManager, RevenueGoesToAttributionAndAnalytics) {
    AdsGame g;
    eng::sdk::AdInfo info{"c88e4ae58ae91b40", "REWARDED", "house", "hint", 0};
    // Calls the tracking directly and leaves the fake SDK out of it. Results are read from the
    // runtime's store, where the scene's own attribution and analytics write.
    g.ads->TrackAdRevenue(info);
    auto records = g.rt.store->adRevenues();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].source, AdsMng::kAttributionSource);
    EXPECT_EQ(records[0].currency, "USD");
    EXPECT_EQ(records[0].network, "house");
    EXPECT_EQ(records[0].adUnit, "c88e4ae58ae91b40");
    EXPECT_EQ(records[0].placement, "hint");
    EXPECT_EQ(records[0].format, "REWARDED");
    EXPECT_EQ(records[0].revenue, 0);
    auto events = g.rt.store->events();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].name, "ad_impression");
    // Compares the text itself, so the order of the fields and the form 0.0 for a zero value are
    // part of what is checked.
    EXPECT_EQ(events[0].paramsJson,
              R"({"ad_platform":"HouseMediation","ad_source":"house","ad_unit_name":"c88e4ae58ae91b40",)"
              R"("ad_format":"REWARDED","value":0.0,"currency":"USD"})");
}

TEST(AdsManager, ThrowingAnalyticsCallStillLeavesTheAttributionRecord) {
    AdsGame g;
    RecordingAttribution attribution;
    ThrowingAnalytics analytics;
    // Both services are replaced after the first frame, so the start-up has already run with the
    // scene's own ones.
    g.ads->attribution = &attribution;
    g.ads->analytics = &analytics;
    int lines = g.logCount();
    // The analytics call throws, yet nothing may escape to the caller and the attribution record
    // must exist.
    EXPECT_NO_THROW(g.ads->TrackAdRevenue({"31c9d1c863111d6d", "INTER", "house", "", 0}));
    ASSERT_EQ(attribution.records.size(), 1u);
    EXPECT_EQ(attribution.records[0].adUnit, "31c9d1c863111d6d");
    EXPECT_EQ(g.logCount(), lines);  // dropped without a log
    // The revenue callback path runs on as well.
    g.initialise();
    g.sdk.cb[AdFormat::Interstitial].onRevenuePaid("unit", g.sdk.info(AdFormat::Interstitial));
    // One record from the direct call and one from the callback. The log line below shows that the
    // callback ran past the exception.
    EXPECT_EQ(attribution.records.size(), 2u);
    EXPECT_TRUE(g.logged("Interstitial revenue paid"));
}

// The real main scene with its own house-ad network: offline as --offline makes it, or
// online whatever this machine's network.
struct HouseAdsGame {
    eng::Runtime rt;
    FakeDevice online;
    AdsMng* ads = nullptr;
    Mn_Main_UI* ui = nullptr;

    // Static because the constructor needs it in its initializer list, before any member exists.
    static eng::RuntimeOptions optionsFor(bool offline) {
        eng::RuntimeOptions o = options();
        o.offline = offline;
        return o;
    }
    // Online runs replace the connectivity device with one that reports reachable. Offline runs
    // keep the device the runtime came with.
    explicit HouseAdsGame(bool offline) : rt(optionsFor(offline)) {
        LoadMainScene(rt, "main", "ui/order3");
        ads = AdsMng::Instance.get();
        ui = Mn_Main_UI::instance.get();
        if (!offline) CheckInternet::device = &online;
        rt.runSeconds(4);  // the SDK is up and the first load of every format answered
    }
    // A name that is not in the scene counts as not live instead of being an error.
    bool live(const std::string& name) {
        eng::Node* n = rt.scene.find(name);
        return n && n->activeInHierarchy();
    }
    // The assertion returns before a missing node is used. The frame after the click lets its
    // effects settle before the caller looks.
    void click(const std::string& name) {
        eng::Node* n = rt.scene.find(name);
        ASSERT_TRUE(n && n->activeInHierarchy()) << name << " is not on screen";
        n->get<eng::Button>()->click();
        rt.step();
    }
    bool logged(const std::string& line) const {
        for (auto& l : rt.scene.log.lines()) if (l.text == line) return true;
        return false;
    }
};

TEST(AdsManager, OfflineNoAdLoads) {
    for (bool offline : {false, true}) {
        SCOPED_TRACE(offline ? "offline" : "online");
        HouseAdsGame g(offline);
        // Comparing with the flag covers both directions in one line: ready when online, not ready
        // when offline. The log checks below work the same way, so the failure line must also be
        // absent online.
        EXPECT_EQ(g.ads->sdk->isReady(AdFormat::Interstitial, g.ads->InterstitialAdUnitId), !offline);
        EXPECT_EQ(g.ads->sdk->isReady(AdFormat::Rewarded, g.ads->RewardedAdUnitId), !offline);
        EXPECT_EQ(g.ads->sdk->isReady(AdFormat::AppOpen, g.ads->AppOpenAdsId), !offline);
        EXPECT_EQ(g.logged("Interstitial failed to load with error code: NoNetwork"), offline);
        EXPECT_EQ(g.logged("Rewarded ad failed to load with error code: NoNetwork"), offline);
    }
}

TEST(AdsManager, OfflineHintSkipAndNextShowNoAd) {
    HouseAdsGame g(true);
    g.ui->HandleClickChoseLevel(0);
    eng::Node* first = g.ui->levelToPlay->child(0);
    // The hint and the skip button both need a rewarded ad, so offline both must end in the same
    // popup and leave the level running once it is closed.
    for (const char* button : {"openHelpInformation", "skipLevelButton"}) {
        SCOPED_TRACE(button);
        g.click(button);
        EXPECT_TRUE(g.live("LoadFailsPopUp"));
        EXPECT_FALSE(g.live("HouseRewarded"));
        g.click("okButton");
        EXPECT_FALSE(g.live("LoadFailsPopUp"));
        EXPECT_TRUE(first->activeInHierarchy());
        EXPECT_TRUE(first->get<Level>()->enabled());
    }
    // The failed skip must not have moved on to the next level.
    EXPECT_EQ(g.ui->currentLevel, 0);

    g.ui->Handle_Next_Level();
    // Going on needs no ad, so offline it opens level 1 without an interstitial.
    g.click("goNextLvlBtn");
    EXPECT_FALSE(g.live("HouseInterstitial"));
    EXPECT_EQ(g.ui->currentLevel, 1);
    EXPECT_TRUE(g.ui->levelToPlay->child(1)->activeInHierarchy());
    EXPECT_FALSE(g.live("HouseBanner"));
}

// The device reports offline while the SDK says an ad is ready. That separates the connectivity
// check from ad readiness: the show count of 0 can only come from the former.
TEST(AdsManager, SkipOfflineWithARewardedAdReadyOpensOnlyThePopup) {
    AdsGame g(false);
    g.initialise();
    g.sdk.ready[AdFormat::Rewarded] = true;
    g.ui->HandleClickChoseLevel(0);
    eng::Node* first = g.ui->levelToPlay->child(0);
    g.rt.scene.find("skipLevelButton")->get<eng::Button>()->click();
    EXPECT_EQ(g.sdk.count("show", AdFormat::Rewarded), 0);
    EXPECT_TRUE(g.rt.scene.find("LoadFailsPopUp")->activeInHierarchy());
    // The level is disabled while the popup is open, and the ok button enables it again.
    EXPECT_FALSE(first->get<Level>()->enabled());

    g.rt.scene.find("okButton")->get<eng::Button>()->click();
    EXPECT_EQ(g.ui->currentLevel, 0);
    EXPECT_TRUE(first->activeInHierarchy());
    EXPECT_TRUE(first->get<Level>()->enabled());
}

// ---- Audio ----

struct AudioScene {
    eng::Runtime rt{options()};
    AudioManager* am = nullptr;
    // Loads just the audio prefab, with no main scene around it.
    AudioScene() {
        am = rt.load("ui/audio")->get<AudioManager>();
    }
    // Counts every play the audio system has recorded, so tests compare differences from a
    // starting value.
    size_t plays() const { return rt.audio->history().size(); }
    // Frames until every synthesized clip has arrived (they are made off the main thread).
    void stepUntilClipsMade() {
        // Up to 2000 rounds with at least 1 ms of sleep each, so about 2 s or more of real time
        // before giving up. Sleeping lets the other thread work, and stepping lets the runtime
        // take in finished clips.
        for (int i = 0; i < 2000 && !am->ClipsMade(); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            rt.step();
        }
        ASSERT_TRUE(am->ClipsMade());
    }
};

TEST(Audio, PlayersAreBuiltPerEntryAndMusicAskedOnTheFirstFramePlaysOnceMade) {
    AudioScene s;
    ASSERT_EQ(s.am->sounds.size(), 4u);
    // Each of the four entries gets a player of its own, all on the manager's node.
    EXPECT_EQ(s.am->node()->getAll<eng::SoundPlayer>().size(), 4u);
    for (auto& snd : s.am->sounds) ASSERT_NE(snd.source, nullptr);
    EXPECT_EQ(s.am->sounds[1].source->clip()->name, "HandClap");
    // Loading alone plays nothing; the music is asked for in the first frame.
    EXPECT_EQ(s.plays(), 0u);
    s.rt.step();
    ASSERT_EQ(s.plays(), 1u);
    EXPECT_EQ(s.rt.audio->history()[0].clip, "BGMusic");
    s.stepUntilClipsMade();
    // The clip that arrived is the one asked for on the first frame: playing, not asked again.
    EXPECT_TRUE(s.am->sounds[0].source->isPlaying());
    EXPECT_GT(s.am->sounds[0].source->clip()->frames(), 0u);
    EXPECT_EQ(s.plays(), 1u);
    // A clip stopped before it arrived stays silent when it does.
    AudioScene t;
    t.rt.step();
    // Stops the music while its clip may still be in the making. The request must be forgotten, or
    // the clip would start playing on arrival.
    t.am->Stop("BGMusic");
    t.stepUntilClipsMade();
    EXPECT_FALSE(t.am->sounds[0].source->isPlaying());
}

TEST(Audio, UnknownNamesAreIgnoredAndDuplicatesReachOnlyTheFirst) {
    AudioScene s;
    s.stepUntilClipsMade();
    size_t before = s.plays();
    s.am->Play("Nope");
    s.am->Stop("Nope");
    // Names are matched with case, so CLAP finds nothing.
    s.am->Play("CLAP");
    EXPECT_EQ(s.plays(), before);
    s.am->Play("Clap");
    EXPECT_TRUE(s.am->sounds[1].source->isPlaying());
    // Entries 2 and 3 stay silent because the search ends at the first match, entry 1.
    EXPECT_FALSE(s.am->sounds[2].source->isPlaying());
    EXPECT_FALSE(s.am->sounds[3].source->isPlaying());
    s.am->Play("Clap");  // restarts the same player
    // A restart is recorded like any other play, so two calls add two entries even though one
    // player served both.
    EXPECT_EQ(s.plays(), before + 2);
    EXPECT_EQ(s.rt.audio->history().back().clip, "HandClap");
    s.am->Stop("Clap");
    EXPECT_FALSE(s.am->sounds[1].source->isPlaying());
}

TEST(Audio, PlayIgnoresTheGlobalPause) {
    AudioScene s;
    s.stepUntilClipsMade();
    // Pauses the whole audio system first; a play request must still be recorded and leave its
    // player playing.
    s.rt.audio->setPaused(true);
    size_t before = s.plays();
    s.am->Play("Clap");
    EXPECT_EQ(s.plays(), before + 1);
    EXPECT_TRUE(s.am->sounds[1].source->isPlaying());
}

// ---- Analytics and connectivity ----

TEST(Analytics, LevelEventsAreDigitsWithoutParameters) {
    eng::Runtime rt(options());
    LoadMainScene(rt, "main", "ui/order3");
    rt.step();
    AnalyticsMng::TrackEvent("6");
    auto events = rt.store->events();
    // Exactly one event, so the start-up of the main scene records none of its own.
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].name, "6");
    EXPECT_EQ(events[0].paramsJson, "{}");
    // Scene time is still close to 0 here, so a value this large cannot have come from the scene
    // clock.
    EXPECT_GT(events[0].time, 1.6e9);  // wall clock, like a real SDK's queue
}

TEST(Analytics, StartUpCheckStoresTheAppOrLogsAnError) {
    for (auto status : {eng::sdk::DependencyStatus::Available, eng::sdk::DependencyStatus::UnavailableMissing}) {
        eng::Runtime rt(options());
        LoadMainScene(rt, "main", "ui/order3");
        auto* am = rt.scene.find("AnalyticsMng")->get<AnalyticsMng>();
        // The simulated status exists only on the concrete service, so the cast must succeed
        // before it can be set.
        auto* service = dynamic_cast<eng::sdk::StoreAnalytics*>(am->analytics);
        ASSERT_NE(service, nullptr);
        // Set before the first frame, so the check sees it whenever it starts.
        service->simulatedStatus = status;
        // The check runs on another thread: give it wall-clock time, not only frames.
        auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        // Ends when the check is done or after 5 s of real time, so a check that hangs fails the
        // test instead of blocking it.
        while (!am->checkDone() && std::chrono::steady_clock::now() < until) {
            rt.step();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        ASSERT_TRUE(am->checkDone());
        if (status == eng::sdk::DependencyStatus::Available) {
            EXPECT_NE(am->app, nullptr);
            EXPECT_FALSE(rt.scene.log.contains("analytics dependencies"));
        } else {
            EXPECT_EQ(am->app, nullptr);
            ASSERT_TRUE(rt.scene.log.contains("Could not resolve all analytics dependencies: UnavailableMissing"));
            bool error = false;
            // The level and the text must match on the same line; |= keeps an earlier hit.
            for (auto& l : rt.scene.log.lines()) error |= l.level == eng::Log::Level::Error && l.text.find("UnavailableMissing") != std::string::npos;
            EXPECT_TRUE(error);
            // Events are still recorded.
            AnalyticsMng::TrackEvent("2");
            EXPECT_EQ(rt.store->events().size(), 1u);
        }
    }
}

TEST(Connectivity, AnswersFromTheReachabilityReportAlone) {
    eng::Runtime rt(options());
    LoadMainScene(rt, "main", "ui/order3");
    FakeDevice device;
    // The same pointer is asked twice with the flag flipped in between, so an answer remembered
    // from the first call would fail the second.
    CheckInternet::device = &device;
    device.reachable = true;
    EXPECT_TRUE(CheckInternet::IsConnectionNetwork());
    device.reachable = false;
    EXPECT_FALSE(CheckInternet::IsConnectionNetwork());
    // The scene's own device: --offline reads as unreachable.
    CheckInternet::device = rt.device.get();
    // Only the offline flag changes here, and it is set after the runtime was built, so the device
    // must read it at the time of the query.
    rt.headlessDevice()->offline = true;
    EXPECT_FALSE(CheckInternet::IsConnectionNetwork());
}

}  // namespace
