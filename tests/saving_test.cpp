// The player's progress as the game saves it and tells about it: a won level is stored when
// it is won, and trouble with the store is shown once on the home page.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "engine/core/runtime.h"
#include "engine/platform/store.h"
#include "engine/ui/ui.h"
#include "game/shell/main_ui.h"
#include "game/ui/store_notice.h"

#include "tests/level_harness.h"

namespace {

namespace fs = std::filesystem;

struct Game {
    eng::Runtime rt;
    Mn_Main_UI* ui = nullptr;
    explicit Game(const std::string& dataDir)
        : rt({.headless = true, .dataDir = dataDir, .contentRoots = {TRICKBOX_TEST_CONTENT_DIR, TRICKBOX_CONTENT_DIR},
              .echoLog = false}) {
        LoadMainScene(rt, "main", "ui/order3");
        ui = Mn_Main_UI::instance.get();
        rt.step();
    }
    eng::Node* node(const std::string& name) { return rt.scene.find(name); }
    bool live(const std::string& name) {
        eng::Node* n = node(name);
        return n && n->activeInHierarchy();
    }
    void tap(const std::string& name) {
        eng::Node* n = node(name);
        ASSERT_TRUE(n && n->activeInHierarchy()) << name << " is not on screen";
        eng::Vec3 p = n->position();
        rt.scene.input.pointerDown({p.x, p.y});
        rt.step();
        rt.scene.input.pointerUp({p.x, p.y});
        rt.step();
    }
    int reached() { return rt.store->getInt("levelReached", 0); }
};

// What a restart would read: a second store on the same folder, as after a kill.
int reachedOnDisk(const std::string& dir) {
    eng::Store store(dir, [](const std::string&) {});
    return store.getInt("levelReached", 0);
}

TEST(Saving, AWonLevelIsStoredWhenTheLevelCompleteDialogOpens) {
    const std::string dir = harness::freshDir("saving");
    Game g(dir);
    g.tap("LevelButton1");
    g.ui->Handle_Next_Level();
    g.rt.step();
    ASSERT_TRUE(g.live("DialogNextLevel"));
    EXPECT_EQ(reachedOnDisk(dir), 1) << "a quit or kill on the dialog keeps the level just won";

    g.tap("goNextLvlBtn");
    EXPECT_EQ(g.ui->currentLevel, 1);
    EXPECT_EQ(g.reached(), 1) << "Next finds it raised and raises nothing more";

    g.ui->Handle_Next_Level();
    EXPECT_EQ(reachedOnDisk(dir), 2);
    g.tap("goNextLvlBtn");
    EXPECT_EQ(g.reached(), 2);

    // Replaying an earlier level leaves the progress alone, on the dialog and after it.
    g.ui->HandleClickChoseLevel(0);
    g.ui->Handle_Next_Level();
    EXPECT_EQ(g.reached(), 2);
    g.tap("goNextLvlBtn");
    EXPECT_EQ(g.reached(), 2);

    // The last level: never raised past the last index.
    g.ui->HandleClickChoseLevel(2);
    g.ui->Handle_Next_Level();
    EXPECT_EQ(g.reached(), 2);
    g.tap("goNextLvlBtn");
    EXPECT_TRUE(g.live("EndGameDialog"));
    EXPECT_EQ(reachedOnDisk(dir), 2);
}

struct NoticeCase {
    const char* what;
    std::function<std::string()> dataDir;
    const char* title;  // nullptr: no notice
};

TEST(Saving, TroubleWithTheStoreIsShownOnceOnTheHomePage) {
    const NoticeCase cases[] = {
        {"saving works", [] { return harness::freshDir("saving"); }, nullptr},
        {"no folder can be made",
         [] {
             std::string d = harness::freshDir("saving");
             std::ofstream(d + "/file") << "x";
             return d + "/file/data";
         },
         "Your progress can't be saved right now"},
        {"the file was damaged",
         [] {
             std::string d = harness::freshDir("saving");
             std::ofstream(d + "/trickbox.db") << "not a database";
             return d;
         },
         "Your saved progress was damaged"},
    };
    for (const NoticeCase& c : cases) {
        SCOPED_TRACE(c.what);
        Game g(c.dataDir());
        g.rt.runFrames(3);
        auto* notice = g.node("StoreNotice")->get<StoreNotice>();
        ASSERT_NE(notice, nullptr);
        if (!c.title) {
            EXPECT_FALSE(g.live("StoreNoticePanel"));
            continue;
        }
        ASSERT_TRUE(g.live("StoreNoticePanel"));
        EXPECT_EQ(notice->title->text, c.title);
        EXPECT_FALSE(notice->reason->text.empty());
        g.tap("StoreNoticeOk");
        g.rt.runFrames(3);
        EXPECT_FALSE(g.live("StoreNoticePanel"));
        // Back on the home page later in the run: still closed.
        g.tap("LevelButton1");
        g.tap("homeButton");
        g.rt.runFrames(3);
        EXPECT_TRUE(g.live("MainStory"));
        EXPECT_FALSE(g.live("StoreNoticePanel")) << "once per run";
    }
}

// The notice goes away by itself once the store can save again.
TEST(Saving, NoticeLeavesWhenSavingWorksAgain) {
    std::string base = harness::freshDir("saving");
    std::ofstream(base + "/file") << "x";
    Game g(base + "/file/data");
    g.rt.runFrames(2);
    ASSERT_TRUE(g.live("StoreNoticePanel"));
    fs::remove(base + "/file");
    ASSERT_TRUE(g.rt.store->retry());
    g.rt.runFrames(2);
    EXPECT_FALSE(g.live("StoreNoticePanel"));
}

}  // namespace
