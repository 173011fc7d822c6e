// The one-line text field: what typing, backspace, return and paste do to it, the text input
// (the phone keyboard) following its focus in a real SDL window, and the caret a player sees.
#include <gtest/gtest.h>

#include <SDL.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/core/runtime.h"
#include "engine/core/scene.h"
#include "engine/draw/render.h"
#include "engine/platform/window.h"
#include "engine/ui/ui.h"

using namespace eng;

namespace {

// A canvas with one text field and a plain panel beside it (a press elsewhere).
struct FieldScene {
    // Plain pointers to what the constructor builds in the given scene. Nothing is deleted here,
    // and the scene must outlive this struct.
    Node* canvas;
    Node* fieldNode;
    InputField* field;
    Node* panel;

    // A limit of 0 means no limit. The canvas has to be made first because widget hangs its nodes
    // under it, and the scene is awakened once everything is in place.
    explicit FieldScene(Scene& scene, int limit = 0) {
        canvas = scene.createNode("canvas");
        canvas->add<Canvas>();
        fieldNode = widget(scene, "field", {360, 600}, 300, 70);
        field = fieldNode->add<InputField>();
        field->characterLimit = limit;
        panel = widget(scene, "panel", {360, 300}, 300, 100);
        panel->add<UiImage>()->color = {0.2f, 0.3f, 0.8f, 1};
        scene.awaken(canvas);
    }
    // The position is the middle of the rectangle: the field at x 360 with width 300 covers 210 to
    // 510, the edges the caret test relies on.
    Node* widget(Scene& scene, const char* name, Vec2 at, float w, float h) {
        Node* n = scene.createNode(name, canvas);
        n->setLocalPosition({at.x, at.y, 0});
        auto* r = n->add<UiRect>();
        r->width = w;
        r->height = h;
        return n;
    }
};

// Press and release get a frame each, so the scene handles them as two separate events.
void tapAt(Scene& scene, Vec2 p) {
    scene.input.pointerDown(p);
    scene.step(1.0 / 90);
    scene.input.pointerUp(p);
    scene.step(1.0 / 90);
}

// The whole string arrives in a single frame, control characters included.
void type(Scene& scene, const std::string& t) {
    scene.input.text(t);
    scene.step(1.0 / 90);
}

}  // namespace

TEST(InputField, TypingBackspaceAndTheLimitWorkInWholeCharacters) {
    struct Case {
        const char* what;
        int limit;
        std::vector<std::string> typed;  // one frame each
        const char* want;
    };
    // With limit 3, a two-byte letter, a three-byte sign and the 5 fill the field with six bytes,
    // and the x is dropped. Some literals are split in two because a hex escape would otherwise
    // swallow the digit after it.
    const Case cases[] = {
        {"plain digits", 0, {"1", "2", "3"}, "123"},
        {"backspace takes the last character", 0, {"56", "\b"}, "5"},
        {"backspace on an empty field", 0, {"\b\b", "7"}, "7"},
        {"backspace takes a whole accented letter", 0, {"a\xC3\xA9", "\b"}, "a"},
        {"backspace takes a whole emoji", 0, {"1\xF0\x9F\x90\x9C", "\b"}, "1"},
        {"the limit counts characters, not bytes", 3, {"\xC3\xA9\xE2\x82\xAC" "5x"}, "\xC3\xA9\xE2\x82\xAC" "5"},
        {"a character past the limit is dropped whole", 1, {"\xE2\x82\xAC\xE2\x82\xAC"}, "\xE2\x82\xAC"},
        {"after a backspace the limit has room again", 2, {"123", "\b", "9"}, "19"},
        {"return is not text", 0, {"4\n2"}, "42"},
    };
    for (const Case& c : cases) {
        // A fresh scene for each case, so neither text nor focus carries over.
        Scene scene;
        FieldScene s(scene, c.limit);
        tapAt(scene, {360, 600});
        ASSERT_EQ(scene.ui.focusedField(), s.field) << c.what;
        for (const std::string& t : c.typed) type(scene, t);
        EXPECT_EQ(s.field->text, c.want) << c.what;
    }
}

TEST(InputField, OnlyTheFocusedFieldTakesTextAndFocusDrivesTheTextInput) {
    Scene scene;
    FieldScene s(scene);
    std::vector<bool> wanted;
    // Records every request in order, so a repeated or missing one shows up as well as a wrong
    // one.
    scene.ui.onTextInputWanted = [&](bool on) { wanted.push_back(on); };

    type(scene, "1");
    EXPECT_EQ(s.field->text, "") << "nothing is focused yet";
    tapAt(scene, {360, 600});
    type(scene, "2");
    tapAt(scene, {360, 600});  // a second press on it keeps the focus, with no new request
    type(scene, "3");
    tapAt(scene, {360, 300});  // the panel: the field loses the focus
    type(scene, "4");
    EXPECT_EQ(s.field->text, "23");
    // One request at the first tap and one at the panel. The 1 came before the focus and the 4
    // after it, which leaves 23.
    EXPECT_EQ(wanted, (std::vector<bool>{true, false}));

    tapAt(scene, {360, 600});
    s.fieldNode->setActive(false);
    // The focus is checked after a frame has run with the field hidden.
    scene.step(1.0 / 90);
    EXPECT_EQ(scene.ui.focusedField(), nullptr) << "a hidden field lets the focus go";
    EXPECT_EQ(wanted, (std::vector<bool>{true, false, true, false}));
}

TEST(InputField, ReturnEndsTheEditAndAFieldItHidesTakesNoMoreText) {
    Scene scene;
    FieldScene s(scene);
    std::vector<std::string> ended;
    // The handler hides the field while the rest of the same string is still waiting to be
    // handled, as a level does when the answer is right.
    s.field->onEndEdit = [&](const std::string& t) {
        ended.push_back(t);
        if (t == "5") s.fieldNode->setActive(false);  // answered: the field goes
    };
    tapAt(scene, {360, 600});
    type(scene, "4\n");
    EXPECT_EQ(ended, (std::vector<std::string>{"4"}));
    // Return leaves the text where it is, so the 4 is cleared by hand; otherwise the next edit
    // would end with 45.
    s.field->text.clear();
    // The 5 is added, return calls the handler, which hides the field, and the 6 finds no field to
    // go to.
    type(scene, "5\n6");
    EXPECT_EQ(ended, (std::vector<std::string>{"4", "5"}));
    EXPECT_EQ(s.field->text, "5") << "what followed the return was not for the hidden field";
    EXPECT_EQ(scene.ui.focusedField(), nullptr);
}

TEST(InputField, PastedTextLosesItsControlCharacters) {
    EXPECT_EQ(pastableText("5"), "5");
    EXPECT_EQ(pastableText("5\n"), "5") << "a copied line's break";
    // The backspace is removed, not carried out: the 2 before it stays. The delete character,
    // 0x7F, goes too, while the higher bytes of UTF-8 in the next check are kept.
    EXPECT_EQ(pastableText("4\r\n2\t\b\x7F"), "42");
    EXPECT_EQ(pastableText("caf\xC3\xA9 \xF0\x9F\x90\x9C"), "caf\xC3\xA9 \xF0\x9F\x90\x9C") << "UTF-8 and spaces stay";
    EXPECT_EQ(pastableText(""), "");
}

// SDL's dummy video driver: the events a real window gets.
TEST(InputField, InAWindowFocusStartsTextInputAndCtrlVPastesTheClipboard) {
    // Must come before the window is opened, because SDL reads the hint when its video part
    // starts.
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "dummy");
    Window win;
    ASSERT_TRUE(win.open("test", 720, 1280)) << win.error();
    Uint32 id = 0;
    int w = 0, h = 0;
    // Tries the small window ids and takes the first that exists. The events below carry this id,
    // and the size is needed to place the clicks.
    for (Uint32 i = 1; i < 8 && !id; ++i)
        if (SDL_Window* cand = SDL_GetWindowFromID(i)) { id = i; SDL_GetWindowSize(cand, &w, &h); }
    ASSERT_NE(id, 0u);

    RuntimeOptions o;
    o.dataDir = (std::filesystem::temp_directory_path() / "trickbox_input_field_test").string();
    o.echoLog = false;
    o.fixedStep = 1.0 / 90;
    Runtime rt(o);
    FieldScene s(rt.scene);
    // Has to run before the first click, or the focus would have nothing to switch on.
    win.scriptedFrame(rt);  // connects the text input to the focus
    EXPECT_FALSE(SDL_IsTextInputActive()) << "no keyboard before a field has the focus";

    // Goes through SDL's own queue and empties it, so events that SDL posted itself are handled
    // too. The step afterwards lets the scene act on the input.
    auto feed = [&](SDL_Event e) {
        SDL_PushEvent(&e);
        SDL_Event got;
        while (SDL_PollEvent(&got)) win.handle(got, rt);
        rt.step();
    };
    // Window pixels of a logical screen point (the window has the logical size).
    auto click = [&](Vec2 logical) {
        // Logical y grows upwards and window y downwards, so y is turned over before scaling: in a
        // 720 by 1280 window, (360, 600) is clicked at (360, 680).
        SDL_Event e{};
        e.button.windowID = id;
        e.button.button = SDL_BUTTON_LEFT;
        e.button.x = static_cast<int>(logical.x * w / 720);
        e.button.y = static_cast<int>((1280 - logical.y) * h / 1280);
        e.type = SDL_MOUSEBUTTONDOWN;
        feed(e);
        e.type = SDL_MOUSEBUTTONUP;
        feed(e);
    };
    // Sends the key press without a release. The modifiers travel in the event itself, so no
    // modifier key has to be held.
    auto key = [&](SDL_Keycode k, Uint16 mod) {
        SDL_Event e{};
        e.type = SDL_KEYDOWN;
        e.key.windowID = id;
        e.key.state = SDL_PRESSED;
        e.key.keysym.sym = k;
        e.key.keysym.mod = mod;
        feed(e);
    };

    ASSERT_EQ(SDL_SetClipboardText("4\n2"), 0) << SDL_GetError();
    key(SDLK_v, KMOD_LCTRL);
    EXPECT_EQ(s.field->text, "") << "no paste without a focused field";

    click({360, 600});
    ASSERT_EQ(rt.scene.ui.focusedField(), s.field);
    EXPECT_TRUE(SDL_IsTextInputActive()) << "the focused field asks for the keyboard";
    key(SDLK_v, KMOD_LCTRL);
    EXPECT_EQ(s.field->text, "42") << "Ctrl+V, the line break dropped";
    key(SDLK_v, KMOD_RGUI);
    EXPECT_EQ(s.field->text, "4242") << "Cmd+V";
    // Pasting on this key would make 424242, and treating it as a letter would add a v that a real
    // keyboard sends again as text.
    key(SDLK_v, KMOD_NONE);
    EXPECT_EQ(s.field->text, "4242") << "a plain v arrives as text input, not as a key";
    key(SDLK_BACKSPACE, KMOD_NONE);
    EXPECT_EQ(s.field->text, "424");
    SDL_Event t{};
    t.type = SDL_TEXTINPUT;
    t.text.windowID = id;
    // Copies into the event's fixed buffer and ends it with a zero.
    SDL_strlcpy(t.text.text, "7", sizeof(t.text.text));
    feed(t);
    EXPECT_EQ(s.field->text, "4247");

    click({360, 300});
    EXPECT_EQ(rt.scene.ui.focusedField(), nullptr);
    EXPECT_FALSE(SDL_IsTextInputActive()) << "the keyboard goes with the focus";
    // Both keys that worked a moment ago must leave the text alone now that the focus is gone.
    key(SDLK_v, KMOD_LCTRL);
    key(SDLK_BACKSPACE, KMOD_NONE);
    EXPECT_EQ(s.field->text, "4247");
}

// The caret is what blinks: the columns that differ between the two halves of a blink.
class Caret : public ::testing::Test {
protected:
    void SetUp() override {
        rs = RenderServer::createHeadless(720, 1280);
        // A fatal failure in SetUp keeps the test body from running, so the tests can use the
        // pointer without checking it.
        ASSERT_NE(rs, nullptr);
    }
    // Leftmost and rightmost columns that differ; -1 when the frames are the same.
    std::pair<int, int> blinkingColumns(Scene& scene) {
        // The clock is set by hand and the scene isn't stepped between the two drawings, so
        // nothing but the blink should differ. The quarter and three-quarter marks lie well away
        // from the moments it switches.
        scene.time.now = 10.25;  // caret shown
        rs->draw(scene);
        Image on = rs->readPixels();
        scene.time.now = 10.75;  // caret hidden
        rs->draw(scene);
        Image off = rs->readPixels();
        int lo = -1, hi = -1;
        for (int y = 0; y < on.height; ++y)
            for (int x = 0; x < on.width; ++x)
                if (!(on.at(x, y) == off.at(x, y))) {
                    // The first differing pixel sets lo whatever its column; later ones can just
                    // lower it. For hi, the starting -1 is below every column.
                    if (lo < 0 || x < lo) lo = x;
                    hi = std::max(hi, x);
                }
        return {lo, hi};
    }
    std::unique_ptr<RenderServer> rs;
};

TEST_F(Caret, BlinksAfterTheTextAndStaysInsideTheFieldWhenTheTextOverflows) {
    Scene scene;
    FieldScene s(scene);
    s.field->text = "5";
    EXPECT_EQ(blinkingColumns(scene), std::make_pair(-1, -1)) << "no caret without the focus";

    // Gives the focus directly, since this scene gets no pointer input.
    scene.ui.focus(s.field);
    auto [lo, hi] = blinkingColumns(scene);
    ASSERT_GE(lo, 0) << "no caret drawn";
    EXPECT_LE(hi - lo, 6) << "a thin bar";
    // The field's left edge is 360 - 150 = 210, so the caret must stand beyond 234, and by the
    // next check before 310: close behind a single digit.
    EXPECT_GT(lo, 210 + 14 + 10) << "after the digit, not at the field's left edge";
    EXPECT_LT(hi, 210 + 100);

    s.field->text.clear();
    auto empty = blinkingColumns(scene);
    ASSERT_GE(empty.first, 0);
    EXPECT_LT(empty.first, lo) << "an empty field has it at the start";

    // Sixty wide letters can't fit in 300 units, so the text has to slide for its end to be seen.
    s.field->text = std::string(60, 'W');
    auto [olo, ohi] = blinkingColumns(scene);
    ASSERT_GE(olo, 0) << "text wider than the field hid the caret";
    // Right of the field's middle at 360 and, by the next check, left of its right edge at 510.
    EXPECT_GT(olo, 360) << "at the end of the text, which slid left";
    EXPECT_LT(ohi, 510) << "inside the field";
}
