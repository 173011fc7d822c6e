#pragma once
// What tests need to play levels on the real main scene, through the real input path: a fresh
// data folder, world-to-screen positions through the camera, the erased marker, and one
// fixture that chooses a level, finds its nodes, taps, drags, rubs and leaves a won level the
// way a player does.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <regex>
#include <string>
#include <type_traits>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/reflect.h"
#include "engine/draw/camera.h"
#include "engine/scenefile/resources.h"
#include "engine/core/runtime.h"
#include "engine/scenefile/script.h"
#include "engine/draw/sprite.h"
#include "game/erase/mask_finger.h"
#include "game/erase/pixel_kernels.h"
#include "game/framework/utilities.h"
#include "game/shell/main_ui.h"
#include "game/shell/script_host.h"

namespace harness {

// A new, empty folder under the system's temporary folder, so stored settings never leak
// from one test into the next.
inline std::string freshDir(const std::string& tag = "test") {
    std::string tmpl = (std::filesystem::temp_directory_path() / ("trickbox-" + tag + "-XXXXXX")).string();
    char* made = mkdtemp(tmpl.data());
    return made ? std::string(made) : tmpl;
}

// The level paths of the game's play order, read the way the game reads it. An unreadable or
// empty order still yields one entry, so the failure shows up as a test.
inline std::vector<std::string> levelsInPlayOrder() {
    eng::Resources res;
    res.roots = {TRICKBOX_CONTENT_DIR};
    std::vector<std::string> out;
    try {
        for (const PlayOrderEntry& e : ReadPlayOrder(res.loadText("levels/order"))) out.push_back(e.path);
    } catch (const std::exception&) {
    }
    if (out.empty()) out.push_back("<no levels in levels/order>");
    return out;
}

// World position -> logical screen pixels, through `camera` (by default the game's own).
inline eng::Vec2 screenAt(eng::Vec3 world, const eng::Camera& camera = eng::Camera{}) {
    return camera.worldToScreen(world).xy();
}
inline eng::Vec2 screenAt(float x, float y, const eng::Camera& camera = eng::Camera{}) {
    return screenAt(eng::Vec3{x, y, 0}, camera);
}

// ---- Erased pixels of a mask's working texture ----

inline bool isErased(const uint8_t* px) {
    return erase::Rgba8Px{px[0], px[1], px[2], px[3]} == erase::kErasedMarker;
}
inline void markErased(uint8_t* px) {
    px[0] = erase::kErasedMarker.r;
    px[1] = erase::kErasedMarker.g;
    px[2] = erase::kErasedMarker.b;
    px[3] = erase::kErasedMarker.a;
}
inline int erasedCount(MaskFinger* m) {
    const uint8_t* px = m->tempTexture->pixels();
    int erased = 0;
    for (int i = 0, n = m->GetTotalPixel(); i < n; ++i) erased += isErased(px + 4 * i);
    return erased;
}
inline int erasedCount(eng::Node* n) { return erasedCount(n->get<MaskFinger>()); }

// Marks exactly `count` more visible pixels as erased, from the first pixel on.
inline void eraseExactly(MaskFinger* m, int count) {
    uint8_t* px = m->tempTexture->pixels();
    for (int i = 0, n = m->GetTotalPixel(); i < n && count > 0; ++i) {
        if (px[4 * i + 3] == 0) continue;
        markErased(px + 4 * i);
        --count;
    }
    m->tempTexture->upload();
}

// Tops the sprite's erased pixels up to exactly `total`.
inline void eraseTo(MaskFinger* m, int total) { eraseExactly(m, total - erasedCount(m)); }

// Two world positions the same in x and y, within `eps` world units (a sign at its node).
inline void expectNear(eng::Vec3 a, eng::Vec3 b, const std::string& what = "", float eps = 1e-4f) {
    EXPECT_NEAR(a.x, b.x, eps) << what;
    EXPECT_NEAR(a.y, b.y, eps) << what;
}

// Erases originally visible pixels, in index order, until `share` (0-1) of them carry the
// erased marker (pixels already erased count), as a stroke would leave them.
inline void eraseShare(eng::Node* n, double share) {
    auto* m = n->get<MaskFinger>();
    ASSERT_NE(m, nullptr) << n->name;
    const int want = static_cast<int>(std::ceil(share * m->countPixelHaveColor));
    eraseExactly(m, want - erasedCount(m));
}

// The fewest erased pixels that reach `percent` (0-100) of the sprite's visible pixels, in
// the single precision the texture check uses.
inline int pixelsFor(MaskFinger* m, float percent) {
    int n = 0;
    while (static_cast<float>(n) / static_cast<float>(m->countPixelHaveColor) * 100.0f < percent) ++n;
    return n;
}

// The working pixels equal the pristine copy.
inline bool pristine(MaskFinger* m) {
    return std::memcmp(m->tempTexture->pixels(), m->ResetTextureClone->pixels(),
                       static_cast<size_t>(m->GetTotalPixel()) * 4) == 0;
}

// ---- Scene values ----

// Finds the scene value of one name and type among those a script reflects.
template <class T>
class ScenePeek : public eng::FieldVisitor {
public:
    explicit ScenePeek(std::string want) : want_(std::move(want)) {}
    T* found = nullptr;
    void field(const char* n, int& v) override { take(n, v); }
    void field(const char* n, float& v) override { take(n, v); }
    void field(const char* n, bool& v) override { take(n, v); }
    void field(const char* n, std::string& v) override { take(n, v); }
    void field(const char* n, eng::Color& v) override { take(n, v); }
    void field(const char* n, eng::Vec3& v) override { take(n, v); }
    void field(const char* n, std::vector<std::string>& v) override { take(n, v); }
    void field(const char* n, std::vector<float>& v) override { take(n, v); }
    void field(const char* n, std::shared_ptr<eng::Sprite>& v) override { take(n, v); }
    void field(const char* n, std::vector<std::shared_ptr<eng::Sprite>>& v) override { take(n, v); }
    void field(const char* n, eng::Node*& v) override { take(n, v); }
    void field(const char* n, std::vector<eng::Node*>& v) override { take(n, v); }
    void field(const char* n, nlohmann::json& v) override { take(n, v); }

protected:
    void componentRef(const char*, std::function<bool(eng::Node*)>, std::function<eng::Node*()>,
                      const char*) override {}
    void componentListRef(const char*, std::function<bool(const std::vector<eng::Node*>&)>,
                          std::function<std::vector<eng::Node*>()>, const char*) override {}

private:
    template <class V>
    void take(const char* n, V& v) {
        if constexpr (std::is_same_v<V, T>)
            if (want_ == n) found = &v;
    }
    std::string want_;
};

// The scene value `name` of type T on a script, as the scene file binds it; null when the
// script has no such value of that type.
template <class T>
T* sceneValue(eng::Component* script, const std::string& name) {
    ScenePeek<T> peek(name);
    script->reflect(peek);
    return peek.found;
}

// ---- The game ----

// The real main scene over the game's play order, with the game's gesture-script host.
class LevelGame {
public:
    explicit LevelGame(uint64_t seed = 1) : rt(options(seed)) {
        LoadMainScene(rt);
        host = MakeGameScriptHost(rt);
        rt.runFrames(2);
    }

    eng::Runtime rt;
    std::unique_ptr<eng::ScriptHost> host;
    eng::Node* level = nullptr;  // the level last chosen; stays valid once the shell hides it

    static eng::RuntimeOptions options(uint64_t seed) {
        eng::RuntimeOptions o;
        o.headless = true;
        o.dataDir = freshDir("level");
        o.seed = seed;
        o.echoLog = false;
        return o;
    }

    eng::Vec2 screenAt(eng::Vec3 world) const { return harness::screenAt(world, rt.scene.camera); }

    // Through the shell's own level selection, then its creation step and first frame.
    eng::Node* choose(const std::string& levelClass) {
        EXPECT_TRUE(host->chooseLevelByClass(levelClass)) << levelClass;
        rt.runFrames(2);
        level = host->activeLevel();
        EXPECT_NE(level, nullptr) << levelClass;
        return level;
    }
    // A node of the level last chosen.
    eng::Node* find(const std::string& name) {
        eng::Node* n = level ? level->find(name) : nullptr;
        EXPECT_NE(n, nullptr) << name;
        return n;
    }
    MaskFinger* mask(const std::string& name) {
        eng::Node* n = find(name);
        MaskFinger* m = n ? n->get<MaskFinger>() : nullptr;
        EXPECT_NE(m, nullptr) << name;
        return m;
    }
    // A live node anywhere in the scene.
    eng::Node* live(const std::string& name) {
        for (eng::Node* r : rt.scene.roots())
            if (eng::Node* n = r->find(name); n && n->activeInHierarchy()) return n;
        return nullptr;
    }

    void play(const nlohmann::json& steps) {
        auto r = eng::playScript(rt, host.get(), steps);
        ASSERT_EQ(r.exitCode, 0) << r.message;
    }
    void waitSeconds(double s) { rt.runSeconds(s); }

    // Press and release a frame apart.
    void tap(eng::Vec3 world) {
        rt.scene.input.pointerDown(screenAt(world));
        rt.step();
        rt.scene.input.pointerUp(screenAt(world));
        rt.step();
    }
    // A tap in the middle of a node: it becomes the pressed node of the draggable-object scripts.
    void tapOn(eng::Node* n) {
        auto* sr = n->get<eng::SpriteRenderer>();
        tap(sr && sr->sprite ? sr->worldBounds().center() : n->position());
    }
    // Press, one held move to `to`, release there.
    void drag(eng::Vec3 from, eng::Vec3 to) {
        rt.scene.input.pointerDown(screenAt(from));
        rt.step();
        rt.scene.input.pointerMove(screenAt(to));
        rt.step();
        rt.scene.input.pointerUp(screenAt(to));
        rt.step();
    }
    // A press on `sprite` (so it is the pressed node), its erased share topped up to `share`
    // while the finger is down, then the release.
    void rubTo(eng::Node* sprite, double share) {
        const eng::Vec2 at = screenAt(sprite->get<eng::SpriteRenderer>()->worldBounds().center());
        rt.scene.input.pointerDown(at);
        rt.step();
        eraseShare(sprite, share);
        rt.scene.input.pointerUp(at);
        rt.step();
    }

    // The player's way on from a won level: the dialog's next button, closing an interstitial
    // that shows on the way. Bounded in game time.
    void leaveCompletedLevel() {
        ASSERT_NE(live("goNextLvlBtn"), nullptr) << "no level-complete dialog";
        play(nlohmann::json::parse(R"([{"press": "goNextLvlBtn"}])"));
        for (int frame = 0; frame < 90 * 40 && live("goNextLvlBtn"); ++frame) {
            if (live("HouseInterstitial") && live("adCloseButton"))
                play(nlohmann::json::parse(R"([{"press": "HouseInterstitial/adCloseButton"}])"));
            rt.step();
        }
        ASSERT_EQ(live("goNextLvlBtn"), nullptr) << "the level-complete dialog did not close";
    }

    static eng::Vec3 failSignAt() { return Mn_Tick_Sign::instance->listTickFail.front()->position(); }
    static eng::Vec3 winSignAt() { return Mn_Tick_Sign::instance->listTickWin.front()->position(); }
};

// The same game as a test fixture, for TEST_F.
class LevelTest : public ::testing::Test, public LevelGame {};

}  // namespace harness
