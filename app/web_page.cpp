// What the web page reads from the running game (web build only): a state the page's tests
// wait on and the place of a node on the page, so a test can touch it as a player does.
#include "app/web_page.h"

#include <emscripten.h>

#include <string>

#include <nlohmann/json.hpp>

#include "engine/core/runtime.h"
#include "engine/draw/render.h"
#include "engine/draw/sprite.h"
#include "engine/platform/store.h"
#include "engine/platform/window.h"
#include "engine/scenefile/script.h"
#include "engine/ui/ui.h"
#include "game/shell/main_ui.h"

namespace {

eng::Runtime* gRuntime = nullptr;
eng::ScriptHost* gHost = nullptr;
eng::Window* gWindow = nullptr;
std::string gReply;  // the text a hook last returned; the page copies it at once

const char* reply(const nlohmann::json& j) {
    gReply = j.dump();
    return gReply.c_str();
}

}  // namespace

void ExposeToPage(eng::Runtime& rt, eng::ScriptHost* host, eng::Window& window) {
    gRuntime = &rt;
    gHost = host;
    gWindow = &window;
}

extern "C" {

// {"home": the home page is showing, "level": number of the level being played (0: none),
//  "won": levels handed to the level-complete dialog this run, "winTicks", "failTicks",
//  "levelReached": the stored progress, "muted": the stored sound toggle,
//  "touches": fingers on the screen as the game sees them}
EMSCRIPTEN_KEEPALIVE const char* trickbox_state() {
    nlohmann::json j = nlohmann::json::object();
    if (!gRuntime) return reply(j);
    Mn_Main_UI* ui = Mn_Main_UI::instance.get();
    eng::Node* level = gHost ? gHost->activeLevel() : nullptr;
    j["home"] = ui && ui->homeScene && ui->homeScene->activeInHierarchy();
    j["level"] = level && ui ? ui->currentLevel + 1 : 0;
    if (gHost) {
        j["won"] = gHost->handOvers();
        j["winTicks"] = gHost->winTicks();
        j["failTicks"] = gHost->failTicks();
    }
    j["levelReached"] = gRuntime->store ? gRuntime->store->getInt("levelReached", 0) : 0;
    j["muted"] = gRuntime->store ? gRuntime->store->getInt("muted", 0) : 0;
    j["touches"] = gRuntime->scene.input.touchCount();
    eng::InputField* field = gRuntime->scene.ui.focusedField();
    j["typed"] = field ? nlohmann::json(field->text) : nlohmann::json(nullptr);
    return reply(j);
}

// 1 when a text field takes a press at this point of the drawing buffer (pixels from its
// top-left). The page asks while the finger lifts, the one moment a phone lets a page raise
// its keyboard.
EMSCRIPTEN_KEEPALIVE int trickbox_field_at(float x, float y) {
    if (!gRuntime || !gWindow) return 0;
    eng::Vec2 screen = gWindow->renderer().frameToScreen(x, y);
    return dynamic_cast<eng::InputField*>(gRuntime->scene.ui.hitTest(gRuntime->scene, screen)) ? 1 : 0;
}

// Text from the page's keyboard, as the window's own text events give it ("\b" a backspace,
// "\n" a return).
EMSCRIPTEN_KEEPALIVE void trickbox_type(const char* utf8) {
    if (gRuntime && utf8) gRuntime->scene.input.text(utf8);
}

// For the page's tests: a level chosen through the shell's own selection, by its class.
EMSCRIPTEN_KEEPALIVE int trickbox_choose_level(const char* levelClass) {
    return gHost && levelClass && gHost->chooseLevelByClass(levelClass) ? 1 : 0;
}

// Where the node named `name` (in the level being played first, then anywhere) is drawn, in
// pixels of the window's drawing buffer from its top-left: {"x", "y", "w", "h"}, or null when
// there is no such node or it is not showing.
EMSCRIPTEN_KEEPALIVE const char* trickbox_node_rect(const char* name) {
    if (!gRuntime || !gWindow || !name) return reply(nullptr);
    eng::Node* level = gHost ? gHost->activeLevel() : nullptr;
    eng::Node* n = level ? level->find(name) : nullptr;
    if (!n) n = gRuntime->scene.find(name);
    if (!n || !n->activeInHierarchy()) return reply(nullptr);
    // Logical screen pixels, bottom-left origin.
    eng::Vec2 mn, mx;
    if (auto* r = n->get<eng::UiRect>()) {
        r->screenRect(mn, mx);
    } else if (auto* s = n->get<eng::SpriteRenderer>(); s && s->worldBounds().valid) {
        eng::Bounds b = s->worldBounds();
        eng::Vec2 a = gRuntime->scene.camera.worldToScreen(b.min).xy();
        eng::Vec2 c = gRuntime->scene.camera.worldToScreen(b.max).xy();
        mn = {std::min(a.x, c.x), std::min(a.y, c.y)};
        mx = {std::max(a.x, c.x), std::max(a.y, c.y)};
    } else {
        mn = mx = gRuntime->scene.camera.worldToScreen(n->position()).xy();
    }
    // The renderer maps frame pixels (top-left origin) to the screen by an offset and a scale.
    eng::RenderServer& rs = gWindow->renderer();
    eng::RenderServer::Viewport v = rs.viewport();
    float logicalTop = rs.frameToScreen(v.x, v.y).y;
    auto toFrameX = [&](float x) { return v.x + x * v.scale; };
    auto toFrameY = [&](float y) { return v.y + (logicalTop - y) * v.scale; };
    return reply({{"x", toFrameX(mn.x)}, {"y", toFrameY(mx.y)},
                  {"w", (mx.x - mn.x) * v.scale}, {"h", (mx.y - mn.y) * v.scale}});
}

}  // extern "C"
