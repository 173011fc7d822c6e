// What the player sees of every level of the play order, on one real main scene: the art a
// level's question and solution need lies in the play area, and its labels can be read.
//
// The play area is the strip of the visible world between the question card (the top bar) and
// the bottom bar, taken from the live bars' screen rects through the camera. The window only
// letterboxes the 720 x 1280 frame (a wide window adds black side bands and moves neither the
// camera's view nor the bars), so this one mapping holds at every window size.
//
// Both of the level's scripts are played (wrong attempt, then solution). On every frame while
// the level is live, the drawn pixels (alpha 0.1 and up) of these nodes lie in the play area:
//   - a node either script names (tap, drag, scrub and hold targets, drag destinations,
//     `expect` active:/inactive:/text: names), with its whole live subtree;
//   - a touchable node: one with a collider or an erase/paint mask (`MaskFinger`);
//   - a node that was not live at the level's start: what the level shows in answer (won
//     state, monitors, pop-ups, a jump on its way);
//   - the answer signs (right, wrong, click), wherever the level puts them;
//   - every text: a text sprite, or a text layer of a composite sprite (its own box).
// Everything else that is live from the start and nobody touches is decoration (backdrops,
// props, the floor): it may run under the bars. Exempt: the pointer marker (`mousePoint`), and
// a movable object once the player has taken hold of it (it lies where the player puts it).
//
// Texts are read once the picture has settled, 0.3 s after the set of shown nodes last
// changed (and at a script's end): the world is drawn twice, without the screen-space
// interface, the pointer marker and the signs, each text sprite fresh (unerased) with and
// without its texts. Behind the letters' pixels, the worst tenth must still give a contrast
// ratio of at least 4.5 : 1 (relative luminance) with the text's colour, and no more than a
// fifth of the letters may be hidden by something drawn over them. The labels of the
// in-level bars, and every label of the interface screens (see below), are held to the same
// ratio.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/draw/art.h"
#include "engine/scenefile/loader.h"
#include "engine/physics/physics.h"
#include "engine/draw/render.h"
#include "engine/scenefile/resources.h"
#include "engine/core/runtime.h"
#include "engine/scenefile/script.h"
#include "engine/sdk/house_ads.h"
#include "engine/draw/sprite.h"
#include "engine/ui/ui.h"
#include "game/erase/mask_finger.h"
#include "game/framework/level.h"
#include "game/framework/utilities.h"
#include "game/services/ads_mng.h"
#include "game/shell/main_ui.h"
#include "game/shell/script_host.h"
#include "tests/level_harness.h"
#include "game/ui/dialogs.h"
#include "game/ui/level_select.h"
#include "game/ui/rate_us.h"
#include "game/ui/settings_popup.h"
#include "game/ui/store_notice.h"

namespace {

using nlohmann::json;

constexpr float kMinContrast = 4.5f;
constexpr double kSettleSeconds = 0.3;
constexpr float kEdgeSlack = 1e-3f;  // world units



using harness::levelsInPlayOrder;

std::string testName(const ::testing::TestParamInfo<std::string>& info) {
    std::string name = info.param;
    if (auto slash = name.rfind('/'); slash != std::string::npos) name = name.substr(slash + 1);
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    return "Level" + std::to_string(info.index + 1) + "_" + name;
}

// WCAG relative luminance of an sRGB colour, channels 0..1.
float luminance(eng::Color c) {
    auto lin = [](float v) { return v <= 0.03928f ? v / 12.92f : std::pow((v + 0.055f) / 1.055f, 2.4f); };
    return 0.2126f * lin(c.r) + 0.7152f * lin(c.g) + 0.0722f * lin(c.b);
}
float contrast(eng::Color a, eng::Color b) {
    float la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05f) / (std::min(la, lb) + 0.05f);
}
eng::Color over(eng::Color top, eng::Color under) {
    float a = std::clamp(top.a, 0.0f, 1.0f);
    return {top.r * a + under.r * (1 - a), top.g * a + under.g * (1 - a), top.b * a + under.b * (1 - a), 1};
}
eng::Color pixel(const eng::Image& img, eng::Vec2 p) {
    eng::Rgba8 c = img.at(static_cast<int>(std::floor(p.x)), static_cast<int>(std::floor(p.y)));
    return {c.r / 255.0f, c.g / 255.0f, c.b / 255.0f, 1};
}
std::string hex(eng::Color c) {
    char buf[8];
    auto b = [](float v) { return static_cast<int>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255)); };
    std::snprintf(buf, sizeof buf, "#%02x%02x%02x", b(c.r), b(c.g), b(c.b));
    return buf;
}

// An axis-aligned world rectangle.
struct Box {
    float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    bool inside(const Box& area) const {
        return x0 >= area.x0 - kEdgeSlack && y0 >= area.y0 - kEdgeSlack && x1 <= area.x1 + kEdgeSlack &&
               y1 <= area.y1 + kEdgeSlack;
    }
    std::string str() const {
        std::ostringstream o;
        o.precision(3);
        o << "[" << x0 << ", " << y0 << "]-[" << x1 << ", " << y1 << "]";
        return o.str();
    }
};

// One text of a sprite: its quad in world space (bottom-left, bottom-right, top-left) and ink.
struct TextPiece {
    std::string text;
    eng::Vec3 bl, br, tl;
    eng::Color color;
    eng::Vec3 at(float u, float v) const { return bl + (br - bl) * u + (tl - bl) * v; }
    Box box() const {
        Box b{1e9f, 1e9f, -1e9f, -1e9f};
        for (float u : {0.0f, 1.0f})
            for (float v : {0.0f, 1.0f}) {
                eng::Vec3 p = at(u, v);
                b.x0 = std::min(b.x0, p.x), b.y0 = std::min(b.y0, p.y);
                b.x1 = std::max(b.x1, p.x), b.y1 = std::max(b.y1, p.y);
            }
        return b;
    }
};

eng::Color inkOf(const json& desc) {
    if (!desc.contains("color")) return {1, 1, 1, 1};
    const json& c = desc["color"];
    if (c.is_string()) return eng::parseColor(c.get<std::string>());
    eng::Color out;
    out.r = c.at(0).get<float>(), out.g = c.at(1).get<float>(), out.b = c.at(2).get<float>();
    out.a = c.size() > 3 ? c[3].get<float>() : 1.0f;
    return out;
}
eng::Vec2 pair(const json& v) { return {v.at(0).get<float>(), v.at(1).get<float>()}; }

// The texts a sprite description draws, in texture units (0..1 from its bottom-left corner).
struct TextInSprite {
    std::string text;
    float u0, v0, u1, v1;
    eng::Color color;
};
void collectTexts(const json& desc, eng::Vec2 origin, eng::Vec2 whole, std::vector<TextInSprite>& out) {
    if (desc.contains("text")) {
        json alone = desc;
        alone.erase("at");
        eng::Vec2 size = eng::buildSprite(alone, 100, "layout test")->worldSize();
        out.push_back({desc["text"].get<std::string>(), origin.x / whole.x, origin.y / whole.y,
                       (origin.x + size.x) / whole.x, (origin.y + size.y) / whole.y, inkOf(desc)});
        return;
    }
    if (!desc.contains("layers")) return;
    eng::Vec2 size = pair(desc["size"]);
    for (const json& layer : desc["layers"]) {
        eng::Vec2 at = layer.contains("at") ? pair(layer["at"]) : eng::Vec2{};
        eng::Vec2 ls;
        if (layer.contains("text")) {
            json alone = layer;
            alone.erase("at");
            ls = eng::buildSprite(alone, 100, "layout test")->worldSize();
        } else if (layer.contains("layers")) {
            ls = pair(layer["size"]);
        } else {
            continue;
        }
        eng::Vec2 bl{origin.x + size.x / 2 + at.x - ls.x / 2, origin.y + size.y / 2 + at.y - ls.y / 2};
        json inner = layer;
        inner.erase("at");
        if (inner.contains("text")) {
            out.push_back({inner["text"].get<std::string>(), bl.x / whole.x, bl.y / whole.y, (bl.x + ls.x) / whole.x,
                           (bl.y + ls.y) / whole.y, inkOf(inner)});
        } else {
            collectTexts(inner, bl, whole, out);
        }
    }
}
bool hasText(const json& desc) {
    if (desc.contains("text")) return true;
    if (desc.contains("layers"))
        for (const json& l : desc["layers"])
            if (hasText(l)) return true;
    return false;
}
// The same description without its texts; null when nothing else is left.
json withoutText(const json& desc) {
    if (desc.contains("text")) return nullptr;
    json out = desc;
    if (desc.contains("layers")) {
        out["layers"] = json::array();
        for (const json& l : desc["layers"])
            if (json kept = withoutText(l); !kept.is_null()) out["layers"].push_back(kept);
    }
    return out;
}

// Every names a gesture script refers to, last path part only.
std::set<std::string> namesIn(const json& steps) {
    std::set<std::string> out;
    auto add = [&](const std::string& ref) {
        auto slash = ref.rfind('/');
        out.insert(slash == std::string::npos ? ref : ref.substr(slash + 1));
    };
    for (const json& s : steps) {
        if (!s.is_object()) continue;
        for (const char* k : {"tap", "press", "drag", "scrub", "hold", "hold2", "to"})
            if (s.contains(k) && s[k].is_string()) add(s[k].get<std::string>());
        if (s.contains("expect") && s["expect"].is_string()) {
            std::string e = s["expect"];
            for (const char* prefix : {"active:", "inactive:", "text:"})
                if (e.rfind(prefix, 0) == 0) {
                    std::string name = e.substr(std::strlen(prefix));
                    add(name.substr(0, name.find('=')));
                }
        }
    }
    return out;
}

class LayoutScene : public ::testing::Test {
public:
    static void SetUpTestSuite() {
        rt_ = std::make_unique<eng::Runtime>(eng::RuntimeOptions{.headless = true, .dataDir = harness::freshDir("layout"), .echoLog = false});
        try {
            LoadMainScene(*rt_);
            host_ = MakeGameScriptHost(*rt_);
            rt_->runFrames(2);
        } catch (const std::exception& e) {
            loadError_ = e.what();
        }
        eng::Vec2 screen = rt_->scene.camera.screenSize;
        render_ = eng::RenderServer::createHeadless(static_cast<int>(screen.x), static_cast<int>(screen.y));
    }
    static void TearDownTestSuite() {
        render_.reset();
        host_.reset();
        rt_.reset();
    }

protected:
    static eng::Node* live(const std::string& name) {
        for (eng::Node* r : rt_->scene.roots())
            if (eng::Node* n = r->find(name); n && n->activeInHierarchy()) return n;
        return nullptr;
    }
    static eng::ScriptResult play(const json& steps, const eng::ScriptOptions& opts = {}) {
        return eng::playScript(*rt_, host_.get(), steps, opts);
    }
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

    static Box screenToWorld(eng::Vec2 mn, eng::Vec2 mx) {
        const eng::Camera& cam = rt_->scene.camera;
        eng::Vec3 a = cam.screenToWorld(mn, 10), b = cam.screenToWorld(mx, 10);
        return {a.x, a.y, b.x, b.y};
    }
    // The visible world between the question card and the bottom bar.
    static bool playArea(Box& area, std::string& why) {
        ChooseLevel* bars = ChooseLevel::Instance;
        if (!bars || !bars->topContent || !bars->bottomContent) {
            why = "the in-level bars (ChooseLevel with its top and bottom content) are missing";
            return false;
        }
        auto* top = bars->topContent->get<eng::UiRect>();
        auto* bottom = bars->bottomContent->get<eng::UiRect>();
        if (!top || !bottom) {
            why = "the in-level bars have no screen rect";
            return false;
        }
        eng::Vec2 tmn, tmx, bmn, bmx;
        top->screenRect(tmn, tmx);
        bottom->screenRect(bmn, bmx);
        Box t = screenToWorld(tmn, tmx), b = screenToWorld(bmn, bmx);
        Box screen = screenToWorld({0, 0}, rt_->scene.camera.screenSize);
        area = {screen.x0, b.y1, screen.x1, t.y0};
        if (area.y1 <= area.y0) {
            why = "the bars leave no play area: " + area.str();
            return false;
        }
        return true;
    }

    // A frame of the world alone: the screen-space interface is switched off for the draw.
    static eng::Image drawWorldOnly(const std::vector<eng::Node*>& hide) {
        std::vector<eng::Node*> hidden;
        for (eng::Node* n : hide)
            if (n->activeSelf()) n->setActiveQuiet(false), hidden.push_back(n);
        std::vector<eng::Canvas*> canvases;
        for (eng::Node* r : rt_->scene.roots())
            for (auto* c : r->getAllInChildren<eng::Canvas>())
                if (c->enabled()) canvases.push_back(c);
        for (auto* c : canvases) c->setEnabled(false);
        render_->draw(rt_->scene);
        for (auto* c : canvases) c->setEnabled(true);
        for (eng::Node* n : hidden) n->setActiveQuiet(true);
        return render_->readPixels();
    }

    static inline std::unique_ptr<eng::Runtime> rt_;
    static inline std::unique_ptr<eng::ScriptHost> host_;
    static inline std::unique_ptr<eng::RenderServer> render_;
    static inline std::string loadError_;
};

class Layout : public LayoutScene, public ::testing::WithParamInterface<std::string> {};

// The box of a sprite's drawn pixels (alpha of at least 0.1) in world units; invalid when the
// sprite draws nothing (an erased one). Cached per texture state: erasing changes pixels.
struct OpaqueCache {
    struct Entry { uint64_t uploaded; float u0, v0, u1, v1; bool any; };
    std::map<std::pair<const eng::Texture*, std::array<float, 4>>, Entry> entries;

    bool box(const eng::SpriteRenderer& sr, Box& out) {
        const eng::Sprite& s = *sr.sprite;
        const eng::Texture& tex = *s.texture;
        auto key = std::make_pair(&tex, std::array<float, 4>{s.rectX, s.rectY, s.rectW, s.rectH});
        auto it = entries.find(key);
        if (it == entries.end() || it->second.uploaded != tex.uploadedBytes) {
            Entry e{tex.uploadedBytes, 1, 1, 0, 0, false};
            int x0 = static_cast<int>(s.rectX), y0 = static_cast<int>(s.rectY);
            int w = static_cast<int>(s.rectW), h = static_cast<int>(s.rectH);
            int minX = w, minY = h, maxX = -1, maxY = -1;
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x)
                    if (tex.image.at(x0 + x, y0 + y).a >= 26) {
                        minX = std::min(minX, x), maxX = std::max(maxX, x);
                        minY = std::min(minY, y), maxY = std::max(maxY, y);
                    }
            if (maxX >= 0) e = {tex.uploadedBytes, float(minX) / w, float(minY) / h, float(maxX + 1) / w, float(maxY + 1) / h, true};
            it = entries.insert_or_assign(key, e).first;
        }
        const Entry& e = it->second;
        if (!e.any) return false;
        eng::Vec3 c[4];
        sr.worldCorners(c);
        out = {1e9f, 1e9f, -1e9f, -1e9f};
        for (float u : {e.u0, e.u1})
            for (float v : {e.v0, e.v1}) {
                float uu = sr.flipX ? 1 - u : u;
                eng::Vec3 p = c[0] + (c[1] - c[0]) * uu + (c[3] - c[0]) * v;
                out.x0 = std::min(out.x0, p.x), out.y0 = std::min(out.y0, p.y);
                out.x1 = std::max(out.x1, p.x), out.y1 = std::max(out.y1, p.y);
            }
        return true;
    }
};

// Watches one script run of one level, frame by frame.
class Watch {
public:
    using Draw = std::function<eng::Image(const std::vector<eng::Node*>& hide)>;
    Watch(eng::Runtime& rt, eng::ScriptHost& host, Box area, std::set<std::string> names,
          std::map<const eng::Node*, json> descs, std::string phase, Draw draw)
        : rt_(rt), host_(host), area_(area), names_(std::move(names)), descs_(std::move(descs)),
          phase_(std::move(phase)), draw_(std::move(draw)) {}

    void frame() {
        eng::Node* level = host_.activeLevel();
        std::string when = frames_ == 0 ? "at the level's start" : "during the " + phase_;
        // A sign outlives a hand-over that ends the level at once.
        for (eng::Node* sign : signs())
            if (sign->activeInHierarchy())
                if (auto* sr = sign->get<eng::SpriteRenderer>(); sr && sr->sprite) {
                    Box b;
                    if (opaque_.box(*sr, b)) require(*sign, b, "an answer sign", when);
                }
        if (!level) return;
        if (!started_) {
            started_ = true;
            level->visit([&](const eng::Node& n) {
                if (n.activeInHierarchy()) liveAtStart_.insert(&n);
            });
        }
        Level* script = level->get<Level>();
        marker_ = script ? script->mousePoint : nullptr;
        std::set<const eng::Node*> named;
        for (const std::string& name : names_)
            if (eng::Node* n = level->find(name); n && n->activeInHierarchy())
                n->visit([&](const eng::Node& d) { named.insert(&d); });
        // Once the player takes hold of a movable object, it lies where the player puts it.
        level->visit([&](const eng::Node& n) {
            if (!n.activeInHierarchy()) return;
            for (CheckClick* cc : n.getAll<CheckClick>())
                if (cc->enabled() && cc->pressed && cc->currentObj && (cc->canMove || cc->canMoveX || cc->canScale))
                    playerPlaced_.insert(cc->currentObj);
        });
        std::set<const eng::Node*> shown;
        level->visit([&](const eng::Node& n) {
            if (&n == level || &n == marker_ || !n.activeInHierarchy()) return;
            auto* sr = n.get<eng::SpriteRenderer>();
            if (!sr || !sr->enabled() || !sr->sprite) return;
            shown.insert(&n);
            const char* why = named.count(&n)                                       ? "named by a script"
                              : n.get<eng::Collider>() || n.get<MaskFinger>()         ? "touchable"
                              : !liveAtStart_.count(&n)                               ? "shown by the level"
                                                                                      : nullptr;
            if (playerPlaced_.count(&n)) return;
            Box b;
            if (why && opaque_.box(*sr, b)) require(n, b, why, when);
            for (const TextPiece& t : textsOf(n)) require(n, t.box(), ("its text \"" + t.text + "\"").c_str(), when);
        });
        // Texts are read once the picture has settled: 0.3 s after the last change of what shows.
        double now = rt_.scene.time.now;
        if (shown != lastShown_) {
            lastShown_ = shown;
            changedAt_ = now;
            pending_ = true;
        }
        if (pending_ && now - changedAt_ >= kSettleSeconds) checkTexts(*level);
        ++frames_;
    }

    // At the end of the run: a picture that had not settled yet is read as it stands.
    void finish() {
        if (eng::Node* level = host_.activeLevel(); level && pending_) checkTexts(*level);
    }

    const std::vector<std::string>& faults() const { return faults_; }
    int textsChecked() const { return textsChecked_; }

private:
    std::vector<eng::Node*> signs() const {
        std::vector<eng::Node*> out;
        if (Mn_Tick_Sign::instance)
            for (auto* list : {&Mn_Tick_Sign::instance->listTickWin, &Mn_Tick_Sign::instance->listTickFail,
                               &Mn_Tick_Sign::instance->listTickClick})
                for (eng::Node* n : *list)
                    if (n) out.push_back(n);
        return out;
    }

    std::vector<TextPiece> textsOf(const eng::Node& n) const {
        std::vector<TextPiece> out;
        auto d = descs_.find(&n);
        auto* sr = n.get<eng::SpriteRenderer>();
        if (d == descs_.end() || !sr || !sr->sprite || !hasText(d->second)) return out;
        auto cached = placed_.find(&n);
        if (cached == placed_.end()) {
            std::vector<TextInSprite> found;
            if (d->second.contains("text")) {
                found.push_back({d->second["text"].get<std::string>(), 0, 0, 1, 1, inkOf(d->second)});
            } else {
                collectTexts(d->second, {0, 0}, sr->sprite->worldSize(), found);
            }
            cached = placed_.emplace(&n, std::move(found)).first;
        }
        const std::vector<TextInSprite>& texts = cached->second;
        eng::Vec3 c[4];
        sr->worldCorners(c);
        auto at = [&](float u, float v) {
            if (sr->flipX) u = 1 - u;
            return c[0] + (c[1] - c[0]) * u + (c[3] - c[0]) * v;
        };
        for (const TextInSprite& t : texts) {
            eng::Color ink{t.color.r * sr->color.r, t.color.g * sr->color.g, t.color.b * sr->color.b, t.color.a};
            out.push_back({t.text, at(t.u0, t.v0), at(t.u1, t.v0), at(t.u0, t.v1), ink});
        }
        return out;
    }

    void require(const eng::Node& n, const Box& b, const char* why, const std::string& when) {
        if (b.inside(area_)) return;
        std::string key = n.path() + "|" + why;
        if (!reported_.insert(key).second) return;
        faults_.push_back("\"" + n.name + "\" (" + why + ") " + b.str() + " is not inside the play area " +
                          area_.str() + " " + when);
    }
    void fault(const std::string& key, const std::string& message) {
        if (reported_.insert(key).second) faults_.push_back(message);
    }

    // Two frames of the world, each text sprite drawn fresh (unerased) with and without its
    // texts; the pointer marker and the answer signs are left out. Each glyph pixel of a text
    // is then read in both: behind it (contrast) and as shown (is something drawn over it?).
    void checkTexts(eng::Node& level) {
        pending_ = false;
        std::vector<std::pair<eng::Node*, eng::SpriteRenderer*>> hosts;
        level.visitMutable([&](eng::Node& n) {
            if (!n.activeInHierarchy() || !descs_.count(&n) || !hasText(descs_.at(&n))) return;
            if (auto* sr = n.get<eng::SpriteRenderer>(); sr && sr->enabled() && sr->sprite) hosts.push_back({&n, sr});
        });
        if (hosts.empty()) return;
        std::vector<eng::Node*> hide = signs();
        if (marker_) hide.push_back(marker_);
        std::vector<std::shared_ptr<eng::Sprite>> saved, full, bare;
        for (auto& [n, sr] : hosts) {
            const json& desc = descs_.at(n);
            json rest = withoutText(desc);
            saved.push_back(sr->sprite);
            full.push_back(eng::buildSprite(desc, 100, n->name, rt_.scene.resources));
            bare.push_back(rest.is_null() ? nullptr : eng::buildSprite(rest, 100, n->name, rt_.scene.resources));
        }
        auto drawWith = [&](std::vector<std::shared_ptr<eng::Sprite>>& sprites) {
            for (size_t i = 0; i < hosts.size(); ++i) hosts[i].second->sprite = sprites[i];
            eng::Image img = draw_(hide);
            for (size_t i = 0; i < hosts.size(); ++i) hosts[i].second->sprite = saved[i];
            return img;
        };
        eng::Image with = drawWith(full), without = drawWith(bare);
        const eng::Camera& cam = rt_.scene.camera;
        for (auto& [n, sr] : hosts) {
            const json& desc = descs_.at(n);
            std::vector<TextPiece> pieces = textsOf(*n);
            for (size_t k = 0; k < pieces.size(); ++k) {
                const TextPiece& t = pieces[k];
                ++textsChecked_;
                json alone = {{"text", t.text}};
                for (const char* key : {"fontSize", "color", "bold", "width"})
                    if (const json* src = findTextDesc(desc, t.text); src && src->contains(key)) alone[key] = (*src)[key];
                const eng::Image& glyphs = eng::buildSprite(alone, 100, n->name)->texture->image;
                std::vector<float> ratios;
                int covered = 0, total = 0;
                for (int y = 0; y < glyphs.height; ++y)
                    for (int x = 0; x < glyphs.width; ++x) {
                        eng::Rgba8 g = glyphs.at(x, y);
                        if (g.a < 128) continue;
                        eng::Vec3 w = t.at((x + 0.5f) / glyphs.width, (y + 0.5f) / glyphs.height);
                        eng::Vec2 p = cam.worldToScreen(w).xy();
                        if (!without.contains(static_cast<int>(p.x), static_cast<int>(p.y))) continue;
                        eng::Color bg = pixel(without, p);
                        ++total;
                        // A letter shows where the two frames differ; a pixel either way allows
                        // for where the rasterizer put the text.
                        bool shows = false;
                        for (int dy = -1; dy <= 1 && !shows; ++dy)
                            for (int dx = -1; dx <= 1 && !shows; ++dx) {
                                eng::Color a = pixel(with, {p.x + dx, p.y + dy}), b = pixel(without, {p.x + dx, p.y + dy});
                                shows = std::max({std::fabs(a.r - b.r), std::fabs(a.g - b.g), std::fabs(a.b - b.b)}) > 0.1f;
                            }
                        if (!shows) ++covered;
                        ratios.push_back(contrast(over(t.color, bg), bg));
                    }
                std::string where = "\"" + n->name + "\": text \"" + t.text + "\"";
                if (total == 0) continue;  // off screen: the box check reports it
                if (covered * 5 > total) {
                    fault(where + "|covered", where + " is drawn over: " + std::to_string(100 * covered / total) +
                                                  "% of its letters are hidden (" + phase_ + ")");
                    continue;
                }
                // The worst tenth of the letters' pixels decides, not one stray pixel.
                std::sort(ratios.begin(), ratios.end());
                float low = ratios[ratios.size() / 10];
                if (low < kMinContrast) {
                    eng::Color bg = pixel(without, cam.worldToScreen(t.at(0.5f, 0.5f)).xy());
                    std::ostringstream o;
                    o.precision(3);
                    o << where << " in " << hex(t.color) << " (behind its middle " << hex(bg) << ") has a contrast of "
                      << low << " : 1, below " << kMinContrast << " (" << phase_ << ")";
                    fault(where + "|contrast", o.str());
                }
            }
        }
    }

    static const json* findTextDesc(const json& desc, const std::string& text) {
        if (desc.contains("text") && desc["text"] == text) return &desc;
        if (desc.contains("layers"))
            for (const json& l : desc["layers"])
                if (const json* f = findTextDesc(l, text)) return f;
        return nullptr;
    }

    eng::Runtime& rt_;
    eng::ScriptHost& host_;
    Box area_;
    std::set<std::string> names_;
    std::map<const eng::Node*, json> descs_;
    mutable std::map<const eng::Node*, std::vector<TextInSprite>> placed_;
    std::string phase_;
    Draw draw_;
    OpaqueCache opaque_;
    bool started_ = false;
    int frames_ = 0;
    eng::Node* marker_ = nullptr;
    std::set<const eng::Node*> liveAtStart_, playerPlaced_;
    std::set<std::string> reported_;
    std::set<const eng::Node*> lastShown_;
    double changedAt_ = 0;
    bool pending_ = false;
    int textsChecked_ = 0;
    std::vector<std::string> faults_;
};

// Pairs each loaded node with the sprite description it was made from, walking the scene
// file's tree beside the node tree (children keep the file's order).
void mapDescs(const eng::Node& node, const json& desc, std::map<const eng::Node*, json>& out) {
    if (desc.contains("sprite")) out[&node] = desc["sprite"];
    if (!desc.contains("children")) return;
    const json& kids = desc["children"];
    for (size_t i = 0; i < kids.size() && i < static_cast<size_t>(node.childCount()); ++i) {
        const eng::Node* child = node.child(static_cast<int>(i));
        if (kids[i].value("name", "") == child->name) mapDescs(*child, kids[i], out);
    }
}

TEST_P(Layout, NeededArtInPlayAreaAndTextReadable) {
    const std::string path = GetParam();
    ASSERT_TRUE(loadError_.empty()) << "the main scene did not load: " << loadError_;
    json doc;
    try {
        doc = eng::parseJsonFile(rt_->resources.resolve(path, ".json"));
    } catch (const std::exception& e) {
        FAIL() << path << ": " << e.what();
    }
    ASSERT_TRUE(doc.contains("root") && doc.contains("solution") && doc.contains("wrongAttempt")) << path;
    Box area;
    std::string why;
    ASSERT_TRUE(playArea(area, why)) << why;

    leaveCompletedLevel();
    eng::Node* container = Mn_Main_UI::instance ? Mn_Main_UI::instance->levelToPlay : nullptr;
    ASSERT_NE(container, nullptr);
    const eng::Node* levelNode = nullptr;
    for (eng::Node* n : container->children())
        if (n->name == doc["root"].value("name", "")) levelNode = n;
    ASSERT_NE(levelNode, nullptr) << path << ": its level is not in the container";
    std::map<const eng::Node*, json> descs;
    mapDescs(*levelNode, doc["root"], descs);

    std::set<std::string> names = namesIn(doc["wrongAttempt"]);
    for (const std::string& n : namesIn(doc["solution"])) names.insert(n);
    std::vector<std::string> faults;
    int texts = 0;
    for (const char* phase : {"wrongAttempt", "solution"}) {
        Watch watch(*rt_, *host_, area, names, descs, phase, drawWorldOnly);
        eng::ScriptOptions opts;
        opts.frameHook = [&] { watch.frame(); };
        // The won state is judged as the level shows it, before the hand-over ends the level.
        json steps = doc[phase];
        if (std::string(phase) == "solution")
            while (!steps.empty() && steps.back().contains("expect")) steps.erase(steps.end() - 1);
        auto r = play(steps, opts);
        ASSERT_EQ(r.exitCode, 0) << path << ", " << phase << ": " << r.message;
        if (std::string(phase) == "solution") {
            play(json::parse(R"([{"wait": 0.5}])"), opts);
            watch.finish();
            play(json::parse(R"([{"wait": 6}])"), opts);
        } else {
            watch.finish();
        }
        faults.insert(faults.end(), watch.faults().begin(), watch.faults().end());
        texts += watch.textsChecked();
    }
    std::string all;
    for (const std::string& f : faults) all += "\n  " + f;
    EXPECT_TRUE(faults.empty()) << path << ":" << all;
    bool anyText = false;
    levelNode->visit([&](const eng::Node& n) { anyText = anyText || (descs.count(&n) && hasText(descs.at(&n))); });
    if (anyText) {
        EXPECT_GT(texts, 0) << path << ": its texts were never live long enough to be checked";
    }
}

// The bars' own labels (level number, question, button names) over what the bars draw.
TEST_F(LayoutScene, BarLabelsReadable) {
    ASSERT_TRUE(loadError_.empty()) << "the main scene did not load: " << loadError_;
    ASSERT_TRUE(host_->chooseLevel(1));
    rt_->runFrames(3);
    ChooseLevel* bars = ChooseLevel::Instance;
    ASSERT_TRUE(bars && bars->node()->activeInHierarchy()) << "the in-level bars are not shown over level 1";
    std::vector<eng::Text*> labels;
    bars->node()->visitMutable([&](eng::Node& n) {
        if (auto* t = n.get<eng::Text>(); t && t->enabled() && !t->text.empty() && n.activeInHierarchy())
            labels.push_back(t);
    });
    ASSERT_GE(labels.size(), 2u) << "the bars show no labels";
    for (eng::Text* label : labels) {
        eng::TextStyle style;
        style.sizePx = static_cast<int>(std::lround(label->fontSize));
        style.bold = label->bold;
        auto* rect = label->node()->get<eng::UiRect>();
        if (label->wrap && rect) style.wrapWidthPx = static_cast<int>(std::lround(rect->width));
        eng::Image ink = eng::renderText(label->text, style);
        ASSERT_FALSE(ink.empty()) << "no font to measure \"" << label->text << "\"";
        label->setEnabled(false);
        render_->draw(rt_->scene);
        label->setEnabled(true);
        eng::Image frame = render_->readPixels();
        eng::Vec2 c = label->node()->position().xy();
        float worst = 1e9f;
        eng::Color worstBg;
        for (auto [u, v] : {std::pair{0.0f, 0.0f}, {-0.3f, -0.2f}, {0.3f, -0.2f}, {-0.3f, 0.2f}, {0.3f, 0.2f}}) {
            eng::Color bg = pixel(frame, {c.x + u * ink.width, c.y + v * ink.height});
            float r = contrast(over(label->color, bg), bg);
            if (r < worst) worst = r, worstBg = bg;
        }
        EXPECT_GE(worst, kMinContrast) << label->node()->path() << ": \"" << label->text << "\" in " << hex(label->color)
                                       << " over " << hex(worstBg);
    }
}

// ---- The screen-space interface ----
//
// Every label a player reads on the interface, screen by screen, brought up the way the game
// does it. Each label is measured as drawn: the frame with the screen's labels switched off
// gives what lies behind each letter, the frame with them tells whether the letter shows at
// all. Over the letters' pixels (glyph alpha of at least one half) that show, the worst tenth
// must give at least 4.5 : 1 against the label's ink; no more than a fifth of a label's
// letters may be hidden under something else or lie off the screen. The label of a button
// that takes no press (rate-us Submit before a star is chosen) is an inactive control and is
// exempt, as in WCAG.

struct LabelReading {
    int measured = 0;
    std::vector<std::string> faults;
};

bool onDisabledButton(const eng::Node& n) {
    for (const eng::Node* p = &n; p; p = p->parent())
        if (auto* b = p->get<eng::Button>(); b && b->enabled() && !b->interactable) return true;
    return false;
}
bool underCanvas(const eng::Node& n) {
    for (const eng::Node* p = &n; p; p = p->parent())
        if (auto* c = p->get<eng::Canvas>()) return c->enabled();
    return false;
}

class ScreenLabels : public ::testing::Test {
public:
    static void SetUpTestSuite() {
        rt_ = std::make_unique<eng::Runtime>(eng::RuntimeOptions{.headless = true, .dataDir = harness::freshDir("layout"), .echoLog = false});
        try {
            LoadMainScene(*rt_);
            rt_->runSeconds(1.5);  // the ad network is up and the first load of every format answered
        } catch (const std::exception& e) {
            loadError_ = e.what();
        }
        eng::Vec2 screen = rt_->scene.camera.screenSize;
        render_ = eng::RenderServer::createHeadless(static_cast<int>(screen.x), static_cast<int>(screen.y));
    }
    static void TearDownTestSuite() {
        render_.reset();
        rt_.reset();
    }

protected:
    // Reads every visible label under `root` against the frame as it is drawn now.
    static LabelReading read(eng::Node& root) {
        LabelReading out;
        std::vector<eng::Text*> labels;
        root.visitMutable([&](eng::Node& n) {
            auto* t = n.get<eng::Text>();
            if (!t || !t->enabled() || t->text.empty() || t->color.a <= 0.05f || !n.activeInHierarchy()) return;
            if (!underCanvas(n) || onDisabledButton(n)) return;
            labels.push_back(t);
        });
        if (labels.empty()) return out;
        render_->draw(rt_->scene);
        eng::Image with = render_->readPixels();
        for (eng::Text* t : labels) t->setEnabled(false);
        render_->draw(rt_->scene);
        eng::Image without = render_->readPixels();
        for (eng::Text* t : labels) t->setEnabled(true);

        for (eng::Text* label : labels) {
            const eng::Node& n = *label->node();
            // Where the label's letters land: the renderer's own layout of a canvas text.
            eng::TextStyle style;
            style.sizePx = std::max(1, static_cast<int>(std::lround(label->fontSize)));
            style.color = label->color;
            style.bold = label->bold;
            style.align = static_cast<eng::TextStyle::Align>(label->align);
            auto* rect = n.get<eng::UiRect>();
            if (label->wrap && rect) style.wrapWidthPx = static_cast<int>(std::lround(rect->width));
            eng::Image glyphs = eng::renderText(label->text, style);
            std::string where = n.path() + " \"" + label->text + "\"";
            if (glyphs.empty()) {
                out.faults.push_back(where + ": no font to draw it");
                continue;
            }
            ++out.measured;
            eng::Vec3 s = n.lossyScale();
            eng::Vec2 c = n.position().xy();
            float w = glyphs.width * std::fabs(s.x), h = glyphs.height * std::fabs(s.y);
            float x0 = c.x - w / 2;
            if (rect) {
                float half = rect->width * std::fabs(s.x) / 2;
                if (label->align == eng::Text::Left) x0 = c.x - half;
                if (label->align == eng::Text::Right) x0 = c.x + half - w;
            }
            float y0 = c.y - h / 2;
            std::vector<std::pair<float, eng::Color>> ratios;
            int total = 0, hidden = 0, offScreen = 0;
            for (int y = 0; y < glyphs.height; ++y)
                for (int x = 0; x < glyphs.width; ++x) {
                    if (glyphs.at(x, y).a < 128) continue;
                    ++total;
                    eng::Vec2 p{x0 + (x + 0.5f) * w / glyphs.width, y0 + (y + 0.5f) * h / glyphs.height};
                    if (!without.contains(static_cast<int>(p.x), static_cast<int>(p.y))) {
                        ++offScreen;
                        continue;
                    }
                    // A letter shows where the two frames differ; a pixel either way allows for
                    // where the rasterizer put it.
                    bool shows = false;
                    for (int dy = -1; dy <= 1 && !shows; ++dy)
                        for (int dx = -1; dx <= 1 && !shows; ++dx) {
                            eng::Color a = pixel(with, {p.x + dx, p.y + dy}), b = pixel(without, {p.x + dx, p.y + dy});
                            shows = std::max({std::fabs(a.r - b.r), std::fabs(a.g - b.g), std::fabs(a.b - b.b)}) > 0.1f;
                        }
                    if (!shows) {
                        ++hidden;
                        continue;
                    }
                    eng::Color bg = pixel(without, p);
                    ratios.push_back({contrast(over(label->color, bg), bg), bg});
                }
            if (offScreen * 5 > total) {
                out.faults.push_back(where + ": " + std::to_string(100 * offScreen / total) + "% of its letters are off the screen");
                continue;
            }
            if (hidden * 5 > total) {
                out.faults.push_back(where + ": " + std::to_string(100 * hidden / total) +
                                     "% of its letters do not show (drawn over, or ink the colour of what lies behind)");
                continue;
            }
            // The worst tenth of the letters' pixels decides, not one stray pixel.
            std::sort(ratios.begin(), ratios.end(), [](auto& a, auto& b) { return a.first < b.first; });
            const auto& [low, bg] = ratios[ratios.size() / 10];
            if (low < kMinContrast) {
                std::ostringstream o;
                o.precision(3);
                o << where << " in " << hex(label->color) << " over " << hex(bg) << ": contrast " << low << " : 1, below "
                  << kMinContrast;
                out.faults.push_back(o.str());
            }
        }
        return out;
    }

    static eng::Node* live(const std::string& name) {
        eng::Node* n = rt_->scene.find(name);
        return n && n->activeInHierarchy() ? n : nullptr;
    }
    static eng::sdk::HouseAdNetwork* houseAds() {
        return AdsMng::Instance ? dynamic_cast<eng::sdk::HouseAdNetwork*>(AdsMng::Instance->sdk) : nullptr;
    }

    static inline std::unique_ptr<eng::Runtime> rt_;
    static inline std::unique_ptr<eng::RenderServer> render_;
    static inline std::string loadError_;
};

// One screen: how the game brings it up, the node whose labels are read, how many labels it
// shows at least (0: none today, read in case some are added), and how the game puts it away.
struct LabelScreen {
    const char* name;
    std::function<void()> show;
    const char* root;
    int minLabels;
    std::function<void()> hide;
};

TEST_F(ScreenLabels, EveryVisibleLabelReadable) {
    ASSERT_TRUE(loadError_.empty()) << "the main scene did not load: " << loadError_;
    Mn_Main_UI* ui = Mn_Main_UI::instance;
    auto settings = [] { return live("SettingsPopUp") ? live("SettingsPopUp")->get<SettingsPopUp>() : nullptr; };
    ASSERT_TRUE(ui && ui->failPopUp && ui->rateUsPopUp && AdsMng::Instance && LevelButtonControl::Instance && houseAds() &&
                settings())
        << "a screen's behaviour is missing from the main scene";
    auto closeAd = [] { houseAds()->closeFullscreen(); };
    auto notice = [] { return rt_->scene.find("StoreNotice")->get<StoreNotice>(); };
    const std::vector<LabelScreen> screens = {
        // Two levels done: completed, current and locked buttons on the first page.
        {"home page", [] {
             StoredSettings::levelReached.Write(rt_->scene.store, 2);
             LevelButtonControl::Instance->SetInformationForButton();
         }, "MainStory", 6, {}},
        {"progress can't be saved", [&] { notice()->Show(eng::Store::Problem::ReadOnly, false); }, "StoreNoticePanel", 3,
         [&] { notice()->Hide(); }},
        {"settings popup over the home page", [&] { settings()->OpenSettingPanel(); }, "SettingsPopUp", 0,
         [&] { settings()->CloseSettingPanel(); }},
        {"house banner", [] { AdsMng::Instance->OnShowBanner(); }, "HouseBanner", 2, [] { AdsMng::Instance->OnHideBanner(); }},
        {"in-level bars", [ui] { ui->HandleClickChoseLevel(0); }, "ChooseLevel", 6, {}},
        {"settings popup over a level", [&] { settings()->OpenSettingPanel(); }, "SettingsPopUp", 0,
         [&] { settings()->CloseSettingPanel(); }},
        {"hint panel", [ui] { ui->ShowHelpInfor(ui->currentLevel); }, "HelpInformation", 3,
         [ui] { ui->CloseHelpInfor(ui->currentLevel); }},
        {"level complete", [ui] { ui->Handle_Next_Level(); }, "DialogNextLevel", 3, [ui] { ui->ResetUI(); }},
        {"load failed", [ui] { ui->failPopUp->ShowPopUp(); }, "LoadFailsPopUp", 4, [ui] { ui->failPopUp->HidePopUp(); }},
        {"rate us", [ui] { ui->rateUsPopUp->ShowRateUsPopUp(); }, "RateUsDialog", 4, {}},
        {"rate us with four stars", [ui] { ui->rateUsPopUp->ChooseStar(3); }, "RateUsDialog", 5,
         [ui] { ui->rateUsPopUp->HideRateUsPopUp(); }},
        {"house interstitial", [] { AdsMng::Instance->ShowInterstitial({}); }, "HouseInterstitial", 6, closeAd},
        {"house rewarded, counting down", [] { AdsMng::Instance->ShowRewardedAd({}, {}); }, "HouseRewarded", 6, {}},
        {"house rewarded, reward earned", [] { rt_->runSeconds(3.5); }, "HouseRewarded", 7, closeAd},
        {"house app-open", [] { AdsMng::Instance->OnShowAppOpen(); }, "HouseAppOpen", 6, closeAd},
        // Next on the last level.
        {"end of the game", [ui] { ui->HandleClickChoseLevel(ui->TotalLevelCanPlay()); }, "EndGameDialog", 4, {}},
    };
    for (const LabelScreen& screen : screens) {
        SCOPED_TRACE(screen.name);
        screen.show();
        rt_->runSeconds(0.6);  // past every opening animation
        eng::Node* root = live(screen.root);
        if (!root) {
            ADD_FAILURE() << screen.name << ": \"" << screen.root << "\" is not on screen";
        } else {
            LabelReading r = read(*root);
            std::string all;
            for (const std::string& f : r.faults) all += "\n  " + f;
            EXPECT_TRUE(r.faults.empty()) << screen.name << ":" << all;
            EXPECT_GE(r.measured, screen.minLabels) << screen.name << ": fewer labels shown than expected";
        }
        if (screen.hide) {
            screen.hide();
            rt_->runSeconds(0.6);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(PlayOrder, Layout, ::testing::ValuesIn(levelsInPlayOrder()), testName);

}  // namespace
