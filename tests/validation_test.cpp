// Bad content and out-of-range values: each is refused with the file and the row or JSON path,
// or logged where the game can go on; none is taken silently or ends in a crash.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/scenefile/loader.h"
#include "engine/scenefile/resources.h"
#include "engine/core/runtime.h"
#include "engine/core/scene.h"
#include "engine/scenefile/script.h"
#include "engine/draw/sprite.h"
#include "engine/ui/ui.h"
#include "game/services/audio_manager.h"
#include "game/shell/main_ui.h"

#include "tests/level_harness.h"

namespace {

namespace fs = std::filesystem;
using json = nlohmann::json;

// Extra roots go ahead of the two fixed content directories, because the tests count on a file
// they wrote themselves being found before one of the same name in the shared content. The data
// directory comes from its own freshDir call, made after a case has written its files, so that
// call must leave the earlier directory intact.
eng::RuntimeOptions options(std::vector<std::string> extraRoots = {}) {
    std::vector<std::string> roots = std::move(extraRoots);
    roots.push_back(TRICKBOX_TEST_CONTENT_DIR);
    roots.push_back(TRICKBOX_CONTENT_DIR);
    return {.headless = true, .dataDir = harness::freshDir("validation"), .contentRoots = roots, .echoLog = false};
}

// Binary mode keeps the bytes exactly as the case spells them, which matters for the \r\n and
// ill-formed UTF-8 cases. The stream is a temporary, so it is flushed and closed at the end of the
// statement, before a loader opens the file.
void write(const fs::path& file, const std::string& text) {
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << text;
}

// A missing node and a node without a Text both give the placeholder, so a comparison fails with a
// readable value instead of dereferencing null.
std::string textOf(eng::Node* n) {
    auto* t = n ? n->get<eng::Text>() : nullptr;
    return t ? t->text : "<no text>";
}

// The message of the SceneError `load` throws, or "" when it loads.
template <class F>
std::string loadError(F load) {
    try {
        load();
        return "";
    } catch (const eng::SceneError& e) {
        return e.what();
    } catch (const std::exception& e) {
        // The prefix keeps another kind of exception from equalling an expected content error, and
        // its message still shows up in the failed comparison.
        return std::string("not a content error: ") + e.what();
    }
}

}  // namespace

// ---- The question text ----

TEST(QuestionTextChecks, RowsThatWouldShiftOrSplitWronglyStopTheStart) {
    // The shell's test scene has two levels, Level_Index 0 and 1.
    struct Case {
        const char* what;
        // Whole contents of QuestionLevel.txt, one row per line; the first field is the index and
        // the second the question.
        std::string text;
        std::string error;    // exact; empty: the game starts
        std::string second;   // the question of Level_Index 1 when it starts
    };
    const std::string file = "FileData/QuestionLevel: ";
    // Rows and bytes count from 0, with bytes counted from the start of their row: in "1,c\xff,d"
    // the bad byte follows '1', ',' and 'c', so it is byte 3. A cut-off or overlong character is
    // reported at its first byte, as in "1,caf\xc3" at byte 5. The byte-order mark is a separate
    // literal because a hex escape takes in every hex digit after it and would swallow the row's
    // leading 0.
    const Case cases[] = {
        {"a deleted row", "0,a,b\n2,c,d\n3,e,f", file + "row 1 starts with index \"2\", not 1 (a row missing or added above it?)", ""},
        {"an added row", "0,a,b\n0,new,x\n1,c,d", file + "row 1 starts with index \"0\", not 1 (a row missing or added above it?)", ""},
        {"a row with no number", "0,a,b\n,c,d", file + "row 1 starts with index \"\", not 1 (a row missing or added above it?)", ""},
        {"a quote never closed", "0,a,b\n1,\"c,d,e", file + "row 1 has a double quote that is never closed", ""},
        {"a stray byte", "0,a,b\n1,c\xff,d", file + "row 1 is not UTF-8 text (byte 3)", ""},
        {"a cut-off character", "0,a,b\n1,caf\xc3", file + "row 1 is not UTF-8 text (byte 5)", ""},
        {"an overlong slash", "0,a\xc0\xaf,b\n1,c,d", file + "row 0 is not UTF-8 text (byte 3)", ""},
        {"a lone surrogate", "0,a,b\n1,c,\xed\xa0\x80", file + "row 1 is not UTF-8 text (byte 4)", ""},
        {"a byte-order mark and spaces round an index", "\xef\xbb\xbf" "0,a,b\n 1 ,c,d\n", "", "c"},
        {"a quoted comma, accents and an emoji", "0,a,b\n1,\"Caf\xc3\xa9, \xf0\x9f\x8e\x81\",d", "", "Caf\xc3\xa9, \xf0\x9f\x8e\x81"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string root = harness::freshDir("validation");
        write(fs::path(root) / "FileData" / "QuestionLevel.txt", c.text);
        // Built only after the file is in place, and once per case, so no case sees the content or
        // scene of the one before.
        eng::Runtime rt(options({root}));
        EXPECT_EQ(loadError([&] { LoadMainScene(rt, "shell/shell_main", "levels/order"); }), c.error);
        if (!c.error.empty()) {
            EXPECT_EQ(Mn_Main_UI::instance.get(), nullptr);  // nothing woke up
            continue;
        }
        // ASSERT, not EXPECT, since the next line dereferences the instance; a failure here ends
        // the whole test, not just this case.
        ASSERT_NE(Mn_Main_UI::instance.get(), nullptr);
        // The argument is a zero-based index, so 1 opens the second level. Its question must come
        // from row 1, which shows that the byte-order mark, the spaces or the quoted comma did not
        // shift the fields.
        Mn_Main_UI::instance->HandleClickChoseLevel(1);
        EXPECT_EQ(textOf(rt.scene.find("Questioncontent")), c.second);
    }
}

// ---- The play order ----

TEST(PlayOrderChecks, AnEmptyOrderStopsTheStartAndARepeatIsLogged) {
    struct Case {
        const char* what;
        const char* order;
        std::string error;  // exact; empty: the game starts
        const char* logged;
        // Expected number of children under levelToPlay; read only for a case that starts.
        int levels;
    };
    const Case cases[] = {
        {"an empty file", "", "order: the play order lists no levels", "", 0},
        {"blank lines only", "\n  \r\n\t\n", "order: the play order lists no levels", "", 0},
        {"a level listed twice", "levels/test_drag\nlevels/test_scale\n\nlevels/test_drag\n", "",
         "order: line 4 lists levels/test_drag again (first on line 1)", 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string root = harness::freshDir("validation");
        write(fs::path(root) / "order.txt", c.order);
        eng::Runtime rt(options({root}));
        EXPECT_EQ(loadError([&] { LoadMainScene(rt, "shell/shell_main", "order"); }), c.error);
        // A refused order has no main UI to inspect, so the remaining checks apply only to a start
        // that succeeded.
        if (!c.error.empty()) continue;
        EXPECT_TRUE(rt.scene.log.contains(c.logged));
        ASSERT_NE(Mn_Main_UI::instance.get(), nullptr);
        EXPECT_EQ(Mn_Main_UI::instance->levelToPlay->childCount(), c.levels);
    }
}

// ---- Scene files: numbers and picture sizes ----

TEST(SceneFileChecks, NumbersOutOfRangeNameTheFileAndWhere) {
    struct Case {
        const char* what;
        std::string text;
        // Pieces that must all occur in the message; the full text also holds a temporary path
        // that changes with the directory.
        std::vector<std::string> fragments;
    };
    const Case cases[] = {
        {"a number past double", "{\n  \"root\": {\"name\": \"r\",\n   \"rotation\": 1e999}}",
         {"line 3, column 16", "number overflow parsing '1e999'"}},
        {"a number past float", R"({"root": {"name": "r", "position": [0, -1e300]}})",
         {":/root/position/1: number out of range"}},
        {"one number past float for a scale", R"({"root": {"name": "r", "scale": 1e39}})",
         {":/root/scale: number out of range"}},
        {"an index past int", R"({"root": {"name": "r", "behaviours": [{"type": "TestLevelDrag", "Level_Index": 4294967297}]}})",
         {":/root/behaviours/0/Level_Index: integer out of range"}},
        {"a node name not UTF-8", "{\"root\": {\"name\": \"r\xff\"}}", {"ill-formed UTF-8"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path file = fs::path(harness::freshDir("validation")) / "bad_numbers.json";
        write(file, c.text);
        eng::Scene scene;
        std::string error = loadError([&] { eng::loadSceneFile(scene, file.string()); });
        // Checked for every case, so parse errors and range errors alike have to name the file.
        EXPECT_NE(error.find(file.string()), std::string::npos) << error;
        for (const std::string& f : c.fragments) EXPECT_NE(error.find(f), std::string::npos) << error;
    }
}

TEST(SceneFileChecks, PictureSizesAreBoundedAndAboveZero) {
    const std::string tooLarge = "texture pixels is too large (at most 4096 a side and 8388608 in all)";
    struct Case {
        const char* what;
        json sprite;
        std::string error;  // after "bad.json:/root/"; empty: loads
    };
    // Sizes are in world units and become pixels through ppu, which is 100 when not given: 41 wide
    // is 4100 pixels, past the side limit. 40 x 30 gives 4000 x 3000, where each side is allowed
    // but the 12000000 pixels exceed 8388608. The last case, 40.96 x 100 = 4096, sits exactly on
    // the limit and must load. An oversized layer is reported under its own index, not at the
    // sprite that holds it.
    const Case cases[] = {
        {"too wide", {{"shape", "rect"}, {"size", {41, 1}}}, "sprite/size: a picture of 4100 x 100 " + tooLarge},
        {"too many pixels in all", {{"shape", "rect"}, {"size", {40, 30}}}, "sprite/size: a picture of 4000 x 3000 " + tooLarge},
        {"too large through its ppu", {{"emoji", "x"}, {"size", {1, 1}}, {"ppu", 5000}}, "sprite/size: a picture of 5000 x 5000 " + tooLarge},
        {"a layer canvas", {{"layers", json::array()}, {"size", {50, 1}}}, "sprite/size: a picture of 5000 x 100 " + tooLarge},
        {"a layer inside", {{"layers", {{{"shape", "rect"}, {"size", {1, 45}}}}}, {"size", {1, 1}}},
         "sprite/layers/0/size: a picture of 100 x 4500 " + tooLarge},
        {"a layer that is a number", {{"layers", json::array({3})}, {"size", {1, 1}}}, "sprite/layers/0: expected a sprite object"},
        {"a flip that is a number", {{"shape", "rect"}, {"flipX", 1}}, "sprite/flipX: expected true or false"},
        {"zero high", {{"shape", "rect"}, {"size", {1, 0}}}, "sprite/size: a picture size must be above 0"},
        {"negative wide", {{"shape", "ellipse"}, {"size", {-2, 1}}}, "sprite/size: a picture size must be above 0"},
        {"zero as one number", {{"shape", "rect"}, {"size", 0}}, "sprite/size: a picture size must be above 0"},
        {"zero ppu", {{"shape", "rect"}, {"ppu", 0}}, "sprite/ppu: pixels per unit must be above 0"},
        {"negative ppu", {{"shape", "rect"}, {"ppu", -100}}, "sprite/ppu: pixels per unit must be above 0"},
        {"a huge font", {{"text", "hi"}, {"fontSize", 100}}, "sprite/fontSize: more than 4096 texture pixels"},
        {"a zero font", {{"text", "hi"}, {"fontSize", 0}}, "sprite/fontSize: must be above 0"},
        {"a negative wrap width", {{"text", "hi"}, {"width", -1}}, "sprite/width: must be above 0"},
        {"the largest side", {{"shape", "rect"}, {"size", {40.96, 1}}}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        eng::Scene scene;
        json doc = {{"root", {{"name", "r"}, {"sprite", c.sprite}}}};
        std::string error = loadError([&] { eng::loadSceneJson(scene, doc, "bad.json"); });
        EXPECT_EQ(error, c.error.empty() ? "" : "bad.json:/root/" + c.error);
    }
    // A widget's picture is in screen pixels: the bound holds there too.
    eng::Scene scene;
    // No ppu factor applies here: a size of 5000 is reported as 5000 pixels, not 500000. The
    // widget's own 100 x 100 is within bounds, so only the sprite's size can cause the refusal.
    json ui = {{"root", {{"name", "c"}, {"canvas", {{"order", 0}}}, {"children", {{{"name", "w"},
        {"ui", {{"size", {100, 100}}, {"image", {{"sprite", {{"shape", "rect"}, {"size", {5000, 10}}}}}}}}}}}}}};
    EXPECT_EQ(loadError([&] { eng::loadSceneJson(scene, ui, "bad.json"); }),
              "bad.json:/root/children/0/ui/image/sprite/size: a picture of 5000 x 10 " + tooLarge);
}

// ---- Gesture scripts: numbers out of range ----

namespace {

class LevelHost : public eng::ScriptHost {
public:
    std::vector<int> chosen;
    bool chooseLevel(int number) override {
        // Recorded before the answer is given, so even a number the host turns down leaves a trace
        // for the test to find.
        chosen.push_back(number);
        // Accepting 1 is what exposes a wrapped value: 4294967297 cut to 32 bits is 1, and the
        // script would then pass.
        return number == 1;
    }
    bool chooseLevelByClass(const std::string&) override { return false; }
    eng::Node* activeLevel() override { return nullptr; }
    int handOvers() const override { return 0; }
    int failTicks() const override { return 0; }
    int winTicks() const override { return 0; }
};

}  // namespace

TEST(ScriptBounds, HugeValuesAreBadScriptsNotInstantPasses) {
    struct Case {
        const char* script;
        const char* inMessage;
    };
    // The JSON parser accepts all of these numbers, so the script player has to refuse them. 86401
    // is one past the limit for seconds. Raw events stop at frame 9999999 because frames count
    // from 0 and a step may last at most 10000000 of them.
    const Case cases[] = {
        {R"([{"wait": 1e300}])", "\"wait\" must be 0 to 86400 seconds, not 1e+300"},
        {R"([{"wait": 86401}])", "\"wait\" must be 0 to 86400 seconds"},
        {R"([{"hold": [0, 0], "seconds": 1e300}])", "\"seconds\" must be 0 to 86400 seconds"},
        {R"([{"hold": [0, 0], "seconds": -1}])", "\"seconds\" must be 0 to 86400 seconds"},
        {R"([{"hold2": [[0, 0], [1, 1]], "seconds": 1e300}])", "\"seconds\" must be 0 to 86400 seconds"},
        {R"([{"drag": [0, 0], "to": [1, 1], "seconds": 1e300}])", "\"seconds\" must be 0 to 86400 seconds"},
        {R"([{"stroke": [[0, 0], [1, 1]], "seconds": 1e300}])", "\"seconds\" must be 0 to 86400 seconds"},
        {R"([{"expect": "won", "within": 1e300}])", "\"within\" must be 0 to 86400 seconds"},
        {R"([{"pinch": "out", "frames": 1e300}])", "\"frames\" must be 1 to 10000000"},
        {R"([{"raw": [[2147483647, "down", 1, 2]]}])", "(frames are 0 to 9999999)"},
        {R"([{"raw": [[4294967297, "down", 1, 2]]}])", "(frames are 0 to 9999999)"},
        {R"([{"raw": [[0, "down", 1, 2]], "frames": 1e300}])", "\"frames\" must be 0 to 10000000"},
        {R"([{"raw": [[0, "down", 1, 2]], "frameSeconds": 1e300}])", "\"frameSeconds\" must be above 0 and at most 1"},
        {R"([{"raw": [[0, "down", 1e300, 2]]}])", "bad raw event"},
        {R"([{"raw": [[0, "touchDown", 1, 2, 4294967297]]}])", "bad raw event"},
        {R"([{"tap": [1e300, 0]}])", "expected [x, y] in world units"},
        {R"([{"level": 4294967297}])", "no such level 4294967297; levels are numbered from 1"},
        {R"([{"level": 0}])", "no such level 0"},
    };
    for (const Case& c : cases) {
        eng::Runtime rt(options());
        LevelHost host;
        eng::ScriptResult r = eng::playScript(rt, &host, json::parse(c.script));
        // Exit code 2 marks a bad script, as opposed to 0 for one that played through.
        EXPECT_EQ(r.exitCode, 2) << c.script << "\n" << r.message;
        EXPECT_NE(r.message.find(c.inMessage), std::string::npos) << c.script << "\n" << r.message;
        // This holds for {"level": 0} as well: the player must refuse it before asking the host,
        // which would have recorded the 0.
        EXPECT_TRUE(host.chosen.empty()) << c.script;  // a wrapped number never reaches the game
    }
    // Values inside the bounds still play.
    eng::Runtime rt(options());
    LevelHost host;
    const int before = rt.scene.time.frameCount;
    eng::ScriptResult r = eng::playScript(rt, &host, json::parse(R"([{"level": 1}, {"wait": 0.5},
        {"raw": [[9, "down", 1, 2], [10, "up", 1, 2]], "frames": 20, "frameSeconds": 1}])"));
    EXPECT_EQ(r.exitCode, 0) << r.message;
    EXPECT_EQ(host.chosen, std::vector<int>{1});
    // One frame for choosing the level, 45 for the wait (0.5 s at 90 frames a second) and the 20
    // the raw step asks for, 66 in all. A frameSeconds of 1, the largest allowed, changes the
    // length of those frames and not their number.
    EXPECT_EQ(rt.scene.time.frameCount - before, 1 + 45 + 20);
}

// ---- Sounds ----

TEST(SoundNames, AnUnknownNameIsLoggedOnceAndPlaysNothing) {
    eng::Runtime rt(options());
    auto* am = rt.load("ui/audio")->get<AudioManager>();
    rt.step();
    // Taken after the first step, so that sounds started while the manager comes up do not count
    // as plays of this test.
    const size_t plays = rt.audio->history().size();
    // Counts lines whose whole text matches; contains() could not tell one log line from three.
    auto lines = [&](const std::string& text) {
        int n = 0;
        for (const auto& l : rt.scene.log.lines()) n += l.text == text;
        return n;
    };
    // Six calls with the same unknown name may log only one line between them, so Play and Stop
    // have to share the record of names already reported.
    for (int i = 0; i < 3; ++i) {
        am->Play("Clapp");
        am->Stop("Clapp");
    }
    // Names are case-sensitive: this is a second unknown name, with a log line of its own.
    am->Play("clapp");
    am->Play("Clap");
    EXPECT_EQ(lines("AudioManager: no sound named \"Clapp\""), 1);
    EXPECT_EQ(lines("AudioManager: no sound named \"clapp\""), 1);
    // The closing quote is part of the search text; without it the line about "Clapp" would match
    // too.
    EXPECT_FALSE(rt.scene.log.contains("no sound named \"Clap\""));
    EXPECT_EQ(rt.audio->history().size(), plays + 1);  // only the known name played
}
