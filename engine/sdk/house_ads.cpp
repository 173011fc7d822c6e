/*
 * Shows ads on the game's own panels and reports them through the callbacks a mediation SDK would
 * use. Requests don't call the game back directly: loads and initialisation become timers, their
 * results are queued, and update() runs due timers, then the rewarded countdown, then the queue,
 * so no answer arrives unless it is pumped. Each full-screen format has one slot that tracks its
 * load and its ready ad, and only one full-screen ad can be up at a time. The banner keeps its own
 * created, loaded and wanted flags.
 */
#include "engine/sdk/house_ads.h"

#include <algorithm>
#include <cmath>

#include "engine/core/log.h"
#include "engine/core/node.h"
#include "engine/ui/ui.h"

namespace eng::sdk {

namespace {

constexpr const char* kNetworkName = "house";
// Logical screen size, screen pixels; the banner sits at the bottom centre of it.
constexpr float kScreenWidth = 720;
constexpr float kScreenHeight = 1280;

// Null when the panel, the named node or its Button is missing, so callers need a single test and
// a panel may leave out any control.
Button* buttonNamed(Node* panel, const char* name) {
    if (!panel) return nullptr;
    Node* n = panel->find(name);
    return n ? n->get<Button>() : nullptr;
}

Text* textNamed(Node* panel, const char* name) {
    if (!panel) return nullptr;
    Node* n = panel->find(name);
    return n ? n->get<Text>() : nullptr;
}

}  // namespace

HouseAdNetwork::HouseAdNetwork(HouseAdPanels panels, HouseAdSettings settings, Log* log)
    : panels_(panels), settings_(settings), log_(log) {
    // Raises a shorter latency to 2.5 seconds but keeps a longer one: 0.5 becomes 2.5, while 4
    // stays 4.
    if (settings_.fill == AdFill::Flaky) settings_.loadLatency = std::max(settings_.loadLatency, 2.5);
    wirePanels();
}

HouseAdNetwork::~HouseAdNetwork() = default;

// The listeners capture this, so the network has to stay alive, at the same address, for as long
// as the panel buttons can be clicked.
void HouseAdNetwork::wirePanels() {
    for (AdFormat f : {AdFormat::Interstitial, AdFormat::Rewarded, AdFormat::AppOpen}) {
        Node* panel = panelOf(f);
        if (Button* close = buttonNamed(panel, "adCloseButton")) {
            close->addListener([this, f] {
                // If formats share a panel, each adds its own listener to the same button; this
                // test lets only the format on screen react.
                if (isShowing(f)) closeShowing(true);
            });
        }
        if (Button* cta = buttonNamed(panel, "adCta")) {
            cta->addListener([this, f] {
                if (!isShowing(f)) return;
                // Copied because the ad may be closed, and showing_ emptied, before the queued
                // click is delivered.
                AdInfo info = showing_.front().info;
                post([this, f, info] {
                    // Handlers are looked up at delivery, so an event already queued goes to
                    // whatever setCallbacks installed last. A format with no handlers gets an
                    // empty entry, and the event is dropped.
                    if (auto& cb = callbacks_[f].onClicked) cb(info.adUnitId, info);
                });
            });
        }
    }
    if (panels_.banner) {
        if (Button* b = panels_.banner->get<Button>()) {
            b->addListener([this] {
                if (!bannerVisible_) return;
                AdInfo info = infoFor(AdFormat::Banner, bannerId_, "");
                post([this, info] {
                    if (auto& cb = callbacks_[AdFormat::Banner].onClicked) cb(info.adUnitId, info);
                });
            });
        }
    }
}

void HouseAdNetwork::info(const std::string& line) const {
    if (log_) log_->info("House ads: " + line);
}

void HouseAdNetwork::setSdkInitializedCallback(std::function<void()> handler) { onInitialized_ = std::move(handler); }

void HouseAdNetwork::setSdkKey(const std::string& key) { key_ = key; }

void HouseAdNetwork::initializeSdk() {
    // Calls made while initialising or afterwards are ignored, so the initialised callback runs
    // once.
    if (initialized_ || initializing_) return;
    initializing_ = true;
    if (key_.empty()) info("no SDK key set; every request will fail");
    after(settings_.initLatency, [this] {
        initialized_ = true;
        initializing_ = false;
        if (onInitialized_) onInitialized_();
    });
}

void HouseAdNetwork::setCallbacks(AdFormat format, AdCallbacks callbacks) { callbacks_[format] = std::move(callbacks); }

HouseAdNetwork::Slot& HouseAdNetwork::slot(AdFormat f) { return slots_[f]; }

// Looks up without inserting, which lets the const queries ask about a format that was never
// loaded.
const HouseAdNetwork::Slot* HouseAdNetwork::findSlot(AdFormat f) const {
    auto it = slots_.find(f);
    return it == slots_.end() ? nullptr : &it->second;
}

Node* HouseAdNetwork::panelOf(AdFormat f) const {
    switch (f) {
        case AdFormat::Interstitial: return panels_.interstitial;
        case AdFormat::Rewarded: return panels_.rewarded;
        case AdFormat::AppOpen: return panels_.appOpen;
        case AdFormat::Banner: return panels_.banner;
    }
    return nullptr;
}

AdInfo HouseAdNetwork::infoFor(AdFormat f, const std::string& adUnitId, const std::string& placement) const {
    AdInfo info;
    info.adUnitId = adUnitId;
    info.format = adFormatName(f);
    info.networkName = kNetworkName;
    info.placement = placement;
    info.revenue = 0;
    return info;
}

void HouseAdNetwork::post(std::function<void()> fn) { queue_.push_back(std::move(fn)); }

// The delay counts from the clock of the latest update, not from the moment of the call.
void HouseAdNetwork::after(double seconds, std::function<void()> fn) { timers_.push_back({now_ + seconds, std::move(fn)}); }

int HouseAdNetwork::loadRequests(AdFormat format) const {
    const Slot* s = findSlot(format);
    return s ? s->loads : 0;
}

void HouseAdNetwork::load(AdFormat format, const std::string& adUnitId) {
    if (format == AdFormat::Banner) return;  // banners load when created
    Slot& s = slot(format);
    // A load already under way absorbs further requests for that format; they add neither a
    // callback nor a count, and the first request's unit id stands.
    if (s.loading) return;
    if (s.ready && s.adUnitId == adUnitId) {
        // Already holding an ad: answer at once, as loaded.
        AdInfo info = infoFor(format, adUnitId, "");
        post([this, format, adUnitId, info] {
            if (auto& cb = callbacks_[format].onLoaded) cb(adUnitId, info);
        });
        return;
    }
    // Counts only requests that start a timer. finishLoad uses the number to pick the Flaky
    // outcome, so counting repeats would shift the pattern.
    ++s.loads;
    s.loading = true;
    s.adUnitId = adUnitId;
    after(settings_.loadLatency, [this, format] { finishLoad(format); });
}

// Network, key and fill are judged when the latency is over, not when the load was asked for, so a
// key set in the meantime still counts. The first matching cause is the one reported.
void HouseAdNetwork::finishLoad(AdFormat f) {
    Slot& s = slot(f);
    s.loading = false;
    ErrorInfo error;
    bool fills = true;
    if (!online()) { fills = false; error = {ErrorCode::NoNetwork, "no network"}; }
    else if (key_.empty()) { fills = false; error = {ErrorCode::AdLoadFailed, "SDK key missing"}; }
    else if (settings_.fill == AdFill::None) { fills = false; error = {ErrorCode::NoFill, "no house ad to show"}; }
    else if (settings_.fill == AdFill::Flaky && s.loads % 2 == 1) {
        fills = false;
        // Odd loads fail with alternating errors: load 1 gives 1 / 2 = 0, a timeout; load 3 gives
        // 1, no fill; load 5 gives 2, a timeout again. Even loads fill.
        error = (s.loads / 2) % 2 == 0 ? ErrorInfo{ErrorCode::NetworkTimeout, "request timed out"}
                                       : ErrorInfo{ErrorCode::NoFill, "no house ad to show"};
    }
    std::string id = s.adUnitId;
    if (fills) {
        s.ready = true;
        AdInfo info = infoFor(f, id, "");
        post([this, f, id, info] {
            if (auto& cb = callbacks_[f].onLoaded) cb(id, info);
        });
    } else {
        s.ready = false;
        post([this, f, id, error] {
            if (auto& cb = callbacks_[f].onLoadFailed) cb(id, error);
        });
    }
}

bool HouseAdNetwork::isReady(AdFormat format, const std::string& adUnitId) const {
    const Slot* s = findSlot(format);
    // False for every format while a full-screen ad is up, even if another one is loaded, which
    // matches what show() would refuse.
    return s && s->ready && s->adUnitId == adUnitId && showing_.empty();
}

bool HouseAdNetwork::isShowing(AdFormat format) const {
    return !showing_.empty() && showing_.front().format == format;
}

void HouseAdNetwork::show(AdFormat format, const std::string& adUnitId, const std::string& placement) {
    AdInfo info = infoFor(format, adUnitId, placement);
    // Failures are queued like successes, so the caller's handler never runs inside its own show()
    // call.
    auto fail = [this, format, adUnitId, info](ErrorInfo e) {
        post([this, format, adUnitId, info, e] {
            if (auto& cb = callbacks_[format].onDisplayFailed) cb(adUnitId, e, info);
        });
    };
    if (format == AdFormat::Banner) return;
    Slot& s = slot(format);
    if (!showing_.empty()) return fail({ErrorCode::FullscreenAdAlreadyShowing, "another ad is on screen"});
    if (!s.ready || s.adUnitId != adUnitId) return fail({ErrorCode::FullscreenAdNotReady, "no ad loaded"});
    // The ad is used up before the simulated display failure below, so a failed show also needs a
    // new load.
    s.ready = false;
    ++s.shows;
    // Every third interstitial that gets this far fails: shows 3, 6, 9. Shows refused above are
    // not counted.
    if (settings_.fill == AdFill::Flaky && format == AdFormat::Interstitial && s.shows % 3 == 0)
        return fail({ErrorCode::AdDisplayFailed, "the creative could not be shown"});
    Showing sh;
    sh.format = format;
    sh.info = info;
    sh.started = now_;
    // Every second rewarded ad is marked to stop halfway, without a reward.
    sh.endsEarly = settings_.fill == AdFill::Flaky && format == AdFormat::Rewarded && s.shows % 2 == 0;
    showing_.push_back(sh);
    openPanel();
    // Displayed is queued before revenue, and the queue keeps that order for the game.
    post([this, format, adUnitId, info] {
        if (auto& cb = callbacks_[format].onDisplayed) cb(adUnitId, info);
    });
    post([this, format, adUnitId, info] {
        if (auto& cb = callbacks_[format].onRevenuePaid) cb(adUnitId, info);
    });
}

void HouseAdNetwork::openPanel() {
    const Showing& sh = showing_.front();
    Node* panel = panelOf(sh.format);
    // Without a panel the ad still counts as showing and its callbacks still arrive; there is just
    // nothing to see or click.
    if (!panel) return;
    bool rewarded = sh.format == AdFormat::Rewarded;
    // A rewarded ad hides its close button until grantReward() turns it back on. Other formats set
    // it active here, in case the panel was left with it hidden.
    if (Button* close = buttonNamed(panel, "adCloseButton")) close->node()->setActive(!rewarded);
    if (Text* t = textNamed(panel, "adCountdown"))
        t->text = rewarded ? "Reward in " + std::to_string(static_cast<int>(std::ceil(settings_.rewardCountdown))) : "";
    panel->setActive(true);
}

void HouseAdNetwork::grantReward() {
    Showing& sh = showing_.front();
    // Stops update() from granting again or rewriting the countdown text on later frames.
    sh.rewarded = true;
    AdInfo info = sh.info;
    Node* panel = panelOf(sh.format);
    if (Button* close = buttonNamed(panel, "adCloseButton")) close->node()->setActive(true);
    if (Text* t = textNamed(panel, "adCountdown")) t->text = "Reward earned!";
    // Queued before the player can press the close button, so the reward reaches the game ahead of
    // onHidden.
    post([this, info] {
        if (auto& cb = callbacks_[AdFormat::Rewarded].onRewardReceived) cb(info.adUnitId, Reward{"coins", 1}, info);
    });
}

void HouseAdNetwork::closeShowing(bool byUser) {
    if (showing_.empty()) return;
    // Copied before clear() destroys the entry; the panel lookup and the queued callback still
    // need it. With showing_ already empty, an onHidden handler can show the next ad straight
    // away.
    Showing sh = showing_.front();
    showing_.clear();
    if (Node* panel = panelOf(sh.format)) panel->setActive(false);
    // byUser affects only this log line; onHidden is sent either way, so the game learns of a
    // missed reward by onRewardReceived not coming.
    if (!byUser) info(std::string(adFormatName(sh.format)) + " ad ended before its reward");
    post([this, sh] {
        if (auto& cb = callbacks_[sh.format].onHidden) cb(sh.info.adUnitId, sh.info);
    });
}

void HouseAdNetwork::closeFullscreen() { closeShowing(true); }

void HouseAdNetwork::createBanner(const std::string& adUnitId, BannerPosition position) {
    // Only the first call counts; a later one changes neither the unit id nor the position.
    if (bannerCreated_) return;
    bannerCreated_ = true;
    bannerId_ = adUnitId;
    if (Node* b = panels_.banner) {
        float h = 100;
        if (auto* r = b->get<UiRect>()) h = r->height;
        // Positions the strip by its centre with y growing upwards: a height of 100 gives y = 50
        // at the bottom and 1280 - 50 = 1230 at the top.
        float y = position == BannerPosition::BottomCenter ? h / 2 : kScreenHeight - h / 2;
        b->setPosition({kScreenWidth / 2, y, b->position().z});
    }
    after(settings_.loadLatency, [this] {
        AdInfo info = infoFor(AdFormat::Banner, bannerId_, "");
        // Flaky is not a failure cause here; it only makes the banner wait longer, through the
        // raised latency.
        if (!online() || key_.empty() || settings_.fill == AdFill::None) {
            ErrorInfo e = !online()     ? ErrorInfo{ErrorCode::NoNetwork, "no network"}
                          : key_.empty() ? ErrorInfo{ErrorCode::AdLoadFailed, "SDK key missing"}
                                         : ErrorInfo{ErrorCode::NoFill, "no house ad to show"};
            post([this, info, e] {
                if (auto& cb = callbacks_[AdFormat::Banner].onLoadFailed) cb(info.adUnitId, e);
            });
            return;
        }
        bannerLoaded_ = true;
        post([this, info] {
            if (auto& cb = callbacks_[AdFormat::Banner].onLoaded) cb(info.adUnitId, info);
        });
        // Comes after onLoaded is queued, so a banner that was already wanted reports its load
        // before its revenue.
        refreshBanner();
    });
}

void HouseAdNetwork::setBannerBackgroundColor(const std::string& adUnitId, Color color) {
    bannerBackground_ = color;
    if (panels_.banner)
        if (auto* img = panels_.banner->get<UiImage>()) img->color = color;
}

void HouseAdNetwork::showBanner(const std::string& adUnitId) {
    // One strip per app: a show asked for before the banner exists applies once it has loaded.
    bannerWanted_ = true;
    refreshBanner();
}

void HouseAdNetwork::hideBanner(const std::string& adUnitId) {
    bannerWanted_ = false;
    refreshBanner();
}

void HouseAdNetwork::refreshBanner() {
    bool visible = bannerCreated_ && bannerLoaded_ && bannerWanted_;
    // Acts only on a change, so repeated showBanner calls don't report revenue twice. Hiding the
    // strip and showing it again does report it again.
    if (visible == bannerVisible_) return;
    bannerVisible_ = visible;
    if (panels_.banner) panels_.banner->setActive(visible);
    if (visible) {
        AdInfo info = infoFor(AdFormat::Banner, bannerId_, "");
        post([this, info] {
            if (auto& cb = callbacks_[AdFormat::Banner].onRevenuePaid) cb(info.adUnitId, info);
        });
    }
}

void HouseAdNetwork::update(double now) {
    now_ = now;
    // Due timers, in due order; a timer may start others, which wait for a later update.
    std::vector<Timed> due;
    for (auto it = timers_.begin(); it != timers_.end();) {
        // The small tolerance keeps a rounding error in now_ + seconds from pushing a timer to the
        // next update.
        if (it->due <= now_ + 1e-9) { due.push_back(std::move(*it)); it = timers_.erase(it); }
        else ++it;
    }
    // Stable, so timers due at the same moment run in the order they were started.
    std::stable_sort(due.begin(), due.end(), [](const Timed& a, const Timed& b) { return a.due < b.due; });
    for (auto& t : due) t.fn();

    if (!showing_.empty() && showing_.front().format == AdFormat::Rewarded) {
        Showing& sh = showing_.front();
        double elapsed = now_ - sh.started;
        // Tested before the reward, so an ad marked to end early never pays out, even when one
        // long frame jumps past the full countdown. With a countdown of 3 it ends at 1.5 seconds.
        if (sh.endsEarly && !sh.rewarded && elapsed >= settings_.rewardCountdown / 2) {
            closeShowing(false);
        } else if (!sh.rewarded) {
            // The text rounds up: 2.2 seconds into a countdown of 3 leaves 0.8 and reads 1, so it
            // doesn't show 0 while time remains.
            if (elapsed >= settings_.rewardCountdown) grantReward();
            else if (Text* t = textNamed(panelOf(AdFormat::Rewarded), "adCountdown"))
                t->text = "Reward in " + std::to_string(static_cast<int>(std::ceil(settings_.rewardCountdown - elapsed)));
        }
    }

    // Callbacks queued so far; those they queue in turn arrive at the next update.
    std::deque<std::function<void()>> batch;
    // Swapping leaves queue_ empty for what the handlers post, so a handler that reloads at once
    // can't keep this loop running. Results posted by the timers above are in this batch and go
    // out in the same update.
    batch.swap(queue_);
    for (auto& fn : batch) fn();
}

}  // namespace eng::sdk
