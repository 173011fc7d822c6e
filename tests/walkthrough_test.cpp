// Plays every level of the play order on one real main scene: its wrong attempt, then its
// solution, as its scene file scripts them. Before each level the player's way on is taken
// from a won one: the level-complete dialog's next button (closing an interstitial if one
// shows); the level's own scripts then choose their level by class.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/resources.h"
#include "engine/runtime.h"
#include "engine/script.h"
#include "game/shell/main_ui.h"
#include "game/shell/script_host.h"

namespace {

using nlohmann::json;

const char* kPlayOrder = "levels/order";

std::string freshDir() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "trickbox-walk-XXXXXX").string();
    char* made = mkdtemp(tmpl.data());
    return made ? std::string(made) : tmpl;
}

std::string trim(const std::string& s) {
    size_t a = s.find_first_not_of(" \t\r\n"), b = s.find_last_not_of(" \t\r\n");
    return a == std::string::npos ? "" : s.substr(a, b - a + 1);
}

// The level paths of the play order, read the way the game reads it. An unreadable or empty
// order still yields one entry, so the failure shows up as a test.
std::vector<std::string> levelsInPlayOrder() {
    eng::Resources res;
    res.roots = {TRICKBOX_CONTENT_DIR};
    std::vector<std::string> out;
    try {
        static const std::regex lines("\r\n|\n\r|\n|\r");
        std::string text = res.loadText(kPlayOrder);
        for (std::sregex_token_iterator it(text.begin(), text.end(), lines, -1), end; it != end; ++it)
            if (std::string p = trim(*it); !p.empty()) out.push_back(p);
    } catch (const std::exception&) {
    }
    if (out.empty()) out.push_back("<no levels in levels/order>");
    return out;
}

std::string testName(const ::testing::TestParamInfo<std::string>& info) {
    std::string name = info.param;
    if (auto slash = name.rfind('/'); slash != std::string::npos) name = name.substr(slash + 1);
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    return std::to_string(info.index) + "_" + name;
}

class Walkthrough : public ::testing::TestWithParam<std::string> {
public:
    // One scene for the whole play order, as a player has it.
    static void SetUpTestSuite() {
        rt_ = std::make_unique<eng::Runtime>(eng::RuntimeOptions{.headless = true, .dataDir = freshDir(), .echoLog = false});
        try {
            LoadMainScene(*rt_);
            host_ = MakeGameScriptHost(*rt_);
            rt_->runFrames(2);
        } catch (const std::exception& e) {
            loadError_ = e.what();
        }
    }
    static void TearDownTestSuite() {
        host_.reset();
        rt_.reset();
    }

protected:
    static eng::Node* live(const std::string& name) {
        for (eng::Node* r : rt_->scene.roots())
            if (eng::Node* n = r->find(name); n && n->activeInHierarchy()) return n;
        return nullptr;
    }
    static eng::ScriptResult play(const json& steps) { return eng::playScript(*rt_, host_.get(), steps); }

    // The level-complete dialog, if it is up, is left through its next button; an interstitial
    // that shows on the way is closed. Bounded in game time, never real time.
    static void leaveCompletedLevel() {
        if (!live("goNextLvlBtn")) return;
        auto r = play(json::parse(R"([{"press": "goNextLvlBtn"}])"));
        ASSERT_EQ(r.exitCode, 0) << r.message;
        eng::Node* container = Mn_Main_UI::instance ? Mn_Main_UI::instance->levelToPlay : nullptr;
        ASSERT_NE(container, nullptr);
        for (int frame = 0; frame < 90 * 40; ++frame) {
            if (!live("goNextLvlBtn") && container->activeInHierarchy()) return;
            if (live("HouseInterstitial") && live("adCloseButton")) {
                r = play(json::parse(R"([{"press": "HouseInterstitial/adCloseButton"}])"));
                ASSERT_EQ(r.exitCode, 0) << r.message;
            }
            rt_->step();
        }
        FAIL() << "the level-complete dialog did not lead back to a level";
    }

    static inline std::unique_ptr<eng::Runtime> rt_;
    static inline std::unique_ptr<eng::ScriptHost> host_;
    static inline std::string loadError_;
};

TEST_P(Walkthrough, WrongAttemptThenSolution) {
    const std::string level = GetParam();
    ASSERT_TRUE(loadError_.empty()) << "the main scene did not load: " << loadError_;
    std::string file;
    json doc;
    try {
        file = rt_->resources.resolve(level, ".json");
        doc = eng::parseJsonFile(file);
    } catch (const std::exception& e) {
        FAIL() << level << ": " << e.what();
    }
    for (const char* script : {"wrongAttempt", "solution"})
        ASSERT_TRUE(doc.contains(script) && doc[script].is_array() && !doc[script].empty())
            << level << " has no \"" << script << "\" script";
    const json& last = doc["solution"].back();
    ASSERT_TRUE(last.is_object() && last.contains("expect") && last["expect"] == "won")
        << level << ": the solution must end in an {\"expect\": \"won\"} step, ends in " << last.dump();

    leaveCompletedLevel();
    auto r = play(doc["wrongAttempt"]);
    EXPECT_EQ(r.exitCode, 0) << level << ", wrong attempt: " << r.message;
    r = play(doc["solution"]);
    EXPECT_EQ(r.exitCode, 0) << level << ", solution: " << r.message;
}

INSTANTIATE_TEST_SUITE_P(PlayOrder, Walkthrough, ::testing::ValuesIn(levelsInPlayOrder()), testName);

}  // namespace
