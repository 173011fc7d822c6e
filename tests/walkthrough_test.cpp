// Plays every level of the play order on the real main scene the way a player reaches it: the
// home page's level button (its tap must not count in the level), the level's wrong attempt,
// which must still not have won a second after the level's win delay, then the level button
// again and the solution, and finally Next on the level-complete dialog, which must bring the
// next level up without a sign before its first gesture. Every level is played twice: with
// one input event per frame, and with quick input (clicks inside one frame, releases queued
// behind the last moves). One more run draws the scripts' frames at 1440 x 2560 through the
// real renderer (every 30th: a software frame that size costs tens of milliseconds): drawing,
// at any size, changes nothing the game decides.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/draw/render.h"
#include "engine/scenefile/resources.h"
#include "engine/core/runtime.h"
#include "engine/scenefile/script.h"
#include "engine/platform/store.h"
#include "game/framework/level.h"
#include "game/shell/main_ui.h"
#include "game/shell/script_host.h"
#include "tests/level_harness.h"

namespace {

using nlohmann::json;

constexpr double kQuietSeconds = 0.5;  // after a level comes up, before its first gesture


// The level paths of the play order, read the way the game reads it. An unreadable or empty
// order still yields one entry, so the failure shows up as a test.
using harness::levelsInPlayOrder;

struct Case {
    int index;          // position in the play order
    std::string path;   // resource path of the level's scene file
    bool quick;         // quick input
    bool drawn = false; // script frames drawn at 1440 x 2560
};

const char* kindOf(const Case& c) { return c.drawn ? "Drawn" : c.quick ? "Quick" : "Slow"; }

void PrintTo(const Case& c, std::ostream* os) { *os << kindOf(c) << " " << c.index << " " << c.path; }

std::vector<Case> cases() {
    std::vector<Case> out;
    const auto levels = levelsInPlayOrder();
    for (bool quick : {false, true})
        for (size_t i = 0; i < levels.size(); ++i) out.push_back({static_cast<int>(i), levels[i], quick});
    for (size_t i = 0; i < levels.size(); ++i) out.push_back({static_cast<int>(i), levels[i], false, true});
    return out;
}

std::string testName(const ::testing::TestParamInfo<Case>& info) {
    std::string name = info.param.path;
    if (auto slash = name.rfind('/'); slash != std::string::npos) name = name.substr(slash + 1);
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    return std::string(kindOf(info.param)) + "_" + std::to_string(info.param.index) + "_" + name;
}

class Walkthrough : public ::testing::TestWithParam<Case> {
protected:
    // A fresh player who has reached this level, on the home page.
    void SetUp() override {
        const Case& c = GetParam();
        rt_ = std::make_unique<eng::Runtime>(
            eng::RuntimeOptions{.headless = true, .dataDir = harness::freshDir("walk"), .echoLog = false});
        Get_Child_Obj::misses.clear();
        rt_->store->setInt("levelReached", c.index);
        LoadMainScene(*rt_);
        host_ = MakeGameScriptHost(*rt_);
        rt_->runFrames(2);
        opts_.quickInput = c.quick;
        if (c.drawn) {
            frame_ = eng::RenderServer::createHeadless(1440, 2560);
            ASSERT_NE(frame_, nullptr);
            opts_.frameHook = [this] {
                if (frames_++ % 30 == 0) frame_->draw(rt_->scene);
            };
        }
    }

    eng::Node* live(const std::string& name) {
        for (eng::Node* r : rt_->scene.roots())
            if (eng::Node* n = r->find(name); n && n->activeInHierarchy()) return n;
        return nullptr;
    }
    eng::ScriptResult play(const json& steps) { return eng::playScript(*rt_, host_.get(), steps, opts_); }
    void press(const std::string& name) {
        auto r = play(json::array({{{"press", name}}}));
        ASSERT_EQ(r.exitCode, 0) << r.message;
    }
    // Frames until `done` holds, in game time.
    bool waitFor(const std::function<bool()>& done, double seconds = 3) {
        for (int f = 0; f < static_cast<int>(seconds * 90); ++f) {
            if (done()) return true;
            rt_->step();
        }
        return done();
    }
    std::string activeLevelClass() {
        eng::Node* level = host_->activeLevel();
        Level* script = level ? level->get<Level>() : nullptr;
        return script ? script->typeName() : "<no level>";
    }

    // Home page, then the level's button, turning the strip's pages as a player would.
    void enterByButton(int index) {
        if (live("homeButton")) press("homeButton");
        const std::string button = "LevelButton" + std::to_string(index + 1);
        for (int page = 0; page < 20 && !live(button); ++page) {
            ASSERT_NE(live("nextPageButton"), nullptr) << button << " is on no page of the level strip";
            press("nextPageButton");
            waitFor([] { return false; }, 0.5);
        }
        ASSERT_NE(live(button), nullptr) << button << " is not on the home page";
        press(button);
    }

    struct Signs { int fails, wins, handOvers; };
    Signs signs() const { return {host_->failTicks(), host_->winTicks(), host_->handOvers()}; }

    // The level came up, and nothing it shows counted from the tap that brought it (`before`)
    // until a while later, before the player touched it.
    void expectQuietStart(const Signs& before, const std::string& levelClass, const std::string& how) {
        ASSERT_EQ(activeLevelClass(), levelClass) << how;
        rt_->runSeconds(kQuietSeconds);
        EXPECT_EQ(host_->failTicks(), before.fails) << how << ": the wrong-answer sign showed before the first gesture";
        EXPECT_EQ(host_->winTicks(), before.wins) << how << ": the right-answer sign showed before the first gesture";
        EXPECT_EQ(host_->handOvers(), before.handOvers) << how << ": the level was won before the first gesture";
    }

    // Next on the level-complete dialog, closing an interstitial if one shows.
    void leaveCompletedLevel() {
        ASSERT_NE(live("goNextLvlBtn"), nullptr) << "no level-complete dialog after the solution";
        press("goNextLvlBtn");
        eng::Node* container = Mn_Main_UI::instance ? Mn_Main_UI::instance->levelToPlay : nullptr;
        ASSERT_NE(container, nullptr);
        for (int frame = 0; frame < 90 * 40; ++frame) {
            if (!live("goNextLvlBtn") && container->activeInHierarchy()) return;
            if (live("HouseInterstitial") && live("adCloseButton")) press("HouseInterstitial/adCloseButton");
            rt_->step();
        }
        FAIL() << "the level-complete dialog did not lead back to a level";
    }

    // Every name a level script looked up was found (a renamed node fails here, not on screen).
    void expectNoMissedNames(const std::string& when) {
        for (const auto& m : Get_Child_Obj::misses)
            ADD_FAILURE() << when << ": " << (m.level.empty() ? "a script" : m.level) << " looked for \"" << m.node
                          << "\" under " << m.under << " and found nothing";
        Get_Child_Obj::misses.clear();
    }

    std::unique_ptr<eng::Runtime> rt_;
    std::unique_ptr<eng::ScriptHost> host_;
    eng::ScriptOptions opts_;
    std::unique_ptr<eng::RenderServer> frame_;
    int frames_ = 0;
};

// A script without its leading {"level": ...} step (the walkthrough has entered the level by
// its button already), and the level class that step names.
json withoutLevelStep(const json& script, std::string& levelClass) {
    json rest = script;
    if (!rest.empty() && rest[0].is_object() && rest[0].contains("level") && rest[0]["level"].is_string()) {
        levelClass = rest[0]["level"].get<std::string>();
        rest.erase(rest.begin());
    }
    return rest;
}

TEST_P(Walkthrough, ByItsButtonWrongAttemptThenSolutionThenNext) {
    const Case& c = GetParam();
    json doc;
    try {
        doc = eng::parseJsonFile(rt_->resources.resolve(c.path, ".json"));
    } catch (const std::exception& e) {
        FAIL() << c.path << ": " << e.what();
    }
    for (const char* script : {"wrongAttempt", "solution"})
        ASSERT_TRUE(doc.contains(script) && doc[script].is_array() && !doc[script].empty())
            << c.path << " has no \"" << script << "\" script";
    const json& last = doc["solution"].back();
    ASSERT_TRUE(last.is_object() && last.contains("expect") && last["expect"] == "won")
        << c.path << ": the solution must end in an {\"expect\": \"won\"} step, ends in " << last.dump();
    std::string levelClass, solutionClass;
    const json wrong = withoutLevelStep(doc["wrongAttempt"], levelClass);
    const json solution = withoutLevelStep(doc["solution"], solutionClass);
    ASSERT_FALSE(levelClass.empty()) << c.path << ": the wrong attempt must begin with {\"level\": \"<its level class>\"}";
    ASSERT_EQ(solutionClass, levelClass) << c.path << ": both scripts begin by choosing the level";

    Signs before = signs();
    enterByButton(c.index);
    expectQuietStart(before, levelClass, "entered by its level button");
    auto r = play(wrong);
    ASSERT_EQ(r.exitCode, 0) << c.path << ", wrong attempt: " << r.message;
    // A wrong attempt proves nothing until the level's win delay has run out.
    eng::Node* level = host_->activeLevel();
    const float delay = level && level->get<Level>() ? level->get<Level>()->timeToGoNextLevel : 0;
    r = play(json::array({{{"expect", "not-won"}, {"within", delay + 1.0}}}));
    ASSERT_EQ(r.exitCode, 0) << c.path << ", wrong attempt, after the win delay: " << r.message;

    before = signs();
    enterByButton(c.index);
    expectQuietStart(before, levelClass, "entered by its level button after a wrong attempt");
    r = play(solution);
    ASSERT_EQ(r.exitCode, 0) << c.path << ", solution: " << r.message;
    expectNoMissedNames(c.path);

    const auto order = levelsInPlayOrder();
    if (c.index + 1 >= static_cast<int>(order.size())) return;  // the end-of-game dialog follows
    before = signs();
    leaveCompletedLevel();
    json next;
    try {
        next = eng::parseJsonFile(rt_->resources.resolve(order[c.index + 1], ".json"));
    } catch (const std::exception& e) {
        FAIL() << order[c.index + 1] << ": " << e.what();
    }
    std::string nextClass;
    withoutLevelStep(next.value("solution", json::array()), nextClass);
    expectQuietStart(before, nextClass, "entered by Next after " + c.path);
    expectNoMissedNames(order[c.index + 1] + ", entered by Next");
}

INSTANTIATE_TEST_SUITE_P(PlayOrder, Walkthrough, ::testing::ValuesIn(cases()), testName);

}  // namespace
