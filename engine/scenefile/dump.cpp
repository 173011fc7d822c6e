/*
 * Turns the live scene into a flat JSON list of nodes and writes it to a file or standard output.
 * dumpScene walks the tree from each root and nodeJson builds one entry per node, using a
 * DumpVisitor to collect the fields each component reports through reflect. Nodes refer to one
 * another by path instead of being nested, and an entry holds just the number of its children.
 */
#include "engine/scenefile/dump.h"

#include <cstdio>
#include <fstream>
#include <iostream>

#include "engine/physics/physics.h"
#include "engine/core/reflect.h"
#include "engine/core/scene.h"
#include "engine/draw/sprite.h"
#include "engine/ui/ui.h"

namespace eng {

namespace {

using json = nlohmann::json;

json vec(Vec3 v) { return json::array({v.x, v.y, v.z}); }
json vec2(Vec2 v) { return json::array({v.x, v.y}); }

std::string hex(Color c) {
    Rgba8 p = toRgba8(c);
    char buf[16];
    std::snprintf(buf, sizeof buf, "#%02x%02x%02x%02x", p.r, p.g, p.b, p.a);
    return buf;
}

// A missing sprite becomes JSON null, and "pixels" appears only when the sprite has a texture.
json spriteJson(const std::shared_ptr<Sprite>& s) {
    if (!s) return nullptr;
    json j = {{"kind", s->kind}, {"label", s->label}};
    if (s->texture) j["pixels"] = json::array({s->texture->width(), s->texture->height()});
    return j;
}

json nodeRef(const Node* n) { return n ? json(n->path()) : json(nullptr); }

// Reads a component's scene values into JSON.
class DumpVisitor : public FieldVisitor {
public:
    // Filled by one reflect call, keyed by field name, so a name reported twice keeps the later
    // value.
    json out = json::object();
    void field(const char* n, int& v) override { out[n] = v; }
    void field(const char* n, float& v) override { out[n] = v; }
    void field(const char* n, bool& v) override { out[n] = v; }
    void field(const char* n, std::string& v) override { out[n] = v; }
    void field(const char* n, Color& v) override { out[n] = hex(v); }
    void field(const char* n, Vec3& v) override { out[n] = vec(v); }
    void field(const char* n, std::vector<std::string>& v) override { out[n] = v; }
    void field(const char* n, std::vector<float>& v) override { out[n] = v; }
    void field(const char* n, std::shared_ptr<Sprite>& v) override { out[n] = spriteJson(v); }
    void field(const char* n, std::vector<std::shared_ptr<Sprite>>& v) override {
        json a = json::array();
        for (auto& s : v) a.push_back(spriteJson(s));
        out[n] = a;
    }
    void field(const char* n, Node*& v) override { out[n] = nodeRef(v); }
    void field(const char* n, std::vector<Node*>& v) override {
        json a = json::array();
        for (Node* x : v) a.push_back(nodeRef(x));
        out[n] = a;
    }
    void field(const char* n, json& raw) override { out[n] = raw; }

protected:
    // Only the `read` callback is called; the other one is ignored, so dumping does not reassign
    // the reference. The output is the path of the node `read` returns, or null.
    void componentRef(const char* n, std::function<bool(Node*)>, std::function<Node*()> read, const char*) override {
        out[n] = nodeRef(read());
    }
    void componentListRef(const char* n, std::function<bool(const std::vector<Node*>&)>,
                          std::function<std::vector<Node*>()> read, const char*) override {
        json a = json::array();
        for (Node* x : read()) a.push_back(nodeRef(x));
        out[n] = a;
    }
};

// The search starts at `n` itself, so a node that carries the Canvas counts as under it.
bool underCanvas(const Node* n) {
    for (; n; n = n->parent())
        if (n->get<Canvas>()) return true;
    return false;
}

json nodeJson(Node& n) {
    json j;
    j["path"] = n.path();
    j["name"] = n.name;
    j["live"] = n.activeInHierarchy();
    j["activeSelf"] = n.activeSelf();
    if (!n.tag.empty()) j["tag"] = n.tag;
    j["position"] = vec(n.position());
    j["localPosition"] = vec(n.localPosition());
    j["rotation"] = n.rotation();
    j["scale"] = vec(n.lossyScale());

    // The first usable source wins: collider, then sprite, then UI rect. Invalid bounds leave this
    // null, so a collider without valid bounds falls through to the sprite. With no source at all
    // the entry keeps a null.
    json bounds = nullptr;
    if (auto* c = n.get<Collider>()) {
        Bounds b = c->worldBounds();
        if (b.valid) bounds = {{"from", "collider"}, {"space", "world"}, {"min", vec(b.min)}, {"max", vec(b.max)}};
    }
    auto* sr = n.get<SpriteRenderer>();
    if (bounds.is_null() && sr && sr->sprite) {
        Bounds b = sr->worldBounds();
        if (b.valid) bounds = {{"from", "sprite"}, {"space", "world"}, {"min", vec(b.min)}, {"max", vec(b.max)}};
    }
    if (bounds.is_null())
        if (auto* r = n.get<UiRect>()) {
            Vec2 mn, mx;
            r->screenRect(mn, mx);
            // UI corners have two numbers, while the world bounds above have three. A rect with no
            // Canvas among itself and its ancestors is labelled "world", so readers should check
            // "space" before comparing bounds.
            bounds = {{"from", "ui"}, {"space", underCanvas(&n) ? "screen" : "world"}, {"min", vec2(mn)},
                      {"max", vec2(mx)}};
        }
    j["bounds"] = bounds;

    // A SpriteRenderer without a sprite does not block the UiImage branch. "order" and "tint" are
    // written only for a SpriteRenderer.
    json sprite = nullptr;
    if (sr && sr->sprite) {
        sprite = spriteJson(sr->sprite);
        sprite["order"] = sr->sortingOrder;
        sprite["tint"] = hex(sr->color);
        sprite["enabled"] = sr->enabled();
    } else if (auto* img = n.get<UiImage>(); img && img->sprite) {
        sprite = spriteJson(img->sprite);
        sprite["enabled"] = img->enabled();
    }
    j["sprite"] = sprite;
    // Text takes precedence over InputField when a node has both. The key is present even when
    // null, unlike "tag" and "button", which are left out when they do not apply.
    if (auto* t = n.get<Text>()) j["text"] = t->text;
    else if (auto* f = n.get<InputField>()) j["text"] = f->text;
    else j["text"] = nullptr;
    if (auto* b = n.get<Button>()) j["button"] = {{"interactable", b->interactable}, {"listeners", b->listenerCount()}};

    json behaviours = json::array(), components = json::array();
    for (auto& c : n.components()) {
        // A fresh visitor for each component keeps the fields of one from leaking into the next.
        DumpVisitor dv;
        c->reflect(dv);
        json e = {{"type", c->typeName()}, {"enabled", c->enabled()}};
        if (!dv.out.empty()) e["fields"] = dv.out;
        // Each component lands in exactly one of the two lists; "running" is written only for
        // behaviours.
        if (auto* beh = dynamic_cast<Behaviour*>(c.get())) {
            e["running"] = beh->isRunning();
            behaviours.push_back(e);
        } else {
            components.push_back(e);
        }
    }
    j["behaviours"] = behaviours;
    j["components"] = components;
    j["children"] = n.childCount();
    return j;
}

}  // namespace

json dumpScene(Scene& scene) {
    json nodes = json::array();
    for (Node* r : scene.roots()) r->visitMutable([&](Node& n) { nodes.push_back(nodeJson(n)); });
    return {{"frame", scene.time.frameCount}, {"time", scene.time.now}, {"nodes", nodes}};
}

bool writeSceneDump(Scene& scene, const std::string& file, std::string* error) {
    // Texts come from content and players: never let a bad byte abort the dump.
    std::string text = dumpScene(scene).dump(1, ' ', false, json::error_handler_t::replace);
    if (file == "-") {
        std::cout << text << "\n";
        // Flushing first lets the stream state checked next reflect output that was still
        // buffered.
        std::cout.flush();
        return static_cast<bool>(std::cout);
    }
    std::ofstream out(file, std::ios::binary);
    out << text << "\n";
    // Closing before the test matters: buffered data may reach the disk only here, and a failure
    // then sets the stream's error state. A file that could not be opened is caught by the same
    // test, since writes to a failed stream do nothing.
    out.close();
    if (!out) {
        if (error) *error = "cannot write " + file;
        return false;
    }
    return true;
}

}  // namespace eng
