/*
 * Runs the game shell headless and checks start-up, level play, in-level buttons, question texts
 * and the script host. Many tests build a Shell, which loads a scene over a play order, then drive
 * it with pointer events or button clicks and look at nodes, stored progress and recorded calls.
 * Tests of special content write files into a fresh directory, pass it as an extra content root
 * and load the scene themselves. The main UI, the tick and hand-over counters and the text
 * reader's resources are reached through statics, so a scene must be loaded before the UI instance
 * is read.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "engine/draw/art_room.h"
#include "engine/scenefile/loader.h"
#include "engine/core/runtime.h"
#include "engine/platform/store.h"
#include "engine/ui/ui.h"
#include "game/framework/level.h"
#include "game/framework/utilities.h"
#include "game/shell/level_catalogue.h"
#include "game/shell/main_ui.h"
#include "game/shell/script_host.h"

#include "tests/level_harness.h"

namespace {

namespace fs = std::filesystem;

// Several tests write content into one directory and then call testOptions, which asks for
// another. Each call must therefore give a different directory and leave earlier ones alone, or
// the written files would be gone before the load.
std::string freshDir() { return harness::freshDir("shell"); }

// The extra roots go ahead of the shared ones. Tests that write their own
// FileData/QuestionLevel.txt count on that order, because the game's content root holds a file of
// the same name and the earlier root has to win.
eng::RuntimeOptions testOptions(std::vector<std::string> extraRoots = {}) {
    std::vector<std::string> roots = std::move(extraRoots);
    roots.push_back(TRICKBOX_TEST_CONTENT_DIR);
    roots.push_back(TRICKBOX_CONTENT_DIR);
    // A new data directory for each runtime keeps saved values such as levelReached from leaking
    // out of one test into the next.
    return {.headless = true, .dataDir = freshDir(), .contentRoots = roots, .echoLog = false};
}

using harness::screenAt;

// Accepts a null node, so a name missing from the scene shows up as a failed comparison against
// "<no text>" and not as a crash of the test run.
std::string textOf(eng::Node* n) {
    auto* t = n ? n->get<eng::Text>() : nullptr;
    return t ? t->text : "<no text>";
}

// The shell over the two proving levels, with stand-ins for the outside services.
struct Shell {
    // Declared first, so it is built before the other members and destroyed after them; ui and
    // levels point into the scene it owns.
    eng::Runtime rt;
    Mn_Main_UI* ui = nullptr;
    eng::Node* levels = nullptr;
    bool online = true;
    bool adRewards = true;
    std::vector<std::string> calls;   // "ad", "net" in the order they were asked
    std::vector<std::string> events;  // analytics events

    // The order of steps matters: loading the scene is what sets Mn_Main_UI::instance, and
    // levelToPlay is read from that instance.
    explicit Shell(const std::string& order = "levels/order") : rt(testOptions()) {
        LoadMainScene(rt, "shell/shell_main", order);
        ui = Mn_Main_UI::instance.get();
        levels = ui->levelToPlay;
        ui->showRewardedAd = [this](std::function<void()> reward, std::function<void()> fail) {
            calls.push_back("ad");
            if (adRewards) reward(); else fail();
        };
        ui->isConnectionNetwork = [this] { calls.push_back("net"); return online; };
        ui->trackEvent = [this](const std::string& e) { events.push_back(e); };
    }
    eng::Node* node(const std::string& name) { return rt.scene.find(name); }
    eng::Node* level(int i) { return levels->child(i); }
    // Gives 0 when nothing has been stored yet, the same as progress at the first level.
    int reached() { return rt.store->getInt("levelReached", 0); }
    // Each pointer helper queues one event and then steps the runtime, so the game handles a
    // press, a move and a release in separate steps and not all at once.
    void press(eng::Vec3 at) { rt.scene.input.pointerDown(screenAt(at)); rt.step(); }
    void moveTo(eng::Vec3 at) { rt.scene.input.pointerMove(screenAt(at)); rt.step(); }
    void release(eng::Vec3 at) { rt.scene.input.pointerUp(screenAt(at)); rt.step(); }
    // The start is read before the press because the node may follow the pointer afterwards. The
    // path is cut into five equal moves: from x = 0 to x = 5 the pointer visits 1, 2, 3, 4 and 5,
    // so it is already at the target when the release comes.
    void drag(eng::Node* what, eng::Vec3 to) {
        eng::Vec3 from = what->position();
        press(from);
        for (int i = 1; i <= 5; ++i) moveTo(from + (to - from) * (i / 5.0f));
        release(to);
    }
};

// ---- Building the scene ----

TEST(ShellScene, LevelsOfThePlayOrderWaitInactiveInOrder) {
    Shell s;
    ASSERT_EQ(s.levels->childCount(), 2);
    EXPECT_EQ(s.level(0)->name, "TestLevelDrag");
    EXPECT_EQ(s.level(1)->name, "TestLevelScale");
    for (eng::Node* l : s.levels->children()) EXPECT_FALSE(l->activeSelf());
    EXPECT_EQ(s.ui->currentLevel, 0);
    EXPECT_EQ(s.ui->homeScene, s.node("MainStory"));
    EXPECT_EQ(s.ui->helpText, s.node("HelpText"));
    EXPECT_EQ(s.rt.scene.time.targetFrameRate, 90);
    EXPECT_EQ(s.ui->listQuesLevels.size(), 2u);
}

// Start-up reads each level's description only: a longer play order adds one empty node per
// entry, and a level's nodes and creation step come when it is first shown.
TEST(ShellScene, LevelsAreBuiltWhenFirstShownSoStartUpStaysFlat) {
    Shell s;
    // Taken while no level is built, as the base for the node count of the long play order below.
    const size_t twoLevels = s.rt.scene.nodeCount();
    for (eng::Node* l : s.levels->children()) {
        EXPECT_FALSE(l->built());
        EXPECT_EQ(l->childCount(), 0);
        EXPECT_EQ(l->get<Level>(), nullptr);
    }
    // The class name and level index are already known here, although the level has no children
    // and no Level component yet.
    EXPECT_EQ(s.ui->Catalogue()->Entries()[1].className, "TestLevelScale");
    EXPECT_EQ(s.ui->Catalogue()->Entries()[1].levelIndex, 1);

    s.ui->HandleClickChoseLevel(1);
    ASSERT_TRUE(s.level(1)->built());
    EXPECT_FALSE(s.level(0)->built());
    Level* scale = s.level(1)->get<Level>();
    ASSERT_NE(scale, nullptr);
    EXPECT_TRUE(s.level(1)->activeInHierarchy());
    EXPECT_TRUE(scale->enabled());
    EXPECT_EQ(s.level(1)->name, "TestLevelScale");
    EXPECT_EQ(textOf(s.node("Questioncontent")), "Shrink the balloon and open the lock!");

    std::string root = freshDir();
    {
        // The enclosing block closes the stream, so the order file is fully written before the
        // runtime below reads it.
        std::ofstream order(fs::path(root) / "long_order.txt");
        // The same two files are listed 70 times each; a repeated entry still gets a node of its
        // own.
        for (int i = 0; i < 140; ++i) order << (i % 2 ? "levels/test_scale\n" : "levels/test_drag\n");
    }
    eng::Runtime rt(testOptions({root}));
    LoadMainScene(rt, "shell/shell_main", "long_order");
    EXPECT_EQ(rt.scene.find("LevelToPlay")->childCount(), 140);
    // 140 entries are 138 more than the two of the first scene, so the total may grow by just 138
    // nodes. One level built during start-up would push it higher.
    EXPECT_EQ(rt.scene.nodeCount(), twoLevels + 138);
}

// The level after the one chosen has its art drawn in the background: building it then
// rasterizes nothing on the main thread.
TEST(ShellScene, TheNextLevelsArtIsDrawnBeforeItIsShown) {
    // Art no other test has drawn, so the art room cannot have it already.
    std::string root = freshDir();
    fs::create_directories(fs::path(root) / "levels");
    // Gives a colour of six decimal digits, from 100000 to 899999, which is also valid as hex.
    // Process id 4321 gives "#104321".
    const std::string fill = "#" + std::to_string(100000 + ::getpid() % 800000);
    for (const char* name : {"first", "second"}) {
        // The two levels share shape and fill, so the outline must differ. With equal art, drawing
        // the first level could leave the second one's art ready, and the last check would pass
        // without any background work.
        const std::string outline = name[0] == 'f' ? "#111111" : "#222222";
        // The stream is a temporary, closed at the end of this statement, so the file is complete
        // before the scene is loaded.
        std::ofstream(fs::path(root) / "levels" / (std::string(name) + ".json"))
            << R"({"root": {"name": ")" << name << R"(", "behaviours": [{"type": "TestLevelDrag", "Level_Index": 0}],)"
            << R"( "children": [{"name": "Art", "sprite": {"shape": "roundrect", "size": [3.1, 2.3], "radius": 0.3,)"
            << R"( "fill": ")" << fill << R"(", "outline": ")" << outline << R"(", "outlineWidth": 4}}]}})";
    }
    std::ofstream(fs::path(root) / "two.txt") << "levels/first\nlevels/second\n";
    eng::Runtime rt(testOptions({root}));
    LoadMainScene(rt, "shell/shell_main", "two");
    Mn_Main_UI* ui = Mn_Main_UI::instance.get();
    eng::ArtRoom& room = eng::ArtRoom::shared();

    // The art room is shared across the process and its counter may already be above zero, so the
    // test compares counts before and after and never checks an absolute value.
    uint64_t before = room.rasterizations();
    ui->HandleClickChoseLevel(0);  // never prepared: drawn now, on this thread
    EXPECT_GT(room.rasterizations(), before);
    // The wait has to come before the counter is read again. Background drawing still under way
    // would otherwise raise it later and look like work done by building the level.
    ui->Catalogue()->WaitForPrepared();  // choosing level 0 prepared level 1
    before = room.rasterizations();
    ui->HandleClickChoseLevel(1);
    EXPECT_TRUE(ui->levelToPlay->child(1)->activeInHierarchy());
    EXPECT_EQ(room.rasterizations(), before) << "the prepared level drew art again when it was built";
}

// A level whose file breaks past its description is reported when it is built, and the
// game goes on.
TEST(ShellScene, ALevelThatFailsToBuildIsReportedWhenChosen) {
    std::string root = freshDir();
    fs::create_directories(fs::path(root) / "levels");
    // The name and behaviours are readable, so start-up accepts the level; the shape it cannot
    // draw is met only when the children are built.
    std::ofstream(fs::path(root) / "levels/broken.json")
        << R"({"root": {"name": "Broken", "behaviours": [{"type": "TestLevelDrag", "Level_Index": 1}],)"
        << R"( "children": [{"name": "X", "sprite": {"shape": "hexagon"}}]}})";
    std::ofstream(fs::path(root) / "order.txt") << "levels/test_drag\nlevels/broken\n";
    eng::Runtime rt(testOptions({root}));
    LoadMainScene(rt, "shell/shell_main", "order");
    Mn_Main_UI::instance->HandleClickChoseLevel(1);
    EXPECT_TRUE(rt.scene.log.contains("levels/broken could not be built")) << "no word of the broken level";
    rt.runFrames(3);
    Mn_Main_UI::instance->HandleClickChoseLevel(0);
    EXPECT_TRUE(Mn_Main_UI::instance->levelToPlay->child(0)->activeInHierarchy());
}

TEST(ShellScene, TitleAndQuestionComeFromLevelIndexNotPosition) {
    Shell s("shell/order_swapped");  // the scale level (Level_Index 1) comes first
    s.ui->HandleClickChoseLevel(0);
    EXPECT_TRUE(s.level(0)->activeInHierarchy());
    EXPECT_FALSE(s.node("MainStory")->activeSelf());
    // The title is Level_Index plus one: the level at position 0 has Level_Index 1 and so shows
    // "Level 2".
    EXPECT_EQ(textOf(s.node("LevelIndexText")), "Level 2");
    EXPECT_EQ(textOf(s.node("Questioncontent")), "Shrink the balloon and open the lock!");
    s.ui->HandleClickChoseLevel(1);
    EXPECT_EQ(textOf(s.node("LevelIndexText")), "Level 1");
    EXPECT_EQ(textOf(s.node("Questioncontent")), "Put the gift in the box!");
    EXPECT_FALSE(s.level(0)->activeSelf());
}

TEST(ShellScene, MalformedTextRowStopsTheStartWithItsNumber) {
    std::string root = freshDir();
    fs::create_directories(fs::path(root) / "FileData");
    // Binary mode writes the line breaks exactly as given, which matters because they are part of
    // what is tested. Rows count from zero, so "1,only two" is row 1.
    std::ofstream(fs::path(root) / "FileData" / "QuestionLevel.txt", std::ios::binary) << "0,a,b\r\n1,only two\n2,c,d";
    eng::Runtime rt(testOptions({root}));
    try {
        LoadMainScene(rt, "shell/shell_main", "levels/order");
        FAIL() << "a row with two fields was accepted";
    } catch (const eng::SceneError& e) {
        EXPECT_STREQ(e.what(), "FileData/QuestionLevel: row 1 has fewer than three fields");
    }
    EXPECT_EQ(Mn_Main_UI::instance.get(), nullptr);  // nothing woke up
}

TEST(ShellScene, BlankTrailingRowsStartAndAMissingRowNamesTheLevel) {
    const std::string missing =
        "FileData/QuestionLevel: no question and help row for level \"TestLevelScale\" (levels/test_scale, Level_Index 1)";
    struct Case {
        const char* what;
        const char* text;
        std::string error;  // empty: the game starts
    };
    // A blank row is harmless at the end but not where a level needs its text. In the last case
    // row 1 is blank, and "2,e,f" stays row 2 and does not move up to serve Level_Index 1.
    const Case cases[] = {
        {"trailing newline", "0,a,b\n1,c,d\n", ""},
        {"trailing CR LF and a blank last line", "0,a,b\r\n1,c,d\r\n\r\n", ""},
        {"white space on the last line", "0,a,b\n1,c,d\n \t", ""},
        {"no row for the second level", "0,a,b\n", missing},
        {"a blank row for the second level", "0,a,b\n\n2,e,f", missing},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string root = freshDir();
        fs::create_directories(fs::path(root) / "FileData");
        std::ofstream(fs::path(root) / "FileData" / "QuestionLevel.txt", std::ios::binary) << c.text;
        eng::Runtime rt(testOptions({root}));
        // Each case is checked both ways: a start that should have failed trips the comparison
        // with "", and an exception where none was expected fails against the empty error string.
        try {
            LoadMainScene(rt, "shell/shell_main", "levels/order");
            EXPECT_EQ(c.error, "") << "started";
            ASSERT_NE(Mn_Main_UI::instance.get(), nullptr);
            Mn_Main_UI::instance->HandleClickChoseLevel(1);
            // "c" is the second field of row 1, so the question came from the text file written
            // here and not from the shared content.
            EXPECT_EQ(textOf(rt.scene.find("Questioncontent")), "c");
        } catch (const eng::SceneError& e) {
            EXPECT_EQ(e.what(), c.error);
        }
    }
}

// The text reader keeps a static pointer to the runtime's resources. It has to be cleared when
// that runtime ends, or the next read would go through a dangling pointer; with the pointer null
// the reader returns an empty list.
TEST(ShellScene, TheTextReaderLetsGoOfAFinishedScenesResources) {
    {
        Shell s;
        EXPECT_TRUE(Mn_Resources_Data::resources == &s.rt.resources);
    }
    EXPECT_TRUE(Mn_Resources_Data::resources == nullptr);
    EXPECT_TRUE(Mn_Resources_Data::GetQuestionForEachLevels().empty());
    Shell next;
    EXPECT_EQ(Mn_Resources_Data::GetQuestionForEachLevels(), next.ui->listQuesLevels);
    EXPECT_EQ(next.ui->listQuesLevels.size(), 2u);
}

TEST(ShellScene, OverlongTextRowStopsTheStartBeforeItIsSplit) {
    std::string root = freshDir();
    fs::create_directories(fs::path(root) / "FileData");
    // The help field alone is one character past the limit, so the row is too long whatever stands
    // before it.
    std::string help(Mn_Resources_Data::kLongestRow + 1, 'x');
    std::ofstream(fs::path(root) / "FileData" / "QuestionLevel.txt", std::ios::binary) << "0,a,b\n1,q," << help;
    eng::Runtime rt(testOptions({root}));
    try {
        LoadMainScene(rt, "shell/shell_main", "levels/order");
        FAIL() << "an overlong row was accepted";
    } catch (const eng::SceneError& e) {
        EXPECT_STREQ(e.what(), "FileData/QuestionLevel: row 1 is longer than 2000 characters");
    }
    // The limit applies to a row, not to the whole text. Row 1 is 2 + 1990 + 2 = 1994 characters
    // and passes, while the text with row 0 and its line break comes to 2001.
    EXPECT_TRUE(Mn_Resources_Data::OverlongRows("0,a,b\r\n1," + std::string(1990, 'y') + ",z").empty());
}

// A level file that does not exist stops the whole start, unlike one that exists but fails past
// its description, which is reported when it is built.
TEST(ShellScene, MissingLevelFileIsAContentError) {
    std::string root = freshDir();
    std::ofstream(fs::path(root) / "order.txt") << "levels/test_drag\n\nlevels/no_such_level\n";
    eng::Runtime rt(testOptions({root}));
    EXPECT_THROW(LoadMainScene(rt, "shell/shell_main", "order"), eng::SceneError);
}

// ---- Playing, winning, handing over ----

TEST(ShellFlow, DraggingTheGiftIntoTheBoxWinsAndHandsOver) {
    Shell s;
    s.ui->HandleClickChoseLevel(0);
    eng::Node* gift = s.node("Gift");
    s.drag(gift, s.node("Box")->position());
    // Exact counts like this one depend on the static counters starting from zero for each newly
    // loaded scene.
    EXPECT_EQ(Mn_Tick_Sign::winTicksShown, 1);
    EXPECT_EQ(Mn_Main_UI::handOverCount, 0);  // waits timeToGoNextLevel
    // Longer than the win delay, so the hand-over has happened by now; the same wait is used by
    // the other winning tests.
    s.rt.runSeconds(1.1);
    EXPECT_EQ(Mn_Main_UI::handOverCount, 1);
    EXPECT_FALSE(s.levels->activeSelf());
    EXPECT_FALSE(s.node("homeAndSettings")->activeSelf());
    EXPECT_FALSE(s.node("TopBar")->activeSelf());
    EXPECT_FALSE(s.node("BottomBar")->activeSelf());
    EXPECT_FALSE(s.node("FinishTick")->activeSelf());  // its animation was not playing

    s.ui->ResetUI();
    EXPECT_TRUE(s.levels->activeSelf());
    EXPECT_TRUE(s.node("TopBar")->activeSelf());
    EXPECT_TRUE(s.node("homeAndSettings")->activeSelf());
}

TEST(ShellFlow, TapOnTheDecoyAndAMissedDropAreWrongAnswers) {
    Shell s;
    s.ui->HandleClickChoseLevel(0);
    eng::Node* gift = s.node("Gift");
    eng::Vec3 start = gift->localPosition();
    s.press(s.node("Decoy")->position());
    s.release(s.node("Decoy")->position());
    EXPECT_EQ(Mn_Tick_Sign::failTicksShown, 1);
    EXPECT_EQ(s.rt.headlessDevice()->vibrations, 1);
    s.rt.runSeconds(0.5);
    // A point away from the box. The missed drop counts as a second wrong answer, and the gift
    // goes back to where it started.
    s.drag(gift, {0, 3.0f, 0});
    EXPECT_EQ(Mn_Tick_Sign::failTicksShown, 2);
    EXPECT_EQ(gift->localPosition(), start);
    // Well past the win delay, so a hand-over wrongly started by either mistake would have shown
    // up.
    s.rt.runSeconds(2);
    EXPECT_EQ(Mn_Main_UI::handOverCount, 0);
}

TEST(ShellFlow, ScaleAndRailLevelWins) {
    Shell s;
    s.ui->HandleClickChoseLevel(1);
    eng::Node* balloon = s.node("Balloon");
    eng::Vec3 at = balloon->position();
    s.press(at);
    s.moveTo(at);
    // The whole way down comes in one move, where drag() would have cut it into five.
    s.moveTo(at + eng::Vec3{0, -2.5f, 0});
    s.release(at + eng::Vec3{0, -2.5f, 0});
    // Two draggable scripts in the level: each adds its own step, so 2 x 0.3 x 2.5 down.
    EXPECT_FLOAT_EQ(balloon->localScale().x, 0.3f);
    eng::Node* key = s.node("Key");
    // The pointer ends far to the right and one unit higher than the key began. The two exact
    // coordinates check where the rail leaves the key, not where the pointer went.
    s.drag(key, key->position() + eng::Vec3{5, 1, 0});
    EXPECT_FLOAT_EQ(key->localPosition().x, 1.8f);
    EXPECT_FLOAT_EQ(key->localPosition().y, -2.6f);
    s.rt.runSeconds(1.1);
    EXPECT_EQ(Mn_Main_UI::handOverCount, 1);
}

TEST(ShellFlow, ChoosingAnotherLevelDuringTheWinDelayCancelsTheHandOver) {
    Shell s;
    s.ui->HandleClickChoseLevel(0);
    s.drag(s.node("Gift"), s.node("Box")->position());
    // Still inside the win delay, so the hand-over is pending when the other level is chosen; the
    // two seconds that follow would let it fire if it had not been cancelled.
    s.rt.runSeconds(0.5);
    s.ui->HandleClickChoseLevel(1);
    s.rt.runSeconds(2);
    EXPECT_EQ(Mn_Main_UI::handOverCount, 0);
    EXPECT_TRUE(s.level(1)->activeInHierarchy());
}

TEST(ShellFlow, ChoosingALevelAgainRestartsIt) {
    Shell s;
    s.ui->HandleClickChoseLevel(1);
    eng::Node* key = s.node("Key");
    eng::Vec3 start = key->localPosition();
    s.drag(key, key->position() + eng::Vec3{1, 0, 0});
    // Makes sure the drag really moved the key; otherwise the check after the restart would prove
    // nothing.
    EXPECT_NE(key->localPosition(), start);
    s.ui->HandleClickChoseLevel(1);
    EXPECT_EQ(key->localPosition(), start);
}

// ---- In-level buttons ----

TEST(ShellButtons, PreviousLevelOnTheFirstDoesNothing) {
    Shell s;
    s.ui->HandleClickChoseLevel(0);
    eng::Node* gift = s.node("Gift");
    gift->setLocalPosition({0.25f, 0.5f, 0});  // a reset would put it back
    // Despite its name, resetLevelButton goes back one level: from index 1 it leads to 0, and at 0
    // it does nothing, not even a reset.
    s.node("resetLevelButton")->get<eng::Button>()->click();
    EXPECT_EQ(s.ui->currentLevel, 0);
    EXPECT_TRUE(s.level(0)->activeInHierarchy());
    EXPECT_EQ(gift->localPosition(), (eng::Vec3{0.25f, 0.5f, 0}));

    s.ui->HandleClickChoseLevel(1);
    s.node("resetLevelButton")->get<eng::Button>()->click();
    EXPECT_EQ(s.ui->currentLevel, 0);
    EXPECT_TRUE(s.level(0)->activeInHierarchy());
}

TEST(ShellButtons, IndexPastTheLastLevelStartsNothing) {
    Shell s;
    s.ui->HandleClickChoseLevel(0);
    // With two levels, index 2 is one past the end. currentLevel still takes the value, but the
    // level on screen stays; a negative index, below, changes nothing at all.
    s.ui->HandleClickChoseLevel(2);
    EXPECT_EQ(s.ui->currentLevel, 2);
    EXPECT_TRUE(s.level(0)->activeSelf());  // the end-game dialog's job, not a level switch
    s.ui->HandleClickChoseLevel(-1);
    EXPECT_EQ(s.ui->currentLevel, 2);
}

TEST(ShellButtons, SkipRaisesProgressOnlyFromTheFurthestLevel) {
    struct Case {
        const char* what;
        int reached, current;  // before
        int wantReached, wantCurrent;
        const char* wantEvent;
    };
    // Progress rises only when the current level equals the one reached and another level follows:
    // reached 0 at level 0 becomes 1. At the last level neither value moves. The event is "2"
    // throughout, which matches the one-based number of the level shown afterwards.
    const Case cases[] = {
        {"furthest level", 0, 0, 1, 1, "2"},
        {"replaying an earlier level", 1, 0, 1, 1, "2"},
        {"furthest and last level", 1, 1, 1, 1, "2"},
        {"replaying the last level", 5, 1, 5, 1, "2"},
        {"beyond the furthest", 0, 1, 0, 1, "2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Shell s;
        // Stored after the scene has loaded, so the skip has to work from the present value in the
        // store and not from one read at start-up.
        s.rt.store->setInt("levelReached", c.reached);
        s.ui->HandleClickChoseLevel(c.current);
        s.node("skipLevelButton")->get<eng::Button>()->click();
        EXPECT_EQ(s.reached(), c.wantReached);
        EXPECT_EQ(s.ui->currentLevel, c.wantCurrent);
        EXPECT_TRUE(s.level(c.wantCurrent)->activeInHierarchy());
        EXPECT_EQ(s.events, std::vector<std::string>{c.wantEvent});
        EXPECT_EQ(s.calls, (std::vector<std::string>{"net", "ad"}));  // the network is tested first
    }
}

TEST(ShellButtons, SkipWithoutAnAdChangesNothing) {
    struct Case {
        const char* what;
        bool online, adRewards;
        std::vector<std::string> calls;
    };
    const Case cases[] = {
        {"offline, no ad", false, false, {"net"}},
        // An ad still cached from before must not go up offline: it would pay the skip
        // under the load-failed popup.
        {"offline, an ad ready", false, true, {"net"}},
        {"online, no ad", true, false, {"net", "ad"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Shell s;
        s.adRewards = c.adRewards;
        s.online = c.online;
        s.ui->HandleClickChoseLevel(0);
        s.node("skipLevelButton")->get<eng::Button>()->click();
        EXPECT_EQ(s.calls, c.calls);
        EXPECT_EQ(s.reached(), 0);
        EXPECT_EQ(s.ui->currentLevel, 0);
        EXPECT_TRUE(s.events.empty());
    }
}

TEST(ShellButtons, HintOpensTheHelpOfTheLevelAndResetsIt) {
    Shell s("shell/order_swapped");
    s.ui->HandleClickChoseLevel(0);  // the scale level, Level_Index 1
    eng::Node* key = s.node("Key");
    eng::Vec3 start = key->localPosition();
    // Moves the key off its start, so that the reset caused by opening the help can be seen.
    s.drag(key, key->position() + eng::Vec3{1, 0, 0});

    s.online = false;
    s.node("openHelpInformation")->get<eng::Button>()->click();
    EXPECT_EQ(s.calls, std::vector<std::string>{"net"});  // offline: no ad asked
    EXPECT_FALSE(s.node("HelpInformation")->activeSelf());

    s.online = true;
    // The call log keeps growing over the life of the Shell, so the offline attempt has to be
    // cleared before the next comparison.
    s.calls.clear();
    s.node("openHelpInformation")->get<eng::Button>()->click();
    EXPECT_EQ(s.calls, (std::vector<std::string>{"net", "ad"}));
    EXPECT_TRUE(s.node("HelpInformation")->activeInHierarchy());
    EXPECT_EQ(textOf(s.node("HelpText")),
              "Drag down on the balloon to make it small, then slide the key along its rail to the lock.");
    EXPECT_EQ(key->localPosition(), start);  // disabled, and so reset
    for (auto* b : s.level(0)->getAllInChildren<eng::Behaviour>()) EXPECT_FALSE(b->enabled());

    s.node("closeHelpButton")->get<eng::Button>()->click();
    EXPECT_FALSE(s.node("HelpInformation")->activeSelf());
    EXPECT_TRUE(s.node("BottomBar")->activeSelf());
    // Closing the help must enable the behaviours again, or the level would stay on screen without
    // reacting.
    for (auto* b : s.level(0)->getAllInChildren<eng::Behaviour>()) EXPECT_TRUE(b->enabled());
}

TEST(ShellButtons, HomeShowsTheHomePageAndResetsEveryLevel) {
    Shell s;
    s.ui->HandleClickChoseLevel(0);
    s.node("homeButton")->get<eng::Button>()->click();
    EXPECT_TRUE(s.node("MainStory")->activeSelf());
    EXPECT_FALSE(s.node("ChooseLevel")->activeSelf());
    for (eng::Node* l : s.levels->children()) EXPECT_FALSE(l->activeSelf());
}

// A button wired twice would run its action twice for one click, so that one skip could pass two
// levels.
TEST(ShellButtons, ButtonsCarryOneAction) {
    Shell s;
    for (const char* name : {"homeButton", "openHelpInformation", "closeHelpButton", "skipLevelButton", "resetLevelButton"})
        EXPECT_EQ(s.node(name)->get<eng::Button>()->listenerCount(), 1) << name;
}

// ---- Question and help texts ----

TEST(QuestionText, EveryLineBreakEndsARowAndEmptyLinesAreRows) {
    struct Case { const char* text; size_t rows; };
    // A mixed pair, "\r\n" or "\n\r", is one break, while "\n\n" is two and leaves an empty row
    // between them. "a,b,c\n" gives two rows, the second empty.
    const Case cases[] = {
        {"a,b,c\r\nd,e,f", 2},
        {"a,b,c\n\rd,e,f", 2},
        {"a,b,c\nd,e,f", 2},
        {"a,b,c\rd,e,f", 2},
        {"a,b,c\n\nd,e,f", 3},
        {"a,b,c\r\n\r\nd,e,f", 3},
        {"a,b,c\n", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "text " << testing::PrintToString(std::string(c.text)));
        auto rows = Mn_Resources_Data::Split(c.text);
        ASSERT_EQ(rows.size(), c.rows);
        EXPECT_EQ(rows.front(), (std::vector<std::string>{"a", "b", "c"}));
        // After a trailing newline the last row holds a single empty field; in the other cases it
        // holds three fields.
        EXPECT_EQ(rows.back().size(), c.rows == 2 && std::string(c.text).back() == '\n' ? 1u : 3u);
    }
    // Empty text is one row with one empty field, not an empty list.
    EXPECT_EQ(Mn_Resources_Data::Split(""), (std::vector<std::vector<std::string>>{{""}}));
}

TEST(QuestionText, QuotedCommasStayInTheirFieldWithTheQuotes) {
    // Split leaves quotes, doubled quotes and spaces around fields as they are; taking the quotes
    // off is a separate step, done by Unquote.
    auto rows = Mn_Resources_Data::Split("0,\"Tap, then drag\",\"Look \"\"up\"\", there\", extra\n1, spaced ,help ");
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0], (std::vector<std::string>{"0", "\"Tap, then drag\"", "\"Look \"\"up\"\", there\"", " extra"}));
    EXPECT_EQ(rows[1], (std::vector<std::string>{"1", " spaced ", "help "}));
}

TEST(QuestionText, QuotedFieldsReadWithoutTheirQuotes) {
    struct Case { const char* field; const char* shown; };
    // Outer quotes go only when they are the first and last characters, and each doubled quote
    // inside becomes one: four quotes lose the outer two and the remaining pair becomes a single
    // quote. A lone quote cannot both open and close a field, so it stays.
    const Case cases[] = {
        {"\"Tap, then drag\"", "Tap, then drag"},
        {"\"Look \"\"up\"\", there\"", "Look \"up\", there"},
        {"\"\"\"\"", "\""},
        {"\"\"", ""},
        {"plain", "plain"},
        {"say \"hi\" now", "say \"hi\" now"},  // not a quoted field: the quotes are the writer's
        {" \"spaced\"", " \"spaced\""},
        {"\"", "\""},
    };
    for (const Case& c : cases) EXPECT_EQ(Mn_Resources_Data::Unquote(c.field), c.shown) << c.field;
}

TEST(QuestionText, NoQuestionOrHelpOfTheGameShowsAQuote) {
    eng::Runtime rt({.headless = true, .dataDir = freshDir(), .contentRoots = {TRICKBOX_CONTENT_DIR}, .echoLog = false});
    // No scene is loaded in this test, so the pointer that start-up would set is set by hand
    // before the texts are read.
    Mn_Resources_Data::resources = &rt.resources;
    auto questions = Mn_Resources_Data::GetQuestionForEachLevels();
    auto helps = Mn_Resources_Data::GetHelpsForEachLevels();
    // Without this, an empty list would let the loop below pass without checking any help text.
    ASSERT_FALSE(helps.empty());
    for (const auto* list : {&questions, &helps})
        for (const std::string& t : *list) EXPECT_EQ(t.find('"'), std::string::npos) << t;
}

TEST(QuestionText, MalformedRowsAreListed) {
    EXPECT_TRUE(Mn_Resources_Data::MalformedRows("0,a,b\n1,c,d").empty());
    // The comma in "c,d" is quoted, so row 1 has two fields and is listed. The empty row after the
    // last line break is not.
    EXPECT_EQ(Mn_Resources_Data::MalformedRows("0,a,b\n1,\"c,d\"\n2,e,f\n"), std::vector<int>{1});
    // Blank rows (a trailing newline, a blank last line) are no fault in themselves.
    EXPECT_TRUE(Mn_Resources_Data::MalformedRows("0,a,b\r\n1,c,d\r\n \t\r\n").empty());
    // A blank row is not listed but still takes a number, so the short row here is 2, not 1.
    EXPECT_EQ(Mn_Resources_Data::MalformedRows("0,a,b\n\n2,c\n"), std::vector<int>{2});
}

TEST(QuestionText, TheGamesOwnTextIsWellFormed) {
    eng::Runtime rt({.headless = true, .dataDir = freshDir(), .contentRoots = {TRICKBOX_CONTENT_DIR}, .echoLog = false});
    std::string text = rt.resources.loadText(Mn_Resources_Data::QuestionLevel);
    EXPECT_TRUE(Mn_Resources_Data::MalformedRows(text).empty());
}

// ---- Script host ----

TEST(ShellScriptHost, ChoosesLevelsThroughTheShellAndCounts) {
    Shell s;
    auto host = MakeGameScriptHost(s.rt);
    // The host counts levels from one: with two levels, 0 and 3 are refused and leave no level
    // active, and chooseLevel(1) further down picks the child at index 0.
    EXPECT_FALSE(host->chooseLevel(0));
    EXPECT_FALSE(host->chooseLevel(3));
    EXPECT_EQ(host->activeLevel(), nullptr);
    EXPECT_TRUE(host->chooseLevelByClass("TestLevelScale"));
    EXPECT_EQ(host->activeLevel(), s.level(1));
    EXPECT_EQ(s.ui->currentLevel, 1);
    EXPECT_FALSE(host->chooseLevelByClass("Level999"));
    EXPECT_TRUE(host->chooseLevel(1));
    EXPECT_EQ(host->activeLevel(), s.level(0));
    s.drag(s.node("Gift"), s.node("Box")->position());
    s.rt.runSeconds(1.1);
    EXPECT_EQ(host->winTicks(), 1);
    EXPECT_EQ(host->failTicks(), 0);
    EXPECT_EQ(host->handOvers(), 1);
}

TEST(ShellScriptHost, ProvingLevelScriptsPass) {
    struct Case { const char* file; const char* key; };
    const Case cases[] = {
        {"levels/drag_solution", nullptr},
        {"levels/test_drag", "solution"},
        {"levels/test_drag", "wrongAttempt"},
        {"levels/test_scale", "solution"},
        {"levels/test_scale", "wrongAttempt"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.file << " " << (c.key ? c.key : ""));
        // A new Shell for each script, so that ticks, progress and moved nodes from one run cannot
        // affect the next.
        Shell s;
        auto doc = eng::parseJsonFile(s.rt.resources.resolve(c.file, ".json"));
        auto host = MakeGameScriptHost(s.rt);
        // Without a key the whole document is the script; with one, the script is that member of
        // the level's own file. The wrongAttempt scripts must also end with exit code 0, so a
        // wrong answer in the game is not by itself a failed script.
        eng::ScriptResult r = eng::playScript(s.rt, host.get(), c.key ? doc[c.key] : doc);
        EXPECT_EQ(r.exitCode, 0) << r.message;
    }
}

TEST(ShellScriptHost, GameMainSceneRunsTheDragProvingScript) {
    // The game's own main scene (menus, dialogs, services) over the proving levels.
    eng::Runtime rt(testOptions());
    LoadMainScene(rt);
    auto host = MakeGameScriptHost(rt);
    auto doc = eng::parseJsonFile(rt.resources.resolve("levels/drag_solution", ".json"));
    eng::ScriptResult r = eng::playScript(rt, host.get(), doc);
    EXPECT_EQ(r.exitCode, 0) << r.message;
    EXPECT_EQ(textOf(rt.scene.find("Questioncontent")), "Put the gift in the box!");
}

}  // namespace
