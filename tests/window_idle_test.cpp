// A still frame is not drawn again: the window draws only when the scene's look changed,
// something runs by itself, or input arrived. Each case checks the decision against what a
// headless draw actually shows, so a skipped frame is never one that would have differed.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/anim.h"
#include "engine/scenefile/loader.h"
#include "engine/physics/physics.h"
#include "engine/draw/render.h"
#include "engine/core/runtime.h"
#include "engine/core/scene.h"
#include "engine/scenefile/script.h"
#include "engine/draw/sprite.h"
#include "engine/ui/ui.h"
#include "engine/platform/window.h"
#include "tests/level_harness.h"

using namespace eng;

namespace {

std::shared_ptr<Sprite> solidSprite(int w, int h, Rgba8 c) {
    return Sprite::fromTexture(std::make_shared<Texture>(Image(w, h, c)), {0.5f, 0.5f}, 100);
}

// A world sprite, a pulsing sprite, a canvas with a panel, a label, a button and a text field.
struct StillScene {
    Scene scene;
    Node *box, *pulse, *canvas, *panel, *label, *buttonNode, *fieldNode, *ball;
    Text* text;
    Button* button;
    InputField* field;
    Animation* anim;

    StillScene() {
        scene.time.targetFrameRate = 90;
        box = scene.createNode("box");
        box->setLocalPosition({-1, 2, 0});
        box->add<SpriteRenderer>()->sprite = solidSprite(100, 100, {200, 30, 30, 255});

        pulse = scene.createNode("pulse");
        pulse->setLocalPosition({1.5f, 2, 0});
        pulse->add<SpriteRenderer>()->sprite = solidSprite(60, 60, {30, 160, 30, 255});
        anim = pulse->add<Animation>();
        Animation::State grow;
        grow.duration = 0.3f;
        grow.keys = {{.time = 0, .hasScale = true, .scale = {1, 1, 1}}, {.time = 0.3f, .hasScale = true, .scale = {2, 2, 1}}};
        anim->states["grow"] = grow;

        // Asleep until a case wakes it: a dynamic body far below, held by zero gravity.
        ball = scene.createNode("ball");
        ball->setLocalPosition({0, -3, 0});
        ball->add<SpriteRenderer>()->sprite = solidSprite(40, 40, {20, 20, 200, 255});
        ball->add<Collider>()->shape = Collider::Shape::Circle;
        ball->add<Rigidbody>()->gravityScale = 0;

        canvas = scene.createNode("canvas");
        canvas->add<Canvas>();
        panel = widget("panel", {360, 1100}, 300, 120);
        panel->add<UiImage>()->color = {0.2f, 0.3f, 0.8f, 1};
        label = widget("label", {360, 200}, 400, 80);
        text = label->add<Text>();
        text->text = "ready";
        text->color = {0, 0, 0, 1};
        buttonNode = widget("button", {150, 400}, 200, 90);
        buttonNode->add<UiImage>()->color = {0.9f, 0.6f, 0.1f, 1};
        button = buttonNode->add<Button>();
        fieldNode = widget("field", {360, 600}, 400, 70);
        field = fieldNode->add<InputField>();
        field->placeholder = "name";
        scene.awaken(box);
        scene.awaken(pulse);
        scene.awaken(ball);
        scene.awaken(canvas);
    }
    Node* widget(const char* name, Vec2 at, float w, float h) {
        Node* n = scene.createNode(name, canvas);
        n->setLocalPosition({at.x, at.y, 0});
        auto* r = n->add<UiRect>();
        r->width = w;
        r->height = h;
        return n;
    }
};

class StillFramesTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Half size keeps the many draws quick; every case still moves whole pixels.
        rs = RenderServer::createHeadless(360, 640);
        ASSERT_NE(rs, nullptr);
        fresh();
    }
    // A new scene, drawn once and settled.
    void fresh() {
        s = std::make_unique<StillScene>();
        still = StillFrames();
        ASSERT_TRUE(frame()) << "the first frame is always drawn";
        // Let the physics body fall asleep, undrawn, then show where everything rests.
        for (int i = 0; i < 200 && s->scene.physics().awakeBodies() > 0; ++i) s->scene.step(1.0 / 90);
        ASSERT_EQ(s->scene.physics().awakeBodies(), 0);
        frame();
        ASSERT_FALSE(frame()) << "a settled scene draws no new frame";
    }
    // One update, then what the window does: true = drew a new frame into `shown`.
    // A frame it skips must equal what drawing it would have given.
    bool frame() {
        s->scene.step(1.0 / 90);
        bool draw = still.needsDraw(s->scene);
        rs->draw(s->scene);
        Image now = rs->readPixels();
        if (!draw) EXPECT_EQ(now.rgba, shown.rgba) << "a skipped frame differs from the drawn one, frame "
                                                    << s->scene.time.frameCount;
        else shown = std::move(now);
        return draw;
    }
    // Frames drawn while running `n` updates.
    int drawnIn(int n) {
        int drawn = 0;
        for (int i = 0; i < n; ++i) drawn += frame();
        return drawn;
    }
    std::unique_ptr<StillScene> s;
    StillFrames still;
    std::unique_ptr<RenderServer> rs;
    Image shown;
};

}  // namespace

TEST_F(StillFramesTest, EachChangeDrawsAgainThenTheSceneRestsAgain) {
    struct Case {
        const char* what;
        std::function<void(StillScene&)> change;
        bool pictureChanges = true;  // false: drawn for safety though it looks the same
    };
    const std::vector<Case> cases = {
        {"node moved", [](StillScene& s) { s.box->setLocalPosition({-1, 1.5f, 0}); }},
        {"node rotated", [](StillScene& s) { s.box->setLocalRotation(30); }},
        {"node scaled", [](StillScene& s) { s.box->setLocalScale({2, 1, 1}); }},
        {"node hidden", [](StillScene& s) { s.box->setActive(false); }},
        {"node moved under another", [](StillScene& s) { s.box->setParent(s.pulse); }},
        {"sprite renderer disabled", [](StillScene& s) { s.box->get<SpriteRenderer>()->setEnabled(false); }},
        {"sprite tinted", [](StillScene& s) { s.box->get<SpriteRenderer>()->color = {0.2f, 1, 1, 1}; }},
        {"sprite swapped", [](StillScene& s) { s.box->get<SpriteRenderer>()->sprite = solidSprite(100, 100, {0, 0, 0, 255}); }},
        {"sprite rectangle edited in place", [](StillScene& s) { s.box->get<SpriteRenderer>()->sprite->rectW = 50; }},
        {"sorting order", [](StillScene& s) { s.box->get<SpriteRenderer>()->sortingOrder = -2000; }, false},
        {"texture pixels uploaded", [](StillScene& s) {
             Texture& t = *s.box->get<SpriteRenderer>()->sprite->texture;
             for (int y = 0; y < 10; ++y)
                 for (int x = 0; x < 10; ++x) t.image.set(x, y, {255, 255, 255, 255});
             t.uploadRegion(0, 0, 10, 10);
         }},
        {"text changed", [](StillScene& s) { s.text->text = "go"; }},
        {"text coloured", [](StillScene& s) { s.text->color = {1, 0, 0, 1}; }},
        {"text resized", [](StillScene& s) { s.text->fontSize = 48; }},
        {"panel coloured", [](StillScene& s) { s.panel->get<UiImage>()->color = {1, 0, 0, 1}; }},
        {"panel rounded", [](StillScene& s) { s.panel->get<UiImage>()->cornerRadius = 40; }},
        {"widget rect resized", [](StillScene& s) { s.panel->get<UiRect>()->width = 500; }},
        {"button made not interactable", [](StillScene& s) { s.button->interactable = false; }},
        {"field typed into", [](StillScene& s) { s.field->text = "Ann"; }},
        {"canvas disabled", [](StillScene& s) { s.canvas->get<Canvas>()->setEnabled(false); }},
        {"camera moved", [](StillScene& s) { s.scene.camera.position.x = 0.5f; }},
        {"camera zoomed", [](StillScene& s) { s.scene.camera.orthographicSize = 5; }},
        {"node created", [](StillScene& s) {
             Node* n = s.scene.createNode("late");
             n->add<SpriteRenderer>()->sprite = solidSprite(50, 50, {0, 0, 0, 255});
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fresh();
        if (HasFatalFailure()) return;
        Image before = shown;
        c.change(*s);
        EXPECT_TRUE(frame()) << "not drawn after the change";
        if (c.pictureChanges) {
            EXPECT_NE(shown.rgba, before.rgba) << "the case does not change the picture";
        }
        EXPECT_EQ(drawnIn(3), 0) << "drawn again with nothing changing";
    }
}

TEST_F(StillFramesTest, RunningThingsDrawEveryFrameUntilTheyStop) {
    // A tween: every frame while it runs, none after.
    s->scene.tweens.start(s->box, TweenKind::MoveLocalX, {1, 0, 0}, 0.2f);
    EXPECT_EQ(drawnIn(18), 18);
    EXPECT_EQ(s->scene.tweens.count(), 0u);
    EXPECT_LE(drawnIn(10), 1);
    EXPECT_EQ(drawnIn(10), 0);

    // A tween of a node that is not live shows nothing, so it draws nothing.
    s->box->setActive(false);
    frame();
    s->scene.tweens.start(s->box, TweenKind::MoveLocalX, {-1, 0, 0}, 0.2f);
    EXPECT_EQ(drawnIn(10), 0);
    s->box->setActive(true);
    EXPECT_TRUE(frame());

    // An animation: every frame while it plays.
    s->anim->play("grow");
    EXPECT_EQ(drawnIn(27), 27);
    EXPECT_FALSE(s->anim->isPlaying());
    EXPECT_LE(drawnIn(10), 1);
    EXPECT_EQ(drawnIn(10), 0);

    // A woken physics body: drawn while it moves, still again once it stops and sleeps.
    s->ball->get<Rigidbody>()->velocity = {1, 0};
    EXPECT_EQ(drawnIn(10), 10);
    s->ball->get<Rigidbody>()->velocity = {0, 0};
    int sleepFrames = 0;
    while (s->scene.physics().awakeBodies() > 0 && sleepFrames < 200) {
        frame();
        ++sleepFrames;
    }
    EXPECT_LT(sleepFrames, 200) << "the body never fell asleep";
    EXPECT_LE(drawnIn(10), 1);
    EXPECT_EQ(drawnIn(10), 0);
}

TEST_F(StillFramesTest, PressInputAndTheCaretDrawAgain) {
    // A press on the button darkens it: drawn on the press and on the release.
    Vec2 at{150, 400};
    s->scene.input.pointerDown(at);
    EXPECT_TRUE(frame());
    EXPECT_TRUE(s->button->pressedLook);
    EXPECT_EQ(drawnIn(5), 0) << "a held press that changes nothing more";
    s->scene.input.pointerUp(at);
    EXPECT_TRUE(frame());

    // Input the window received draws once even where it changed nothing.
    still.inputArrived();
    EXPECT_TRUE(frame());
    EXPECT_FALSE(frame());
    still.invalidate();
    EXPECT_TRUE(frame()) << "a lost window picture is drawn again";

    // A focused field's caret blinks twice a second: two frames a second, not ninety.
    s->scene.input.pointerDown({360, 600});
    frame();
    s->scene.input.pointerUp({360, 600});
    frame();
    ASSERT_TRUE(s->field->focused);
    int drawn = drawnIn(180);
    EXPECT_GE(drawn, 3);
    EXPECT_LE(drawn, 5);
}

TEST(StillFramesLevel, SkippedFramesOfALevelSolutionMatchADraw) {
    // The real game: a level's solution (drags, erasing, tick signs, dialogs). At every frame
    // the window would skip, a draw must give the frame last drawn. Drawn small to stay quick.
    eng::Runtime rt(eng::RuntimeOptions{.headless = true, .dataDir = harness::freshDir("still"), .echoLog = false});
    LoadMainScene(rt);
    auto host = MakeGameScriptHost(rt);
    auto rs = RenderServer::createHeadless(180, 320);
    ASSERT_NE(rs, nullptr);
    StillFrames still;
    Image shown;
    int frames = 0, skipped = 0, mismatched = 0;
    ScriptOptions so;
    so.frameHook = [&] {
        ++frames;
        bool draw = still.needsDraw(rt.scene);
        rs->draw(rt.scene);
        Image now = rs->readPixels();
        if (draw) {
            shown = std::move(now);
            return;
        }
        ++skipped;
        if (now.rgba != shown.rgba && ++mismatched <= 3) ADD_FAILURE() << "frame " << frames << " skipped but changed";
    };
    nlohmann::json doc = eng::parseJsonFile(rt.resources.resolve("levels/level1", ".json"));
    nlohmann::json script = doc["solution"];
    script.push_back({{"wait", 1.5}});
    ScriptResult r = playScript(rt, host.get(), script, so);
    ASSERT_EQ(r.exitCode, 0) << r.message;
    EXPECT_EQ(mismatched, 0);
    EXPECT_GT(skipped, 30) << "the level never rested (of " << frames << " frames)";
}

TEST(FrameTimeLog, WritesOneLinePerFrameAndReportsAFailedFile) {
    std::string path = harness::freshDir("times") + "/times.csv";
    FrameTimeLog log;
    ASSERT_TRUE(log.open(path));
    log.add(1, 0.25, 4.5, false);
    log.add(2, 0.125, 0, true);
    ASSERT_TRUE(log.close());
    std::FILE* f = std::fopen(path.c_str(), "r");
    ASSERT_NE(f, nullptr);
    char buf[256] = {};
    size_t n = std::fread(buf, 1, sizeof buf - 1, f);
    std::fclose(f);
    EXPECT_EQ(std::string(buf, n), "frame,update_ms,draw_ms,still\n1,0.250,4.500,0\n2,0.125,0.000,1\n");
    EXPECT_FALSE(FrameTimeLog().open(harness::freshDir("times") + "/no/such/dir/times.csv"));
}
