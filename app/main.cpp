// trickbox: the game in a window, or headless for tests and tools.
#include <SDL.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "engine/scenefile/dump.h"
#include "engine/platform/launch.h"
#include "engine/scenefile/loader.h"
#include "engine/draw/render.h"
#include "engine/scenefile/resources.h"
#include "engine/core/runtime.h"
#include "engine/scenefile/script.h"
#include "engine/platform/store.h"
#include "engine/platform/window.h"
#include "game/shell/main_ui.h"
#include "game/shell/monkey.h"
#include "game/shell/script_host.h"
#if defined(__EMSCRIPTEN__)
#include "app/web_page.h"
#endif

namespace fs = std::filesystem;
using json = nlohmann::json;

namespace {

// Turns the command line into one run and its exit code. main hands the arguments to parse, which
// fills an Args or throws a UsageError, and then answers --help and a bare --events itself; other
// calls go to run. There the launch options are set first, then the window, the runtime, the scene
// and its script host are made, and one driver moves the game: the monkey, a gesture script, the
// window's loop or a plain frame loop. Outputs such as the screenshot and the scene dump are
// written from the state that driver leaves behind.
const char* kUsage = R"(usage: trickbox [options]

  --help                 this text
  --headless             no window: run the game offscreen on a fixed clock
  --frames N             stop after N updates
  --seconds S            stop after S seconds of game time, at most 86400 (headless default: 1)
  --data-dir DIR         where settings and queued analytics live (default: the user's data folder)
  --scene PATH           play a scene file instead of the game (test scenes)
  --content DIR          look for content in DIR before the game's own (repeatable; test levels)
  --screenshot FILE      write the last frame as PNG
  --size WxH             the window's size; with --headless the offscreen frame's and the
                         screenshot's (default 720x1280)
  --dump-scene FILE|-    write the live scene as JSON when the run ends
  --play FILE            play a gesture script; exit 0 when every expectation held, 1 when one
                         failed, 2 when the script is bad
  --record FILE          record this window session's input as a gesture script for --play
  --autoplay             play every level's solution in order, at human speed (no ads unless --ads)
  --offline              no network
  --seed N               seed of the game's random numbers (default 1)
  --ads ok|none|flaky    how the ad stand-in behaves (default ok)
  --events               list the analytics events waiting in the store (after the run, if any)
  --frame-times FILE     write each frame's cost as CSV: frame,update_ms,draw_ms,still (headless
                         draws every frame offscreen to time it; still = a window would not draw it)
  --monkey N             headless: N random gestures on the game, its invariants checked after each;
                         exit 1 on a failure, whose replay script goes to --monkey-script
  --monkey-every K       gestures between round trips home and back through a level's solution (100)
  --monkey-script FILE   where a failing monkey run's replay goes (default monkey-failure.json)

Without --headless a window opens; Escape on the home page or closing the window quits.
)";

using Clock = std::chrono::steady_clock;

// Signed: the result is negative when b is earlier than a, so pass the earlier time first.
double msBetween(Clock::time_point a, Clock::time_point b) {
    return std::chrono::duration<double, std::milli>(b - a).count();
}

// Headless timing: after each update the frame is drawn offscreen, so its cost shows even
// where a window would keep the last frame.
struct HeadlessFrameTimer {
    eng::FrameTimeLog log;
    std::unique_ptr<eng::RenderServer> render;
    // Asked once per update, before the draw; its answer only fills the still column, as the frame
    // is drawn either way.
    eng::StillFrames still;
    // Start of the update now being timed. Callers set it again just before their first update, so
    // loading is not charged to frame 1.
    Clock::time_point mark = Clock::now();
    int frame = 0;

    // Call once after each update, with render already set. The time since mark is the update's
    // cost, including the needsDraw check, and the draw is timed apart from it.
    void afterUpdate(eng::Scene& scene) {
        bool changed = still.needsDraw(scene);
        Clock::time_point updated = Clock::now();
        render->draw(scene);
        Clock::time_point drawn = Clock::now();
        log.add(++frame, msBetween(mark, updated), msBetween(updated, drawn), !changed);
        // Read afresh rather than reusing drawn, so the time spent writing the log row counts in
        // neither this frame nor the next.
        mark = Clock::now();
    }
};

const char* kNoDisplay =
    "trickbox: no display found; run headless instead: build/trickbox --headless --seconds 5 --screenshot out.png";

// Negative numbers and empty strings mean the option was not given, so run can tell --frames 0 (no
// updates) from no --frames at all.
struct Args {
    bool help = false, headless = false, autoplay = false, offline = false, events = false;
    int frames = -1;
    double seconds = -1;
    int width = 0, height = 0;  // --size; 0 = the default
    uint64_t seed = 1;
    std::string dataDir, scene, screenshot, dump, play, record, frameTimes, ads = "ok";
    std::vector<std::string> contentRoots;
    bool adsGiven = false;
    bool runRequested = false;  // anything beyond --events
    long monkey = -1;
    int monkeyEvery = 100;
    std::string monkeyScript = "monkey-failure.json";
};

// Thrown by parse and the two helpers inside it; main prints the text and exits with 2.
struct UsageError {
    std::string what;
};

// Stops at the first bad option. An option given twice keeps its last value, except --content,
// which collects them in order.
Args parse(int argc, char** argv) {
    Args a;
    for (int i = 1; i < argc; ++i) {
        std::string opt = argv[i], value;
        bool inlineValue = false;
        // Only arguments starting with two dashes are split, and at the first equals sign, so the
        // value may hold more of them: --dump-scene=a=b.json gives the option --dump-scene and the
        // value a=b.json.
        if (auto eq = opt.find('='); opt.rfind("--", 0) == 0 && eq != std::string::npos) {
            value = opt.substr(eq + 1);
            opt = opt.substr(0, eq);
            inlineValue = true;
        }
        // Gives the current option's value: the inline one if there is one, else the following
        // argument, which it consumes by moving i. Without an inline value a second call for the
        // same option would swallow the next option.
        auto next = [&]() -> std::string {
            if (inlineValue) return value;
            if (i + 1 >= argc) throw UsageError{opt + " needs a value"};
            return argv[++i];
        };
        // The whole text must be a number: stod reads 5 from "5x" but used is then 1, not 2, so it
        // is refused. The throw 0 lands in the same catch as stod's own exceptions, so each bad
        // value gets one message. Forms like 1e3 pass.
        auto number = [&](const std::string& v) {
            try {
                size_t used = 0;
                double d = std::stod(v, &used);
                if (used != v.size() || !std::isfinite(d) || d < 0) throw 0;
                return d;
            } catch (...) {
                throw UsageError{opt + " needs a non-negative number, not \"" + v + "\""};
            }
        };
        if (opt == "--help" || opt == "-h") a.help = true;
        else if (opt == "--headless") a.headless = true;
        else if (opt == "--frames") {
            double n = number(next());
            // The limit of 1e9 keeps the value inside an int, so the cast below is well defined.
            if (n != std::floor(n) || n > 1e9) throw UsageError{"--frames needs a whole number"};
            a.frames = static_cast<int>(n);
        } else if (opt == "--seconds") {
            // Past a day of game time the frame count would overflow and the run end at once.
            a.seconds = number(next());
            if (a.seconds > 86400) throw UsageError{"--seconds is at most 86400 (one day of game time)"};
        } else if (opt == "--data-dir") a.dataDir = next();
        else if (opt == "--scene") a.scene = next();
        else if (opt == "--content") {
            // A mistyped folder would silently play the game's own content instead.
            std::string dir = next();
            std::error_code ec;
            // With an error code the check returns false instead of throwing, so an unreadable
            // path ends as a usage error too.
            if (!fs::is_directory(dir, ec)) throw UsageError{"--content " + dir + ": no such folder"};
            a.contentRoots.push_back(dir);
        }
        else if (opt == "--screenshot") a.screenshot = next();
        else if (opt == "--size") {
            std::string v = next();
            int w = 0, h = 0;
            // rest catches trailing text: "720x1280" fills three fields and passes, "720x1280px"
            // fills four and "720" only one, so both are refused.
            char x = 0, rest = 0;
            // Big enough for any phone screen, small enough to allocate.
            if (std::sscanf(v.c_str(), "%d%c%d%c", &w, &x, &h, &rest) != 3 || (x != 'x' && x != 'X') || w < 1 ||
                h < 1 || w > 8192 || h > 8192)
                throw UsageError{"--size needs WIDTHxHEIGHT in pixels, 1 to 8192 each, not \"" + v + "\""};
            a.width = w;
            a.height = h;
        }
        else if (opt == "--dump-scene") a.dump = next();
        else if (opt == "--play") a.play = next();
        else if (opt == "--record") a.record = next();
        else if (opt == "--autoplay") a.autoplay = true;
        else if (opt == "--offline") a.offline = true;
        else if (opt == "--seed") {
            double n = number(next());
            // 1.8e19 lies just under 2 to the 64th (about 1.845e19), so the cast to uint64_t
            // cannot overflow.
            if (n != std::floor(n) || n > 1.8e19) throw UsageError{"--seed needs a whole number"};
            a.seed = static_cast<uint64_t>(n);
        } else if (opt == "--ads") {
            a.ads = next();
            // Tells an explicit "--ads ok" from the default "ok"; run turns ads off for autoplay
            // only when this is false.
            a.adsGiven = true;
            if (a.ads != "ok" && a.ads != "none" && a.ads != "flaky") throw UsageError{"--ads is ok, none or flaky"};
        } else if (opt == "--events") a.events = true;
        else if (opt == "--frame-times") a.frameTimes = next();
        else if (opt == "--monkey" || opt == "--monkey-every") {
            double n = number(next());
            if (n != std::floor(n) || n > 1e9) throw UsageError{opt + " needs a whole number"};
            if (opt == "--monkey") a.monkey = static_cast<long>(n);
            else a.monkeyEvery = static_cast<int>(n);
        } else if (opt == "--monkey-script") a.monkeyScript = next();
        else throw UsageError{"unknown option " + opt};
        // --data-dir only says where the store is, so "--events --data-dir d" still just lists
        // events, while "--events --frames 5" plays five updates first and lists afterwards.
        if (opt != "--events" && opt != "--data-dir") a.runRequested = true;
    }
    // Combinations are checked after the loop, when all options are known, so their order on the
    // command line does not matter.
    if (!a.play.empty() && a.autoplay) throw UsageError{"--play and --autoplay do not go together"};
    if (!a.record.empty() && a.headless) throw UsageError{"--record records a window session; drop --headless"};
    // A script played in a window drives frames through its own hook, which has no frame log; only
    // the window's own loop and the headless timer fill one.
    if (!a.frameTimes.empty() && !a.headless && (!a.play.empty() || a.autoplay))
        throw UsageError{"--frame-times times a window session or a headless run; add --headless"};
    if (!a.frameTimes.empty() && a.monkey >= 0) throw UsageError{"--frame-times does not time a monkey run"};
    // run relies on this check: with no scene and no script the main game is loaded, so the script
    // host the monkey dereferences exists.
    if (a.monkey >= 0 && (!a.headless || !a.play.empty() || a.autoplay || !a.scene.empty()))
        throw UsageError{"--monkey runs headless on the game alone (no --play, --autoplay or --scene)"};
    return a;
}

void listEvents(eng::Store& store) {
    for (const auto& e : store.events()) std::printf("%.3f %s %s\n", e.time, e.name.c_str(), e.paramsJson.c_str());
}

// A scene named on the command line or in a script: a file (as given, or beside the script),
// else a content resource.
std::string scenePath(const std::string& p, const std::string& scriptDir) {
    // Made absolute, so the name stays valid wherever it is used later, for instance as the first
    // step of a recorded script.
    if (fs::is_regular_file(p)) return fs::absolute(p).string();
    if (!scriptDir.empty() && fs::is_regular_file(fs::path(scriptDir) / p)) return (fs::path(scriptDir) / p).string();
    // Not a file in either place: the name goes back unchanged for the loader to look up as
    // content.
    return p;
}

// Every level's solution in play order; each starts by choosing its level and ends on the
// level-complete dialog's next button.
json autoplaySteps(eng::Runtime& rt) {
    json steps = json::array();
    int number = 0;
    for (const PlayOrderEntry& entry : ReadPlayOrder(rt.resources.loadText("levels/order"))) {
        const std::string& line = entry.path;
        // Counted before the skip below, so a level without a solution still uses up its number:
        // if the third entry has none, the fourth is still chosen as level 4.
        ++number;
        json doc = eng::parseJsonFile(rt.resources.resolve(line, ".json"));
        if (!doc.contains("solution") || !doc["solution"].is_array()) continue;
        const json& sol = doc["solution"];
        // A solution that already starts with a level step chooses its level itself; a second such
        // step in front is left out.
        if (sol.empty() || !sol[0].is_object() || !sol[0].contains("level")) steps.push_back({{"level", number}});
        for (auto& s : sol) steps.push_back(s);
        // On to the next level the way a player goes: the level-complete dialog's next button.
        steps.push_back({{"wait", 1.0}});
        steps.push_back({{"press", "goNextLvlBtn"}});
        steps.push_back({{"wait", 1.0}});
    }
    return steps;
}

// Returns 1 when something cannot be opened, loaded or written, 2 when the script file cannot be
// read, and otherwise what the monkey or the script player reports. Failures after the play only
// replace a 0, so the first failure's code survives.
int run(const Args& a) {
    // Filled in before the window, runtime and scene are made, so anything that reads these
    // options while being set up sees this run's values.
    eng::LaunchOptions& lo = eng::launchOptions();
    // A demo of the levels, not of the ads, unless asked for.
    lo.ads = a.autoplay && !a.adsGiven ? "none" : a.ads;
    lo.offline = a.offline;
    lo.seed = a.seed;
    lo.headless = a.headless;
    lo.autoplay = a.autoplay;

    // Stays null in a headless run, which later steps test. Declared before the runtime and the
    // host, so in a native build it is destroyed after both.
    std::unique_ptr<eng::Window> window;
    if (!a.headless) {
        window = std::make_unique<eng::Window>();
        // The reason is checked first, so no window is opened when a display is known to be
        // missing. A width and height of 0 ask for the default size.
        if (!eng::noDisplayReason().empty() || !window->open("Trickbox", a.width, a.height)) {
            std::puts(kNoDisplay);
            return 1;
        }
    }

    eng::RuntimeOptions ro;
    ro.headless = a.headless;
    ro.dataDir = a.dataDir;
    ro.offline = a.offline;
    ro.seed = a.seed;
    ro.realAudio = !a.headless;
    // Earlier folders win: --content A --content B searches A, then B, then the game's own, which
    // must stay last. Without --content the runtime keeps its own default.
    if (!a.contentRoots.empty()) {
        ro.contentRoots = a.contentRoots;
        ro.contentRoots.push_back(TRICKBOX_CONTENT_DIR);
    }
    // The monkey starts from a fresh game, as its replay does, and leaves the player's own alone.
    std::string monkeyData;
    // monkeyData stays empty when the user names a data folder, and the cleanup at the end tests
    // it, so a folder given by the user is not deleted. The process id keeps parallel runs apart,
    // and a leftover folder of the same name is emptied first.
    if (a.monkey >= 0 && ro.dataDir.empty()) {
        std::error_code ec;
        monkeyData = (fs::temp_directory_path(ec) / ("trickbox-monkey-" + std::to_string(::getpid()))).string();
        fs::remove_all(monkeyData, ec);
        ro.dataDir = monkeyData;
    }
#if defined(__EMSCRIPTEN__)
    // The page's loop runs on after main returns (Window::run): the runtime stays.
    eng::Runtime& rt = *new eng::Runtime(ro);
#else
    eng::Runtime rt(ro);
#endif

    // Stays JSON null unless --play or --autoplay fills it; null is not an array, so the test for
    // a leading scene step below is then false.
    json script;
    std::string scriptDir;
    if (!a.play.empty()) {
        try {
            script = eng::parseJsonFile(a.play);
        } catch (const std::exception& e) {
            std::fprintf(stderr, "trickbox: %s\n", e.what());
            return 2;
        }
        // A level file plays its solution.
        if (script.is_object() && script.contains("solution")) script = script["solution"];
        // Scenes named in the script are also looked for here, so a script and its scenes can move
        // together.
        scriptDir = fs::absolute(a.play).parent_path().string();
    }
    // A script that begins by naming a scene plays that scene instead of the game.
    bool scriptPicksScene = script.is_array() && !script.empty() && script[0].is_object() && script[0].contains("scene");
    // When false no host is made, and playScript gets a null one. If the script picks the scene,
    // nothing is loaded yet: its first step does that through sceneLoader.
    bool game = a.scene.empty() && !scriptPicksScene;

    // Declared after the runtime it is built from, so in a native build it is destroyed before it.
    std::unique_ptr<eng::ScriptHost> host;
    try {
        if (!a.scene.empty()) rt.load(scenePath(a.scene, ""));
        else if (game) LoadMainScene(rt);
        if (game) host = MakeGameScriptHost(rt);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "trickbox: %s\n", e.what());
        return 1;
    }

    eng::FrameTimeLog windowFrameTimes;
    std::unique_ptr<HeadlessFrameTimer> timer;
    if (!a.frameTimes.empty()) {
        // Creates the timer only for a headless run; from here on a non-null timer means a timed
        // headless run. The reference stays valid because the timer lives on the heap and is not
        // replaced.
        eng::FrameTimeLog& log = window ? windowFrameTimes : (timer = std::make_unique<HeadlessFrameTimer>())->log;
        // Opened before any play, so a bad path fails at once rather than after a long run.
        if (!log.open(a.frameTimes)) {
            std::fprintf(stderr, "trickbox: cannot write the frame times %s\n", a.frameTimes.c_str());
            return 1;
        }
        if (timer && !(timer->render = a.width > 0 ? eng::RenderServer::createHeadless(a.width, a.height)
                                                   : eng::RenderServer::createHeadless())) {
            std::fprintf(stderr, "trickbox: cannot draw offscreen: %s\n", SDL_GetError());
            return 1;
        }
    }

    int code = 0;
    if (a.monkey >= 0) {
        MonkeyOptions mo;
        mo.events = a.monkey;
        mo.seed = a.seed;
        mo.checkEvery = a.monkeyEvery;
        mo.failScript = a.monkeyScript;
        // Repeats what shapes the run, so a replay starts alike: seed 7 with --ads flaky gives
        // "--seed 7 --ads flaky". The content folders follow, then a shell command that makes an
        // empty data folder.
        mo.replayFlags = "--seed " + std::to_string(a.seed) + (a.adsGiven ? " --ads " + a.ads : "") +
                         (a.offline ? " --offline" : "");
        for (auto& c : a.contentRoots) mo.replayFlags += " --content " + c;
        mo.replayFlags += " --data-dir \"$(mktemp -d)\"";
        MonkeyResult r = runMonkey(rt, *host, mo);
        std::string screens;
        for (auto& s : r.screens) screens += (screens.empty() ? "" : ", ") + s;
        std::printf("monkey: %ld gestures, %zu of %d levels visited, %d round trips won, %s; screens: %s\n", r.events,
                    r.levelsVisited.size(), Mn_Main_UI::instance ? Mn_Main_UI::instance->levelToPlay->childCount() : 0,
                    r.roundTrips, r.exitCode ? "1 failure" : "0 failures", screens.c_str());
        code = r.exitCode;
    } else if (!a.play.empty() || a.autoplay) {
        if (a.autoplay) {
            try {
                // Built only now because it reads the level order and the level files through the
                // runtime's resources.
                script = autoplaySteps(rt);
            } catch (const std::exception& e) {
                std::fprintf(stderr, "trickbox: %s\n", e.what());
                return 1;
            }
        }
        eng::ScriptOptions so;
        // Only an autoplay someone can watch gets 1.5; --play scripts and headless autoplay keep
        // 1.0.
        so.humanSpeed = a.autoplay && window ? 1.5 : 1.0;
        so.sceneLoader = [&](const std::string& p) { rt.load(scenePath(p, scriptDir)); };
        if (window) so.frameHook = [&] { window->scriptedFrame(rt); };
        else if (timer) so.frameHook = [&] { timer->afterUpdate(rt.scene); };
        // Starts the clock after loading, so the first row holds only the first frame.
        if (timer) timer->mark = Clock::now();
        eng::ScriptResult res = eng::playScript(rt, host.get(), script, so);
        if (!res.message.empty()) std::fprintf(res.exitCode ? stderr : stdout, "trickbox: %s\n", res.message.c_str());
        code = res.exitCode;
        if (window && !a.screenshot.empty()) {
            // Draws once more so the picture shows the scene as the script left it, not as the
            // last hooked frame did.
            window->renderer().draw(rt.scene);
            if (!window->renderer().screenshot(a.screenshot)) code = code ? code : 1;
        }
    } else if (window) {
        eng::WindowOptions wo;
        wo.maxFrames = a.frames;
        wo.maxSeconds = a.seconds;
        wo.screenshot = a.screenshot;
        wo.recordFile = a.record;
        if (!a.frameTimes.empty()) wo.frameTimes = &windowFrameTimes;
        // Puts a scene step first in the recording, which is what a later --play looks for to load
        // that scene instead of the game.
        if (!a.scene.empty()) wo.recordPrefix.push_back({{"scene", scenePath(a.scene, "")}});
        if (game)
            wo.onEscape = [] {
                // The home page quits; elsewhere Escape does nothing, as the back button on the bars does.
                auto* ui = Mn_Main_UI::instance.get();
                // True means quit. A missing main UI or home page counts as home, so Escape can
                // still end the program then.
                return !ui || !ui->homeScene || ui->homeScene->activeInHierarchy();
            };
#if defined(__EMSCRIPTEN__)
        ExposeToPage(rt, host.get(), *window);
#endif
        window->run(rt, wo);
#if defined(__EMSCRIPTEN__)
        (void)window.release();
        (void)host.release();
        // Leaves before the screenshot, dump and quit below, as the page still plays the game. The
        // releases above keep the window and host from being destroyed on return.
        return 0;
#endif
    } else {
        // --frames wins over --seconds, and with neither the run lasts one second. Part frames
        // round up; with a step of 0.02, 1.01 s gives 50.5 and so 51 frames. The tiny subtraction
        // stops a quotient like 50.0000000001, meant as 50, from becoming 51.
        int frames = a.frames >= 0 ? a.frames
                                   : static_cast<int>(std::ceil((a.seconds >= 0 ? a.seconds : 1.0) / ro.fixedStep - 1e-9));
        if (timer) {
            timer->mark = Clock::now();
            // Steps one by one because each update must be followed by its timed draw; a quit
            // requested by the game ends the run early.
            for (int i = 0; i < frames && !rt.scene.quitRequested; ++i) {
                rt.step();
                timer->afterUpdate(rt.scene);
            }
        } else {
            rt.runFrames(frames);
        }
    }
    // Closing reports whether the rows were written, so a failed write still turns a good run into
    // exit code 1.
    if (!a.frameTimes.empty() && !(timer ? timer->log : windowFrameTimes).close()) {
        std::fprintf(stderr, "trickbox: cannot write the frame times %s\n", a.frameTimes.c_str());
        code = code ? code : 1;
    }

    // Headless runs draw their picture only here, from the final scene. Windowed runs have dealt
    // with theirs in their own branch.
    if (window == nullptr && !a.screenshot.empty()) {
        auto rs = a.width > 0 ? eng::RenderServer::createHeadless(a.width, a.height) : eng::RenderServer::createHeadless();
        if (!rs) {
            std::fprintf(stderr, "trickbox: cannot draw offscreen: %s\n", SDL_GetError());
            code = code ? code : 1;
        } else {
            rs->draw(rt.scene);
            if (!rs->screenshot(a.screenshot)) {
                std::fprintf(stderr, "trickbox: cannot write the screenshot %s\n", a.screenshot.c_str());
                code = code ? code : 1;
            }
        }
    }
    if (!a.dump.empty()) {
        std::string err;
        // Must come before rt.quit(), while the scene is still live.
        if (!eng::writeSceneDump(rt.scene, a.dump, &err)) {
            std::fprintf(stderr, "trickbox: %s\n", err.c_str());
            code = code ? code : 1;
        }
    }
    rt.quit();
    // Listed after the quit, so events stored while quitting would show too.
    if (a.events) listEvents(*rt.store);
    if (!monkeyData.empty()) {
        std::error_code ec;
        // Errors are dropped: a folder that cannot be removed does not change the exit code.
        fs::remove_all(monkeyData, ec);
    }
    return code;
}

}  // namespace

int main(int argc, char** argv) {
    Args a;
    try {
        a = parse(argc, argv);
    } catch (const UsageError& e) {
        std::fprintf(stderr, "trickbox: %s (see --help)\n", e.what.c_str());
        return 2;
    }
    // Checked after parsing, so a bad option is reported even when --help is there too.
    if (a.help) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    // Reads the store directly, with no window, runtime or scene, so listing does not play the
    // game.
    if (a.events && !a.runRequested) {
        eng::Store store(a.dataDir.empty() ? eng::defaultDataDir() : a.dataDir);
        listEvents(store);
        return 0;
    }
    return run(a);
}
