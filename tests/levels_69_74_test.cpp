// Levels 69 to 74 (closed heart, minus into plus, wet curls, bridge, sleigh runners, solid
// dumbbell) on the real main scene, through the real input path: the strokes are pointer
// strokes; where a share must be hit exactly, the paint is topped up while the finger is down.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/reflect.h"
#include "engine/core/runtime.h"
#include "engine/core/scene.h"
#include "engine/physics/physics.h"
#include "engine/scenefile/dump.h"
#include "game/erase/mask_finger.h"
#include "game/framework/level.h"
#include "game/framework/utilities.h"
#include "tests/level_harness.h"

namespace {

using harness::expectNear;

using eng::Vec3;

// Makes exactly `count` pixels of the sprite visible, adding paint to empty pixels.
void paintTo(MaskFinger* m, int count) {
    uint8_t* px = m->tempTexture->pixels();
    int have = m->CountPixelColor();
    ASSERT_LE(have, count) << "the stroke itself painted more than the share wanted";
    for (int i = 0, n = m->GetTotalPixel(); i < n && have < count; ++i) {
        if (px[4 * i + 3] != 0) continue;
        px[4 * i + 0] = 20;
        px[4 * i + 3] = 255;
        ++have;
    }
    m->tempTexture->upload();
}

// The fewest coloured pixels that make the coloured share reach `percent`, as the check computes it.
int colouredFor(MaskFinger* m, float percent) {
    int n = 0;
    const float total = static_cast<float>(m->GetTotalPixel());
    while (static_cast<float>(n) / total * 100.0f < percent) ++n;
    return n;
}

class Levels69To74 : public harness::LevelTest {
protected:
    // One press-to-release stroke through `pts` (world units), one move a frame; `whileHeld`
    // runs just before the release.
    void stroke(const std::vector<Vec3>& pts, const std::function<void()>& whileHeld = {}) {
        eng::Input& in = rt.scene.input;
        in.pointerDown(screenAt(pts.front()));
        rt.step();
        for (size_t i = 1; i < pts.size(); ++i) {
            in.pointerMove(screenAt(pts[i]));
            rt.step();
        }
        if (whileHeld) whileHeld();
        in.pointerUp(screenAt(pts.back()));
        rt.step();
        rt.step();
    }
    double winDelay() const { return level->get<Level>()->timeToGoNextLevel + 1.0; }
    void expectEmpty(const char* sprite) { EXPECT_EQ(mask(sprite)->CountPixelColor(), 0) << sprite; }
};

// ---- Level 69: the stroke must close within 0.25 world units and colour more than 5 % ----

struct ClosedStrokeCase {
    const char* what;
    float endGap;     // world units from the press to the release
    int extraPixels;  // coloured pixels beyond the largest count that is still only 5 %
    bool wins;
};
void PrintTo(const ClosedStrokeCase& c, std::ostream* os) { *os << c.what; }

class Level69ClosedStroke : public Levels69To74, public ::testing::WithParamInterface<ClosedStrokeCase> {};

TEST_P(Level69ClosedStroke, WinsOnlyClosedAndBigEnough) {
    const ClosedStrokeCase c = GetParam();
    choose("Level69");
    MaskFinger* m = mask("BgDraw");
    const int total = m->GetTotalPixel();
    int fivePercent = 0;  // largest count whose share is not above 5 %
    while (static_cast<double>(fivePercent + 1) / total <= 0.05f) ++fivePercent;
    const int handOvers = host->handOvers();
    const Vec3 start{0, -2, 0};
    const Vec3 end{start.x + c.endGap, start.y, 0};
    stroke({start, {0, -1, 0}, end}, [&] { paintTo(m, fivePercent + c.extraPixels); });
    if (c.wins) {
        EXPECT_EQ(host->handOvers(), handOvers + 1);
        return;
    }
    EXPECT_EQ(m->CountPixelColor(), 0) << "a failed stroke clears the drawing";
    waitSeconds(winDelay());
    EXPECT_EQ(host->handOvers(), handOvers);
    EXPECT_FALSE(find("Heart")->activeSelf());
}

INSTANTIATE_TEST_SUITE_P(Cases, Level69ClosedStroke,
                         ::testing::Values(ClosedStrokeCase{"closed at 0.25, just over 5 %", 0.25f, 1, true},
                                           ClosedStrokeCase{"open by 0.3", 0.3f, 1, false},
                                           ClosedStrokeCase{"closed, exactly 5 %", 0.0f, 0, false},
                                           ClosedStrokeCase{"closed at 0.25, 5 %", 0.25f, 0, false}),
                         [](const auto& info) { return "Case" + std::to_string(info.index); });

TEST_F(Levels69To74, Level69StrokeBegunOffTheDrawingIsAFailedAttempt) {
    choose("Level69");
    MaskFinger* m = mask("BgDraw");
    const int handOvers = host->handOvers();
    // The panel's bottom margin, below the drawing sprite: the press hits nothing, and no
    // sprite was pressed before, so there is nothing to count.
    const Vec3 margin{0, -4.32f, 0};
    stroke({margin, {0, -2, 0}, margin}, [&] { paintTo(m, m->GetTotalPixel() / 5); });
    EXPECT_EQ(m->CountPixelColor(), 0);
    waitSeconds(winDelay());
    EXPECT_EQ(host->handOvers(), handOvers);
}

// ---- Levels 70, 72, 73: a stroke through one check zone only ----

struct OneZoneCase {
    const char* level;
    std::vector<Vec3> oneZone;   // a stroke through the first zone only
    std::vector<const char*> cleared;
    const char* failTickAt;      // null: no tick
};
void PrintTo(const OneZoneCase& c, std::ostream* os) { *os << c.level; }

class OneZoneStroke : public Levels69To74, public ::testing::WithParamInterface<OneZoneCase> {};

TEST_P(OneZoneStroke, FailsAndClearsTheDrawing) {
    const OneZoneCase c = GetParam();
    choose(c.level);
    const int fails = host->failTicks(), wins = host->winTicks(), handOvers = host->handOvers();
    // The stroke paints its zone; the release clears it again.
    stroke(c.oneZone, [&] { EXPECT_GT(mask(c.cleared.front())->CountPixelColor(), 0) << "the zone was not reached"; });
    for (const char* s : c.cleared) expectEmpty(s);
    if (c.failTickAt) {
        EXPECT_EQ(host->failTicks(), fails + 1);
        expectNear(failSignAt(), find(c.failTickAt)->position(), "the cross");
    } else {
        EXPECT_EQ(host->failTicks(), fails);
    }
    waitSeconds(winDelay());
    EXPECT_EQ(host->winTicks(), wins);
    EXPECT_EQ(host->handOvers(), handOvers);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, OneZoneStroke,
    ::testing::Values(
        OneZoneCase{"Level70", {{-1.2f, 0.75f, 0}, {-1.2f, 0.5f, 0}, {-1.2f, 0.35f, 0}},
                    {"BgCheckTop", "BgCheckBottom", "BgDraw"}, "minus"},
        OneZoneCase{"Level72", {{-2.0f, -0.25f, 0}, {-1.0f, -0.25f, 0}, {0.3f, -0.25f, 0}},
                    {"CheckMountain1", "CheckMountain2", "DrawBrige"}, nullptr},
        OneZoneCase{"Level73", {{0.1f, -1.15f, 0}, {0.5f, -1.15f, 0}, {0.9f, -1.15f, 0}},
                    {"CheckVehicle1", "CheckVehicle2", "DrawBrige"}, "DrawBrige"}),
    [](const auto& info) { return std::string(info.param.level); });

TEST_F(Levels69To74, Level70PlusWinsWithATickAtTheLevelAndShowsTheMendedSum) {
    eng::Node* lvl = choose("Level70");
    const int wins = host->winTicks(), handOvers = host->handOvers();
    stroke({{-1.2f, 0.75f, 0}, {-1.2f, 0.1f, 0}, {-1.2f, -0.65f, 0}});
    ASSERT_EQ(host->winTicks(), wins + 1);
    expectNear(winSignAt(), lvl->position(), "the tick");
    EXPECT_TRUE(find("Contains")->activeSelf());
    waitSeconds(0.6);
    EXPECT_FALSE(find("Contains")->activeSelf());
    EXPECT_TRUE(find("math")->activeSelf());
    waitSeconds(winDelay());
    EXPECT_EQ(host->handOvers(), handOvers + 1);
    leaveCompletedLevel();
    choose("Level70");
    EXPECT_TRUE(find("Contains")->activeSelf());
    EXPECT_FALSE(find("math")->activeSelf());
    for (const char* s : {"BgCheckTop", "BgCheckBottom", "BgDraw"}) expectEmpty(s);
}

TEST_F(Levels69To74, Level73ZonesAddUpAcrossStrokesUntilAReset) {
    choose("Level73");
    const Vec3 frontOnly[] = {{0.1f, -1.15f, 0}, {0.9f, -1.15f, 0}};
    const Vec3 backOnly[] = {{-1.9f, -1.15f, 0}, {-1.1f, -1.15f, 0}};
    int fails = host->failTicks(), wins = host->winTicks();
    stroke({frontOnly[0], frontOnly[1]});
    EXPECT_EQ(host->failTicks(), fails + 1);
    expectEmpty("DrawBrige");
    stroke({backOnly[0], backOnly[1]});
    ASSERT_EQ(host->winTicks(), wins + 1) << "the front zone stays reached after the failed stroke";
    expectNear(winSignAt(), find("DrawBrige")->position(), "the tick");
    waitSeconds(0.6);
    EXPECT_TRUE(find("SantaAway")->activeSelf());
    EXPECT_FALSE(find("skiing")->activeSelf());
    EXPECT_FALSE(find("Drawing")->activeSelf());
    waitSeconds(winDelay());
    leaveCompletedLevel();

    // After the reset the back zone alone is not enough.
    choose("Level73");
    EXPECT_TRUE(find("skiing")->activeSelf());
    EXPECT_TRUE(find("Drawing")->activeSelf());
    EXPECT_FALSE(find("SantaAway")->activeSelf());
    fails = host->failTicks();
    wins = host->winTicks();
    stroke({backOnly[0], backOnly[1]});
    EXPECT_EQ(host->failTicks(), fails + 1);
    waitSeconds(winDelay());
    EXPECT_EQ(host->winTicks(), wins);
}

// ---- Levels 71 and 74: the coloured share, hit exactly or missed by one pixel ----

struct ShareCase {
    const char* level;
    const char* sprite;
    float percent;
    bool keepsShortPaint;  // a short stroke's paint stays for the next one
};
void PrintTo(const ShareCase& c, std::ostream* os) { *os << c.level << " " << c.percent << " %"; }

class ColouredShare : public Levels69To74, public ::testing::WithParamInterface<ShareCase> {};

TEST_P(ColouredShare, OnePixelShortFailsAndTheExactShareWins) {
    const ShareCase c = GetParam();
    choose(c.level);
    MaskFinger* m = mask(c.sprite);
    const int needed = colouredFor(m, c.percent);
    const int handOvers = host->handOvers(), fails = host->failTicks();
    eng::Node* sprite = find(c.sprite);
    const Vec3 mid = sprite->get<eng::SpriteRenderer>()->worldBounds().center();
    stroke({mid, mid}, [&] { paintTo(m, needed - 1); });
    waitSeconds(winDelay());
    EXPECT_EQ(host->handOvers(), handOvers);
    EXPECT_EQ(host->failTicks(), fails) << "no tick for a short stroke";
    EXPECT_EQ(m->CountPixelColor(), c.keepsShortPaint ? needed - 1 : 0);
    stroke({mid, mid}, [&] { paintTo(m, needed); });
    EXPECT_EQ(host->handOvers(), handOvers + 1);
}

INSTANTIATE_TEST_SUITE_P(Cases, ColouredShare,
                         ::testing::Values(ShareCase{"Level71", "Water", 30, false},
                                           ShareCase{"Level74", "DrawDumbbell", 80, true}),
                         [](const auto& info) { return std::string(info.param.level); });

TEST_F(Levels69To74, Level74HalfThenThirtyPercentMoreWinsOnTheSecondRelease) {
    choose("Level74");
    MaskFinger* m = mask("DrawDumbbell");
    const int handOvers = host->handOvers();
    const int total = m->GetTotalPixel();
    stroke({{-1.5f, -1.4f, 0}, {1.5f, -1.4f, 0}}, [&] { paintTo(m, total / 2); });
    EXPECT_EQ(host->handOvers(), handOvers);
    stroke({{-1.5f, -1.4f, 0}, {1.5f, -1.4f, 0}}, [&] { paintTo(m, colouredFor(m, 80)); });
    EXPECT_EQ(host->handOvers(), handOvers + 1);
    // Handed over at once: the reset has already emptied the dumbbell for the next visit.
    EXPECT_EQ(m->CountPixelColor(), 0);
    EXPECT_TRUE(find("LoseDumbbell")->activeSelf());
    EXPECT_FALSE(find("Win")->activeSelf());
}

// Every paintable sprite of these levels paints in a colour the player sees and that never
// counts as rubbed out, and starts empty.
TEST_F(Levels69To74, PaintIsVisibleAndSpritesStartEmpty) {
    for (const char* cls : {"Level69", "Level70", "Level71", "Level72", "Level73", "Level74"}) {
        eng::Node* lvl = choose(cls);
        ASSERT_NE(lvl, nullptr);
        int masks = 0;
        lvl->visitMutable([&](eng::Node& n) {
            auto* m = n.get<MaskFinger>();
            if (!m) return;
            ++masks;
            EXPECT_TRUE(m->SetColor) << n.name;
            const erase::Rgba8Px c =
                erase::ConvertColor(m->choseColorSet.r, m->choseColorSet.g, m->choseColorSet.b, m->choseColorSet.a);
            EXPECT_NE(c.a, 0) << n.name;
            EXPECT_EQ(m->CountPixelColor(), 0) << n.name;
        });
        EXPECT_GT(masks, 0) << cls;
        waitSeconds(0.1);
    }
}

// ---- CheckLight70: lit while a trigger contact lasts ----

bool findIsCheck(const nlohmann::json& j, bool& out) {
    if (j.is_object()) {
        if (j.value("type", "") == "CheckLight70" && j.contains("fields")) {
            out = j["fields"].value("isCheck", false);
            return true;
        }
        for (auto& [k, v] : j.items())
            if (findIsCheck(v, out)) return true;
    } else if (j.is_array()) {
        for (auto& v : j)
            if (findIsCheck(v, out)) return true;
    }
    return false;
}

TEST(CheckLight70, FollowsTriggerContacts) {
    eng::Scene s;
    s.log.setEcho(false);
    eng::Node* zone = s.createNode("lamp");
    zone->add<eng::Collider>()->size = {1, 1};
    zone->get<eng::Collider>()->isTrigger = true;
    ASSERT_NE(zone->addComponent(eng::createComponent("CheckLight70")), nullptr);
    eng::Node* mover = s.createNode("plug");
    mover->setLocalPosition({3, 0, 0});
    mover->add<eng::Collider>()->size = {0.5f, 0.5f};
    mover->add<eng::Rigidbody>()->type = eng::Rigidbody::Type::Kinematic;
    s.awaken(zone);
    s.awaken(mover);
    auto lit = [&] {
        bool v = true;
        EXPECT_TRUE(findIsCheck(eng::dumpScene(s), v));
        return v;
    };
    s.step(1.0 / 90);
    EXPECT_FALSE(lit());
    mover->setPosition({0.2f, 0, 0});
    s.step(1.0 / 90);
    EXPECT_TRUE(lit());
    mover->setPosition({3, 0, 0});
    s.step(1.0 / 90);
    EXPECT_FALSE(lit());
}

}  // namespace
