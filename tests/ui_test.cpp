/*
 * Plays the real main scene headless and checks what the player would see and what gets stored. A
 * Game opens a runtime on a data folder, lets the test seed the store, loads the scene and steps
 * once; tests then press through pointer events, step or run time forward, and look at nodes,
 * stored keys and recorded events. A restart is played by building a second Game on the same
 * folder. Numbering needs care: button names, labels and recorded events count levels from 1,
 * while currentLevel, HandleClickChoseLevel and the children of levelToPlay count from 0.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/anim.h"
#include "engine/audio/audio.h"
#include "engine/scenefile/loader.h"
#include "engine/core/runtime.h"
#include "engine/scenefile/script.h"
#include "engine/platform/store.h"
#include "engine/ui/ui.h"
#include "game/framework/level.h"
#include "game/framework/utilities.h"
#include "game/services/ads_mng.h"
#include "game/services/analytics_mng.h"
#include "game/shell/main_ui.h"
#include "game/shell/script_host.h"
#include "game/ui/dialogs.h"
#include "game/ui/level_select.h"
#include "game/ui/rate_us.h"
#include "game/ui/settings_popup.h"

#include "tests/level_harness.h"

namespace {

namespace fs = std::filesystem;

// An exact match of each component with no tolerance, which suits colours that are assigned rather
// than computed.
bool same(eng::Color a, eng::Color b) { return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a; }

std::string freshDir() { return harness::freshDir("ui"); }

eng::RuntimeOptions options(const std::string& dataDir) {
    return {.headless = true, .dataDir = dataDir, .contentRoots = {TRICKBOX_TEST_CONTENT_DIR, TRICKBOX_CONTENT_DIR},
            .echoLog = false};
}

// The real main scene over a short play order of the framework's proving levels.
struct Game {
    std::string dir;
    eng::Runtime rt;
    // Not owned: it points into the loaded scene and is null until the constructor has loaded it.
    Mn_Main_UI* ui = nullptr;

    // A default argument is evaluated at each call, so a Game built without a folder gets one of
    // its own from freshDir().
    explicit Game(const std::string& order = "ui/order3", std::string dataDir = freshDir(),
                  std::function<void(eng::Store&)> before = {})
        : dir(dataDir), rt(options(dataDir)) {
        // Seeding comes before the scene loads, so the buttons and popups already show the seeded
        // values when a test first looks at them.
        if (before) before(*rt.store);
        LoadMainScene(rt, "main", order);
        ui = Mn_Main_UI::instance.get();
        rt.step();
    }
    eng::Node* node(const std::string& name) { return rt.scene.find(name); }
    eng::Node* button(int level) { return node("LevelButton" + std::to_string(level)); }
    int stored(const std::string& key, int def) { return rt.store->getInt(key, def); }
    // True only if the node and all its parents are active; activeSelf() asks about the node
    // alone. A name that is not found counts as not live, so a misspelt one would also satisfy an
    // EXPECT_FALSE.
    bool live(const std::string& name) {
        eng::Node* n = node(name);
        return n && n->activeInHierarchy();
    }
    // A tap through the real input path at the node's centre.
    void tap(eng::Node* n) {
        ASSERT_NE(n, nullptr);
        eng::Vec3 p = n->position();
        rt.scene.input.pointerDown({p.x, p.y});
        // Press and release fall in separate steps, so the scene handles each in a frame of its
        // own.
        rt.step();
        rt.scene.input.pointerUp({p.x, p.y});
        rt.step();
    }
    void tap(eng::Vec2 at) {
        rt.scene.input.pointerDown(at);
        rt.step();
        rt.scene.input.pointerUp(at);
        rt.step();
    }
    // The checked form, for buttons the player must be able to see. A failed ASSERT leaves only
    // this helper, and the calling test goes on.
    void tap(const std::string& name) {
        eng::Node* n = node(name);
        ASSERT_NE(n, nullptr) << name;
        ASSERT_TRUE(n->activeInHierarchy()) << name << " is not on screen";
        tap(n);
    }
    void swipe(eng::Vec2 from, eng::Vec2 to) {
        rt.scene.input.pointerDown(from);
        rt.step();
        for (int i = 1; i <= 6; ++i) {
            // Six equal moves, one per step: a drag of 400 units advances by about 67 each time,
            // and the sixth lands on `to`.
            rt.scene.input.pointerMove(from + (to - from) * (i / 6.0f));
            rt.step();
        }
        rt.scene.input.pointerUp(to);
        rt.step();
    }
    std::vector<std::string> eventNames() {
        std::vector<std::string> out;
        for (auto& e : rt.store->events()) out.push_back(e.name);
        return out;
    }
    std::string label(int level) {
        auto* t = button(level)->getInChildren<eng::Text>();
        return t ? t->text : "<none>";
    }
};

// ---- Level select ----

TEST(LevelSelect, FreshInstallHasOneCurrentLevelAndTheRestLockedAndBlank) {
    Game g;
    auto* lbc = LevelButtonControl::Instance.get();
    ASSERT_NE(lbc, nullptr);
    // The play order "ui/order3" has three levels, and the same number of buttons has to follow
    // from it.
    EXPECT_EQ(lbc->_totalLevelCanPlay, 3);
    ASSERT_EQ(lbc->LevelButtons.size(), 3u);
    for (int i = 1; i <= 3; ++i) {
        eng::Node* b = g.button(i);
        ASSERT_NE(b, nullptr) << i;
        EXPECT_EQ(b, lbc->LevelButtons[i - 1]);
    }
    EXPECT_EQ(g.label(1), "1");
    EXPECT_TRUE(g.button(1)->get<eng::Button>()->interactable);
    EXPECT_TRUE(g.button(1)->child(2)->activeSelf());   // current mark
    EXPECT_FALSE(g.button(1)->child(1)->activeSelf());  // completed mark
    // LevelIcons[0] is the look of an open level and LevelIcons[1], checked below, that of a
    // locked one.
    EXPECT_EQ(g.button(1)->get<eng::UiImage>()->sprite, lbc->LevelIcons[0]);
    for (int i = 2; i <= 3; ++i) {
        EXPECT_EQ(g.label(i), "") << i;
        EXPECT_FALSE(g.button(i)->get<eng::Button>()->interactable) << i;
        EXPECT_FALSE(g.button(i)->child(1)->activeSelf()) << i;
        EXPECT_FALSE(g.button(i)->child(2)->activeSelf()) << i;
        EXPECT_EQ(g.button(i)->get<eng::UiImage>()->sprite, lbc->LevelIcons[1]) << i;
    }
    // A locked button does nothing when pressed.
    g.tap("LevelButton2");
    EXPECT_TRUE(g.live("MainStory"));
    // Child 1 is level 2, the one whose locked button was just pressed.
    EXPECT_FALSE(g.ui->levelToPlay->child(1)->activeSelf());
}

TEST(LevelSelect, ReachedAtOrAboveTheCountMarksEveryLevelCompleted) {
    // levelReached counts finished levels: 0 makes level 1 current and 1 makes level 2 current. At
    // 3 of 3 no level is left to be current, and 7 checks that a value beyond the count behaves
    // the same.
    for (int reached : {3, 7}) {
        Game g("ui/order3", freshDir(), [reached](eng::Store& s) { s.setInt("levelReached", reached); });
        auto* lbc = LevelButtonControl::Instance.get();
        for (int i = 1; i <= 3; ++i) {
            EXPECT_EQ(g.label(i), std::to_string(i)) << reached;
            EXPECT_TRUE(g.button(i)->child(1)->activeSelf()) << reached << " " << i;
            EXPECT_FALSE(g.button(i)->child(2)->activeSelf()) << reached << " " << i;
            EXPECT_TRUE(g.button(i)->get<eng::Button>()->interactable);
            EXPECT_TRUE(same(g.button(i)->getInChildren<eng::Text>()->color, lbc->levelHasPlayedCl));
        }
    }
}

TEST(LevelSelect, RefreshesKeepOnePressActionAndLooksFollowProgress) {
    Game g("ui/order3", freshDir(), [](eng::Store& s) { s.setInt("levelReached", 1); });
    auto* lbc = LevelButtonControl::Instance.get();
    for (int i = 0; i < 5; ++i) lbc->SetInformationForButton();
    // Every refresh sets up the press action again. A count of 1 after five more of them shows
    // that it is replaced, not added to.
    for (eng::Node* b : lbc->LevelButtons) EXPECT_EQ(b->get<eng::Button>()->listenerCount(), 1);

    // Level 2 current; after a drop to 0 it is locked: blank, colour kept.
    eng::Text* label2 = g.button(2)->getInChildren<eng::Text>();
    EXPECT_TRUE(same(label2->color, lbc->levelCanplayCl));
    g.rt.store->setInt("levelReached", 0);
    lbc->SetInformationForButton();
    EXPECT_EQ(label2->text, "");
    EXPECT_TRUE(same(label2->color, lbc->levelCanplayCl));
    // Raised to 2: level 3 gets its label and the current colour back.
    g.rt.store->setInt("levelReached", 2);
    lbc->SetInformationForButton();
    EXPECT_EQ(g.label(3), "3");
    EXPECT_TRUE(same(g.button(3)->getInChildren<eng::Text>()->color, lbc->levelCanplayCl));

    // With levelReached at 2 this level is already completed, and it must still open when pressed,
    // despite the refreshes before.
    g.tap("LevelButton2");
    EXPECT_EQ(g.ui->currentLevel, 1);
    EXPECT_TRUE(g.ui->levelToPlay->child(1)->activeSelf());
    EXPECT_FALSE(g.live("MainStory"));
}

TEST(LevelSelect, PagesTurnBySwipeAndArrowsAndOnlyThePageOnScreenTakesPresses) {
    Game g("ui/order40", freshDir(), [](eng::Store& s) { s.setInt("levelReached", 39); });
    auto* lbc = LevelButtonControl::Instance.get();
    ASSERT_EQ(lbc->LevelButtons.size(), 40u);
    // A page holds 16 buttons: levels 1 to 16, 17 to 32 and 33 to 40, so 40 levels need 3 pages.
    // Pages count from 0.
    EXPECT_EQ(lbc->PageCount(), 3);
    // Opens on the page of the furthest level.
    EXPECT_EQ(lbc->Page(), 2);
    EXPECT_TRUE(g.button(40)->activeInHierarchy());
    EXPECT_FALSE(g.button(1)->activeInHierarchy());

    g.tap("prevPageButton");
    // Half a second lets the page turn finish before anything is checked or pressed again.
    g.rt.runSeconds(0.5);
    EXPECT_EQ(lbc->Page(), 1);
    EXPECT_TRUE(g.button(17)->activeInHierarchy());
    EXPECT_FALSE(g.button(40)->activeInHierarchy());

    // A swipe to the right goes back a page; one too short does nothing.
    eng::Vec3 c = lbc->node()->position();
    g.swipe({c.x - 200, c.y}, {c.x + 200, c.y});
    g.rt.runSeconds(0.5);
    EXPECT_EQ(lbc->Page(), 0);
    // A drag of 40 units to the left. If it counted as a swipe, the page would become 1.
    g.swipe({c.x + 20, c.y}, {c.x - 20, c.y});
    g.rt.runSeconds(0.5);
    EXPECT_EQ(lbc->Page(), 0);
    g.swipe({c.x + 200, c.y}, {c.x - 200, c.y});
    g.rt.runSeconds(0.5);
    EXPECT_EQ(lbc->Page(), 1);

    // Every button sits inside the strip once its page is on screen.
    eng::Vec2 mn, mx;
    lbc->node()->get<eng::UiRect>()->screenRect(mn, mx);
    for (int i = 17; i <= 32; ++i) {
        eng::Vec3 p = g.button(i)->position();
        EXPECT_TRUE(p.x > mn.x && p.x < mx.x && p.y > mn.y && p.y < mx.y) << i;
    }
    g.tap("LevelButton20");
    EXPECT_EQ(g.ui->currentLevel, 19);
}

TEST(LevelSelect, PageIndexIsClamped) {
    struct Case { int set, read; };
    // The index reads back within 1 to 5: 7 becomes 5, 0 and -4 become 1, and values inside the
    // range pass unchanged. The test does not tell whether the clamp happens on setting or on
    // reading.
    for (Case c : std::vector<Case>{{7, 5}, {5, 5}, {3, 3}, {1, 1}, {0, 1}, {-4, 1}}) {
        GetPageIndex::SetCurrentPageIndex(c.set);
        EXPECT_EQ(GetPageIndex::CurrentPageIndex(), c.read) << c.set;
    }
}

// ---- Level-end dialogs ----

TEST(LevelEnd, CompletingLevelOneStoresProgressAndRecordsTheNextLevel) {
    Game g;
    g.tap("LevelButton1");
    ASSERT_EQ(g.ui->currentLevel, 0);
    // Called directly in place of solving the level. The win only opens the dialog; the next level
    // starts when its button is pressed.
    g.ui->Handle_Next_Level();
    g.rt.step();
    EXPECT_TRUE(g.live("DialogNextLevel"));
    EXPECT_TRUE(g.live("FxNextLevel"));
    EXPECT_FALSE(g.ui->levelToPlay->activeSelf());
    g.tap("goNextLvlBtn");
    EXPECT_EQ(g.stored("levelReached", 0), 1);
    EXPECT_EQ(g.ui->currentLevel, 1);
    EXPECT_TRUE(g.ui->levelToPlay->activeSelf());
    EXPECT_TRUE(g.ui->levelToPlay->child(1)->activeSelf());
    EXPECT_FALSE(g.live("DialogNextLevel"));
    // The recorded name is the number of the level being entered, so finishing level 1 records
    // "2".
    EXPECT_EQ(g.eventNames(), std::vector<std::string>{"2"});
    // The strip shows the progress at once.
    EXPECT_EQ(g.label(2), "2");
    EXPECT_TRUE(g.button(1)->child(1)->activeSelf());

    // Replaying level 1 and finishing it again leaves the progress alone.
    g.ui->HandleClickChoseLevel(0);
    g.ui->Handle_Next_Level();
    g.tap("goNextLvlBtn");
    // Progress is tied to the level that was finished. Simply adding one for each win would give 2
    // here.
    EXPECT_EQ(g.stored("levelReached", 0), 1);
    EXPECT_EQ(g.eventNames(), (std::vector<std::string>{"2", "2"}));
}

TEST(LevelEnd, CompletingTheLastLevelOpensTheEndGameDialog) {
    Game g("ui/order3", freshDir(), [](eng::Store& s) { s.setInt("levelReached", 2); });
    g.tap("LevelButton3");
    g.ui->Handle_Next_Level();
    g.tap("goNextLvlBtn");
    // One past the last index, which is 2. This is the value that leads to the end-game dialog
    // instead of a level.
    EXPECT_EQ(g.ui->currentLevel, 3);
    EXPECT_TRUE(g.live("EndGameDialog"));
    EXPECT_FALSE(g.live("DialogNextLevel"));
    EXPECT_FALSE(g.node("FxNextLevel")->activeSelf());
    EXPECT_FALSE(g.ui->levelToPlay->activeSelf());
    // The event is recorded although there is no level 4.
    EXPECT_EQ(g.eventNames(), std::vector<std::string>{"4"});
    // Progress stays at 2 after the last level, not 3, which is why its button keeps the current
    // look instead of the completed one.
    EXPECT_EQ(g.stored("levelReached", 0), 2);
    // The last button still shows the current look.
    EXPECT_TRUE(g.button(3)->child(2)->activeSelf());

    g.tap("closeEndGameBtn");
    EXPECT_FALSE(g.live("EndGameDialog"));
    EXPECT_TRUE(g.live("MainStory"));
    EXPECT_TRUE(g.ui->levelToPlay->activeSelf());
    // The container is visible again, but no level in it may run behind the home page.
    for (eng::Node* lvl : g.ui->levelToPlay->children()) EXPECT_FALSE(lvl->activeSelf());
    EXPECT_EQ(GetPageIndex::CurrentPageIndex(), GetPageIndex::StartPageIndex());
}

// Many levels reset without touching the bars. With such a level last, nothing but the
// end-game dialog's close can bring the bottom bar back for the next level chosen; the
// proving levels here do show it, so the last one is taken out of the close's reach.
TEST(LevelEnd, ALevelChosenAfterTheEndGameDialogHasItsBottomBar) {
    Game g("ui/order3", freshDir(), [](eng::Store& s) { s.setInt("levelReached", 2); });
    g.tap("LevelButton3");
    g.ui->Handle_Next_Level();
    g.tap("goNextLvlBtn");
    ASSERT_TRUE(g.live("EndGameDialog"));
    // The bar is hidden at this point, so finding it again below is owed to what happens after the
    // dialog.
    ASSERT_FALSE(g.live("homeButton"));
    g.ui->levelToPlay->child(2)->setActive(false);  // the container is hidden: no reset runs
    g.tap("closeEndGameBtn");
    ASSERT_TRUE(g.live("MainStory"));
    g.tap("LevelButton1");
    ASSERT_TRUE(g.ui->levelToPlay->child(0)->activeSelf());
    EXPECT_TRUE(g.live("homeButton"));
    EXPECT_TRUE(g.live("skipLevelButton"));
}

TEST(LevelEnd, ClosingTheEndGameDialogTwiceStoresOneThenMinusThree) {
    // Both rounds share one folder, so the second starts from the page number the first one
    // stored.
    std::string dir = freshDir();
    // The steps fit 4 being taken off at each close: the default 5 gives 1, and 1 gives -3. The
    // stored number is not clamped, unlike what CurrentPageIndex() returns.
    for (int expected : {1, -3}) {
        Game g("ui/order3", dir, [](eng::Store& s) { s.setInt("levelReached", 2); });
        // Index 3 is one past the last level, so choosing it opens the end-game dialog without a
        // level being played.
        g.ui->HandleClickChoseLevel(3);
        ASSERT_TRUE(g.live("EndGameDialog"));
        g.tap("closeEndGameBtn");
        EXPECT_EQ(g.stored("currentPage", 5), expected);
        g.rt.quit();
    }
}

TEST(LevelEnd, LoadFailedPopupTwiceThenOneOkRestoresTheLevel) {
    Game g;
    g.tap("LevelButton1");
    eng::Node* level = g.ui->levelToPlay->child(0);
    auto* script = level->get<Level>();
    ASSERT_NE(script, nullptr);
    g.ui->failPopUp->ShowPopUp();
    // The second call finds the level already disabled. It must neither add another listener to
    // the OK button nor forget that the level has to be enabled again.
    g.ui->failPopUp->ShowPopUp();
    g.rt.step();
    EXPECT_TRUE(g.live("LoadFailsPopUp"));
    EXPECT_FALSE(script->enabled());
    EXPECT_FALSE(g.ui->levelToPlay->activeSelf());
    EXPECT_FALSE(g.node("ChooseLevel")->activeSelf());
    EXPECT_EQ(g.node("okButton")->get<eng::Button>()->listenerCount(), 1);

    g.tap("okButton");
    EXPECT_FALSE(g.node("LoadFailsPopUp")->activeSelf());
    EXPECT_TRUE(script->enabled());
    EXPECT_TRUE(level->activeInHierarchy());
    EXPECT_TRUE(g.live("ChooseLevel"));
}

TEST(LevelEnd, LoadFailedPopupGivesBackTheLevelItDisabled) {
    Game g;
    g.tap("LevelButton1");
    eng::Node* first = g.ui->levelToPlay->child(0);
    g.ui->failPopUp->ShowPopUp();
    ASSERT_FALSE(first->get<Level>()->enabled());
    // The shell moves on while the popup is up (a late ad reward did), and the failure is
    // reported once more.
    g.ui->HandleClickChoseLevel(1);
    // By now another level is current. The popup still has to remember the first one it disabled,
    // so that a single OK gives back both.
    g.ui->failPopUp->ShowPopUp();
    g.tap("okButton");
    EXPECT_FALSE(g.node("LoadFailsPopUp")->activeSelf());
    EXPECT_TRUE(first->get<Level>()->enabled());
    EXPECT_TRUE(g.ui->levelToPlay->child(1)->get<Level>()->enabled());
    g.ui->HandleClickChoseLevel(0);
    EXPECT_TRUE(first->activeInHierarchy());
    EXPECT_TRUE(first->get<Level>()->enabled());
}

TEST(LevelEnd, ScriptedWinOnTheMainSceneShowsTheInterstitialThenTheNextLevel) {
    // The shipped content only, with its real first level.
    eng::Runtime rt({.headless = true, .dataDir = freshDir(), .contentRoots = {TRICKBOX_CONTENT_DIR}, .echoLog = false});
    LoadMainScene(rt);
    // Online whatever this machine's network, so the banner is shown too.
    struct OnlineDevice : eng::HeadlessDevice {
        bool internetReachable() const override { return true; }
    } online;
    // Put in place before the script plays, so the connection check answers yes throughout the
    // flow.
    CheckInternet::device = &online;
    auto host = MakeGameScriptHost(rt);
    auto steps = eng::parseJsonFile(std::string(TRICKBOX_TEST_CONTENT_DIR) + "/ui/scripts/next_level_flow.json");
    auto r = eng::playScript(rt, host.get(), steps);
    // The script contains its own expectations. A non-zero exit code means one of its steps
    // failed, and the message says why.
    ASSERT_EQ(r.exitCode, 0) << r.message;
    Mn_Main_UI* ui = Mn_Main_UI::instance;
    EXPECT_EQ(ui->currentLevel, 1);
    EXPECT_EQ(rt.store->getInt("levelReached", 0), 1);
    std::vector<std::string> names;
    for (auto& e : rt.store->events()) names.push_back(e.name);
    // Only the presence of "2" is checked, since the list may hold other events as well.
    EXPECT_NE(std::find(names.begin(), names.end(), "2"), names.end());
    EXPECT_EQ(rt.store->adRevenues().size(), 2u);  // the banner and the interstitial

    // Within 30 s of that close the next level comes at once, with no ad.
    ui->Handle_Next_Level();
    // Played on the same runtime, so the time since the interstitial closed carries on. Index 2
    // appears on screen as "Level 3".
    r = eng::playScript(rt, host.get(), nlohmann::json::parse(R"([{"press": "goNextLvlBtn"},
        {"expect": "inactive:HouseInterstitial"}, {"expect": "text:LevelIndexText=Level 3"}])"));
    ASSERT_EQ(r.exitCode, 0) << r.message;
    EXPECT_EQ(rt.store->getInt("levelReached", 0), 2);
}

// ---- Rate-us dialog ----

TEST(RateUs, StarsOnlyRaiseAndSubmitNeedsThree) {
    Game g;
    auto* rate = g.ui->rateUsPopUp;
    ASSERT_NE(rate, nullptr);
    rate->ShowRateUsPopUp();
    g.rt.step();
    auto* submit = g.node("submitBtn")->get<eng::Button>();
    EXPECT_FALSE(submit->interactable);
    // Pressing a star lights it and those below it. Two stars are still one short of enabling
    // submit.
    g.tap("grayStar2");
    EXPECT_EQ(rate->countStars, 2);
    EXPECT_FALSE(submit->interactable);
    EXPECT_TRUE(g.node("yellowStar1")->activeSelf());
    EXPECT_TRUE(g.node("yellowStar2")->activeSelf());
    EXPECT_FALSE(g.node("yellowStar3")->activeSelf());
    // Goes from 2 straight to 4, past the threshold of three, so star 3 is lit without being
    // pressed itself.
    g.tap("grayStar4");
    EXPECT_EQ(rate->countStars, 4);
    EXPECT_TRUE(submit->interactable);
    g.tap("grayStar5");
    EXPECT_EQ(rate->countStars, 5);
    for (int i = 1; i <= 5; ++i) {
        EXPECT_TRUE(g.node("yellowStar" + std::to_string(i))->activeSelf()) << i;
        EXPECT_FALSE(g.node("grayStar" + std::to_string(i))->activeSelf()) << i;
    }
    // Every star is lit: no press can reach a gray one to lower the rating.
    g.tap(g.node("yellowStar1"));
    EXPECT_EQ(rate->countStars, 5);
}

TEST(RateUs, ThirdStarFirstEnablesSubmitWhichOpensTheStoreAndClosesASecondLater) {
    Game g;
    g.tap("LevelButton1");
    auto* rate = g.ui->rateUsPopUp;
    rate->ShowRateUsPopUp();
    g.rt.step();
    auto* script = g.ui->levelToPlay->child(0)->get<Level>();
    // The level's script is off while the dialog is open, so the level does not play on behind it.
    EXPECT_FALSE(script->enabled());
    g.tap("grayStar3");
    EXPECT_EQ(rate->countStars, 3);
    EXPECT_TRUE(g.node("submitBtn")->get<eng::Button>()->interactable);
    g.tap("submitBtn");
    // The headless device records the address instead of opening it.
    ASSERT_EQ(g.rt.headlessDevice()->openedUrls.size(), 1u);
    EXPECT_EQ(g.rt.headlessDevice()->openedUrls[0], "market://details?id=com.trickbox.game/");
    EXPECT_TRUE(g.live("RateUsDialog"));
    // Together with the next wait this brackets the one-second delay: still open after 0.8 s,
    // closed after 1.1 s. The level stays disabled until the dialog is gone.
    g.rt.runSeconds(0.8);
    EXPECT_TRUE(g.live("RateUsDialog"));
    EXPECT_FALSE(script->enabled());
    g.rt.runSeconds(0.3);
    EXPECT_FALSE(g.live("RateUsDialog"));
    EXPECT_TRUE(script->enabled());
}

TEST(RateUs, OpensWithLevelTenAndKeepsItsStars) {
    // With 12 levels finished, level 10, which is index 9, is open.
    Game g("ui/order40", freshDir(), [](eng::Store& s) { s.setInt("levelReached", 12); });
    g.ui->HandleClickChoseLevel(9);
    EXPECT_TRUE(g.live("RateUsDialog"));
    g.tap("grayStar4");
    g.tap("noThanksBtn");
    EXPECT_FALSE(g.live("RateUsDialog"));
    g.ui->HandleClickChoseLevel(9);
    EXPECT_TRUE(g.live("RateUsDialog"));
    // Dismissing the dialog does not reset the rating, so the second opening shows the four stars
    // chosen before.
    EXPECT_EQ(g.ui->rateUsPopUp->countStars, 4);
    EXPECT_TRUE(g.node("yellowStar4")->activeSelf());
}

// ---- Settings popup ----

TEST(Settings, KeysAndDefaultsAreTheOnesStoredFilesHold) {
    // A renamed key would lose every player's progress and toggles at the next update.
    const std::vector<std::pair<std::string, int>> want = {
        {"levelReached", 0}, {"currentPage", 5}, {"muted", 0}, {"isMuted", 0}, {"isVibrate", 0}};
    std::vector<std::pair<std::string, int>> table;
    // The comparison below includes the order of the table, so moving an entry fails just as
    // renaming one does.
    for (const StoredSetting& s : StoredSettings::all) table.emplace_back(s.key, s.defaultValue);
    EXPECT_EQ(table, want);
    // Progress stored by an earlier build is read through the table.
    Game g("ui/order3", freshDir(), [](eng::Store& s) { s.setInt("levelReached", 2); });
    EXPECT_EQ(StoredSettings::levelReached.Read(g.rt.store.get()), 2);
    EXPECT_EQ(StoredSettings::currentPage.Read(g.rt.store.get()), 5);
    // Without a store the setting answers with its default.
    EXPECT_EQ(StoredSettings::currentPage.Read(nullptr), 5);
    EXPECT_EQ(g.label(3), "3");
}

TEST(Settings, FirstLaunchStoresZerosAndShowsOnIcons) {
    Game g;
    for (const char* key : {"muted", "isMuted", "isVibrate"}) {
        EXPECT_TRUE(g.rt.store->hasKey(key)) << key;
        // The default 7 would come back if the key were missing, so 0 proves that the value was
        // really written.
        EXPECT_EQ(g.stored(key, 7), 0) << key;
    }
    // A stored 0 means on for all three, including "isVibrate", where 1 means vibration is off.
    // Each pair of icons is switched by enabling the image, not by activating the node.
    for (const char* on : {"soundOnIcon", "musicOnIcon", "vibrateOnIcon"}) EXPECT_TRUE(g.node(on)->get<eng::UiImage>()->enabled()) << on;
    for (const char* off : {"soundOffIcon", "musicOffIcon", "vibrateOffIcon"}) EXPECT_FALSE(g.node(off)->get<eng::UiImage>()->enabled()) << off;
}

TEST(Settings, PanelOpensAndClosesWithItsAnimationAndTheBackdrop) {
    Game g;
    auto* anim = g.node("BgSettings")->get<eng::Animation>();
    auto* popup = g.node("SettingsPopUp")->get<SettingsPopUp>();
    // While the panel is closed the backdrop is not on screen and a press there does nothing.
    EXPECT_FALSE(g.live("blur"));
    g.tap(g.node("HomeTitle"));
    // isOpened is true while the panel is closed and false while it is open, as the check after
    // opening shows. Code that reads it has to allow for that.
    EXPECT_TRUE(popup->isOpened);
    EXPECT_FALSE(g.live("blur"));
    g.tap("openSettingPanelButton");
    EXPECT_TRUE(g.live("blur"));
    EXPECT_EQ(anim->current(), "OpenBgSettings");
    // The buttons are not there on the first frames of the opening animation. They appear while it
    // runs, hence the wait of 0.3 s.
    EXPECT_FALSE(g.live("buttonHolder"));
    g.rt.runSeconds(0.3);
    EXPECT_TRUE(g.live("buttonHolder"));
    EXPECT_TRUE(g.live("soundButton"));

    EXPECT_FALSE(popup->isOpened);
    g.tap(g.node("HomeTitle"));  // lands on the backdrop, which covers the home page
    EXPECT_FALSE(g.live("blur"));
    EXPECT_EQ(anim->current(), "CloseBgSettings");
    g.rt.runSeconds(0.3);
    EXPECT_FALSE(g.live("buttonHolder"));
}

TEST(Settings, SoundAndMusicShareOnePauseAndTheLaterPressWins) {
    Game g;
    g.tap("openSettingPanelButton");
    g.rt.runSeconds(0.3);
    g.tap("soundButton");
    EXPECT_TRUE(g.rt.audio->paused());
    EXPECT_EQ(g.stored("muted", 0), 1);
    EXPECT_TRUE(g.node("soundOffIcon")->get<eng::UiImage>()->enabled());
    g.tap("musicButton");
    EXPECT_TRUE(g.rt.audio->paused());
    // Turning music back on resumes the shared output although "muted" is still 1, because the
    // latest press decides.
    g.tap("musicButton");
    EXPECT_FALSE(g.rt.audio->paused());
    EXPECT_EQ(g.stored("isMuted", 1), 0);
    // Sound still shows off although the output runs again.
    EXPECT_TRUE(g.node("soundOffIcon")->get<eng::UiImage>()->enabled());
    EXPECT_FALSE(g.node("soundOnIcon")->get<eng::UiImage>()->enabled());
    // The sound button flips its own stored value from 1 to 0 and does not look at whether the
    // output is running.
    g.tap("soundButton");
    EXPECT_EQ(g.stored("muted", 1), 0);
    EXPECT_TRUE(g.node("soundOnIcon")->get<eng::UiImage>()->enabled());

    g.tap("vibrateButton");
    EXPECT_EQ(g.stored("isVibrate", 0), 1);
    EXPECT_TRUE(g.node("vibrateOffIcon")->get<eng::UiImage>()->enabled());
    // The vibration toggle leaves the audio pause alone.
    EXPECT_FALSE(g.rt.audio->paused());
}

TEST(Settings, TogglesSurviveARestartAndVibrationFollowsItsToggle) {
    struct Case {
        const char* what;
        // Pressed in this order during the first run; the fields below are what the second run has
        // to show.
        std::vector<const char*> presses;
        bool muted, isMuted, isVibrate;
        bool paused;
        int vibrations;  // from a wrong answer in the first level after the restart
    };
    const Case cases[] = {
        {"nothing pressed", {}, false, false, false, false, 1},
        {"sound off", {"soundButton"}, true, false, false, true, 1},
        {"music off", {"musicButton"}, false, true, false, true, 1},
        {"vibration off", {"vibrateButton"}, false, false, true, false, 0},
        {"vibration off and on again", {"vibrateButton", "vibrateButton"}, false, false, false, false, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new folder for each case, so the toggles of one do not carry over to the next.
        std::string dir = freshDir();
        {
            Game g("ui/order3", dir);
            g.tap("openSettingPanelButton");
            g.rt.runSeconds(0.3);
            for (const char* b : c.presses) g.tap(b);
            g.rt.quit();
        }
        Game g("ui/order3", dir);
        auto* popup = g.node("SettingsPopUp")->get<SettingsPopUp>();
        EXPECT_EQ(popup->muted, c.muted);
        EXPECT_EQ(popup->isMuted, c.isMuted);
        EXPECT_EQ(popup->isVibrate, c.isVibrate);
        // After a restart there is no latest press to go by: the output starts paused when either
        // sound or music was left off.
        EXPECT_EQ(g.rt.audio->paused(), c.paused);
        EXPECT_EQ(g.node("soundOffIcon")->get<eng::UiImage>()->enabled(), c.muted);
        EXPECT_EQ(g.node("musicOffIcon")->get<eng::UiImage>()->enabled(), c.isMuted);
        EXPECT_EQ(g.node("vibrateOffIcon")->get<eng::UiImage>()->enabled(), c.isVibrate);
        EXPECT_EQ(g.node("vibrateOnIcon")->get<eng::UiImage>()->enabled(), !c.isVibrate);
        g.tap("LevelButton1");
        g.rt.runSeconds(0.5);
        // Only the difference counts, so vibrations from the presses before the wrong answer are
        // left out.
        int before = g.rt.headlessDevice()->vibrations;
        // The decoy lives in the level's world, not in the UI, so its position has to pass through
        // the camera to become a screen point.
        eng::Vec3 decoy = g.rt.scene.camera.worldToScreen(g.node("Decoy")->position());
        g.tap(eng::Vec2{decoy.x, decoy.y});
        EXPECT_EQ(g.rt.headlessDevice()->vibrations - before, c.vibrations);
    }
}

}  // namespace
