// What a player's frames cost, level by level: each level of the play order is entered from
// the home page by its level button (after a second there, as a player arrives), and its
// "solution" script is played through the real input path; every frame is timed, and every
// frame a window would draw is drawn offscreen by the software renderer and timed.
// An empty scene, run the same way in the same process, is the floor.
//
//   build/bench_levels [--size WxH] [--only STEM]
//
// Prints a Markdown table: per level the update and draw p50 / p99 (ms) and the worst frame
// (update + draw) while its solution plays, and the frame that brought the level up after its
// button was pressed; levels whose update + draw p99 goes over the 90 fps budget are marked.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include <nlohmann/json.hpp>

#include "engine/core/runtime.h"
#include "engine/draw/render.h"
#include "engine/platform/store.h"
#include "engine/platform/window.h"
#include "engine/scenefile/resources.h"
#include "engine/scenefile/script.h"
#include "game/shell/main_ui.h"
#include "game/shell/script_host.h"

namespace {

using Clock = std::chrono::steady_clock;
using nlohmann::json;

constexpr double kBudgetMs = 1000.0 / 90;  // a frame at 90 fps

double msSince(Clock::time_point t) { return std::chrono::duration<double, std::milli>(Clock::now() - t).count(); }

// Nearest-rank percentile; 0 for no samples.
double pct(std::vector<double> v, double p) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    size_t i = static_cast<size_t>(std::max(1.0, std::ceil(p * static_cast<double>(v.size())))) - 1;
    return v[std::min(i, v.size() - 1)];
}

struct Samples {
    std::vector<double> update, draw, frame;  // draw: drawn frames only; frame: update + draw
    double entry = 0, entryUpdate = 0, entryDraw = 0;  // the frame the level came up in
    std::vector<double> updateAll, drawAll;             // every frame, drawn or not (draw 0)
    void add(double u, double d, bool drawn) {
        update.push_back(u);
        if (drawn) draw.push_back(d);
        frame.push_back(u + d);
        updateAll.push_back(u);
        drawAll.push_back(d);
    }
};

// Times every frame of `rt`: the step is timed by the caller's hook placement (from the end
// of the previous hook to this one), then the frame is drawn if a window would draw it.
class FrameTimer {
public:
    // One renderer for the whole run, as a game session has one window: what it has uploaded
    // for one level (the dialogs, the bars) it still has for the next.
    FrameTimer(eng::Runtime& rt, int w, int h) : rt_(rt), render_(shared(w, h)) { mark_ = Clock::now(); }
    bool ok() const { return render_ != nullptr; }
    void restart() { mark_ = Clock::now(); }
    // Called after each step.
    void frame() {
        const double update = msSince(mark_);
        double draw = 0;
        const bool drawn = still_.needsDraw(rt_.scene);
        if (drawn) {
            const auto t = Clock::now();
            render_->draw(rt_.scene);
            draw = msSince(t);
        }
        if (recording) samples.add(update, draw, drawn);
        last = update + draw;
        mark_ = Clock::now();
    }
    bool recording = false;
    Samples samples;
    double last = 0;

private:
    static eng::RenderServer* shared(int w, int h) {
        static std::unique_ptr<eng::RenderServer> render = eng::RenderServer::createHeadless(w, h);
        return render.get();
    }
    eng::Runtime& rt_;
    eng::RenderServer* render_;
    eng::StillFrames still_;
    Clock::time_point mark_;
};

std::string freshDir(const std::string& tag) {
    static int n = 0;
    auto dir = std::filesystem::temp_directory_path() /
               ("trickbox-bench-" + tag + "-" + std::to_string(::getpid()) + "-" + std::to_string(n++));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir.string();
}

eng::Node* live(eng::Runtime& rt, const std::string& name) {
    for (eng::Node* r : rt.scene.roots())
        if (eng::Node* n = r->find(name); n && n->activeInHierarchy()) return n;
    return nullptr;
}

struct Result {
    std::string stem;
    bool ok = false;
    std::string why;
    Samples s;
};

Result benchLevel(int index, const std::string& path, int w, int h) {
    Result res;
    res.stem = path.substr(path.rfind('/') + 1);
    eng::Runtime rt(eng::RuntimeOptions{.headless = true, .dataDir = freshDir("level"), .echoLog = false});
    rt.store->setInt("levelReached", index);
    LoadMainScene(rt);
    auto host = MakeGameScriptHost(rt);
    FrameTimer timer(rt, w, h);
    if (!timer.ok()) return res.why = "cannot draw offscreen", res;
    eng::ScriptOptions opts;
    opts.frameHook = [&] { timer.frame(); };
    auto play = [&](const json& steps) { return eng::playScript(rt, host.get(), steps, opts); };

    // A second on the home page, as a player arrives at it.
    play(json::array({{{"wait", 1.0}}}));
    const std::string button = "LevelButton" + std::to_string(index + 1);
    for (int page = 0; page < 30 && !live(rt, button) && live(rt, "nextPageButton"); ++page)
        play(json::array({{{"press", "nextPageButton"}}, {{"wait", 0.5}}}));
    if (!live(rt, button)) return res.why = button + " not found", res;

    json doc = eng::parseJsonFile(rt.resources.resolve(path, ".json"));
    json solution = doc.value("solution", json::array());
    if (!solution.empty() && solution[0].is_object() && solution[0].contains("level")) solution.erase(solution.begin());

    timer.recording = true;
    // The press: the frame in which the level came up is the worst of the press's frames.
    const size_t before = timer.samples.frame.size();
    auto r = play(json::array({{{"press", button}}}));
    if (r.exitCode != 0) return res.why = "press: " + r.message, res;
    Samples entry = std::move(timer.samples);
    timer.samples = {};
    for (size_t i = before; i < entry.frame.size(); ++i)
        if (entry.frame[i] > timer.samples.entry) {
            timer.samples.entry = entry.frame[i];
            timer.samples.entryUpdate = entry.updateAll[i];
            timer.samples.entryDraw = entry.drawAll[i];
        }
    // The table's percentiles are the solution's frames; the entry frame has its own column.
    r = play(solution);
    if (r.exitCode != 0) return res.why = "solution: " + r.message, res;
    res.ok = true;
    res.s = std::move(timer.samples);
    return res;
}

// The same frame loop on a scene with nothing in it.
Samples benchFloor(int w, int h) {
    eng::Runtime rt(eng::RuntimeOptions{.headless = true, .dataDir = freshDir("floor"), .echoLog = false});
    rt.scene.createNode("Empty");
    FrameTimer timer(rt, w, h);
    timer.recording = true;
    for (int i = 0; i < 450; ++i) {
        rt.step();
        timer.frame();
    }
    return timer.samples;
}

void printRow(const std::string& name, const Samples& s, bool entryKnown) {
    const double p99 = pct(s.frame, 0.99);
    char entry[32] = "";
    if (entryKnown) std::snprintf(entry, sizeof entry, "%.2f (%.1f + %.1f)", s.entry, s.entryUpdate, s.entryDraw);
    std::printf("| %s | %zu | %zu | %.2f / %.2f | %.2f / %.2f | %.2f | %s | %s |\n", name.c_str(), s.update.size(),
                s.draw.size(), pct(s.update, 0.5), pct(s.update, 0.99), pct(s.draw, 0.5), pct(s.draw, 0.99),
                s.frame.empty() ? 0.0 : *std::max_element(s.frame.begin(), s.frame.end()), entry,
                p99 > kBudgetMs ? "over" : "ok");
}

}  // namespace

int main(int argc, char** argv) {
    int w = 720, h = 1280;
    std::string only;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--size" && i + 1 < argc) {
            if (std::sscanf(argv[++i], "%dx%d", &w, &h) != 2 || w <= 0 || h <= 0) {
                std::fprintf(stderr, "bench_levels: --size WxH\n");
                return 2;
            }
        } else if (a == "--only" && i + 1 < argc) {
            only = argv[++i];
        } else {
            std::fprintf(stderr, "usage: bench_levels [--size WxH] [--only STEM]\n");
            return 2;
        }
    }
    std::vector<std::string> order;
    {
        eng::Runtime rt(eng::RuntimeOptions{.headless = true, .dataDir = freshDir("order"), .echoLog = false});
        for (const PlayOrderEntry& e : ReadPlayOrder(rt.resources.loadText("levels/order"))) order.push_back(e.path);
    }
    std::printf("Frames at %dx%d, software drawing; ms. Budget: update + draw p99 within %.1f ms (90 fps).\n\n", w, h,
                kBudgetMs);
    std::printf("| level | frames | drawn | update p50 / p99 | draw p50 / p99 | worst frame | entry frame (update + draw) | p99 vs budget |\n");
    std::printf("| --- | ---: | ---: | ---: | ---: | ---: | ---: | --- |\n");
    const Samples floor = benchFloor(w, h);
    printRow("(empty scene)", floor, false);
    int over = 0, failed = 0;
    for (size_t i = 0; i < order.size(); ++i) {
        const std::string stem = order[i].substr(order[i].rfind('/') + 1);
        if (!only.empty() && stem != only) continue;
        Result r = benchLevel(static_cast<int>(i), order[i], w, h);
        if (!r.ok) {
            std::printf("| %s | failed: %s | | | | | | |\n", r.stem.c_str(), r.why.c_str());
            ++failed;
            continue;
        }
        printRow(r.stem, r.s, true);
        if (pct(r.s.frame, 0.99) > kBudgetMs) ++over;
    }
    std::printf("\nFloor (empty scene): update p50 %.3f ms, draw p50 %.3f ms. %d level(s) over budget, %d failed.\n",
                pct(floor.update, 0.5), pct(floor.draw, 0.5), over, failed);
    return failed ? 1 : 0;
}
