/*
 * Plays a JSON gesture script against a running game and reports how far it got. Each step is
 * checked for its action and keys, then turned into queued input events, with the runtime stepped
 * frame by frame so the game sees them as it would see a finger. Expectation steps read the host's
 * outcome counters or the scene's nodes, polling over further frames when given time. The counters
 * are compared with the values noted when the last gesture step began, so a wait or an expectation
 * leaves that baseline alone. A bad script, a failed expectation or a quit throws Stop, which ends
 * the run and becomes its exit code.
 */
#include "engine/scenefile/script.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "engine/physics/physics.h"
#include "engine/core/runtime.h"
#include "engine/draw/sprite.h"
#include "engine/ui/ui.h"

namespace eng {

namespace {

using json = nlohmann::json;

// Ends the run: 1 a failed expectation, 2 a bad script, 0 the game quit under us.
struct Stop {
    int code;
    std::string message;
};

// A step must hold exactly one of these keys. A new kind needs an entry here, a branch in play(),
// and an entry in kStepExtras if it takes further keys.
const std::set<std::string> kStepKinds = {"level", "scene", "tap", "drag", "scrub", "stroke", "hold", "hold2",
                                          "pinch", "type", "press", "wait", "expect", "raw"};

// Keys a step may carry beside its kind.
const std::map<std::string, std::set<std::string>> kStepExtras = {
    {"drag", {"to", "seconds", "quick"}}, {"scrub", {"cover", "quick"}}, {"stroke", {"seconds", "quick"}},
    {"tap", {"quick"}}, {"press", {"quick"}},
    {"hold", {"seconds"}},       {"hold2", {"seconds"}}, {"pinch", {"frames", "at"}},
    {"expect", {"within"}},      {"raw", {"frames", "frameSeconds"}},
};

// Bounds of step values. Past them a frame count would overflow, and a wrap-round to 0 frames
// would pass a script that never played.
constexpr double kMaxSeconds = 86400;      // seconds of game time: one day
// Frame numbers start at 0, so the highest raw frame number is one less: frame 9999999 is the last
// of 10000000 frames.
constexpr double kMaxFrames = 10000000;    // frames of a pinch or a raw step, and raw frame numbers
constexpr double kMaxFrameSeconds = 1;     // one raw frame

constexpr float kBrushPixels = 20;      // texture pixels: the brush a scrub must be good for
// Below 2, so the brush discs of neighbouring rows overlap. A 20-pixel brush gives rows 24 pixels
// apart.
constexpr float kRowSpacing = 1.2f;     // rows apart, in brush radii
constexpr float kMaxMovePerFrame = 0.1f;  // world units, so successive brush discs overlap

// The node itself counts, so a canvas root is under its own canvas.
bool underCanvas(const Node* n) {
    for (; n; n = n->parent())
        if (n->get<Canvas>()) return true;
    return false;
}

// World box of a node: its collider, else its sprite; invalid when it has neither.
Bounds worldBoundsOf(const Node& n) {
    // A collider without valid bounds does not end the search; the sprite is tried next.
    if (auto* c = n.get<Collider>()) {
        Bounds b = c->worldBounds();
        if (b.valid) return b;
    }
    if (auto* sr = n.get<SpriteRenderer>(); sr && sr->sprite) return sr->worldBounds();
    return {};
}

// Gives the reason nearest to the node: its own flag first, then the closest inactive ancestor. It
// supplies the wording of a failed "active:" expectation.
std::string describeLiveness(const Node& n) {
    if (!n.activeSelf()) return "its own active flag is off";
    for (const Node* p = n.parent(); p; p = p->parent())
        if (!p->activeSelf()) return "its ancestor \"" + p->name + "\" is inactive";
    return "live";
}

// Holds the state of one run. The runtime, host and options are borrowed, so they must outlive it.
class Player {
public:
    Player(Runtime& rt, ScriptHost* host, const ScriptOptions& opts) : rt_(rt), host_(host), opts_(opts) {
        dt_ = rt.options().fixedStep;
        // Falls back to 1 for zero or negative values, because scrub() divides by it.
        speed_ = opts.humanSpeed > 0 ? opts.humanSpeed : 1.0;
    }

    // Stops at the first step that throws Stop, and `steps` is then the number of steps completed
    // before it. Exceptions of other types are not caught here and pass to the caller.
    ScriptResult run(const json& steps) {
        ScriptResult res;
        if (!steps.is_array()) {
            res.exitCode = 2;
            res.message = "a gesture script is a JSON array of steps";
            return res;
        }
        // Gives expectations that come before the first gesture a baseline, namely the start of
        // the run.
        mark();
        for (size_t i = 0; i < steps.size(); ++i) {
            try {
                play(steps[i]);
            } catch (const Stop& s) {
                res.exitCode = s.code;
                // The index in the message counts from 0. A quit is reported without the step,
                // since the script itself is not at fault.
                res.message = s.code == 0 ? s.message : "step " + std::to_string(i) + " " + steps[i].dump() + ": " + s.message;
                res.steps = static_cast<int>(i);
                return res;
            }
            res.steps = static_cast<int>(i) + 1;
        }
        return res;
    }

private:
    [[noreturn]] void bad(const std::string& why) const { throw Stop{2, why}; }
    [[noreturn]] void failed(const std::string& why) const { throw Stop{1, why}; }

    // Every frame of a script passes through here, so the hook and the quit check cannot be
    // missed. A `dt` of 0 means the runtime's fixed step.
    void frame(double dt = 0) {
        rt_.step(dt > 0 ? dt : dt_);
        // Runs before the quit check, so the hook also gets the frame in which the game quits.
        if (opts_.frameHook) opts_.frameHook();
        if (rt_.scene.quitRequested) throw Stop{0, "the game quit before the script finished"};
    }
    void frames(int n) { for (int i = 0; i < n; ++i) frame(); }
    // Length of a gesture in frames, at least one. The speed factor stretches it: 0.5 s at 1/90 s
    // a frame is 45 frames at factor 1 and 90 at factor 2.
    int gestureFrames(double seconds) const {
        return std::max(1, static_cast<int>(std::lround(seconds * speed_ / dt_)));
    }
    // Game time is not scaled by the speed factor. A part frame rounds up, so 0.105 s (9.45 frames
    // at 1/90 s) takes 10. The small subtraction keeps 0.1 s at 9 frames when the division lands a
    // hair above the whole number.
    int gameFrames(double seconds) const {
        return seconds <= 0 ? 0 : static_cast<int>(std::ceil(seconds / dt_ - 1e-9));
    }

    // Outcome counters as they stood when the last gesture began.
    void mark() {
        // Without a host there are no counters to note; expectations that need them are refused in
        // expect().
        if (!host_) return;
        markHandOvers_ = host_->handOvers();
        markFailTicks_ = host_->failTicks();
        markWinTicks_ = host_->winTicks();
    }

    double number(const json& s, const char* key, double def) const {
        // The check comes first because operator[] on a const json object must not be given a
        // missing key.
        if (!s.contains(key)) return def;
        if (!s[key].is_number()) bad(std::string("\"") + key + "\" must be a number");
        return s[key].get<double>();
    }
    double seconds(const json& s, const char* key, double def) const {
        double v = number(s, key, def);
        // Written as a negated range test so that a NaN, which fails both comparisons, is refused
        // as well.
        if (!(v >= 0 && v <= kMaxSeconds)) bad(std::string("\"") + key + "\" must be 0 to 86400 seconds, not " + s[key].dump());
        return v;
    }
    // A whole number in [lo, hi]; get<int> alone would wrap 4294967297 round to 1.
    static bool wholeIn(const json& j, double lo, double hi) {
        // A number written with a fraction, such as 3.0, is refused.
        if (!j.is_number_integer()) return false;
        // Read by its stored signedness, since a large unsigned value taken as int64_t could turn
        // negative. A double is exact far beyond the bounds used here.
        double v = j.is_number_unsigned() ? static_cast<double>(j.get<uint64_t>()) : static_cast<double>(j.get<int64_t>());
        return v >= lo && v <= hi;
    }
    // A screen or world coordinate; a float infinity would carry through every sum after it.
    static bool finiteFloat(const json& j) {
        // 1e300 is a valid JSON number but does not fit a float, so the comparison is made in
        // double before any conversion.
        return j.is_number() && std::fabs(j.get<double>()) <= std::numeric_limits<float>::max();
    }

    // A reference is a name or a path "A/B/...": A is found by name as a lone name is, each
    // later part is a direct child of the one before, so two nodes of one name (a piece and
    // its target) are each reached through their parents. The whole path resolves inside the
    // active level first, then over the whole scene.
    static std::vector<std::string> pathParts(const std::string& ref) {
        // The result has at least one part. Empty parts are kept, so "A//B" gives "A", "" and "B",
        // and node() can refuse the path.
        std::vector<std::string> parts;
        size_t from = 0;
        for (;;) {
            size_t slash = ref.find('/', from);
            parts.push_back(ref.substr(from, slash == std::string::npos ? std::string::npos : slash - from));
            if (slash == std::string::npos) return parts;
            from = slash + 1;
        }
    }
    // Only the first match of the first part is followed. If that node lacks the next child,
    // another node of the same name under the same start is not tried and the result is null.
    static Node* walk(Node* from, const std::vector<std::string>& parts) {
        Node* n = from ? from->find(parts.front()) : nullptr;
        for (size_t i = 1; n && i < parts.size(); ++i) {
            Node* next = nullptr;
            for (Node* c : n->children())
                if (c->name == parts[i]) { next = c; break; }
            n = next;
        }
        return n;
    }
    // Returns null when nothing matches. A path that begins in the active level but breaks off
    // there is tried again from the scene's roots.
    Node* find(const std::string& ref) const {
        const std::vector<std::string> parts = pathParts(ref);
        // The host may be absent, and walk() accepts a null level.
        if (host_)
            if (Node* n = walk(host_->activeLevel(), parts)) return n;
        for (Node* r : rt_.scene.roots())
            if (Node* n = walk(r, parts)) return n;
        return nullptr;
    }
    // Never returns null: a reference that leads nowhere ends the run as a bad script.
    Node* node(const json& ref) const {
        if (!ref.is_string()) bad("expected a node name, got " + ref.dump());
        const std::string name = ref.get<std::string>();
        const std::vector<std::string> parts = pathParts(name);
        for (const std::string& part : parts)
            if (part.empty()) bad("the node path \"" + name + "\" has an empty part");
        Node* n = find(name);
        if (n) return n;
        // Tells a missing first node from a path that breaks further down, so the message names
        // the part to look at.
        if (parts.size() == 1 || !find(parts.front()))
            bad("no node named \"" + parts.front() + "\" in the active level or the scene");
        bad("no node at \"" + name + "\": each part after the first is a direct child of the part before it");
    }

    Vec2 worldToScreen(Vec3 w) const { return rt_.scene.camera.worldToScreen(w).xy(); }

    // Screen point of a node: the centre of its screen rect on a canvas, else of its world bounds.
    Vec2 screenPoint(const Node& n) const {
        // Canvas nodes are already laid out in screen pixels, so neither way out of this branch
        // goes through the camera.
        if (underCanvas(&n)) {
            if (auto* r = n.get<UiRect>()) {
                Vec2 mn, mx;
                r->screenRect(mn, mx);
                return (mn + mx) * 0.5f;
            }
            return n.position().xy();
        }
        Bounds b = worldBoundsOf(n);
        // A node with neither collider nor sprite is aimed at by its position.
        return worldToScreen(b.valid ? b.center() : n.position());
    }
    // Only x and y are read; a third number is ignored and z is 0.
    Vec3 worldPoint(const json& v) const {
        if (!v.is_array() || v.size() < 2 || !finiteFloat(v[0]) || !finiteFloat(v[1]))
            bad("expected [x, y] in world units, got " + v.dump());
        return {v[0].get<float>(), v[1].get<float>(), 0};
    }
    // A node name or [x, y] in world units.
    Vec2 target(const json& v) const {
        // The point is taken once, at this moment. A node that moves during the gesture is not
        // followed.
        if (v.is_string()) return screenPoint(*node(v));
        return worldToScreen(worldPoint(v));
    }

    // Quick input: several events reach each frame, as from a fast finger or a slow frame
    // (a click inside one frame, a stroke with its release queued behind its last moves).
    static constexpr size_t kQuickEventsPerFrame = 4;

    // Normally the press gets a frame of its own before the release. With quick input both are
    // queued together, so they can land in one frame.
    void tap(Vec2 p) {
        Input& in = rt_.scene.input;
        in.pointerDown(p);
        if (!quick_) frame();
        in.pointerUp(p);
        drain();
    }

    // Frames until every queued event has been applied.
    void drain() {
        Input& in = rt_.scene.input;
        // The limit turns a queue that does not empty within 1000 frames into an error instead of
        // an endless loop.
        for (int guard = 0; guard < 1000; ++guard) {
            // The frame comes before the test, so at least one passes after the last event is
            // queued.
            frame();
            if (!in.hasQueuedEvents()) return;
        }
        bad("the input queue never drained");
    }

    // One press-to-release path in screen pixels; one point per frame after the press (quick
    // input: several).
    void strokePath(const std::vector<Vec2>& pts) {
        Input& in = rt_.scene.input;
        // With quick input and six points, the press and three moves go before the first frame,
        // and the last two moves share the next batch with the release. Otherwise press, moves and
        // release are a frame apart.
        const size_t perFrame = quick_ ? kQuickEventsPerFrame : 1;
        in.pointerDown(pts.front());
        // The press counts as the first event of its batch.
        size_t queued = 1;
        for (size_t i = 1; i < pts.size(); ++i) {
            // Tested before a move is queued, not after, so the last batch is still waiting when
            // the loop ends and a quick release can join it.
            if (queued == perFrame) {
                frame();
                queued = 0;
            }
            in.pointerMove(pts[i]);
            ++queued;
        }
        if (!quick_) frame();
        in.pointerUp(pts.back());
        drain();
    }

    // `count` points along a polyline, evenly by length, ending at its last point.
    static std::vector<Vec2> resample(const std::vector<Vec2>& line, int count) {
        // acc[i] is the length of the line from its start to point i.
        std::vector<float> acc{0};
        for (size_t i = 1; i < line.size(); ++i) acc.push_back(acc.back() + (line[i] - line[i - 1]).length());
        float total = acc.back();
        std::vector<Vec2> out;
        // Carried from one output point to the next, since the distance `s` only grows.
        size_t seg = 1;
        for (int k = 1; k <= count; ++k) {
            // Sides of 30 and 10 with a count of 4 give distances 10, 20, 30 and 40: the third
            // point falls on the corner, the fourth on the end. With a count of 2 the points lie
            // at 20 and 40, and the corner is cut.
            float s = total * k / count;
            while (seg + 1 < line.size() && acc[seg] < s) ++seg;
            // A line without length still yields `count` points, so a stroke on one spot lasts as
            // long as asked.
            if (line.size() == 1 || total <= 0) { out.push_back(line.back()); continue; }
            float len = acc[seg] - acc[seg - 1];
            // Repeated points make a side of zero length, which must not be divided by.
            float u = len > 0 ? std::clamp((s - acc[seg - 1]) / len, 0.0f, 1.0f) : 1.0f;
            out.push_back(line[seg - 1] + (line[seg] - line[seg - 1]) * u);
        }
        return out;
    }

    // Checks the shape of a step and hands it to the method for its kind. Keys are checked before
    // any event is sent, so a misspelt key is not half played.
    void play(const json& s) {
        if (!s.is_object() || s.empty()) bad("a step is an object such as {\"tap\": \"Box\"}");
        std::string kind;
        // Finds the action by key, whatever the order of keys in the object.
        for (auto& [k, v] : s.items())
            if (kStepKinds.count(k)) {
                if (!kind.empty()) bad("one step names two actions, \"" + kind + "\" and \"" + k + "\"");
                kind = k;
            }
        if (kind.empty())
            bad("unknown step; the steps are level, scene, tap, drag, scrub, stroke, hold, hold2, pinch, type, "
                "press, wait, expect and raw");
        // Kinds without an entry take no further keys, apart from the "comment" key that the check
        // below lets through.
        auto extras = kStepExtras.count(kind) ? kStepExtras.at(kind) : std::set<std::string>{};
        for (auto& [k, v] : s.items())
            if (k != kind && k != "comment" && !extras.count(k)) bad("unknown key \"" + k + "\" in a " + kind + " step");
        const json& v = s[kind];
        // Noted before the gesture plays, so an outcome during its own frames counts. After a tap,
        // a wait and an expectation, a win during the wait is still seen.
        if (kind != "expect" && kind != "wait") mark();
        if (s.contains("quick") && !s["quick"].is_boolean()) bad("\"quick\" takes true or false");
        // Set anew for each step, so one step's "quick" does not carry over to the next.
        quick_ = s.value("quick", opts_.quickInput);

        if (kind == "level") return level(v);
        if (kind == "scene") return scene(v);
        if (kind == "tap" || kind == "press") return tap(target(v));
        if (kind == "drag") return drag(v, s);
        // The share is passed on unchecked; scrub() tests its range.
        if (kind == "scrub") return scrub(v, number(s, "cover", 1.0));
        if (kind == "stroke") return stroke(v, seconds(s, "seconds", 0.5));
        if (kind == "hold") return hold(v, seconds(s, "seconds", 1.0));
        if (kind == "hold2") return hold2(v, seconds(s, "seconds", 1.0));
        if (kind == "pinch") return pinch(v, s);
        if (kind == "type") {
            if (!v.is_string()) bad("\"type\" takes a string");
            rt_.scene.input.text(v.get<std::string>());
            return frame();
        }
        if (kind == "wait") {
            if (!v.is_number() || v.get<double>() < 0) bad("\"wait\" takes seconds");
            // The test above rejects wrong types and negative values, while seconds() adds the
            // upper bound. A wait of 0 plays no frame.
            return frames(gameFrames(seconds(s, "wait", 0)));
        }
        if (kind == "expect") return expect(v, seconds(s, "within", 0));
        if (kind == "raw") return raw(v, s);
    }

    void level(const json& v) {
        if (!host_) bad("choosing a level needs the game (this run has a plain scene)");
        bool ok = false;
        if (v.is_number_integer()) {
            // Checked before the conversion to int, so an oversized number cannot wrap round to an
            // existing level.
            if (!wholeIn(v, 1, std::numeric_limits<int>::max())) bad("no such level " + v.dump() + "; levels are numbered from 1");
            ok = host_->chooseLevel(v.get<int>());
        }
        else if (v.is_string()) ok = host_->chooseLevelByClass(v.get<std::string>());
        else bad("\"level\" takes the level's number or its level class");
        if (!ok) bad("no such level " + v.dump());
        frame();
    }

    void scene(const json& v) {
        if (!v.is_string()) bad("\"scene\" takes a scene path");
        if (!opts_.sceneLoader) bad("this run cannot load scenes");
        // An exception from the loader becomes a bad-script stop with its reason, so it is
        // reported against this step.
        try {
            opts_.sceneLoader(v.get<std::string>());
        } catch (const std::exception& e) {
            bad(std::string("cannot load the scene: ") + e.what());
        }
        frame();
    }

    void drag(const json& v, const json& s) {
        if (!s.contains("to")) bad("a drag needs \"to\" (a node or [x, y])");
        // Both ends are resolved before the press, so a bad "to" stops the step with no finger
        // left down.
        Vec2 from = target(v), to = target(s["to"]);
        int n = gestureFrames(seconds(s, "seconds", 0.5));
        std::vector<Vec2> pts{from};
        // Starts at 1 because the press already stands at `from`. The default half second at 1/90
        // s a frame gives 45 moves.
        for (int i = 1; i <= n; ++i) pts.push_back(from + (to - from) * (float(i) / n));
        strokePath(pts);
    }

    void stroke(const json& v, double seconds) {
        if (!v.is_array() || v.empty()) bad("\"stroke\" takes a list of [x, y] points");
        std::vector<Vec2> line;
        // Converted to screen pixels before resampling, so the points are evenly spaced on the
        // screen.
        for (auto& p : v) line.push_back(worldToScreen(worldPoint(p)));
        // resample() leaves out the start of the line, so the press point is added here.
        std::vector<Vec2> pts{line.front()};
        for (Vec2 p : resample(line, gestureFrames(seconds))) pts.push_back(p);
        strokePath(pts);
    }

    void hold(const json& v, double seconds) {
        Vec2 p = target(v);
        Input& in = rt_.scene.input;
        in.pointerDown(p);
        // The press gets its own frame and the hold time follows: 1 s at 1/90 s a frame and speed
        // 1 is 91 frames before the release. Quick input has no effect here.
        frame();
        frames(gestureFrames(seconds));
        in.pointerUp(p);
        frame();
    }

    void hold2(const json& v, double seconds) {
        if (!v.is_array() || v.size() != 2) bad("\"hold2\" takes two nodes");
        // Both points are found before the first finger goes down, so a bad name leaves no touch
        // open.
        Vec2 a = target(v[0]), b = target(v[1]);
        Input& in = rt_.scene.input;
        in.touchDown(1, a);
        in.touchDown(2, b);
        frame();
        frames(gestureFrames(seconds));
        in.touchUp(1, a);
        in.touchUp(2, b);
        frame();
    }

    void pinch(const json& v, const json& s) {
        if (v != "out" && v != "in") bad("\"pinch\" is \"out\" or \"in\"");
        double n = number(s, "frames", 30);
        if (!(n >= 1 && n <= kMaxFrames)) bad("\"frames\" must be 1 to 10000000, not " + s["frames"].dump());
        // A fractional count is rounded, after the speed factor is applied: 30 frames at factor 2
        // become 60.
        int count = std::max(1, static_cast<int>(std::lround(n * speed_)));
        Vec2 c = s.contains("at") ? target(s["at"]) : rt_.scene.camera.screenSize * 0.5f;
        float near = 80, far = 280;  // half the finger distance, screen pixels
        // Outward, the fingers go from 160 to 560 pixels apart on a level line; inward is the
        // reverse.
        float d0 = v == "out" ? near : far, d1 = v == "out" ? far : near;
        Input& in = rt_.scene.input;
        in.touchDown(1, {c.x - d0, c.y});
        in.touchDown(2, {c.x + d0, c.y});
        frame();
        // Declared outside the loop so the release happens where the last move left the fingers.
        // Outward over 30 frames, each finger moves about 6.7 pixels a frame.
        float d = d0;
        for (int i = 1; i <= count; ++i) {
            d = d0 + (d1 - d0) * (float(i) / count);
            in.touchMove(1, {c.x - d, c.y});
            in.touchMove(2, {c.x + d, c.y});
            frame();
        }
        in.touchUp(1, {c.x - d, c.y});
        in.touchUp(2, {c.x + d, c.y});
        frame();
    }

    void scrub(const json& v, double cover) {
        Node* n = node(v);
        if (cover <= 0 || cover > 1) bad("\"cover\" must be in (0, 1]");
        Bounds b = worldBoundsOf(*n);
        if (!b.valid) bad("\"" + n->name + "\" has no sprite or collider to scrub");
        // The brush in world units: 20 texture pixels of this sprite as drawn.
        float brush = kBrushPixels / 100.0f;
        // At 100 pixels per unit and a scale of 2, the brush is 20 * 2 / 100 = 0.4 world units. A
        // node without a usable sprite keeps 0.2.
        if (auto* sr = n->get<SpriteRenderer>(); sr && sr->sprite && sr->sprite->pixelsPerUnit > 0)
            brush = kBrushPixels * std::fabs(n->lossyScale().x) / sr->sprite->pixelsPerUnit;
        // A sprite scaled to nearly nothing would otherwise give a row spacing and step length
        // near zero, and the counts divided by them would explode.
        brush = std::max(brush, 0.02f);
        float spacing = kRowSpacing * brush;
        // At most half a brush, so successive discs overlap. A higher speed factor shortens the
        // step and so lengthens the scrub.
        float stepLen = std::min(kMaxMovePerFrame, brush * 0.5f) / static_cast<float>(speed_);

        float x0 = b.min.x, x1 = b.max.x, y0 = b.min.y;
        float y1 = y0 + static_cast<float>(cover) * (b.max.y - b.min.y);
        // Rows stay a little inside the band, so a partial scrub does not spill far past it.
        float inset = std::min(0.8f * brush, (y1 - y0) * 0.5f);
        // The inset is at most half the band, so `top` does not fall below `bottom` even for a
        // thin band.
        float top = y1 - inset, bottom = y0 + inset;
        // With a brush of 0.2, a box 1.5 high and full cover, the inset is 0.16 and the span 1.18.
        // Divided by the spacing 0.24 that is 4.9, so 5 gaps and 6 rows, 0.236 apart. Rounding up
        // keeps the gap no wider than the spacing.
        int rows = std::max(1, static_cast<int>(std::ceil((top - bottom) / spacing)) + 1);
        float gap = rows > 1 ? (top - bottom) / (rows - 1) : 0;

        Vec3 c = b.center();
        // The press lands at the centre of the box. From there the path drops to the top row if
        // the centre is above it, goes to the right edge and rubs that row from right to left.
        std::vector<Vec3> line{c, {c.x, std::min(c.y, top), 0}, {x1, top, 0}, {x0, top, 0}};
        // The top row ends at the left edge, so the next one starts there. Each row then starts on
        // the side where the last one ended, and the finger stays down throughout.
        bool atLeft = true;
        for (int r = 1; r < rows; ++r) {
            float y = top - gap * r;
            float x = atLeft ? x0 : x1;
            line.push_back({x, y, 0});
            line.push_back({atLeft ? x1 : x0, y, 0});
            atLeft = !atLeft;
        }
        std::vector<Vec2> pts{worldToScreen(c)};
        for (size_t i = 1; i < line.size(); ++i) {
            Vec3 a = line[i - 1], e = line[i];
            // Rounded up, so no move is longer than the step length.
            int k = std::max(1, static_cast<int>(std::ceil((e - a).length() / stepLen)));
            // Two equal points in a row would add a frame in which the finger stands still.
            if ((e - a).length() < 1e-6f) continue;
            for (int j = 1; j <= k; ++j) pts.push_back(worldToScreen(lerp(a, e, float(j) / k)));
        }
        strokePath(pts);
    }

    void raw(const json& v, const json& s) {
        if (!v.is_array()) bad("\"raw\" takes a list of [frame, kind, ...] events");
        struct Ev { int frame; std::string kind; Vec2 pos; int id; std::string text; };
        std::vector<Ev> evs;
        // With no events this stays -1, so the default length comes out as 0 frames.
        int last = -1;
        for (auto& e : v) {
            if (!e.is_array() || e.size() < 2 || !e[0].is_number_integer() || !e[1].is_string())
                bad("bad raw event " + e.dump());
            // Tested before get<int>() below, so the conversion cannot wrap.
            if (!wholeIn(e[0], 0, kMaxFrames - 1)) bad("bad raw event " + e.dump() + " (frames are 0 to 9999999)");
            Ev ev{e[0].get<int>(), e[1].get<std::string>(), {}, 0, {}};
            if (ev.kind == "text") {
                if (e.size() != 3 || !e[2].is_string()) bad("bad raw event " + e.dump());
                ev.text = e[2].get<std::string>();
            } else {
                // Touch events carry an id as a fifth element, which pointer events must not have.
                bool touch = ev.kind.rfind("touch", 0) == 0;
                static const std::set<std::string> kinds = {"down", "move", "up", "touchDown", "touchMove", "touchUp"};
                if (!kinds.count(ev.kind)) bad("unknown raw event kind \"" + ev.kind + "\"");
                if (e.size() != (touch ? 5u : 4u) || !finiteFloat(e[2]) || !finiteFloat(e[3]) ||
                    (touch && !wholeIn(e[4], std::numeric_limits<int>::min(), std::numeric_limits<int>::max())))
                    bad("bad raw event " + e.dump() + (touch ? " (expected [frame, kind, x, y, id])" : " (expected [frame, kind, x, y])"));
                // Raw positions are screen pixels already and skip the camera.
                ev.pos = {e[2].get<float>(), e[3].get<float>()};
                if (touch) ev.id = e[4].get<int>();
            }
            last = std::max(last, ev.frame);
            evs.push_back(ev);
        }
        // Must be stable: events of one frame keep the order of the script, so a press stays ahead
        // of its release.
        std::stable_sort(evs.begin(), evs.end(), [](const Ev& a, const Ev& b) { return a.frame < b.frame; });
        double totalFrames = number(s, "frames", last + 1);
        if (!(totalFrames >= 0 && totalFrames <= kMaxFrames))
            bad("\"frames\" must be 0 to 10000000, not " + s["frames"].dump());
        // A fractional "frames" is cut down to the whole number.
        int total = static_cast<int>(totalFrames);
        double dt = number(s, "frameSeconds", dt_);
        if (!(dt > 0 && dt <= kMaxFrameSeconds)) bad("\"frameSeconds\" must be above 0 and at most 1");
        Input& in = rt_.scene.input;
        size_t next = 0;
        // Events at frames 0 and 5 play 6 frames by default. "frames": 3 still plays 6, since no
        // event is dropped, and "frames": 10 adds idle frames at the end.
        for (int f = 0; f < std::max(total, last + 1); ++f) {
            // The events of a frame are queued before that frame is stepped.
            for (; next < evs.size() && evs[next].frame == f; ++next) {
                const Ev& e = evs[next];
                if (e.kind == "down") in.pointerDown(e.pos);
                else if (e.kind == "move") in.pointerMove(e.pos);
                else if (e.kind == "up") in.pointerUp(e.pos);
                else if (e.kind == "touchDown") in.touchDown(e.id, e.pos);
                else if (e.kind == "touchMove") in.touchMove(e.id, e.pos);
                else if (e.kind == "touchUp") in.touchUp(e.id, e.pos);
                else if (e.kind == "text") in.text(e.text);
            }
            frame(dt);
        }
    }

    // Returns when the expectation holds. Otherwise it stops the run: code 1 if the state differs,
    // code 2 if the expectation itself is malformed or names an unknown node.
    void expect(const json& v, double within) {
        if (!v.is_string()) bad("\"expect\" takes a string such as \"won\" or \"active:Win\"");
        if (within < 0) bad("\"within\" must not be negative");
        std::string what = v.get<std::string>();
        // dump() writes the number in short form, 1.5 rather than the 1.500000 of std::to_string.
        std::string span = within > 0 ? " within " + json(within).dump() + " s" : " now";
        // Zero for a plain check, which then tests the state once and plays no frame.
        int budget = gameFrames(within);

        auto needHost = [&] {
            if (!host_) bad("\"" + what + "\" needs the game (this run has a plain scene)");
        };
        // Polls `held` now and after each frame of the budget; true as soon as it holds.
        auto waitFor = [&](const std::function<bool()>& held) {
            if (held()) return true;
            for (int i = 0; i < budget; ++i) {
                frame();
                if (held()) return true;
            }
            return false;
        };

        if (what == "won") {
            needHost();
            if (!waitFor([&] { return host_->handOvers() > markHandOvers_; }))
                failed("expected the level to hand over to the shell" + span + "; saw no hand-over");
            return;
        }
        if (what == "not-won") {
            needHost();
            // waitFor() returns at the first success, which does not fit a condition that must
            // hold for the whole span, so this branch has its own loop.
            auto won = [&] { return host_->handOvers() > markHandOvers_; };
            if (won()) failed("expected no hand-over to the shell" + span + "; saw the level handed over already");
            for (int i = 0; i < budget; ++i) {
                frame();
                if (won())
                    failed("expected no hand-over to the shell" + span + "; saw one after " +
                           json((i + 1) * dt_).dump() + " s");
            }
            return;
        }
        if (what == "fail-tick" || what == "win-tick") {
            needHost();
            bool fail = what == "fail-tick";
            int base = fail ? markFailTicks_ : markWinTicks_;
            auto count = [&] { return fail ? host_->failTicks() : host_->winTicks(); };
            // A sign shown before the last gesture step does not count, as the total must rise
            // above the noted one.
            if (!waitFor([&] { return count() > base; })) {
                // If the opposite sign appeared since the mark, the message says so, which tells a
                // wrong outcome from none.
                std::string other = fail ? (host_->winTicks() > markWinTicks_ ? " (the right-answer sign was shown)" : "")
                                         : (host_->failTicks() > markFailTicks_ ? " (the wrong-answer sign was shown)" : "");
                failed(std::string("expected the ") + (fail ? "wrong" : "right") + "-answer sign" + span +
                       "; saw none" + other);
            }
            return;
        }
        // Split at the first colon only, so "text:Clock=12:30" keeps its value whole.
        auto colon = what.find(':');
        std::string head = colon == std::string::npos ? what : what.substr(0, colon);
        std::string arg = colon == std::string::npos ? "" : what.substr(colon + 1);
        if ((head == "active" || head == "inactive") && !arg.empty()) {
            // Looked up once, before the wait. A node that does not exist yet is a bad script, not
            // something to wait for.
            Node* n = node(arg);
            bool wantLive = head == "active";
            if (!waitFor([&] { return n->activeInHierarchy() == wantLive; }))
                failed("expected \"" + arg + "\" " + (wantLive ? "live" : "not live") + span + "; saw it " +
                       (wantLive ? "not live: " + describeLiveness(*n) : std::string("live")));
            return;
        }
        if (head == "text" && !arg.empty()) {
            // The first "=" ends the name, so the value may contain more of them or be empty.
            auto eq = arg.find('=');
            if (eq == std::string::npos) bad("\"text:\" takes NAME=VALUE");
            std::string name = arg.substr(0, eq), want = arg.substr(eq + 1);
            Node* n = node(name);
            // Read afresh at each poll, and compared exactly, including case and spaces.
            auto current = [&]() -> std::string {
                // A styled field carries a Text too; what counts is what was typed.
                if (auto* f = n->get<InputField>()) return f->text;
                if (auto* t = n->get<Text>()) return t->text;
                bad("\"" + name + "\" has no text");
            };
            if (!waitFor([&] { return current() == want; }))
                failed("expected the text of \"" + name + "\" to be " + json(want).dump() + span + "; saw " +
                       json(current()).dump());
            return;
        }
        if ((head == "between" || head == "outside") && !arg.empty()) {
            // World X of NAME against the world X of two other nodes, bounds included: lets a
            // script time a moving marker.
            auto eq = arg.find('=');
            // Searched for after the "=", so a comma in NAME does no harm.
            auto comma = eq == std::string::npos ? std::string::npos : arg.find(',', eq + 1);
            // Refuses an empty NAME, LEFT or RIGHT as well as a missing separator.
            if (eq == std::string::npos || comma == std::string::npos || eq == 0 || comma == eq + 1 ||
                comma + 1 == arg.size())
                bad("\"" + head + ":\" takes NAME=LEFT,RIGHT");
            Node* n = node(arg.substr(0, eq));
            Node* left = node(arg.substr(eq + 1, comma - eq - 1));
            Node* right = node(arg.substr(comma + 1));
            const bool wantBetween = head == "between";
            auto between = [&] {
                // The three positions are read at each poll, so moving bounds are followed. LEFT
                // and RIGHT may stand in either order.
                const float x = n->position().x, a = left->position().x, b = right->position().x;
                return x >= std::min(a, b) && x <= std::max(a, b);
            };
            if (!waitFor([&] { return between() == wantBetween; }))
                failed("expected \"" + arg.substr(0, eq) + "\" " + (wantBetween ? "between" : "outside") + " \"" +
                       left->name + "\" and \"" + right->name + "\"" + span + "; saw it at x " +
                       json(n->position().x).dump() + " (" + json(left->position().x).dump() + ", " +
                       json(right->position().x).dump() + ")");
            return;
        }
        // Also reached when a known word such as "active" comes without its argument.
        bad("unknown expectation \"" + what + "\"; expected won, not-won, fail-tick, win-tick, active:NAME, "
            "inactive:NAME, text:NAME=VALUE, between:NAME=LEFT,RIGHT or outside:NAME=LEFT,RIGHT");
    }

    Runtime& rt_;
    // Null when the run has a plain scene without the game around it.
    ScriptHost* host_;
    const ScriptOptions& opts_;
    // Seconds per frame. The constructor replaces this value with the runtime's fixed step.
    double dt_ = 1.0 / 90.0;
    // Multiplies the length of gestures and is above 0.
    double speed_ = 1.0;
    bool quick_ = false;
    int markHandOvers_ = 0, markFailTicks_ = 0, markWinTicks_ = 0;
};

}  // namespace

// A fresh Player per call, so the marks and the quick setting of one script do not reach the next.
ScriptResult playScript(Runtime& rt, ScriptHost* host, const nlohmann::json& steps, const ScriptOptions& opts) {
    Player p(rt, host, opts);
    return p.run(steps);
}

}  // namespace eng
