/*
 * Plays JSON scripts through playScript() on a headless Runtime and checks the exit code, the
 * message and the state the scene is left in. Exit code 0 means that the steps passed, 1 a failed
 * expectation, 2 a script that cannot be run. The drag behaviour raises a drop flag, the scene
 * logic reads it and raises static counters, and FakeHost hands those to the script's
 * expectations. The runtime must be set up before a scene is loaded, and tests with several
 * scripts repeat SetUp, load and TearDown so that each script begins afresh.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "engine/physics/physics.h"
#include "engine/core/runtime.h"
#include "engine/scenefile/script.h"
#include "engine/draw/sprite.h"
#include "engine/ui/ui.h"
#include "game/erase/mask_finger.h"

using namespace eng;
using json = nlohmann::json;

// Test-only behaviours of tests/content/scenes/drag_box.json.

// Follows the pointer while a press that began on its collider is held.
class TestDraggable : public Behaviour {
public:
    ENG_TYPE_NAME(TestDraggable)
    bool grabbed = false;
    // Up for one update of this behaviour. As long as both update every frame, a reader sees it
    // exactly once: in the same frame if it updates after this node, in the next frame if before.
    bool droppedThisFrame = false;
    void onUpdate() override {
        Input& in = scene().input;
        Vec3 p = scene().camera.screenToWorld(in.pointerPosition(), 10);
        // With z at 0, offset_ carries the node's own z, and adding it back during the drag leaves
        // the depth unchanged.
        p.z = 0;
        droppedThisFrame = false;
        if (in.pointerWentDown()) {
            auto* c = node()->get<Collider>();
            grabbed = c && c->containsPoint(p.xy());
            offset_ = node()->position() - p;
        } else if (in.pointerHeld() && grabbed) {
            node()->setPosition(p + offset_);
        }
        // Stands apart from the chain above, so a frame reporting both press and release still
        // ends in a drop.
        if (in.pointerWentUp() && grabbed) {
            grabbed = false;
            droppedThisFrame = true;
        }
    }

private:
    Vec3 offset_;
};
ENG_REGISTER(TestDraggable);

// The scene's rule: the box dropped on the target wins (hand-over half a second later),
// dropped elsewhere is a wrong attempt. The button writes "pressed" into the status line.
class TestSceneLogic : public Behaviour {
public:
    ENG_TYPE_NAME(TestSceneLogic)
    static inline int handOvers = 0, failTicks = 0, winTicks = 0;
    // The scene file must set all five nodes: onCreate and onUpdate use them without a null test.
    Node* box = nullptr;
    Node* target = nullptr;
    Node* win = nullptr;
    Node* status = nullptr;
    Node* button = nullptr;
    void reflect(FieldVisitor& v) override {
        v.field("box", box);
        v.field("target", target);
        v.field("win", win);
        v.field("status", status);
        v.field("button", button);
    }
    void onCreate() override {
        button->get<Button>()->addListener([this] { status->get<Text>()->text = "pressed"; });
    }
    void onUpdate() override {
        auto* drag = box->get<TestDraggable>();
        if (!drag->droppedThisFrame) return;
        Bounds t = target->get<Collider>()->worldBounds();
        Vec3 c = box->position();
        // Only the box's centre counts, and the edges of the target's bounds belong to the target.
        if (c.x >= t.min.x && c.x <= t.max.x && c.y >= t.min.y && c.y <= t.max.y) {
            win->setActive(true);
            status->get<Text>()->text = "on target";
            ++winTicks;
            // winTicks rises at once and handOvers half a second later, which lets scripts tell
            // "win-tick" from "won".
            delay(0.5, [] { ++handOvers; });
        } else {
            status->get<Text>()->text = "missed";
            ++failTicks;
        }
    }
};
ENG_REGISTER(TestSceneLogic);

// Remembers what the touches did.
class TestTouchProbe : public Behaviour {
public:
    ENG_TYPE_NAME(TestTouchProbe)
    int maxTouches = 0;
    // -1 stands for no two-finger frame yet, as a real distance is never negative. If none comes,
    // both stay -1 and their difference is 0.
    float firstDistance = -1, lastDistance = -1;
    void onUpdate() override {
        Input& in = scene().input;
        maxTouches = std::max(maxTouches, in.touchCount());
        if (in.touchCount() == 2) {
            float d = (in.touch(0).position - in.touch(1).position).length();
            if (firstDistance < 0) firstDistance = d;
            lastDistance = d;
        }
    }
};
ENG_REGISTER(TestTouchProbe);

namespace {

// Refuses every level choice, so a "level" step ends in an error, and forwards the counters of
// TestSceneLogic.
class FakeHost : public ScriptHost {
public:
    explicit FakeHost(Runtime& rt) : rt_(rt) {}
    bool chooseLevel(int) override { return false; }
    bool chooseLevelByClass(const std::string&) override { return false; }
    Node* activeLevel() override { return rt_.scene.find("Level"); }
    int handOvers() const override { return TestSceneLogic::handOvers; }
    int failTicks() const override { return TestSceneLogic::failTicks; }
    int winTicks() const override { return TestSceneLogic::winTicks; }

private:
    Runtime& rt_;
};

std::string scenePath(const char* name) { return std::string(TRICKBOX_TEST_CONTENT_DIR) + "/scenes/" + name; }

class ScriptTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The counters are static and outlive the Runtime; without this a win in one script would
        // count in the next.
        TestSceneLogic::handOvers = TestSceneLogic::failTicks = TestSceneLogic::winTicks = 0;
        dir = std::filesystem::temp_directory_path() / ("trickbox_script_" + std::to_string(::getpid()));
        RuntimeOptions o;
        o.headless = true;
        o.dataDir = dir.string();
        o.echoLog = false;
        rt = std::make_unique<Runtime>(o);
    }
    void TearDown() override {
        // The runtime goes before the directory it was given to work in. Calling this twice is
        // harmless: rt is then null and the directory already gone.
        rt.reset();
        std::filesystem::remove_all(dir);
    }
    void load() { rt->load(scenePath("drag_box.json")); }
    ScriptResult play(const json& steps, bool withHost = true) {
        FakeHost host(*rt);
        return playScript(*rt, withHost ? &host : nullptr, steps);
    }
    std::filesystem::path dir;
    std::unique_ptr<Runtime> rt;
};

}  // namespace

TEST_F(ScriptTest, DragOntoTargetMeetsEveryExpectation) {
    load();
    // Box starts at x -1.5, outside the span of the two nodes, and ends beside Target at about
    // 1.5. "won" needs its time limit because the hand-over comes 0.5 s after the drop.
    ScriptResult r = play(json::parse(R"([
        {"expect": "inactive:Win"},
        {"expect": "outside:Box=Backdrop,Target"},
        {"drag": "Box", "to": "Target", "seconds": 0.5},
        {"expect": "between:Box=Target,Backdrop"},
        {"expect": "active:Win", "within": 0.2},
        {"expect": "text:Status=on target"},
        {"expect": "win-tick"},
        {"expect": "won", "within": 1}
    ])"));
    EXPECT_EQ(r.exitCode, 0) << r.message;
    EXPECT_EQ(r.steps, 8);
    Vec3 box = rt->scene.find("Box")->position();
    EXPECT_NEAR(box.x, 1.5f, 0.05f);
    EXPECT_NEAR(box.y, 2.0f, 0.05f);
}

TEST_F(ScriptTest, ExpectationsFailWithWhatWasExpectedAndSeen) {
    struct Case { const char* script; int code; std::vector<std::string> inMessage; };
    // Dropping at (-2, 2) misses the target. The timed rows bracket the 0.5 s hand-over: a limit
    // of 0.2 s is too short, while a wait of 0.3 s plus a limit of 0.3 s reaches it. Steps are
    // numbered from 0, so "step 1" is the second.
    const Case cases[] = {
        {R"([{"drag": "Box", "to": [-2, 2]}, {"expect": "active:Win", "within": 0.5}])", 1,
         {"step 1", "active:Win", "not live", "own active flag"}},
        {R"([{"drag": "Box", "to": "Target"}, {"expect": "text:Status=nope"}])", 1, {"\"nope\"", "\"on target\""}},
        {R"([{"drag": "Box", "to": "Target"}, {"expect": "not-won", "within": 1}])", 1, {"no hand-over", "saw one"}},
        {R"([{"drag": "Box", "to": [-2, 2]}, {"expect": "won", "within": 1}])", 1, {"saw no hand-over"}},
        // The hand-over comes half a second after the drop.
        {R"([{"drag": "Box", "to": "Target"}, {"expect": "won", "within": 0.2}])", 1, {"within 0.2 s"}},
        {R"([{"drag": "Box", "to": "Target"}, {"wait": 0.3}, {"expect": "won", "within": 0.3}])", 0, {}},
        {R"([{"drag": "Box", "to": [-2, 2]}, {"expect": "fail-tick"}, {"expect": "not-won", "within": 1}])", 0, {}},
        {R"([{"drag": "Box", "to": "Target"}, {"expect": "fail-tick", "within": 0.5}])", 1,
         {"wrong-answer sign", "right-answer sign was shown"}},
        {R"([{"expect": "inactive:Box"}])", 1, {"saw it live"}},
        {R"([{"expect": "between:Box=Backdrop,Target", "within": 0.1}])", 1,
         {"\"Box\" between \"Backdrop\" and \"Target\" within 0.1 s", "saw it at x -1.5"}},
        {R"([{"drag": "Box", "to": "Target"}, {"expect": "outside:Box=Backdrop,Target"}])", 1, {"outside"}},
    };
    for (const Case& c : cases) {
        SetUp();
        load();
        ScriptResult r = play(json::parse(c.script));
        EXPECT_EQ(r.exitCode, c.code) << c.script << "\n" << r.message;
        for (auto& s : c.inMessage) EXPECT_NE(r.message.find(s), std::string::npos) << r.message;
        TearDown();
    }
}

TEST_F(ScriptTest, BadScriptsAreClearErrors) {
    struct Case { const char* script; bool host; const char* inMessage; };
    // The host column matters for "level": without a host the step needs the game, with FakeHost
    // the level does not exist. A misspelt key is reported ahead of the missing "to".
    const Case cases[] = {
        {R"([{"jump": 1}])", true, "unknown step"},
        {R"([{"tap": "Nope"}])", true, "no node named \"Nope\""},
        {R"([{"drag": "Box", "too": "Target"}])", true, "unknown key \"too\""},
        {R"([{"drag": "Box"}])", true, "needs \"to\""},
        {R"([{"expect": "maybe"}])", true, "unknown expectation"},
        {R"([{"expect": "active:Ghost"}])", true, "no node named \"Ghost\""},
        {R"([{"expect": "between:Box=Target"}])", true, "takes NAME=LEFT,RIGHT"},
        {R"([{"expect": "outside:Box=Target,Ghost"}])", true, "no node named \"Ghost\""},
        {R"([{"level": 3}])", false, "needs the game"},
        {R"([{"level": 3}])", true, "no such level 3"},
        {R"([{"expect": "won"}])", false, "needs the game"},
        {R"([{"scene": "x.json"}])", true, "cannot load scenes"},
        {R"({"tap": "Box"})", true, "JSON array"},
        {R"([{"raw": [[0, "poke", 1, 2]]}])", true, "unknown raw event kind"},
    };
    for (const Case& c : cases) {
        SetUp();
        load();
        ScriptResult r = play(json::parse(c.script), c.host);
        EXPECT_EQ(r.exitCode, 2) << c.script;
        EXPECT_NE(r.message.find(c.inMessage), std::string::npos) << c.script << "\n" << r.message;
        TearDown();
    }
}

TEST_F(ScriptTest, ScrubRubsAwayTheCoverShare) {
    auto erasedShare = [&] {
        auto* mf = rt->scene.find("Picture")->get<MaskFinger>();
        const Texture& t = *mf->tempTexture;
        int erased = 0;
        // The fourth byte of a pixel is its alpha; only a full 0 counts as erased, not a faded
        // pixel.
        for (int i = 0; i < t.width() * t.height(); ++i) erased += t.pixels()[i * 4 + 3] == 0;
        return double(erased) / (t.width() * t.height());
    };
    load();
    ScriptResult r = play(json::parse(R"([{"scrub": "Picture", "cover": 0.95}])"));
    ASSERT_EQ(r.exitCode, 0) << r.message;
    EXPECT_GE(erasedShare(), 0.95);
    // A fresh scene is needed, since the picture is already at least 95 % erased and would meet
    // the next goal untouched.
    TearDown();

    // A partial scrub clears the lower part and leaves the top.
    SetUp();
    load();
    r = play(json::parse(R"([{"scrub": "Picture", "cover": 0.5}])"));
    ASSERT_EQ(r.exitCode, 0) << r.message;
    double share = erasedShare();
    EXPECT_GE(share, 0.5);
    EXPECT_LE(share, 0.7);
    const Texture& t = *rt->scene.find("Picture")->get<MaskFinger>()->tempTexture;
    // Rows count from the bottom: row 5 is near the lower edge, height - 5 near the upper.
    EXPECT_EQ(t.pixels()[(5 * t.width() + 100) * 4 + 3], 0);                       // bottom row erased
    EXPECT_NE(t.pixels()[((t.height() - 5) * t.width() + 20) * 4 + 3], 0);       // top-left corner kept
}

TEST_F(ScriptTest, TwoFingerGestures) {
    struct Case { const char* script; int touches; int grows; };
    for (Case c : {Case{R"([{"hold2": ["Box", "Target"], "seconds": 0.2}])", 2, 0},
                   Case{R"([{"pinch": "out", "frames": 20}])", 2, 1}, Case{R"([{"pinch": "in", "frames": 20}])", 2, -1}}) {
        SetUp();
        load();
        ScriptResult r = play(json::parse(c.script));
        ASSERT_EQ(r.exitCode, 0) << r.message;
        auto* probe = rt->scene.find("Probe")->get<TestTouchProbe>();
        // Needed beside the distance check: with no two-finger frame the change would be 0 too,
        // and the hold would seem to pass.
        EXPECT_EQ(probe->maxTouches, c.touches) << c.script;
        float change = probe->lastDistance - probe->firstDistance;
        if (c.grows > 0) {
            EXPECT_GT(change, 300) << c.script;
        } else if (c.grows < 0) {
            EXPECT_LT(change, -300) << c.script;
        } else {
            EXPECT_NEAR(change, 0, 1e-3) << c.script;
        }
        TearDown();
    }
}

TEST_F(ScriptTest, TypeIntoAFieldAndPressAButton) {
    load();
    // "type" names no node, so Field has to be pressed first to receive the text.
    ScriptResult r = play(json::parse(R"([
        {"press": "Field"}, {"type": "Ann"}, {"expect": "text:Field=Ann"},
        {"press": "OkButton"}, {"expect": "text:Status=pressed"}
    ])"));
    EXPECT_EQ(r.exitCode, 0) << r.message;
}

TEST_F(ScriptTest, NamesResolveInTheActiveLevelFirst) {
    // Loaded first, so a search of the whole scene meets this file's Dup before the one in the
    // level. Only a host, through activeLevel(), turns the lookup to the level first.
    rt->load(scenePath("dup_other.json"));
    load();
    EXPECT_EQ(play(json::parse(R"([{"expect": "text:Dup=other"}])"), false).exitCode, 0);
    ScriptResult r = play(json::parse(R"([{"expect": "text:Dup=level"}])"), true);
    EXPECT_EQ(r.exitCode, 0) << r.message;
}

TEST_F(ScriptTest, PathsReachEachOfTwoNodesOfOneName) {
    rt->load(scenePath("same_names.json"));
    Node* level = rt->scene.find("Level");
    ASSERT_NE(level, nullptr);
    Node* target = level->child(0)->child(0);
    Node* piece = level->child(1);
    ASSERT_EQ(rt->scene.find("Star"), target) << "a lone name would reach only the target";
    const Vec3 targetAt = target->position();

    // Level/Star reaches the piece although Targets/Star comes earlier in the tree, because Star
    // has to be a direct child of Level here.
    ScriptResult r = play(json::parse(R"([{"drag": "Level/Star", "to": "Targets/Star", "seconds": 0.3}])"));
    ASSERT_EQ(r.exitCode, 0) << r.message;
    EXPECT_NEAR(piece->position().x, targetAt.x, 0.05f);
    EXPECT_NEAR(piece->position().y, targetAt.y, 0.05f);
    EXPECT_EQ(target->position(), targetAt) << "the target itself never moves";

    struct Bad {
        const char* ref;
        const char* said;
    };
    for (const Bad& c : {Bad{"Targets/Moon", "Targets/Moon"}, Bad{"Targets/", "empty part"},
                         Bad{"/Star", "empty part"}, Bad{"Nowhere/Star", "\"Nowhere\""},
                         Bad{"Star/Targets", "Star/Targets"}}) {
        ScriptResult b = play(json{{{"tap", c.ref}}});
        EXPECT_EQ(b.exitCode, 2) << c.ref;
        EXPECT_NE(b.message.find(c.said), std::string::npos) << c.ref << ": " << b.message;
    }
}

TEST_F(ScriptTest, StrokesAndRawEventsDriveThePointer) {
    load();
    // Raw events take screen positions, while the stroke further down takes world positions, so
    // the same points are converted here.
    Vec2 a = rt->scene.camera.worldToScreen({-1.5f, -1, 0}).xy();
    Vec2 b = rt->scene.camera.worldToScreen({1.5f, 2, 0}).xy();
    // Each event is frame, kind, x, y: down in frame 0, moves in frames 1 to 10, up in frame 11.
    json raw = json::array({json::array({0, "down", a.x, a.y})});
    for (int i = 1; i <= 10; ++i) {
        Vec2 p = a + (b - a) * (i / 10.0f);
        raw.push_back(json::array({i, "move", p.x, p.y}));
    }
    raw.push_back(json::array({11, "up", b.x, b.y}));
    // 14 frames leave room after the release in frame 11 for the drop to be handled; the
    // expectation adds no frame, so the count stays 14.
    ScriptResult r = play(json{{{"raw", raw}, {"frames", 14}}, {{"expect", "active:Win"}}});
    EXPECT_EQ(r.exitCode, 0) << r.message;
    EXPECT_EQ(rt->scene.time.frameCount, 14);
    TearDown();

    SetUp();
    load();
    r = play(json::parse(R"([{"stroke": [[-1.5, -1], [-1.5, 2], [1.5, 2]], "seconds": 0.4}, {"expect": "active:Win"}])"));
    EXPECT_EQ(r.exitCode, 0) << r.message;
}
