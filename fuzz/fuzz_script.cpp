// Gesture scripts: any bytes as JSON, played on a tiny scene with a stand-in game. A bad
// script must be refused (exit code 2), never crash; a long one is cut off by a frame budget.
#include <cstdint>
#include <string>

#include <nlohmann/json.hpp>

#include "engine/scenefile/loader.h"
#include "engine/core/runtime.h"
#include "engine/scenefile/script.h"
#include "fuzz/fuzz_util.h"

namespace {

struct OutOfFrames {};

// Level 1 is the whole scene; the counters never move.
class TinyHost : public eng::ScriptHost {
public:
    eng::Node* root = nullptr;
    bool chooseLevel(int number) override { return number == 1; }
    bool chooseLevelByClass(const std::string& c) override { return c == "Tiny"; }
    eng::Node* activeLevel() override { return root; }
    int handOvers() const override { return 0; }
    int failTicks() const override { return 0; }
    int winTicks() const override { return 0; }
};

const char* kTinyScene = R"({"root": {"name": "Tiny", "children": [
  {"name": "Box", "position": [-1, -1], "sprite": {"shape": "rect", "size": [1, 1]}, "collider": "sprite"},
  {"name": "Picture", "position": [1, 1], "sprite": {"shape": "rect", "size": [1.5, 1], "pivot": [0, 0]},
   "collider": "sprite", "behaviours": [{"type": "MaskFinger", "radiusSet": 20}]},
  {"name": "Canvas", "canvas": {}, "children": [
    {"name": "Ok", "position": [360, 90], "ui": {"size": [180, 80], "button": {}, "text": "OK"}},
    {"name": "Field", "position": [360, 200], "ui": {"size": [300, 80], "input": {"limit": 8}}}]}]}})";

constexpr int kFrameBudget = 3000;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    nlohmann::json steps = nlohmann::json::parse(data, data + size, nullptr, false, /*ignore_comments=*/true);
    if (steps.is_discarded()) return -1;
    static const std::string dataDir = fuzz::scratchDir("script").string();
    // A fresh game each run, so a crash replays from its input alone.
    eng::RuntimeOptions ro;
    ro.dataDir = dataDir;
    ro.echoLog = false;
    eng::Runtime rt(ro);
    TinyHost host;
    host.root = eng::loadSceneJson(rt.scene, nlohmann::json::parse(kTinyScene), "tiny.json");
    rt.scene.awaken(host.root);
    int frames = 0;
    eng::ScriptOptions so;
    so.frameHook = [&] {
        if (++frames > kFrameBudget) throw OutOfFrames{};
    };
    try {
        eng::ScriptResult r = eng::playScript(rt, &host, steps, so);
        if (r.exitCode < 0 || r.exitCode > 2) __builtin_trap();
        if (r.exitCode != 0 && r.message.empty()) __builtin_trap();  // a refusal says why
    } catch (const OutOfFrames&) {
    }
    return 0;
}
