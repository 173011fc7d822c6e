/*
 * Plays random gestures drawn from a seed on the running game and stops at the first sign of
 * trouble: a logged error, a quit, an exception, or a screen that does not hold the input alone. A
 * gesture goes first into a script on disk, then into the engine's input frame by frame, and the
 * invariants are checked after it. At intervals and at the end, a round trip goes home, opens a
 * level by its button and plays its stored solution. Setup has to run first, since it collects the
 * layers and solutions used later. The script's descriptor, the seed and the gesture number also
 * sit in globals, so that a fatal-signal handler can close the script and name the gesture.
 */
#include "game/shell/monkey.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <map>
#include <random>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/scenefile/loader.h"
#include "engine/physics/physics.h"
#include "engine/scenefile/resources.h"
#include "engine/core/runtime.h"
#include "engine/scenefile/script.h"
#include "engine/draw/sprite.h"
#include "engine/platform/store.h"
#include "engine/ui/ui.h"
#include "game/erase/mask_finger.h"
#include "game/framework/level.h"
#include "game/shell/main_ui.h"
#include "game/ui/level_select.h"

#if defined(__SANITIZE_ADDRESS__)
// GCC announces AddressSanitizer with a macro and Clang answers through __has_feature, so both are
// asked. A build with only another sanitizer is not detected here and takes the plain signal set.
#define TRICKBOX_MONKEY_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TRICKBOX_MONKEY_SANITIZED 1
#endif
#endif
#ifdef TRICKBOX_MONKEY_SANITIZED
#include <sanitizer/common_interface_defs.h>
#endif

namespace {

using json = nlohmann::json;
using eng::Vec2;

// Gesture positions, the layer test and the probe grid are all in these units, so a change of the
// logical screen size has to be made here too.
constexpr float kW = 720, kH = 1280;   // logical screen
constexpr int kHomePresses = 12;       // "a few taps" from anywhere to the home page
constexpr int kPressSettle = 45;       // frames after a way-out press (dialogs animate)

// ---- The journal: the run so far as a gesture script, kept closable from a crash ----

// Written as it goes, so a crash or a sanitizer report still leaves a script that replays
// up to it; the fatal-signal path only closes the array, which is async-signal-safe.
int gJournalFd = -1;
// Volatile because the signal handler reads it while the main loop writes it. It stays -1 during
// setup.
volatile long gEventIndex = -1;
uint64_t gSeed = 0;
// A fixed buffer, so the crash path can print the path without touching a std::string. A path of
// more than 1023 characters is cut in the message only; the file itself is opened under the full
// path.
char gJournalPath[1024] = {};

// write() may take only part of the buffer, so the loop goes on from where it stopped. An error
// ends it silently, so a full disk shortens the script without stopping the run.
void writeAll(int fd, const char* s, size_t n) {
    while (n > 0) {
        ssize_t w = ::write(fd, s, n);
        if (w <= 0) return;
        s += w;
        n -= static_cast<size_t>(w);
    }
}
void writeStr(int fd, const char* s) { writeAll(fd, s, std::strlen(s)); }

// Digits of a number without the allocator, for the crash path.
void writeNum(int fd, unsigned long long v) {
    // The largest 64-bit number has 20 digits, so 24 bytes hold it with its terminator.
    char buf[24];
    int i = 23;
    buf[i] = 0;
    // Fills the buffer from the right: 305 puts '5' at index 22, '0' at 21 and '3' at 20, and
    // printing starts at 20. The do-while runs once even for 0, which therefore prints as "0".
    do buf[--i] = static_cast<char>('0' + v % 10), v /= 10; while (v && i > 0);
    writeStr(fd, buf + i);
}

// Runs inside a signal handler or the sanitizer's death callback, so it may use only
// async-signal-safe calls: no allocation, no stdio, no locks.
void closeJournalOnDeath() {
    if (gJournalFd < 0) return;
    writeStr(gJournalFd, "\n]\n");
    ::close(gJournalFd);
    // Makes a second call return at once. A sanitizer death can come here by its callback and
    // again by SIGABRT, and a second closing bracket would spoil the JSON.
    gJournalFd = -1;
    writeStr(2, "monkey: died after gesture ");
    // A death during setup, while the index is still -1, is reported as gesture 0.
    writeNum(2, static_cast<unsigned long long>(gEventIndex < 0 ? 0 : gEventIndex));
    writeStr(2, " (seed ");
    writeNum(2, gSeed);
    writeStr(2, "); replay: ");
    writeStr(2, gJournalPath);
    writeStr(2, "\n");
}

// Restores the default action and raises the signal again, so the process still ends by the
// original signal and its parent sees a crash, not a normal exit.
void onFatalSignal(int sig) {
    closeJournalOnDeath();
    std::signal(sig, SIG_DFL);
    std::raise(sig);
}

// Between calls the file is a JSON array that lacks only its closing bracket, which is why the
// crash path can complete it with one short write. add() and finish() do nothing while no file is
// open.
class Journal {
public:
    bool open(const std::string& path) {
        fd_ = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (fd_ < 0) return false;
        path_ = path;
        // The path is stored before the descriptor is published, so a handler that finds
        // gJournalFd set also finds the path to print.
        std::snprintf(gJournalPath, sizeof gJournalPath, "%s", path.c_str());
        gJournalFd = fd_;
        writeStr(fd_, "[");
        return true;
    }
    void add(const json& step) {
        if (fd_ < 0) return;
        // The comma goes before a step, not after it, so the text never ends in a dangling comma
        // if the run dies between two steps. The line goes out in unbuffered writes, with nothing
        // left in memory to lose.
        std::string line = (first_ ? "\n" : ",\n") + step.dump();
        first_ = false;
        writeAll(fd_, line.data(), line.size());
    }
    // Keeps the script (a failure) or removes it (a clean run).
    void finish(bool keep) {
        if (fd_ < 0) return;
        // Withdrawn from the crash path before the bracket is written; otherwise a death from here
        // on could close the array twice.
        gJournalFd = -1;
        writeStr(fd_, "\n]\n");
        ::close(fd_);
        fd_ = -1;
        if (!keep) ::unlink(path_.c_str());
    }
    // Covers an exit that skipped finish(), and keeps the script then. After an explicit finish()
    // the descriptor is -1 and this does nothing.
    ~Journal() { finish(true); }

private:
    int fd_ = -1;
    bool first_ = true;
    std::string path_;
};

// ---- Reading the screen ----

struct RawEvent {
    int frame;
    const char* kind;  // down, move, up, touchDown, touchMove, touchUp
    Vec2 pos;
    int id = 0;
};

bool isTouch(const char* kind) { return std::strncmp(kind, "touch", 5) == 0; }

// A full-screen widget that takes presses: a screen or a dialog's backdrop.
bool layerShaped(const eng::Node& n) {
    // The half-pixel tolerance lets a rectangle that rounding leaves just short of the edge still
    // count as full-screen. Whether the widget is active or enabled is not asked here;
    // liveLayers() tests that each time.
    auto* r = n.get<eng::UiRect>();
    if (!r) return false;
    Vec2 mn, mx;
    r->screenRect(mn, mx);
    if (mn.x > 0.5f || mn.y > 0.5f || mx.x < kW - 0.5f || mx.y < kH - 0.5f) return false;
    auto* img = n.get<eng::UiImage>();
    return n.get<eng::Button>() || (img && img->raycastTarget);
}

// Same walk as the UI's hit test: canvases by sorting order, then tree order.
std::vector<eng::Node*> hitOrder(eng::Scene& scene) {
    std::vector<std::pair<int, eng::Node*>> canvases;
    for (eng::Node* r : scene.roots())
        r->visitMutable([&](eng::Node& n) {
            if (auto* c = n.get<eng::Canvas>()) canvases.push_back({c->sortingOrder, &n});
        });
    // The sort is stable so that canvases of equal order keep their tree order. Later entries are
    // drawn on top, and the callers that take back() as the topmost layer depend on this.
    std::stable_sort(canvases.begin(), canvases.end(), [](auto& a, auto& b) { return a.first < b.first; });
    std::vector<eng::Node*> out;
    for (auto& c : canvases) c.second->visitMutable([&](eng::Node& n) { out.push_back(&n); });
    return out;
}

// A node counts as being within itself, and a null n gives false.
bool within(const eng::Node* n, const eng::Node* root) {
    for (; n; n = n->parent())
        if (n == root) return true;
    return false;
}

Vec2 centreOf(const eng::UiRect& r) {
    Vec2 mn, mx;
    r.screenRect(mn, mx);
    return (mn + mx) * 0.5f;
}

Vec2 clampToScreen(Vec2 p) { return {std::clamp(p.x, 0.0f, kW), std::clamp(p.y, 0.0f, kH)}; }

// Half-pixel steps keep the journal short and replay exact.
Vec2 snap(Vec2 p) {
    p = clampToScreen(p);
    // Doubling, rounding and halving gives the nearest half: 100.3 becomes 200.6, then 201, then
    // 100.5. Halves have an exact binary form, so the position read back from the script equals
    // the one played.
    return {std::round(p.x * 2) / 2, std::round(p.y * 2) / 2};
}

eng::Bounds worldBoundsOf(const eng::Node& n) {
    // The collider comes first because it is what a press on a level object has to meet; the
    // sprite's bounds stand in when there is no valid collider. With neither, a default Bounds is
    // returned and the caller tests its valid flag.
    if (auto* c = n.get<eng::Collider>()) {
        eng::Bounds b = c->worldBounds();
        if (b.valid) return b;
    }
    if (auto* sr = n.get<eng::SpriteRenderer>(); sr && sr->sprite) return sr->worldBounds();
    return {};
}

class Monkey {
public:
    Monkey(eng::Runtime& rt, eng::ScriptHost& host, const MonkeyOptions& o)
        : rt_(rt), host_(host), o_(o), rng_(o.seed ^ 0x9E3779B97F4A7C15ull) {}

    MonkeyResult run() {
        say_ = o_.say ? o_.say : [](const std::string& s) { std::printf("%s\n", s.c_str()); };
        gSeed = o_.seed;
        // The journal is opened before the crash hooks go in, so the handler has a file to close.
        // If it cannot be opened, the run ends before any gesture is played.
        if (!journal_.open(o_.failScript)) {
            res_.exitCode = 1;
            res_.failure = "cannot write " + o_.failScript;
            return res_;
        }
        installCrashHooks();
        journal_.add({{"wait", 0},
                      {"comment", "monkey seed " + std::to_string(o_.seed) + "; replay on a fresh data folder: trickbox --headless " +
                                      o_.replayFlags + " --play " + o_.failScript}});
        try {
            setUp();
            for (long i = 0; i < o_.events && res_.exitCode == 0; ++i) {
                // Set before the gesture is played, so a crash in the middle of it names this
                // gesture and not the one before.
                gEventIndex = i;
                res_.events = i + 1;
                gesture();
                if (!check(i)) break;
                // The last gesture is left out because a final round trip follows the loop anyway.
                // With 1000 events and checkEvery 250, trips follow gestures 250, 500 and 750
                // here, and 1000 below. With checkEvery 0 only the final trip is made.
                if (o_.checkEvery > 0 && (i + 1) % o_.checkEvery == 0 && i + 1 < o_.events && !roundTrip(i)) break;
                if ((i + 1) % 10000 == 0) progress();
            }
            if (res_.exitCode == 0) roundTrip(res_.events - 1);
        } catch (const Failure&) {
        } catch (const std::exception& e) {
            // An exception from the game becomes an ordinary recorded failure, so the journal is
            // still closed and kept and the replay command is still printed. A Failure needs
            // nothing more, as failNow() recorded it before throwing.
            fail(res_.events - 1, std::string("the game threw: ") + e.what(), false);
        }
        uninstallCrashHooks();
        journal_.finish(res_.exitCode != 0);
        if (res_.exitCode) {
            say_("monkey: FAILED after gesture " + std::to_string(res_.failedAt) + " (seed " + std::to_string(o_.seed) +
                 "): " + res_.failure);
            say_("monkey: replay on a fresh data folder: trickbox --headless " + o_.replayFlags + " --play " +
                 o_.failScript);
        }
        return res_;
    }

private:
    // An empty tag that unwinds to run() from any depth; the details are already in res_. It does
    // not derive from std::exception, so it cannot be taken for an error thrown by the game.
    struct Failure {};

    [[noreturn]] void failNow(long at, const std::string& why) {
        fail(at, why, true);
        throw Failure{};
    }
    void fail(long at, const std::string& why, bool) {
        // The first failure wins, so a later one cannot replace the cause or its gesture number.
        if (res_.exitCode) return;
        res_.exitCode = 1;
        res_.failedAt = at;
        res_.failure = why;
        // The reason becomes the script's last step, which works only because run() closes the
        // journal after the failure has been recorded.
        journal_.add({{"wait", 0}, {"comment", "the monkey's check failed here: " + why}});
    }

    // Under the sanitizers their own handlers report the fault and then call the death
    // callback; a UBSan report reaches SIGABRT with UBSAN_OPTIONS=abort_on_error=1.
#ifdef TRICKBOX_MONKEY_SANITIZED
    static constexpr int kFatal[] = {SIGABRT};
#else
    static constexpr int kFatal[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
#endif
    static void installCrashHooks() {
        for (int sig : kFatal) std::signal(sig, onFatalSignal);
#ifdef TRICKBOX_MONKEY_SANITIZED
        __sanitizer_set_death_callback(closeJournalOnDeath);
#endif
    }
    // Goes back to the default actions, not to handlers that may have been installed before the
    // run.
    static void uninstallCrashHooks() {
        for (int sig : kFatal) std::signal(sig, SIG_DFL);
#ifdef TRICKBOX_MONKEY_SANITIZED
        __sanitizer_set_death_callback(nullptr);
#endif
    }

    void progress() {
        say_("monkey: " + std::to_string(res_.events) + " gestures, " + std::to_string(res_.levelsVisited.size()) +
             " levels visited, " + std::to_string(res_.roundTrips) + " round trips won");
    }

    // ---- What the game is made of ----

    void setUp() {
        Mn_Main_UI* ui = Mn_Main_UI::instance;
        if (!ui || !ui->levelToPlay) failNow(-1, "the main scene has no shell or level container");
        container_ = ui->levelToPlay;
        // Every full-screen widget, live or not. One without children is the backdrop of
        // its parent's screen (the settings blur, an ad's backdrop).
        for (eng::Node* n : hitOrder(rt_.scene))
            if (layerShaped(*n)) {
                // Reports and comparisons use the root, so a press on a dialog's buttons, which
                // are siblings of its childless backdrop, still counts as a press on that dialog.
                eng::Node* root = n->children().empty() && n->parent() ? n->parent() : n;
                layers_.push_back({n, root});
            }
        // Without a level select bars_ stays null and oneScreen() skips its test of the in-level
        // bars.
        if (eng::Node* bars = ui->chooseLvl ? ui->chooseLvl->node() : nullptr) bars_ = bars;
        // Every level's solution, in container order (the play order).
        for (const PlayOrderEntry& entry : ReadPlayOrder(rt_.resources.loadText("levels/order"))) {
            const std::string& line = entry.path;
            json doc = eng::parseJsonFile(rt_.resources.resolve(line, ".json"));
            // A level file without a solution array still gets an entry with no steps, which keeps
            // solutions_ in line with the container's children.
            json steps = json::array();
            if (doc.contains("solution") && doc["solution"].is_array())
                for (auto& s : doc["solution"])
                    if (!(s.is_object() && s.contains("level"))) steps.push_back(s);  // entered by its button instead
            solutions_.push_back({line, steps});
        }
        // From here on one index serves for the container's child, its solution, its checked_ flag
        // and its strip button, so unequal lengths would pair levels with the wrong solutions.
        if (static_cast<int>(solutions_.size()) != container_->childCount())
            failNow(-1, "the play order and the level container differ in length");
        checked_.assign(solutions_.size(), false);
        // Errors logged before the run form the baseline; check() fails only on errors added after
        // this point.
        errorsSeen_ = countErrors();
    }

    // Holds plain pointers gathered once in setUp(), so the nodes have to stay alive for the whole
    // run, and a full-screen widget created later is not known as a layer.
    struct Layer {
        eng::Node* node;  // the full-screen widget
        eng::Node* root;  // the screen it stands for
    };

    // Keeps the order of layers_, so back() is the topmost live layer. The pointers lead into that
    // vector, which must therefore not grow once setUp() is done.
    std::vector<const Layer*> liveLayers() const {
        std::vector<const Layer*> out;
        for (auto& l : layers_) {
            if (!l.node->activeInHierarchy()) continue;
            auto* b = l.node->get<eng::Button>();
            auto* img = l.node->get<eng::UiImage>();
            if ((b && b->enabled()) || (img && img->enabled() && img->raycastTarget)) out.push_back(&l);
        }
        return out;
    }

    // Gives the first active child in container order, or -1 when no level is active.
    int activeLevelIndex() const {
        for (int i = 0; i < container_->childCount(); ++i)
            if (container_->child(i)->activeInHierarchy()) return i;
        return -1;
    }

    // A live level whose script runs: the level screen.
    bool levelPlaying() const {
        int i = activeLevelIndex();
        if (i < 0) return false;
        auto* level = container_->child(i)->get<Level>();
        return level && level->enabled();
    }

    std::string screenName() const {
        auto live = liveLayers();
        if (!live.empty()) return live.back()->root->name;
        return levelPlaying() ? "level" : "nothing";
    }

    // Buttons a press at their centre reaches.
    std::vector<eng::Button*> reachableButtons() {
        std::vector<eng::Button*> out;
        for (eng::Node* r : rt_.scene.roots())
            r->visitMutable([&](eng::Node& n) {
                auto* b = n.get<eng::Button>();
                auto* rect = n.get<eng::UiRect>();
                if (!b || !rect || !b->enabled() || !b->interactable || !n.activeInHierarchy()) return;
                // The real hit test decides, so a button whose centre is covered by something else
                // is left out even if its edges still show.
                if (rt_.scene.ui.hitTest(rt_.scene, centreOf(*rect)) == b) out.push_back(b);
            });
        return out;
    }

    eng::Button* reachable(const std::string& name) {
        for (eng::Button* b : reachableButtons())
            if (b->node()->name == name) return b;
        return nullptr;
    }

    std::vector<eng::Node*> levelNodes() {
        std::vector<eng::Node*> out;
        int i = activeLevelIndex();
        if (i < 0) return out;
        container_->child(i)->visitMutable([&](eng::Node& n) {
            if (n.activeInHierarchy() && (n.get<eng::Collider>() || n.get<eng::SpriteRenderer>())) out.push_back(&n);
        });
        return out;
    }

    size_t countErrors() const {
        size_t n = 0;
        for (auto& l : rt_.scene.log.lines())
            if (l.level == eng::Log::Level::Error) ++n;
        return n;
    }

    // ---- The invariants ----

    bool check(long at) {
        // Quitting is tested first because play() returns early on a quit and leaves it to this
        // check to report it.
        if (rt_.scene.quitRequested) failNow(at, "the game quit");
        size_t errors = countErrors();
        // The baseline is not moved up, since the first new error ends the run. The loop below
        // ends on the latest error in the log, and that one is quoted. This method returns true or
        // throws; it does not return false.
        if (errors > errorsSeen_) {
            std::string text;
            for (auto& l : rt_.scene.log.lines())
                if (l.level == eng::Log::Level::Error) text = l.text;
            failNow(at, "the game logged an error: " + text);
        }
        std::string screen = screenName();
        res_.screens.insert(screen);
        if (int i = activeLevelIndex(); i >= 0) res_.levelsVisited.insert(i);
        if (std::string why = oneScreen(); !why.empty()) failNow(at, why + " (screen " + screen + ")");
        return true;
    }

    // Exactly one screen takes input: the top live full-screen layer, or with none up the
    // level being played. Every press then lands in the top layer's screen (or on something
    // drawn over every screen, like the banner), never in another live layer's screen nor on
    // the in-level bars; touches are not claimed by widgets, so no pinch zoom may run under it.
    std::string oneScreen() {
        // An empty result means the rule holds; otherwise the text says how it is broken, and
        // check() adds the screen's name.
        auto live = liveLayers();
        if (live.empty()) {
            if (!levelPlaying()) return "no screen takes input: no full-screen layer is up and no level is playing";
            Mn_Main_UI* ui = Mn_Main_UI::instance;
            if (ui && ui->homeButton && !reachable(ui->homeButton->node()->name))
                return "a level is playing but its home button cannot be pressed";
            return "";
        }
        const Layer* top = live.back();
        // A level may run on under a layer (the settings panel does not pause it) but must
        // feel nothing: presses are the layer's, and nothing that reads raw touches may run.
        if (int i = activeLevelIndex(); i >= 0) {
            std::string pinched;
            container_->child(i)->visitMutable([&](eng::Node& n) {
                if (auto* z = n.get<ZoomObj>(); z && z->isRunning() && pinched.empty()) pinched = n.name;
            });
            if (!pinched.empty())
                return "level " + std::to_string(i + 1) + "'s pinch zoom on \"" + pinched + "\" runs under \"" +
                       top->root->name + "\"";
        }
        for (int gx = 0; gx < 6; ++gx)
            for (int gy = 0; gy < 8; ++gy) {
                // Probes the centres of 6 by 8 cells of 120 by 160 units, from (60, 80) to (660,
                // 1200). A gap or foreign widget that lies between these 48 points goes unnoticed.
                Vec2 p{(gx + 0.5f) * kW / 6, (gy + 0.5f) * kH / 8};
                eng::Component* hit = rt_.scene.ui.hitTest(rt_.scene, p);
                if (!hit) return "a press at (" + std::to_string(int(p.x)) + ", " + std::to_string(int(p.y)) +
                                 ") reaches no widget although \"" + top->node->name + "\" covers the screen";
                eng::Node* h = hit->node();
                if (within(h, top->root)) continue;
                // A hit in another live layer is a fault unless the top screen sits inside that
                // layer's tree, as with a dialog that is a child of the screen below it. A widget
                // that belongs to no live layer passes this test.
                for (const Layer* l : live)
                    if (l != top && within(h, l->root) && !within(top->root, l->root))
                        return "\"" + h->name + "\" of \"" + l->root->name + "\" takes presses while \"" +
                               top->root->name + "\" is on top";
                if (bars_ && within(h, bars_))
                    return "the level bar's \"" + h->name + "\" takes presses while \"" + top->root->name + "\" is up";
            }
        return "";
    }

    // ---- Gestures ----

    float uni(float a, float b) { return std::uniform_real_distribution<float>(a, b)(rng_); }
    // Both ends are included, so pick(0, 99) has 100 outcomes. An index needs size - 1 as its
    // upper end, and the list must not be empty.
    int pick(int a, int b) { return std::uniform_int_distribution<int>(a, b)(rng_); }
    bool chance(double p) { return std::uniform_real_distribution<double>(0, 1)(rng_) < p; }

    // Mostly on something that reacts: a live button, a level node; sometimes anywhere.
    Vec2 somewhere() {
        // One draw covers all three cases: 45% a button, 35% a level node, 20% anywhere. With no
        // button to press, a draw below 0.45 falls through to the next test, so level nodes then
        // get 80%.
        double r = uni(0, 1);
        if (r < 0.45) {
            auto buttons = reachableButtons();
            if (!buttons.empty()) {
                eng::Button* b = buttons[pick(0, static_cast<int>(buttons.size()) - 1)];
                Vec2 mn, mx;
                b->node()->get<eng::UiRect>()->screenRect(mn, mx);
                // 0.35 of the full size on either side keeps the press in the middle 70%. A button
                // 100 wide centred on x = 200 is pressed between 165 and 235, not near its edge at
                // 150 or 250.
                Vec2 c = (mn + mx) * 0.5f, half = (mx - mn) * 0.35f;
                return snap({c.x + uni(-half.x, half.x), c.y + uni(-half.y, half.y)});
            }
        }
        if (r < 0.8) {
            auto nodes = levelNodes();
            if (!nodes.empty()) {
                eng::Node* n = nodes[pick(0, static_cast<int>(nodes.size()) - 1)];
                eng::Bounds b = worldBoundsOf(*n);
                eng::Vec3 w = b.valid ? b.center() : n->position();
                if (b.valid) {
                    eng::Vec3 s = b.size() * 0.3f;
                    w = {w.x + uni(-s.x, s.x), w.y + uni(-s.y, s.y), 0};
                }
                // A node outside the camera's view is still a valid choice: snap() moves the point
                // to the nearest screen edge.
                return snap(rt_.scene.camera.worldToScreen(w).xy());
            }
        }
        return snap({uni(0, kW), uni(0, kH)});
    }
    Vec2 near(Vec2 p, float reach) { return snap({p.x + uni(-reach, reach), p.y + uni(-reach, reach)}); }

    std::vector<RawEvent> path(Vec2 from, const std::vector<Vec2>& pts, int perFrame, bool fastRelease) {
        std::vector<RawEvent> ev{{0, "down", from}};
        // The press counts as the first event of frame 0. With perFrame 4 and five points, three
        // moves share frame 0 with the press, two fall in frame 1, and the release comes in frame
        // 2, or in frame 1 with fastRelease.
        int f = 0, queued = 1;
        for (Vec2 p : pts) {
            if (queued >= perFrame) ++f, queued = 0;
            ev.push_back({f, "move", p});
            ++queued;
        }
        ev.push_back({fastRelease ? f : f + 1, "up", pts.empty() ? from : pts.back()});
        return ev;
    }

    // One random gesture with its settle time, played and journaled as one raw step.
    void gesture() {
        std::vector<RawEvent> ev;
        // The thresholds are cumulative: 28% taps, 12% clicks, 14% drags, 8% each for scrubs,
        // strokes, holds and pinches, and 7% each for two held fingers and plain waiting. Moving
        // one threshold changes the share of both neighbours.
        int weight = pick(0, 99);
        Vec2 a = somewhere();
        if (weight < 28) {  // tap
            ev = {{0, "down", a}, {pick(1, 8), "up", a}};
        } else if (weight < 40) {  // a click inside one frame
            // Press and release reach the input before the same step, so the game has to notice a
            // pointer that is already up again when the frame runs.
            ev = {{0, "down", a}, {0, "up", a}};
        } else if (weight < 54) {  // drag
            Vec2 b = chance(0.5) ? somewhere() : near(a, 300);
            int n = pick(3, 40);
            std::vector<Vec2> pts;
            for (int i = 1; i <= n; ++i) pts.push_back(snap(a + (b - a) * (float(i) / n)));
            ev = path(a, pts, chance(0.2) ? 4 : 1, chance(0.3));
        } else if (weight < 62) {  // scrub: rows back and forth
            float w = uni(60, 320), h = uni(40, 240);
            int rows = pick(2, 7);
            std::vector<Vec2> pts;
            for (int r = 0; r < rows; ++r) {
                // Spreads the rows evenly around the start point: with h = 120 and 4 rows they lie
                // at -60, -20, 20 and 60.
                float y = a.y - h / 2 + h * r / std::max(1, rows - 1);
                float x0 = a.x - w / 2, x1 = a.x + w / 2;
                // Odd rows run right to left, so each row starts on the side where the last one
                // ended and the finger sweeps without jumping back.
                if (r % 2) std::swap(x0, x1);
                for (int k = 0; k <= 8; ++k) pts.push_back(snap({x0 + (x1 - x0) * k / 8, y}));
            }
            ev = path(a, pts, pick(1, 3), chance(0.3));
        } else if (weight < 70) {  // stroke along a few random points
            std::vector<Vec2> corners{a};
            for (int k = pick(2, 5); k > 0; --k) corners.push_back(near(corners.back(), 250));
            std::vector<Vec2> pts;
            for (size_t k = 1; k < corners.size(); ++k)
                for (int j = 1; j <= 6; ++j) pts.push_back(snap(corners[k - 1] + (corners[k] - corners[k - 1]) * (j / 6.0f)));
            ev = path(a, pts, 1, chance(0.3));
        } else if (weight < 78) {  // hold
            ev = {{0, "down", a}, {pick(20, 180), "up", a}};
        } else if (weight < 85) {  // two fingers held
            Vec2 b = chance(0.5) ? somewhere() : near(a, 200);
            // The second finger lands at most 4 frames after the first and the hold lasts at least
            // 20, so the events below are already in frame order, as play() needs.
            int second = chance(0.5) ? 0 : pick(1, 4), n = pick(20, 150);
            ev = {{0, "touchDown", a, 1}, {second, "touchDown", b, 2}, {n, "touchUp", a, 1},
                  {n + (chance(0.5) ? 0 : pick(1, 6)), "touchUp", b, 2}};
        } else if (weight < 93) {  // pinch in or out
            // These are distances from the middle to each finger, so the fingers are twice as far
            // apart. From 100 to 200 over 10 frames, frame 5 has d = 150 and a gap of 300, unless
            // a screen edge stops a finger.
            float d0 = uni(40, 300), d1 = uni(40, 300);
            int n = pick(5, 40);
            ev = {{0, "touchDown", snap({a.x - d0, a.y}), 1}, {0, "touchDown", snap({a.x + d0, a.y}), 2}};
            float d = d0;
            for (int i = 1; i <= n; ++i) {
                d = d0 + (d1 - d0) * (float(i) / n);
                ev.push_back({i, "touchMove", snap({a.x - d, a.y}), 1});
                ev.push_back({i, "touchMove", snap({a.x + d, a.y}), 2});
            }
            ev.push_back({n + 1, "touchUp", snap({a.x - d, a.y}), 1});
            ev.push_back({n + 1, "touchUp", snap({a.x + d, a.y}), 2});
        }  // else: the player waits and watches
        int last = 0;
        for (auto& e : ev) last = std::max(last, e.frame);
        // About one gesture in eight gets a long pause, so timers and animations can finish; the
        // rest follow closely and interrupt them.
        int settle = chance(0.12) ? pick(30, 270) : pick(1, 20);
        // The extra 1 is the frame of the last event itself. A tap released in frame 8 with a
        // settle of 20 runs 29 frames, 0 to 28.
        play(ev, last + 1 + settle);
    }

    // Plays events at their frames, one fixed step per frame, as a raw script step does.
    void play(const std::vector<RawEvent>& ev, int frames) {
        json raw = json::array();
        for (auto& e : ev) {
            json item = {e.frame, e.kind, e.pos.x, e.pos.y};
            if (isTouch(e.kind)) item.push_back(e.id);
            raw.push_back(item);
        }
        // Written before the first frame is stepped, so a gesture that kills the game is already
        // in the script.
        journal_.add({{"raw", raw}, {"frames", frames}});
        eng::Input& in = rt_.scene.input;
        size_t next = 0;
        for (int f = 0; f < frames; ++f) {
            // Events have to be sorted by frame. One that is out of order would never match f
            // again and would hold back everything after it.
            for (; next < ev.size() && ev[next].frame == f; ++next) {
                const RawEvent& e = ev[next];
                std::string k = e.kind;
                if (k == "down") in.pointerDown(e.pos);
                else if (k == "move") in.pointerMove(e.pos);
                else if (k == "up") in.pointerUp(e.pos);
                else if (k == "touchDown") in.touchDown(e.id, e.pos);
                else if (k == "touchMove") in.touchMove(e.id, e.pos);
                else if (k == "touchUp") in.touchUp(e.id, e.pos);
            }
            rt_.step();
            // Looked up every frame, since a level can start and end within one gesture and
            // check() sees only the last state.
            if (int i = activeLevelIndex(); i >= 0) res_.levelsVisited.insert(i);
            if (rt_.scene.quitRequested) return;
        }
    }

    // Press in frame 0, release in frame 1, then the settle time: the default of 45 makes 47
    // frames. As it goes through play(), the tap is journaled like a random gesture.
    void tapAt(Vec2 p, int settle) { play({{0, "down", snap(p)}, {1, "up", snap(p)}}, 2 + settle); }
    void press(eng::Button* b, int settle = kPressSettle) { tapAt(centreOf(*b->node()->get<eng::UiRect>()), settle); }

    // ---- The round trip: home, the level again from its button, its solution ----

    bool homeIsUp() {
        Mn_Main_UI* ui = Mn_Main_UI::instance;
        auto live = liveLayers();
        // Compares the layer's own node, not its root, so homeScene has to be the full-screen
        // widget itself.
        return ui && ui->homeScene && !live.empty() && live.back()->node == ui->homeScene;
    }

    // The way out of each screen, in the order a player would look for it.
    // `forward`: also the buttons that leave the screen for another (next level, home).
    eng::Button* wayOut(bool forward) {
        static const char* const kWayOut[] = {"adCloseButton",   "okButton", "noThanksBtn",  "closeHelpButton",
                                              "closeEndGameBtn", "blur",     "goNextLvlBtn", "homeButton"};
        for (const char* name : kWayOut) {
            // Once a level has just been opened, these two would leave it again, so the caller
            // that only clears greeting dialogs passes false.
            if (!forward && (std::strcmp(name, "goNextLvlBtn") == 0 || std::strcmp(name, "homeButton") == 0)) continue;
            if (eng::Button* b = reachable(name)) return b;
        }
        return nullptr;
    }

    bool goHome(long at) {
        // A wait uses up one of the 12 tries just as a press does, so a screen that offers no way
        // out is given up after 12 waits of 90 frames.
        for (int presses = 0; presses < kHomePresses; ++presses) {
            if (homeIsUp()) return true;
            if (eng::Button* b = wayOut(true)) press(b);
            else play({}, 90);  // nothing to press yet: an ad counting down, a dialog on its way
            check(at);
        }
        return homeIsUp();
    }

    bool roundTrip(long at) {
        Mn_Main_UI* ui = Mn_Main_UI::instance;
        int active = activeLevelIndex();
        // With no level active, as on the home page, the shell's last chosen level is used
        // instead.
        int current = active >= 0 ? active : ui->currentLevel;
        if (!goHome(at))
            failNow(at, "the home page is not reachable within " + std::to_string(kHomePresses) +
                            " presses (stuck on " + screenName() + ")");
        // Now the strip shows what is unlocked.
        const int count = static_cast<int>(solutions_.size());
        // Caps the stored value at the last level: with 10 levels, a stored 10 gives index 9.
        // Without a store it reads as 0, and only the first level is tried.
        const int reached = std::min(count - 1, StoredSettings::levelReached.Read(rt_.scene.store));
        int target = std::clamp(current, 0, std::max(0, reached));
        // Prefers a level whose solution has not been proven yet. With current level 4, levels 0,
        // 1 and 4 done and 6 reached, the target becomes 2. If all the reached ones are done, the
        // current one is played again.
        if (checked_[target])
            for (int i = 0; i <= reached; ++i)
                if (!checked_[i]) {
                    target = i;
                    break;
                }
        LevelButtonControl* strip = LevelButtonControl::Instance;
        if (!strip || target >= static_cast<int>(strip->LevelButtons.size()))
            failNow(at, "the home page has no button for level " + std::to_string(target + 1));
        eng::Button* button = strip->LevelButtons[target]->get<eng::Button>();
        // Turning stops after PageCount() tries, so a strip that does not respond cannot loop
        // forever. If the right page is not reached, the button test below reports it.
        for (int turns = 0; turns < strip->PageCount() && strip->PageOf(target) != strip->Page(); ++turns) {
            eng::Button* arrow = strip->PageOf(target) > strip->Page() ? strip->nextPageButton : strip->prevPageButton;
            if (!arrow || !reachable(arrow->node()->name)) break;
            press(arrow);
        }
        // As a player does, let the strip stop sliding (an arrow or a swipe of the last gesture
        // may have started it) before tapping a button on it.
        for (int f = 0; f < 90 && strip->slideAllLevel && rt_.scene.tweens.isTweening(strip->slideAllLevel); ++f)
            play({}, 1);
        // Compares the button itself and not its name, so another button of the same name cannot
        // pass for it. Without this test the press could land on whatever covers the button.
        if (!button || !button->interactable || !button->node()->get<eng::UiRect>() ||
            rt_.scene.ui.hitTest(rt_.scene, centreOf(*button->node()->get<eng::UiRect>())) != button)
            failNow(at, "level " + std::to_string(target + 1) + " (unlocked up to " + std::to_string(reached + 1) +
                            ") has no button to press on the home page");
        press(button, 10);
        // A dialog that greets the level (rate us) is closed the way a player closes it.
        for (int k = 0; k < 4 && !liveLayers().empty(); ++k) {
            if (eng::Button* b = wayOut(false)) press(b);
            else play({}, 90);
        }
        check(at);
        if (activeLevelIndex() != target || !levelPlaying())
            failNow(at, "the button of level " + std::to_string(target + 1) + " did not start it (screen " +
                            screenName() + ")");
        res_.levelsVisited.insert(target);
        const json& steps = solutions_[target].second;
        // playScript() does not go through play(), so the steps are journaled here, before they
        // run. A solution that fails or crashes is then still part of the replay.
        for (auto& s : steps) journal_.add(s);
        eng::ScriptResult r = eng::playScript(rt_, &host_, steps);
        if (r.exitCode != 0)
            failNow(at, "level " + std::to_string(target + 1) + " (" + solutions_[target].first +
                            ") is not won by its solution after a trip home: " + r.message);
        // Marked only after the win, since a failed solution has already thrown and ended the run.
        checked_[target] = true;
        ++res_.roundTrips;
        return check(at);
    }

    eng::Runtime& rt_;
    eng::ScriptHost& host_;
    // A reference, not a copy, so the options have to outlive the Monkey.
    const MonkeyOptions& o_;
    // The single source of chance: an added, removed or reordered draw changes every later gesture
    // of a given seed. The standard leaves the distributions' results to the library, so a seed
    // may play differently elsewhere, while the journal holds the actual events.
    std::mt19937_64 rng_;
    std::function<void(const std::string&)> say_;
    MonkeyResult res_;
    Journal journal_;
    eng::Node* container_ = nullptr;
    eng::Node* bars_ = nullptr;
    std::vector<Layer> layers_;
    std::vector<std::pair<std::string, json>> solutions_;
    std::vector<bool> checked_;
    size_t errorsSeen_ = 0;
};

}  // namespace

// The main scene has to be loaded and awake already, since setup looks up the shell's instance.
// The journal's descriptor, seed and gesture number are process-wide, so two runs must not
// overlap.
MonkeyResult runMonkey(eng::Runtime& rt, eng::ScriptHost& host, const MonkeyOptions& options) {
    Monkey m(rt, host, options);
    return m.run();
}
