/*
 * Turns JSON scene descriptions into live nodes with sprites, UI, physics, animation and
 * behaviours; a failed check throws a SceneError whose text gives the place as a path such as
 * file:/root/children/2/sprite. A load runs in two passes: Builder walks the tree, creating nodes,
 * recording names in one Scope per file and queueing node references as Pending entries, then
 * resolveAll fills those in once the whole tree exists. Sprites go through parseArt, which checks
 * a description into an ArtRecipe, and buildSprite, which has the shared ArtRoom draw it.
 * buildParked wraps both passes and parks the new nodes if either fails. prepareSceneArt draws
 * node sprites without needing a scene, and instantiate loads a template and then awakens it.
 */
#include "engine/scenefile/loader.h"

#include <cmath>
#include <filesystem>
#include <limits>
#include <map>
#include <set>

#include "engine/core/anim.h"
#include "engine/draw/art.h"
#include "engine/draw/art_room.h"
#include "engine/draw/image.h"
#include "engine/physics/physics.h"
#include "engine/core/reflect.h"
#include "engine/core/scene.h"
#include "engine/draw/sprite.h"
#include "engine/ui/ui.h"

namespace eng {

using json = nlohmann::json;

namespace {

// Marked noreturn so that functions such as color and parseArt can end in a call to it without
// returning a value. The where text is the path of the offending value, which callers lengthen by
// one step as they descend.
[[noreturn]] void fail(const std::string& where, const std::string& what) { throw SceneError(where + ": " + what); }

// The range test is written as a negated "at most", so a NaN fails it too. 1e39 is a valid JSON
// number and a valid double, yet it lies beyond the largest float (about 3.4e38) and is refused.
float num(const json& j, const std::string& where) {
    if (!j.is_number()) fail(where, "expected a number");
    // A double past the float range would turn into an infinity, or worse, on the way.
    if (double d = j.get<double>(); !(std::fabs(d) <= std::numeric_limits<float>::max()))
        fail(where, "number out of range");
    return j.get<float>();
}

bool flag(const json& j, const std::string& where) {
    if (!j.is_boolean()) fail(where, "expected true or false");
    return j.get<bool>();
}

// The value must already be known to be an integer. Unsigned values are tested first because
// reading a huge one as int64_t changes its sign: 18446744073709551615 would become -1 and pass
// the range test below.
bool fitsInt(const json& j) {
    if (j.is_number_unsigned()) return j.get<uint64_t>() <= uint64_t(std::numeric_limits<int>::max());
    const int64_t v = j.get<int64_t>();
    return v >= std::numeric_limits<int>::min() && v <= std::numeric_limits<int>::max();
}

// A single number sets x and y alike, and z comes from def unless the array has a third entry.
// With def {1, 1, 1}, as used for scales, 2 gives (2, 2, 1) and [2, 3] gives (2, 3, 1), so a flat
// scale does not squash z to 0.
Vec3 vec(const json& j, const std::string& where, Vec3 def = {}) {
    if (j.is_number()) { float v = num(j, where); return {v, v, def.z}; }
    if (!j.is_array() || j.size() < 2 || j.size() > 3) fail(where, "expected [x, y] or [x, y, z]");
    Vec3 v{num(j[0], where + "/0"), num(j[1], where + "/1"), def.z};
    if (j.size() == 3) v.z = num(j[2], where + "/2");
    return v;
}

Color color(const json& j, const std::string& where) {
    if (j.is_string()) {
        // parseColor reports a bad string with an exception that knows nothing of the scene file,
        // so it is replaced by one that carries the path.
        try { return parseColor(j.get<std::string>()); } catch (const std::exception&) { fail(where, "bad colour"); }
    }
    if (j.is_array() && (j.size() == 3 || j.size() == 4)) {
        // Three components mean an opaque colour: alpha becomes 1. The components are checked to
        // be numbers that fit a float, but they are not held to 0..1.
        Color c{num(j[0], where), num(j[1], where), num(j[2], where), j.size() == 4 ? num(j[3], where) : 1.0f};
        return c;
    }
    fail(where, "expected a colour (\"#rrggbb\" or [r, g, b, a])");
}

ShapeStyle shapeStyle(const json& s, const std::string& where, float ppu) {
    ShapeStyle st;
    st.hasFill = true;
    if (s.contains("fill")) {
        // An explicit null turns the fill off, while a missing key keeps the fill on with the
        // default colour of ShapeStyle. The two cases must stay apart, or an outline-only shape
        // could not be described.
        if (s["fill"].is_null()) st.hasFill = false;
        else st.fill = color(s["fill"], where + "/fill");
    }
    if (s.contains("outline")) st.outline = color(s["outline"], where + "/outline");
    if (s.contains("outlineWidth")) st.outlineWidth = num(s["outlineWidth"], where + "/outlineWidth");
    return st;
}

// Art is rasterised at load into pixels kept for the whole run, so a slip in a size ([400, 400]
// world units is 40000 pixels a side) would stall the start and exhaust memory. Sizes of
// pictures are bounded in texture pixels, and must be above zero.
constexpr double kMaxPictureSide = 4096;
constexpr double kMaxPicturePixels = 4096.0 * 2048.0;  // 32 MB of RGBA

// Both limits are needed: 4096 x 4096 passes the side test but has twice the pixels allowed, while
// 4096 x 2048 is exactly at the limit and passes. The figures in the message are capped at 1e15
// because converting a double beyond the range of long long is undefined.
void checkPicturePixels(double w, double h, const std::string& where) {
    if (w > kMaxPictureSide || h > kMaxPictureSide || w * h > kMaxPicturePixels)
        fail(where, "a picture of " + std::to_string(static_cast<long long>(std::min(w, 1e15))) + " x " +
                        std::to_string(static_cast<long long>(std::min(h, 1e15))) +
                        " texture pixels is too large (at most 4096 a side and 8388608 in all)");
}

// Sizes are in world units and are multiplied by ppu before the check. At 100 pixels per unit,
// [40, 20] is 4000 x 2000 pixels and fits, but [40, 40] is 16 million pixels and fails. The
// product is taken in double so that a large size cannot overflow to infinity on its way to the
// test.
Vec3 pictureSize(const json& j, const std::string& where, float ppu) {
    Vec3 size = vec(j, where);
    if (!(size.x > 0 && size.y > 0)) fail(where, "a picture size must be above 0");
    checkPicturePixels(std::round(double(size.x) * ppu), std::round(double(size.y) * ppu), where);
    return size;
}

// One length of a picture (a text height, a wrap width) in world units.
float pictureLength(const json& j, const std::string& where, float ppu) {
    float length = num(j, where);
    if (!(length > 0)) fail(where, "must be above 0");
    // At 100 pixels per unit the longest length allowed is about 40.96 units; 41 units come to
    // 4100 pixels and are refused.
    if (std::round(double(length) * ppu) > kMaxPictureSide)
        fail(where, "more than 4096 texture pixels");
    return length;
}

// The art a sprite description asks for, checked; the art room draws it.
std::shared_ptr<const ArtRecipe> parseArt(const json& desc, float ppu, const std::string& where, const Resources* res) {
    static const std::set<std::string> known = {"emoji", "shape", "text", "image", "layers", "size", "pivot",
        "ppu", "fill", "outline", "outlineWidth", "radius", "points", "color", "bold", "fontSize", "width",
        "align", "at", "order", "tint", "flipX", "rotation", "width2"};
    // Unknown keys are refused instead of ignored, so a misspelt key shows up at load. A new
    // sprite key has to be added to the set above as well as being read below.
    for (auto& [k, v] : desc.items())
        if (!known.count(k)) fail(where + "/" + k, "unknown sprite key");
    auto a = std::make_shared<ArtRecipe>();
    a->ppu = ppu;
    // The key is the text of the description plus the scale. Objects in nlohmann::json keep their
    // keys sorted, so two descriptions that differ only in the order of their keys give the same
    // text. Whatever the text does not tell, such as the file a path resolves to, has to be
    // appended further down.
    a->key = desc.dump() + "@" + std::to_string(ppu);
    // Gives the checked "size" if there is one and the default otherwise; the default itself is
    // not checked. Only x and y are kept, as a picture has no depth.
    auto sizeOr = [&](Vec3 def) {
        Vec3 s = desc.contains("size") ? pictureSize(desc["size"], where + "/size", ppu) : def;
        return Vec2{s.x, s.y};
    };
    // What cannot be drawn fails here, where the scene file can be named.
    auto drawable = [&](const char* key, const std::string& why) {
        // This draws the art at once, so the recipe must be complete, key included, before the
        // call. An empty image is the sign that drawing failed.
        if (ArtRoom::shared().art(*a)->image.empty()) fail(where + "/" + key, why);
    };
    // The first kind key found decides the kind, in the order emoji, shape, text, image, layers,
    // and each branch returns.
    if (desc.contains("emoji")) {
        if (!desc["emoji"].is_string()) fail(where + "/emoji", "expected a string");
        a->kind = ArtRecipe::Kind::Emoji;
        a->chars = desc["emoji"].get<std::string>();
        a->size = sizeOr({1, 1});
        drawable("emoji", "emoji font unavailable");
        return a;
    }
    if (desc.contains("shape")) {
        if (!desc["shape"].is_string()) fail(where + "/shape", "expected a string");
        std::string kind = desc["shape"];
        static const std::set<std::string> kinds = {"rect", "roundrect", "ellipse", "polygon", "line"};
        if (!kinds.count(kind)) fail(where + "/shape", "unknown shape '" + kind + "'");
        a->kind = ArtRecipe::Kind::Shape;
        a->shape = kind;
        a->size = sizeOr({1, 1});
        a->style = shapeStyle(desc, where, ppu);
        if (desc.contains("radius")) a->radius = num(desc["radius"], where + "/radius");
        if (desc.contains("points")) {
            if (!desc["points"].is_array()) fail(where + "/points", "expected a list of [x, y]");
            for (size_t i = 0; i < desc["points"].size(); ++i) {
                Vec3 p = vec(desc["points"][i], where + "/points/" + std::to_string(i));
                a->points.push_back({p.x, p.y});
            }
        }
        // A line has no corners to round, so its width travels in the radius field. This comes
        // after the "radius" key is read, so for a line with both keys the width wins.
        if (kind == "line" && desc.contains("width")) a->radius = num(desc["width"], where + "/width");
        return a;
    }
    if (desc.contains("text")) {
        if (!desc["text"].is_string()) fail(where + "/text", "expected a string");
        a->kind = ArtRecipe::Kind::Text;
        a->chars = desc["text"].get<std::string>();
        // The default of 0.5 units is a text 50 pixels high at 100 pixels per unit.
        a->fontSize = desc.contains("fontSize") ? pictureLength(desc["fontSize"], where + "/fontSize", ppu) : 0.5f;
        if (desc.contains("color")) a->color = color(desc["color"], where + "/color");
        a->bold = desc.value("bold", false);
        // The -1 marks that no wrap width was given. It cannot clash with a real one, because
        // pictureLength refuses anything that is not above 0.
        a->wrapWidth = desc.contains("width") ? pictureLength(desc["width"], where + "/width", ppu) : -1;
        return a;
    }
    if (desc.contains("image")) {
        // An image path can only be looked up through the resources, so a caller that passes none
        // cannot use image sprites and gets the same error as a path that is not a string.
        if (!desc["image"].is_string() || !res) fail(where + "/image", "expected a content path");
        try { a->file = res->resolve(desc["image"].get<std::string>(), ""); }
        catch (const std::exception& e) { fail(where + "/image", e.what()); }
        a->kind = ArtRecipe::Kind::Picture;
        // The resolved file joins the key before drawable hands the recipe to the art room. The
        // path in the description alone would not tell apart two files that it resolves to under
        // different content roots.
        a->key += "|" + a->file;
        if (desc.contains("size")) {
            // Without "size" the recipe stays unsized, and buildSprite checks the dimensions of
            // the picture once it has been drawn. No 1 x 1 default is set here, unlike for emoji
            // and shapes.
            a->sized = true;
            a->size = sizeOr({1, 1});
        }
        drawable("image", "unreadable PNG " + a->file);
        return a;
    }
    if (desc.contains("layers")) {
        if (!desc.contains("size")) fail(where, "layers need a size");
        a->kind = ArtRecipe::Kind::Layers;
        a->size = sizeOr({1, 1});
        const json& layers = desc["layers"];
        if (!layers.is_array()) fail(where + "/layers", "expected a list");
        for (size_t i = 0; i < layers.size(); ++i) {
            std::string w = where + "/layers/" + std::to_string(i);
            // A copy, because "at" is removed before the layer is parsed. Placement belongs to the
            // parent, so the same picture placed at two spots gives two inner recipes with equal
            // keys. The parent's own key still tells placements apart, as it is made from the full
            // description.
            json layer = layers[i];
            if (!layer.is_object()) fail(w, "expected a sprite object");
            Vec3 at = layer.contains("at") ? vec(layer["at"], w + "/at") : Vec3{};
            layer.erase("at");
            // Layers are parsed by the same function, so a layer may itself hold layers. All of
            // them use the scale of the outermost sprite.
            auto inner = parseArt(layer, ppu, w, res);
            // A picture layer is named by its file, which another content root may change.
            if (inner->kind == ArtRecipe::Kind::Picture) a->key += "|" + inner->file;
            a->layers.push_back({{at.x, at.y}, std::move(inner)});
        }
        return a;
    }
    fail(where, "a sprite needs one of emoji, shape, text, image or layers");
}

}  // namespace

// Makes a new Sprite on each call, around a texture from the shared art room. The ppu argument is
// the default of the calling context, 100 in the world and 1 in the UI, and a "ppu" key in the
// description overrides it.
std::shared_ptr<Sprite> buildSprite(const json& desc, float ppu, const std::string& where, const Resources* res) {
    if (!desc.is_object()) fail(where, "expected a sprite object");
    json art = desc;
    // These keys do not change the pixels, so they are taken out before the recipe key is made:
    // two sprites that differ only in pivot get equal keys. The pivot is read from desc below,
    // while order, tint and flipX are left to addSprite.
    for (auto k : {"pivot", "order", "tint", "flipX"}) art.erase(k);
    if (art.contains("ppu")) {
        ppu = num(art["ppu"], where + "/ppu");
        if (!(ppu > 0)) fail(where + "/ppu", "pixels per unit must be above 0");
        art.erase("ppu");
    }
    auto recipe = parseArt(art, ppu, where, res);
    std::shared_ptr<Texture> tex = ArtRoom::shared().art(*recipe);
    // The earlier checks cover sizes written in the description. The extent of a text, or of a
    // picture without "size", is known only after drawing, so the finished texture is measured
    // too.
    checkPicturePixels(tex->width(), tex->height(), where);
    Vec2 pivot{0.5f, 0.5f};
    if (desc.contains("pivot")) { Vec3 p = vec(desc["pivot"], where + "/pivot"); pivot = {p.x, p.y}; }
    auto s = Sprite::fromTexture(tex, pivot, ppu);
    s->art = std::move(recipe);
    // Records what the sprite was made from. The label is the emoji, the shape name, the text or
    // the image path as written; layers are a list, so they leave the label alone.
    for (auto k : {"emoji", "shape", "text", "image", "layers"})
        if (desc.contains(k)) {
            s->kind = k;
            if (desc[k].is_string()) s->label = desc[k].get<std::string>();
        }
    return s;
}

namespace {

// Names visible to references from one file: that file's own nodes.
struct Scope {
    std::string file;
    // A multimap, because names may repeat in a file. Duplicates are no error in themselves;
    // resolve complains only when a reference starts with one of them.
    std::multimap<std::string, Node*> byName;
    // The first part of a reference is looked up anywhere in the file, and the later parts step
    // down through direct children. For "door/handle/knob", door is found by name, then handle
    // among its children, then knob among those of handle. Only the first part must be unique:
    // among siblings with equal names the first one is taken.
    Node* resolve(const std::string& ref, const std::string& where) const {
        std::string first = ref, rest;
        if (auto slash = ref.find('/'); slash != std::string::npos) { first = ref.substr(0, slash); rest = ref.substr(slash + 1); }
        auto count = byName.count(first);
        if (count == 0) fail(where, "dangling node reference '" + ref + "'");
        if (count > 1) fail(where, "node reference '" + first + "' is ambiguous: the name is not unique in " + file);
        Node* n = byName.find(first)->second;
        while (!rest.empty()) {
            std::string part = rest;
            auto slash = rest.find('/');
            // Cuts the next part off the front of rest. The last part has no slash and empties
            // rest, which ends the loop.
            if (slash != std::string::npos) { part = rest.substr(0, slash); rest = rest.substr(slash + 1); } else rest.clear();
            Node* next = nullptr;
            for (Node* c : n->children()) if (c->name == part) { next = c; break; }
            if (!next) fail(where, "dangling node reference '" + ref + "'");
            n = next;
        }
        return n;
    }
};

// A reference waiting for the tree to be complete. It keeps the Scope of the file it was written
// in, so names in an included file are looked up among that file's nodes and not among those of
// the file that includes it.
struct Pending { Scope* scope; std::function<void(const Scope&)> resolve; };

class Builder;

// Binds a behaviour's fields from its JSON object; references resolve after the tree is built.
class Binder : public FieldVisitor {
public:
    // The JSON object and the pending list are held by reference, so both must outlive the binder.
    // The binder itself may go before the references resolve, since the queued functions carry
    // copies of the texts they need.
    Binder(const json& obj, std::string where, Scope* scope, std::vector<Pending>& pending, const Resources* res)
        : obj_(obj), where_(std::move(where)), scope_(scope), pending_(pending), res_(res) {}
    // Names the component asked for and the object has. addBehaviour compares the object's keys
    // with this set after reflect, and what is left over is an unknown field.
    std::set<std::string> used;

    // Returns null for a missing key. The field functions then leave the value alone, so the
    // component keeps its own default.
    const json* get(const char* name) {
        if (!obj_.contains(name)) return nullptr;
        used.insert(name);
        return &obj_[name];
    }
    std::string at(const char* name) const { return where_ + "/" + name; }

    void field(const char* n, int& v) override {
        if (auto* j = get(n)) {
            if (!j->is_number_integer()) fail(at(n), "expected an integer");
            // get<int> would wrap 4294967297 round to 1.
            if (!fitsInt(*j)) fail(at(n), "integer out of range");
            v = j->get<int>();
        }
    }
    void field(const char* n, float& v) override { if (auto* j = get(n)) v = num(*j, at(n)); }
    void field(const char* n, bool& v) override {
        if (auto* j = get(n)) { if (!j->is_boolean()) fail(at(n), "expected true or false"); v = j->get<bool>(); }
    }
    void field(const char* n, std::string& v) override {
        if (auto* j = get(n)) { if (!j->is_string()) fail(at(n), "expected a string"); v = j->get<std::string>(); }
    }
    void field(const char* n, Color& v) override { if (auto* j = get(n)) v = color(*j, at(n)); }
    // The current value serves as the default, which matters for z: a field that holds (0, 0, 5)
    // becomes (1, 2, 5) when given [1, 2].
    void field(const char* n, Vec3& v) override { if (auto* j = get(n)) v = vec(*j, at(n), v); }
    void field(const char* n, std::vector<std::string>& v) override {
        if (auto* j = get(n)) {
            if (!j->is_array()) fail(at(n), "expected a list of strings");
            v.clear();
            for (auto& e : *j) { if (!e.is_string()) fail(at(n), "expected a list of strings"); v.push_back(e); }
        }
    }
    void field(const char* n, std::vector<float>& v) override {
        if (auto* j = get(n)) {
            if (!j->is_array()) fail(at(n), "expected a list of numbers");
            v.clear();
            for (auto& e : *j) v.push_back(num(e, at(n)));
        }
    }
    void field(const char* n, std::shared_ptr<Sprite>& v) override {
        // Null clears the sprite, which differs from leaving the key out. In the list version
        // below an entry of null is an error, because buildSprite demands an object.
        if (auto* j = get(n)) v = j->is_null() ? nullptr : buildSprite(*j, 100, at(n), res_);
    }
    void field(const char* n, std::vector<std::shared_ptr<Sprite>>& v) override {
        if (auto* j = get(n)) {
            if (!j->is_array()) fail(at(n), "expected a list of sprites");
            v.clear();
            for (size_t i = 0; i < j->size(); ++i) v.push_back(buildSprite((*j)[i], 100, at(n) + "/" + std::to_string(i), res_));
        }
    }
    void field(const char* n, Node*& v) override {
        if (auto* j = get(n)) {
            if (j->is_null()) { v = nullptr; return; }
            if (!j->is_string()) fail(at(n), "expected a node name");
            std::string ref = *j, where = at(n);
            // The field's address is kept until resolveAll writes through it, so the component
            // must not move in memory in the meantime. A reference cannot be resolved here, as the
            // node it names may come later in the file.
            Node** slot = &v;
            pending_.push_back({scope_, [slot, ref, where](const Scope& s) { *slot = s.resolve(ref, where); }});
        }
    }
    void field(const char* n, std::vector<Node*>& v) override {
        if (auto* j = get(n)) {
            if (!j->is_array()) fail(at(n), "expected a list of node names");
            std::vector<std::string> refs;
            for (auto& e : *j) { if (!e.is_string()) fail(at(n), "expected a list of node names"); refs.push_back(e); }
            std::string where = at(n);
            auto* slot = &v;
            pending_.push_back({scope_, [slot, refs, where](const Scope& s) {
                // The old list is cleared only at this point, so until resolveAll runs the field
                // still holds its defaults.
                slot->clear();
                for (size_t i = 0; i < refs.size(); ++i) slot->push_back(s.resolve(refs[i], where + "/" + std::to_string(i)));
            }});
        }
    }

    void field(const char* n, json& raw) override {
        if (auto* j = get(n)) raw = *j;
    }

protected:
    // A reference to a component is written as the name of its node. The assign function looks for
    // the component there and returns false if the node lacks it. That test has to wait for
    // resolveAll too, since the node may exist before its components are added.
    void componentRef(const char* n, std::function<bool(Node*)> assign, std::function<Node*()>,
                      const char* typeName) override {
        if (auto* j = get(n)) {
            if (j->is_null()) { assign(nullptr); return; }
            if (!j->is_string()) fail(at(n), "expected a node name");
            std::string ref = *j, where = at(n);
            pending_.push_back({scope_, [assign, ref, where](const Scope& s) {
                if (!assign(s.resolve(ref, where))) fail(where, "node '" + ref + "' lacks the component this field needs");
            }});
        }
    }
    // The names resolve into a local list first, and assign gets them in one go. A dangling name
    // therefore throws before the field is touched, and an empty list calls assign with no nodes.
    void componentListRef(const char* n, std::function<bool(const std::vector<Node*>&)> assign,
                          std::function<std::vector<Node*>()>, const char*) override {
        if (auto* j = get(n)) {
            if (!j->is_array()) fail(at(n), "expected a list of node names");
            std::vector<std::string> refs;
            for (auto& e : *j) { if (!e.is_string()) fail(at(n), "expected a list of node names"); refs.push_back(e); }
            std::string where = at(n);
            pending_.push_back({scope_, [assign, refs, where](const Scope& s) {
                std::vector<Node*> nodes;
                for (size_t i = 0; i < refs.size(); ++i) nodes.push_back(s.resolve(refs[i], where + "/" + std::to_string(i)));
                if (!assign(nodes)) fail(where, "a listed node lacks the component this field needs");
            }});
        }
    }

private:
    const json& obj_;
    std::string where_;
    Scope* scope_;
    std::vector<Pending>& pending_;
    const Resources* res_;
};

class Builder {
public:
    Builder(Scene& scene) : scene_(scene) {}
    // Held through unique_ptr so that each Scope keeps its address when the vector grows. Pending
    // entries and the recursion in build hold plain pointers to them.
    std::vector<std::unique_ptr<Scope>> scopes;
    std::vector<Pending> pending;

    // `into`: an existing node that becomes the described node, instead of a new child of `parent`.
    Node* build(const json& desc, const std::string& where, Scope* scope, Node* parent, int depth = 0,
                Node* into = nullptr) {
        // The depth grows by one for each include and stays the same for children. A file that
        // includes itself would recurse without end; here it stops once the depth passes 64.
        if (depth > 64) fail(where, "includes nest too deep");
        if (!desc.is_object()) fail(where, "expected a node object");
        // Handled before the check of known keys, because an include node allows a different and
        // much shorter set of keys.
        if (desc.contains("include")) {
            if (into) fail(where, "a deferred root cannot be an include");
            return include(desc, where, scope, parent, depth);
        }
        static const std::set<std::string> known = {"name", "active", "position", "rotation", "scale", "sprite",
            "collider", "body", "tag", "ui", "canvas", "animation", "particles", "components", "behaviours", "children",
            "comment"};
        for (auto& [k, v] : desc.items())
            if (!known.count(k)) fail(where + "/" + k, "unknown node key");
        if (!desc.contains("name") || !desc["name"].is_string()) fail(where + "/name", "every node needs a name");
        // The node exists from here on, so a later fault in its description leaves it half built
        // in the scene. buildParked deals with that.
        Node* n = into ? into : scene_.createNode(desc["name"], parent);
        if (into) n->name = desc["name"];
        // Registered before the components and children are built. Names of children go into the
        // same scope, so a reference can reach any node of the file without spelling out its path.
        scope->byName.insert({n->name, n});
        if (desc.contains("active")) {
            if (!desc["active"].is_boolean()) fail(where + "/active", "expected true or false");
            n->setActiveQuiet(desc["active"]);
        }
        if (desc.contains("position")) n->setLocalPosition(vec(desc["position"], where + "/position"));
        if (desc.contains("rotation")) n->setLocalRotation(num(desc["rotation"], where + "/rotation"));
        if (desc.contains("scale")) n->setLocalScale(vec(desc["scale"], where + "/scale", {1, 1, 1}));
        if (desc.contains("tag")) {
            if (!desc["tag"].is_string()) fail(where + "/tag", "expected a string");
            n->tag = desc["tag"];
        }
        // True if this node or an ancestor has a canvas. It picks the scale of animation sprites:
        // 1 pixel per unit in the UI, 100 in the world.
        bool ui = isUi(parent) || desc.contains("canvas");
        if (desc.contains("canvas")) {
            auto* c = n->add<Canvas>();
            if (desc["canvas"].is_object() && desc["canvas"].contains("order"))
                c->sortingOrder = static_cast<int>(num(desc["canvas"]["order"], where + "/canvas/order"));
        }
        // The sprite has to come before the collider, because a "sprite" collider takes its size
        // and offset from the SpriteRenderer added here.
        if (desc.contains("sprite")) addSprite(n, desc["sprite"], where + "/sprite");
        if (desc.contains("ui")) addUi(n, desc["ui"], where + "/ui");
        if (desc.contains("collider")) addCollider(n, desc["collider"], where + "/collider");
        if (desc.contains("body")) addBody(n, desc["body"], where + "/body");
        if (desc.contains("animation")) addAnimation(n, desc["animation"], where + "/animation", ui ? 1.0f : 100.0f);
        if (desc.contains("particles")) addParticles(n, desc["particles"], where + "/particles");
        // "components" and "behaviours" are one list each of registered components with their fields.
        for (const char* key : {"components", "behaviours"}) {
            if (!desc.contains(key)) continue;
            const json& list = desc[key];
            std::string w = where + "/" + key;
            if (!list.is_array()) fail(w, "expected a list");
            for (size_t i = 0; i < list.size(); ++i) addBehaviour(n, list[i], w + "/" + std::to_string(i), scope);
        }
        // Children come last. By then this node has its Canvas, if any, which isUi looks for when
        // it walks up from a child.
        if (desc.contains("children")) {
            const json& list = desc["children"];
            if (!list.is_array()) fail(where + "/children", "expected a list");
            for (size_t i = 0; i < list.size(); ++i) build(list[i], where + "/children/" + std::to_string(i), scope, n, depth);
        }
        return n;
    }

    // The including file sees the included nodes by name; the included file sees only its own.
    Node* include(const json& desc, const std::string& where, Scope* scope, Node* parent, int depth) {
        // Only these keys can override the included root. Anything else must be written in the
        // included file itself.
        for (auto& [k, v] : desc.items())
            if (k != "include" && k != "active" && k != "position" && k != "name") fail(where + "/" + k, "not allowed beside include");
        if (!desc["include"].is_string()) fail(where + "/include", "expected a content path");
        std::string file;
        try { file = scene_.resources->resolve(desc["include"].get<std::string>(), ".json"); }
        catch (const std::exception& e) { fail(where + "/include", e.what()); }
        Scope* inner = nullptr;
        // The inner scope comes back through the last argument, so that the names of the included
        // file can be passed up below.
        Node* root = buildFile(parseJsonFile(file), file, parent, depth + 1, &inner);
        if (desc.contains("name")) {
            // The root's entry is found by its pointer, as other nodes in the file may share its
            // name. It is entered again under the new name before the names are passed up, so the
            // including file finds the root by that name.
            for (auto it = inner->byName.begin(); it != inner->byName.end(); ++it)
                if (it->second == root) { inner->byName.erase(it); break; }
            inner->byName.insert({desc["name"].get<std::string>(), root});
        }
        // Including one file twice puts its names into the outer scope twice. References inside
        // each copy still resolve, since each copy has its own scope, but the outer file gets an
        // ambiguity error if it refers to such a name. Giving the includes different names keeps
        // their roots apart.
        for (auto& entry : inner->byName) scope->byName.insert(entry);
        // Applied after the file is built, so these values replace the ones the root was given in
        // its own file.
        if (desc.contains("active")) root->setActiveQuiet(flag(desc["active"], where + "/active"));
        if (desc.contains("position")) root->setLocalPosition(vec(desc["position"], where + "/position"));
        if (desc.contains("name")) root->name = desc["name"];
        return root;
    }

    Node* buildFile(const json& doc, const std::string& file, Node* parent, int depth = 0, Scope** out = nullptr,
                    Node* into = nullptr) {
        scopes.push_back(std::make_unique<Scope>());
        Scope* scope = scopes.back().get();
        // Handed out before anything can fail or recurse. The pointer stays good for the life of
        // the Builder, which owns the scope.
        if (out) *out = scope;
        scope->file = file;
        if (!doc.is_object()) fail(file, "expected a JSON object");
        if (doc.contains("root")) return build(doc["root"], file + ":/root", scope, parent, depth, into);
        fail(file, "a scene file needs a \"root\" node");
    }

    // Call this once, after the outermost buildFile has returned. Running it earlier would report
    // nodes that are not yet built as dangling.
    void resolveAll() {
        for (auto& p : pending) p.resolve(*p.scope);
    }

private:
    static bool isUi(Node* n) {
        for (; n; n = n->parent())
            if (n->get<Canvas>()) return true;
        return false;
    }

    void addSprite(Node* n, const json& s, const std::string& where) {
        auto* sr = n->add<SpriteRenderer>();
        // The default of 100 pixels per unit must match the one in prepareNodeArt. The scale is
        // part of the art key, so a different value there would prepare art that this call does
        // not ask for.
        sr->sprite = buildSprite(s, 100, where, scene_.resources);
        if (s.contains("order")) sr->sortingOrder = static_cast<int>(num(s["order"], where + "/order"));
        if (s.contains("tint")) sr->color = color(s["tint"], where + "/tint");
        if (s.contains("flipX")) sr->flipX = flag(s["flipX"], where + "/flipX");
    }

    void addUi(Node* n, const json& u, const std::string& where) {
        static const std::set<std::string> known = {"size", "image", "text", "button", "input"};
        if (!u.is_object()) fail(where, "expected an object");
        for (auto& [k, v] : u.items())
            if (!known.count(k)) fail(where + "/" + k, "unknown ui key");
        auto* rect = n->add<UiRect>();
        if (u.contains("size")) { Vec3 s = vec(u["size"], where + "/size"); rect->width = s.x; rect->height = s.y; }
        if (u.contains("image")) {
            const json& im = u["image"];
            auto* img = n->add<UiImage>();
            // A value that is not an object, such as true, adds the component with its default
            // settings. Button and input below work the same way.
            if (im.is_object()) {
                std::string w = where + "/image";
                if (im.contains("color")) img->color = color(im["color"], w + "/color");
                if (im.contains("radius")) img->cornerRadius = num(im["radius"], w + "/radius");
                if (im.contains("outline")) img->outline = color(im["outline"], w + "/outline");
                if (im.contains("outlineWidth")) img->outlineWidth = num(im["outlineWidth"], w + "/outlineWidth");
                // UI sprites use 1 pixel per unit, so a "size" of [200, 100] makes a picture of
                // 200 x 100 texture pixels.
                if (im.contains("sprite")) img->sprite = buildSprite(im["sprite"], 1, w + "/sprite", scene_.resources);
                if (im.contains("enabled")) img->setEnabled(flag(im["enabled"], w + "/enabled"));
                if (im.contains("raycast")) img->raycastTarget = flag(im["raycast"], w + "/raycast");
            }
        }
        if (u.contains("text")) {
            const json& t = u["text"];
            auto* tx = n->add<Text>();
            std::string w = where + "/text";
            if (t.is_string()) tx->text = t;
            else if (t.is_object()) {
                // A value of the wrong type makes get throw a json exception, and buildParked
                // turns that into a SceneError. The same goes for the value calls in this class.
                if (t.contains("text")) tx->text = t["text"].get<std::string>();
                if (t.contains("size")) tx->fontSize = num(t["size"], w + "/size");
                if (t.contains("color")) tx->color = color(t["color"], w + "/color");
                tx->bold = t.value("bold", false);
                std::string a = t.value("align", "center");
                // Any word other than left or right means centre.
                tx->align = a == "left" ? Text::Left : a == "right" ? Text::Right : Text::Center;
            } else fail(w, "expected a string or an object");
        }
        if (u.contains("button")) {
            auto* b = n->add<Button>();
            if (u["button"].is_object()) {
                b->interactable = u["button"].value("interactable", true);
                b->repeatWhileHeld = u["button"].value("repeat", false);
            }
        }
        if (u.contains("input")) {
            auto* f = n->add<InputField>();
            if (u["input"].is_object()) {
                f->placeholder = u["input"].value("placeholder", "");
                f->characterLimit = u["input"].value("limit", 0);
            }
        }
    }

    void addCollider(Node* n, const json& c, const std::string& where) {
        auto* col = n->add<Collider>();
        if (c.is_string() && c == "sprite") {
            auto* sr = n->get<SpriteRenderer>();
            if (!sr || !sr->sprite) fail(where, "\"sprite\" collider needs a sprite");
            Vec2 size = sr->sprite->worldSize();
            col->size = size;
            // Moves the box from the pivot to the middle of the picture. For a sprite of 2 x 3
            // units with its pivot at the bottom centre (0.5, 0), the offset is (0, 1.5), half the
            // height upwards. A centred pivot gives no offset.
            col->offset = {(0.5f - sr->sprite->pivot.x) * size.x, (0.5f - sr->sprite->pivot.y) * size.y};
            return;
        }
        if (!c.is_object()) fail(where, "expected \"sprite\" or an object");
        // The first of box, circle and polygon that is present decides the shape. The offset and
        // trigger keys below apply to all three, but not to a "sprite" collider, which has already
        // returned.
        if (c.contains("box")) { Vec3 s = vec(c["box"], where + "/box"); col->shape = Collider::Shape::Box; col->size = {s.x, s.y}; }
        else if (c.contains("circle")) { col->shape = Collider::Shape::Circle; col->radius = num(c["circle"], where + "/circle"); }
        else if (c.contains("polygon")) {
            col->shape = Collider::Shape::Polygon;
            for (size_t i = 0; i < c["polygon"].size(); ++i) {
                Vec3 p = vec(c["polygon"][i], where + "/polygon/" + std::to_string(i));
                col->points.push_back({p.x, p.y});
            }
        } else fail(where, "a collider needs box, circle or polygon");
        if (c.contains("offset")) { Vec3 o = vec(c["offset"], where + "/offset"); col->offset = {o.x, o.y}; }
        if (c.contains("trigger")) col->isTrigger = flag(c["trigger"], where + "/trigger");
    }

    void addBody(Node* n, const json& b, const std::string& where) {
        auto* rb = n->add<Rigidbody>();
        if (!b.is_object()) fail(where, "expected an object");
        // A body without a "type" is dynamic.
        std::string type = b.value("type", "dynamic");
        if (type == "static") rb->type = Rigidbody::Type::Static;
        else if (type == "kinematic") rb->type = Rigidbody::Type::Kinematic;
        else if (type == "dynamic") rb->type = Rigidbody::Type::Dynamic;
        else fail(where + "/type", "expected static, kinematic or dynamic");
        if (b.contains("gravityScale")) rb->gravityScale = num(b["gravityScale"], where + "/gravityScale");
        if (b.contains("velocity")) { Vec3 v = vec(b["velocity"], where + "/velocity"); rb->velocity = {v.x, v.y}; }
        if (b.contains("fixedRotation")) rb->fixedRotation = flag(b["fixedRotation"], where + "/fixedRotation");
    }

    // The ppu applies to the sprites in the keys: 1 under a canvas and 100 elsewhere, as build
    // works it out.
    void addAnimation(Node* n, const json& a, const std::string& where, float ppu) {
        auto* anim = n->add<Animation>();
        if (!a.is_object() || !a.contains("states") || !a["states"].is_object()) fail(where, "an animation needs states");
        for (auto& [name, st] : a["states"].items()) {
            std::string w = where + "/states/" + name;
            Animation::State s;
            // A state lasts 1 unless it says otherwise, and a key without "t" stands at time 0.
            s.duration = st.contains("duration") ? num(st["duration"], w + "/duration") : 1;
            s.loop = st.value("loop", false);
            if (st.contains("keys")) {
                for (size_t i = 0; i < st["keys"].size(); ++i) {
                    const json& k = st["keys"][i];
                    std::string kw = w + "/keys/" + std::to_string(i);
                    Animation::Key key;
                    key.time = k.contains("t") ? num(k["t"], kw + "/t") : 0;
                    // The has flags tell a channel that was left out from one set to zero, so one
                    // key can change only the rotation and another only the alpha. A flat position
                    // gets z 0, while a flat scale gets z 1.
                    if (k.contains("pos")) { key.hasPos = true; key.pos = vec(k["pos"], kw + "/pos"); }
                    if (k.contains("rot")) { key.hasRot = true; key.rot = num(k["rot"], kw + "/rot"); }
                    if (k.contains("scale")) { key.hasScale = true; key.scale = vec(k["scale"], kw + "/scale", {1, 1, 1}); }
                    if (k.contains("alpha")) { key.hasAlpha = true; key.alpha = num(k["alpha"], kw + "/alpha"); }
                    if (k.contains("sprite")) key.sprite = buildSprite(k["sprite"], ppu, kw + "/sprite", scene_.resources);
                    s.keys.push_back(key);
                }
                // Keys may be listed in any order. The sort is stable, so keys with equal times
                // stay in the order of the file.
                std::stable_sort(s.keys.begin(), s.keys.end(), [](auto& x, auto& y) { return x.time < y.time; });
            }
            anim->states[name] = s;
        }
        if (a.contains("default")) anim->defaultState = a["default"].get<std::string>();
    }

    void addParticles(Node* n, const json& p, const std::string& where) {
        auto* pe = n->add<ParticleEmitter>();
        if (!p.is_object()) fail(where, "expected an object");
        if (p.contains("sprite")) pe->sprite = buildSprite(p["sprite"], 100, where + "/sprite", scene_.resources);
        // Sets a value only if its key is present; otherwise the emitter's own default stays.
        auto f = [&](const char* k, float& v) { if (p.contains(k)) v = num(p[k], where + "/" + k); };
        f("rate", pe->rate); f("lifetime", pe->lifetime); f("speed", pe->speed); f("spread", pe->spread);
        f("direction", pe->direction); f("gravity", pe->gravity); f("startSize", pe->startSize); f("endSize", pe->endSize);
        if (p.contains("burst")) pe->burst = p["burst"].get<int>();
        if (p.contains("order")) pe->sortingOrder = p["order"].get<int>();
    }

    // The component is created by its type name, filled through reflect and attached to the node
    // only after all its keys have been accepted. If a check fails, the component is dropped while
    // pending entries may still point into it. That does no harm, as the exception also skips
    // resolveAll.
    void addBehaviour(Node* n, const json& b, const std::string& where, Scope* scope) {
        if (!b.is_object() || !b.contains("type") || !b["type"].is_string()) fail(where, "a behaviour needs a \"type\"");
        std::string type = b["type"];
        auto comp = createComponent(type);
        if (!comp) fail(where + "/type", "unknown behaviour '" + type + "'");
        Binder binder(b, where, scope, pending, scene_.resources);
        // The type and enabled keys are read here and not through reflect, so they are marked as
        // used by hand. Without that the check below would report them as unknown fields.
        binder.used.insert("type");
        if (b.contains("enabled")) {
            binder.used.insert("enabled");
            comp->setEnabled(flag(b["enabled"], where + "/enabled"));
        }
        // This must come before the leftover check, because reflect is what fills the used set.
        comp->reflect(binder);
        for (auto& [k, v] : b.items())
            if (!binder.used.count(k)) fail(where + "/" + k, "unknown field '" + k + "' of " + type);
        n->addComponent(std::move(comp));
    }

    Scene& scene_;
};

}  // namespace

namespace {
// Builds `doc` (into `target` when given) and binds its scene values. On any fault what was
// built is parked (nodes cannot be destroyed, so none of it ever runs or draws), and a value
// of the wrong type that no check caught is still a content error naming the file.
Node* buildParked(Scene& scene, const json& doc, const std::string& file, Node* parent, Node* target) {
    Builder b(scene);
    // Nodes from this count onwards were made by this load. An existing target is not among them,
    // so after a fault only the nodes built beneath it are parked, and the target keeps whatever
    // was already set on it.
    size_t before = scene.nodeCount();
    try {
        Node* root = b.buildFile(doc, file, parent, 0, nullptr, target);
        // Inside the try block, so a dangling reference parks the new nodes just as a fault in the
        // tree does.
        b.resolveAll();
        return root;
    } catch (const json::exception& e) {
        if (scene.nodeCount() > before) scene.parkNodesFrom(before);
        // A json exception does not know the scene path, so the message names the file this load
        // started from, even if the bad value sits in an included one.
        throw SceneError(file + ": " + e.what());
    } catch (...) {
        if (scene.nodeCount() > before) scene.parkNodesFrom(before);
        // Errors that already carry their place are passed on unchanged.
        throw;
    }
}
}  // namespace

Node* loadSceneJson(Scene& scene, const json& doc, const std::string& file, Node* parent) {
    return buildParked(scene, doc, file, parent, nullptr);
}

Node* loadSceneFile(Scene& scene, const std::string& file, Node* parent) {
    // Parsing comes first, so an error there leaves the scene without new nodes.
    return loadSceneJson(scene, parseJsonFile(file), file, parent);
}

// The target takes on the name, values, components and children of the described root. It stays
// where it is in the tree: its parent is passed only so that build can tell whether it lies under
// a canvas. The root of the document cannot be an include here.
void loadSceneJsonInto(Scene& scene, const json& doc, const std::string& file, Node* target) {
    buildParked(scene, doc, file, target->parent(), target);
}

namespace {
// Builds the sprites and drops them; what counts is that the art room has drawn their pixels. It
// covers the "sprite" key of nodes and their children, and does not follow includes or look into
// UI, animation, particle or behaviour sprites. A malformed tree is passed over, since the real
// load reports it, but a bad sprite throws here already.
void prepareNodeArt(const json& desc, const std::string& where, const Resources* res, int depth) {
    if (depth > 64 || !desc.is_object()) return;
    if (desc.contains("sprite")) buildSprite(desc["sprite"], 100, where + "/sprite", res);
    if (desc.contains("children") && desc["children"].is_array()) {
        const json& list = desc["children"];
        for (size_t i = 0; i < list.size(); ++i)
            prepareNodeArt(list[i], where + "/children/" + std::to_string(i), res, depth + 1);
    }
}
}  // namespace

// No scene is needed and no nodes are made, so this can run before the scene is loaded. The paths
// in its errors are built the same way as those of buildFile.
void prepareSceneArt(const json& doc, const std::string& file, const Resources* res) {
    if (doc.is_object() && doc.contains("root")) prepareNodeArt(doc["root"], file + ":/root", res, 0);
}

Node* instantiate(Scene& scene, const Template& tpl, Node* parent, bool active) {
    // The loader expects a document with a "root", so the template's node is wrapped in one. The
    // two pairs of braces make an object with a single key, not a list.
    json doc = {{"root", tpl.desc}};
    Node* root = loadSceneJson(scene, doc, tpl.file, parent);
    // Done before awaken, so that the node is already inactive when it is awakened. Passing active
    // as true does not switch on a root whose own description says "active": false.
    if (!active) root->setActiveQuiet(false);
    // The load functions above do not call awaken. It runs after the load has returned, when node
    // references in the behaviours are already filled in.
    scene.awaken(root);
    return root;
}

}  // namespace eng
