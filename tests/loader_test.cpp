// Scene files: building trees, binding scene values, and refusing bad input.
#include <gtest/gtest.h>

#include "engine/scenefile/loader.h"
#include "engine/physics/physics.h"
#include "engine/core/reflect.h"
#include "engine/core/scene.h"
#include "engine/draw/sprite.h"

using namespace eng;
using json = nlohmann::json;

namespace {

// Test double with one field for each kind of value bound here: int, float, bool, string, node
// reference, list of node references, and a pointer to a component on another node. The defaults
// differ from the values the tests bind, so a field that was skipped shows up as a failure.
class LoaderFields : public Behaviour {
public:
    ENG_TYPE_NAME(LoaderFields)
    int count = 0;
    float speed = 0;
    bool flag = false;
    std::string label;
    Node* target = nullptr;
    std::vector<Node*> list;
    LoaderFields* peer = nullptr;
    // These strings are the keys a scene file must use; the misspelt "cuont" below is refused
    // because no field here carries that name.
    void reflect(FieldVisitor& v) override {
        v.field("count", count);
        v.field("speed", speed);
        v.field("flag", flag);
        v.field("label", label);
        v.field("target", target);
        v.field("list", list);
        v.field("peer", peer);
    }
};
ENG_REGISTER(LoaderFields);

// Puts the given behaviour on "a", the root's first child, which is why errors are expected at
// /root/children/0/behaviours/0. "b" has a sprite but no LoaderFields, and the two "dup" nodes
// make that name ambiguous.
json tree(json behaviour) {
    json doc = json::parse(R"({"root": {"name": "root", "children": [
        {"name": "a", "position": [1, 2]},
        {"name": "b", "active": false, "sprite": {"shape": "rect", "size": [1, 0.5], "fill": "#ff0000"}},
        {"name": "dup"}, {"name": "dup"}]}})");
    doc["root"]["children"][0]["behaviours"] = json::array({behaviour});
    return doc;
}

}  // namespace

TEST(Loader, BuildsNodesAndBindsFields) {
    Scene s;
    // "a" refers to "b", which comes later in the document, so a reference has to resolve even
    // when its target is listed after the node that uses it.
    json doc = tree({{"type", "LoaderFields"}, {"count", 3}, {"speed", 1.5}, {"flag", true}, {"label", "hi"},
                     {"target", "b"}, {"list", {"b", "a"}}, {"peer", "a"}});
    Node* root = loadSceneJson(s, doc, "t.json");
    Node* a = root->find("a");
    Node* b = root->find("b");
    auto* f = a->get<LoaderFields>();
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->count, 3);
    EXPECT_FLOAT_EQ(f->speed, 1.5f);
    EXPECT_TRUE(f->flag);
    EXPECT_EQ(f->label, "hi");
    EXPECT_EQ(f->target, b);
    // The list keeps the order of the file, b before a, not the order of the tree.
    EXPECT_EQ(f->list, (std::vector<Node*>{b, a}));
    // A component pointer is written as a node's name; "a" is the node carrying this behaviour, so
    // peer points back to itself.
    EXPECT_EQ(f->peer, f);
    // Two numbers are enough for a position; z stays 0.
    EXPECT_EQ(a->localPosition(), (Vec3{1, 2, 0}));
    EXPECT_FALSE(b->activeSelf());
    auto* sr = b->get<SpriteRenderer>();
    ASSERT_TRUE(sr && sr->sprite);
    // A rect of 1 by 0.5 units becomes 100 by 50 pixels, that is 100 pixels per unit.
    EXPECT_EQ(sr->sprite->texture->width(), 100);
    EXPECT_EQ(sr->sprite->texture->height(), 50);
}

TEST(Loader, BadInputNamesFileAndPath) {
    struct Case { const char* what; json behaviour; const char* expect; };
    // Each case holds a single mistake and a piece of the message it must produce. The 1.5 for an
    // int must be refused, not truncated to 1.
    const Case cases[] = {
        {"unknown behaviour", {{"type", "NoSuchThing"}}, "unknown behaviour 'NoSuchThing'"},
        {"unknown field", {{"type", "LoaderFields"}, {"cuont", 1}}, "unknown field 'cuont'"},
        {"wrong type", {{"type", "LoaderFields"}, {"count", "three"}}, "/count: expected an integer"},
        {"float for int", {{"type", "LoaderFields"}, {"count", 1.5}}, "expected an integer"},
        {"dangling reference", {{"type", "LoaderFields"}, {"target", "nowhere"}}, "dangling node reference 'nowhere'"},
        {"ambiguous reference", {{"type", "LoaderFields"}, {"target", "dup"}}, "not unique"},
        {"missing component", {{"type", "LoaderFields"}, {"peer", "b"}}, "lacks the component"},
    };
    for (const Case& c : cases) {
        Scene s;
        size_t before = s.nodeCount();
        try {
            loadSceneJson(s, tree(c.behaviour), "bad.json");
            // Records the failure without leaving the test, so the remaining cases still run.
            ADD_FAILURE() << c.what << ": accepted";
        } catch (const SceneError& e) {
            std::string msg = e.what();
            EXPECT_NE(msg.find("bad.json"), std::string::npos) << c.what << ": " << msg;
            EXPECT_NE(msg.find("/root/children/0/behaviours/0"), std::string::npos) << c.what << ": " << msg;
            EXPECT_NE(msg.find(c.expect), std::string::npos) << c.what << ": " << msg;
        }
        // Whatever was built before the error never runs.
        for (Node* r : s.roots()) EXPECT_FALSE(r->activeSelf()) << c.what;
        EXPECT_GE(s.nodeCount(), before);
    }
}

TEST(Loader, BadNodeKeysAndSprites) {
    // All of these are well-formed JSON, so the SceneError has to come from the loader and not
    // from the parser, whose exceptions are of another type.
    const char* docs[] = {
        R"({"root": {"name": "r", "positon": [0, 0]}})",
        R"({"root": {"name": "r", "sprite": {"shape": "hexagon"}}})",
        R"({"root": {"name": "r", "sprite": {"colour": "#fff"}}})",
        R"({"root": {"position": [0, 0]}})",
        R"({"root": {"name": "r", "position": "up"}})",
        R"({"nodes": []})",
    };
    for (const char* d : docs) {
        Scene s;
        EXPECT_THROW(loadSceneJson(s, json::parse(d), "bad.json"), SceneError) << d;
    }
}

TEST(Loader, ComponentsListTakesEngineComponentsWithFields) {
    Scene s;
    json doc = json::parse(R"({"root": {"name": "r",
        "components": [{"type": "Collider", "isTrigger": true}],
        "behaviours": [{"type": "LoaderFields", "count": 2}]}})");
    Node* r = loadSceneJson(s, doc, "c.json");
    ASSERT_NE(r->get<Collider>(), nullptr);
    EXPECT_TRUE(r->get<Collider>()->isTrigger);
    EXPECT_EQ(r->get<LoaderFields>()->count, 2);
}
