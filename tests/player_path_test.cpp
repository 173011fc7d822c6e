// Faults a player meets with a real mouse on the main scene: quick clicks, strokes that start
// beside their target, buttons over a level, leaving a level half-way. Every level here is
// entered by its level button, and every gesture goes through the real input path.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "engine/core/runtime.h"
#include "engine/scenefile/script.h"
#include "engine/draw/sprite.h"
#include "engine/platform/store.h"
#include "game/erase/mask_finger.h"
#include "game/shell/main_ui.h"
#include "game/shell/script_host.h"
#include "tests/level_harness.h"

namespace {

using nlohmann::json;

// Every level unlocked, rewarded ads that reward at once, a connection.
struct Player {
    eng::Runtime rt{eng::RuntimeOptions{.headless = true, .dataDir = harness::freshDir("path"), .echoLog = false}};
    std::unique_ptr<eng::ScriptHost> host;

    Player() {
        rt.store->setInt("levelReached", 11);
        LoadMainScene(rt);
        host = MakeGameScriptHost(rt);
        Mn_Main_UI::instance->showRewardedAd = [](std::function<void()> reward, std::function<void()>) { reward(); };
        Mn_Main_UI::instance->isConnectionNetwork = [] { return true; };
        rt.runFrames(2);
    }
    // Plays a script; steps are JSON text.
    void play(const std::string& steps) {
        auto r = eng::playScript(rt, host.get(), json::parse(steps));
        ASSERT_EQ(r.exitCode, 0) << r.message;
    }
    eng::Node* find(const std::string& name) {
        eng::Node* level = host->activeLevel();
        eng::Node* n = level ? level->find(name) : nullptr;
        return n ? n : rt.scene.find(name);
    }
    bool pristine(const std::string& name) {
        MaskFinger* m = find(name) ? find(name)->get<MaskFinger>() : nullptr;
        if (!m || !m->tempTexture) return false;
        return std::memcmp(m->tempTexture->pixels(), m->ResetTextureClone->pixels(),
                           static_cast<size_t>(m->GetTotalPixel()) * 4) == 0;
    }
};

// A click inside one frame on an erasable sprite is a stroke like any other: checked on its
// release and put back when it fails. In consecutive frames the same.
TEST(PlayerPath, AClickOnTheBeardIsCheckedAndPutBackAtAnyPace) {
    for (bool quick : {true, false}) {
        SCOPED_TRACE(quick ? "press and release in one frame" : "press and release in consecutive frames");
        Player p;
        p.play(R"([{"press": "LevelButton2"}])");
        const int fails = p.host->failTicks();
        p.play(std::string(R"([{"tap": "Beard", "quick": )") + (quick ? "true" : "false") +
               R"(}, {"expect": "fail-tick", "within": 0.3}, {"expect": "not-won", "within": 2.5}])");
        EXPECT_EQ(p.host->failTicks(), fails + 1);
        EXPECT_TRUE(p.pristine("Beard")) << "the click left a hole in the beard";
    }
}

// Whatever lies over a level takes the presses that land on it: nothing under it is erased,
// tapped or checked, and the tap that closes it does not count in the level either.
TEST(PlayerPath, PanelsOverALevelKeepItsPressesAndTheirClosingTap) {
    struct Case { const char* name; const char* open; const char* whileOpen; };
    const Case cases[] = {
        // The settings backdrop is itself a button: the stroke on it closes the popup.
        {"settings", R"({"press": "openSettingPanelButton"})", R"({"scrub": "Beard", "cover": 0.98, "quick": true})"},
        {"hint", R"({"press": "openHelpInformation"})",
         R"({"scrub": "Beard", "cover": 0.98, "quick": true}, {"wait": 0.5}, {"press": "closeHelpButton", "quick": true})"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Player p;
        p.play(R"([{"press": "LevelButton2"}])");
        const int fails = p.host->failTicks(), wins = p.host->winTicks();
        p.play(std::string("[") + c.open + R"(, {"wait": 1.0}, )" + c.whileOpen +
               R"(, {"wait": 1.0}, {"expect": "not-won", "within": 2}])");
        EXPECT_TRUE(p.pristine("Beard")) << "a stroke on the panel erased the beard under it";
        EXPECT_EQ(p.host->failTicks(), fails) << "a press on the panel reached the level";
        EXPECT_EQ(p.host->winTicks(), wins);
        EXPECT_TRUE(p.find("Cry")->activeInHierarchy()) << "the level is not back after the panel closed";
    }
}

// A stroke that begins beside the cactus and moves onto its spines is checked on release:
// too little fails and gives the spines back, so a later tap cannot win on it.
TEST(PlayerPath, AStrokeFromBesideTheTargetIsCheckedOnRelease) {
    Player p;
    p.play(R"([{"press": "LevelButton11"}, {"press": "noThanksBtn"}, {"wait": 0.5}])");
    eng::Node* spines = p.find("CactusSpines");
    ASSERT_NE(spines, nullptr);
    eng::Bounds b = spines->get<eng::SpriteRenderer>()->worldBounds();
    const float y = b.min.y + 0.3f * (b.max.y - b.min.y);
    const int fails = p.host->failTicks();
    auto screen = [&](float x) { return p.rt.scene.camera.worldToScreen({x, y, 0}).xy(); };
    eng::Input& in = p.rt.scene.input;
    in.pointerDown(screen(b.min.x - 1.2f));
    p.rt.step();
    for (int i = 1; i <= 20; ++i) {
        in.pointerMove(screen(b.min.x - 1.2f + (b.center().x - b.min.x + 1.2f) * i / 20.0f));
        p.rt.step();
    }
    ASSERT_FALSE(p.pristine("CactusSpines")) << "the stroke did not reach the spines; the test is void";
    in.pointerUp(screen(b.center().x));
    p.rt.runFrames(2);
    EXPECT_EQ(p.host->failTicks(), fails + 1) << "the stroke erased the spines and nothing checked it";
    EXPECT_TRUE(p.pristine("CactusSpines"));
    p.play(R"([{"tap": "Cactus"}, {"expect": "not-won", "within": 2.5}])");
}

// After a win, further releases neither tick nor win again.
TEST(PlayerPath, OneWinShowsOneTickAndHandsOverOnce) {
    Player p;
    p.play(R"([{"press": "LevelButton2"}])");
    const int wins = p.host->winTicks(), handOvers = p.host->handOvers();
    p.play(R"([{"scrub": "Beard", "cover": 0.98}, {"expect": "win-tick", "within": 0.3},
               {"tap": "Beard"}, {"tap": "Cry"}, {"tap": [2.5, -2.0]}, {"expect": "won", "within": 3}, {"wait": 2}])");
    EXPECT_EQ(p.host->winTicks(), wins + 1);
    EXPECT_EQ(p.host->handOvers(), handOvers + 1);
}

// Leaving a level during its win sequence ends it: nothing it started completes it later.
TEST(PlayerPath, LeavingDuringTheWinSequenceEndsIt) {
    struct Case { const char* level; const char* win; const char* leave; };
    const Case cases[] = {
        // Level 10 hands over when the policeman's run ends; level 2 after its win delay.
        {"LevelButton10", R"({"press": "noThanksBtn"}, {"tap": "Camera", "quick": true})", R"({"press": "homeButton"})"},
        {"LevelButton10", R"({"press": "noThanksBtn"}, {"tap": "Camera"})", R"({"press": "resetLevelButton"})"},
        {"LevelButton10", R"({"press": "noThanksBtn"}, {"tap": "Camera"})", R"({"press": "openHelpInformation"})"},
        {"LevelButton10", R"({"press": "noThanksBtn"}, {"tap": "Camera"})", R"({"press": "skipLevelButton"})"},
        {"LevelButton2", R"({"scrub": "Beard", "cover": 0.98})", R"({"press": "homeButton"})"},
        {"LevelButton2", R"({"scrub": "Beard", "cover": 0.98})", R"({"press": "openHelpInformation"})"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.level) + " left by " + c.leave);
        Player p;
        const int reached = p.rt.store->getInt("levelReached", 0);
        p.play(std::string(R"([{"press": ")") + c.level + R"("}, )" + c.win + ", " + c.leave +
               R"(, {"expect": "not-won", "within": 4}])");
        EXPECT_EQ(p.rt.store->getInt("levelReached", 0), reached);
        EXPECT_EQ(p.rt.scene.find("goNextLvlBtn")->activeInHierarchy(), false) << "the level-complete dialog came up";
    }
}

}  // namespace
