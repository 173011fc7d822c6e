// Level 79: a zombie shambles toward the house; slash him with a swipe of the finger.
#include <cmath>
#include <vector>

#include "engine/core/anim.h"
#include "engine/core/scene.h"
#include "engine/physics/physics.h"
#include "game/framework/level.h"
#include "game/framework/level_kit.h"
#include "game/framework/utilities.h"
#include "game/shell/main_ui.h"

class Level79 : public Level {
public:
    ENG_TYPE_NAME(Level79)
    eng::Node* LiveMan = nullptr;
    eng::Node* DieMan = nullptr;
    eng::Node* Trail = nullptr;     // follows the finger a frame behind
    eng::Node* FireDraw = nullptr;  // kept for the scene; the rules never read it
    eng::Vec3 startPos{0, 0, 0}, endPos{0, 0, 0};  // world positions, last frame's and this frame's
    int countPoint = 10;            // samples along each frame's stretch of the swipe
    bool slashGoal = false;         // some sample landed on the zombie since the reset
    std::vector<eng::Physics::RayHit> hits;

    void onCreate() override {
        Level::onCreate();
        LiveMan = Get_Child_Obj::Get_Child(node(), "LiveMan");
        DieMan = Get_Child_Obj::Get_Child(node(), "DieMan");
        level_kit::SetActive(DieMan, false);
        level_kit::SetActive(Trail, false);
    }

    void onDisable() override { ResetLevel(); }

    void onUpdate() override {
        eng::Input& in = scene().input;
        const eng::Camera& cam = scene().camera;
        if (in.pointerWentDown()) {
            startPos = cam.screenToWorld(in.pointerPosition(), 10);
            level_kit::SetActive(Trail, true);
        }
        if (!in.pointerHeld()) return;
        endPos = cam.screenToWorld(in.pointerPosition(), 10);
        if (Trail) Trail->setPosition(MoveTowards(startPos, endPos, scene().time.deltaTime));
        // Samples only: a stretch that jumps clean over the zombie between two of them misses.
        for (int i = 1; i <= countPoint; ++i) {
            eng::Vec3 at = startPos + (endPos - startPos) * (static_cast<float>(i) / countPoint);
            hits = scene().physics().rayCastAll(at.xy(), {0, 1}, 0);
            if (!hits.empty() && hits.front().node && hits.front().node->name == "LiveMan") slashGoal = true;
        }
        startPos = endPos;
    }

    void ResetLevel() override {
        Level::ResetLevel();
        level_kit::SetActive(LiveMan, true);
        level_kit::SetActive(DieMan, false);
        slashGoal = false;
    }

    void CheckToWin() {
        if (slashGoal) HandleWin(nullptr);
    }

    void HandleWin(eng::Node* /*currentObj*/) override {
        level_kit::SetActive(LiveMan, false);
        level_kit::SetActive(DieMan, true);
        if (Mn_Main_UI::instance) Mn_Main_UI::instance->Handle_Next_Level();
    }

    void reflect(eng::FieldVisitor& v) override {
        Level::reflect(v);
        v.field("Trail", Trail);
        v.field("FireDraw", FireDraw);
    }

private:
    static eng::Vec3 MoveTowards(eng::Vec3 from, eng::Vec3 to, float maxStep) {
        eng::Vec3 d = to - from;
        float sq = d.x * d.x + d.y * d.y + d.z * d.z;
        if (sq < 9.9999994e-11f) return from;
        float len = std::sqrt(sq);
        if (len <= maxStep) return to;
        return from + d * (maxStep / len);
    }
};

// Wins on the release of a swipe that crossed the zombie.
class ObjLevel79 : public CheckClick {
public:
    ENG_TYPE_NAME(ObjLevel79)
    eng::Node* parentObj = nullptr;

    void onCreate() override {
        CheckClick::onCreate();
        GetTransformParent(parentObj);
    }

    void HandleEndClick(eng::Node* /*currentObj*/) override {
        if (!parentObj) return;
        auto* level = parentObj->get<Level79>();
        if (level && level->slashGoal) level->HandleWin(nullptr);
    }
};

// The slash's streak: sparks laid evenly along the path its node moved this frame, and none
// while it stands still, so a swipe leaves a line and a lifted finger leaves nothing burning.
class SlashTrail : public eng::Behaviour {
public:
    ENG_TYPE_NAME(SlashTrail)
    float spacing = 0.06f;  // world units between sparks
    float life = 0.28f;     // seconds a spark lasts

    void onUpdate() override {
        auto* fx = node()->get<eng::ParticleEmitter>();
        eng::Input& in = scene().input;
        const eng::Vec3 at = node()->position();
        // The first held frame only marks where the streak starts.
        if (!fx || !in.pointerHeld() || in.pointerWentDown() || !armed_) {
            last_ = at;
            armed_ = fx && in.pointerHeld();
            return;
        }
        const eng::Vec3 d = at - last_;
        const float len = std::sqrt(d.x * d.x + d.y * d.y);
        const int n = static_cast<int>(len / spacing);
        // A jump across the screen in one frame would flood the emitter; the line stays readable.
        for (int i = 1; i <= n && i <= 120; ++i)
            fx->particles.push_back({last_ + d * (static_cast<float>(i) / n), {0, 0, 0}, 0, life, 0});
        if (n > 0) last_ = at;
    }

    void reflect(eng::FieldVisitor& v) override {
        v.field("spacing", spacing);
        v.field("life", life);
    }

private:
    eng::Vec3 last_{0, 0, 0};
    bool armed_ = false;  // last_ is where the node stood in a held frame
};

ENG_REGISTER(Level79);
ENG_REGISTER(ObjLevel79);
ENG_REGISTER(SlashTrail);
