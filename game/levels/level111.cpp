// Level 111: the deer is too small to reach the leaves; make it grow.
#include "engine/core/scene.h"
#include "engine/core/tween.h"
#include "game/framework/level.h"
#include "game/framework/level_kit.h"
#include "game/framework/utilities.h"

// Judges the deer's size at each release that ObjLevel111 passes on, using the start scale and
// Tree position recorded in onCreate. A deer that is wide enough leads to HandleWin, which swaps
// it for deereat half a second later. A smaller one brings a fail tick and Tree glides home.
// ResetLevel puts the first deer back at its recorded scale and hides the eating one.
class Level111 : public Level {
public:
    ENG_TYPE_NAME(Level111)
    eng::Node* deer = nullptr;
    eng::Node* deereat = nullptr;         // the deer eating, shown once won
    eng::Node* Tree = nullptr;
    float scaleCheck = 0.5f;              // local scale X the deer needs
    eng::Vec3 defaultScale{1, 1, 1};      // of `deer`, local
    eng::Vec3 defaultPos{0, 0, 0};        // of `Tree`, local

    void reflect(eng::FieldVisitor& v) override {
        Level::reflect(v);
        v.field("Tree", Tree);
        v.field("scaleCheck", scaleCheck);
    }

    void onCreate() override {
        if (Tree) defaultPos = Tree->localPosition();
        deer = Get_Child_Obj::Get_Child(node(), "deer");
        deereat = Get_Child_Obj::Get_Child(node(), "deereat");
        if (deer) defaultScale = deer->localScale();
    }

    void onUpdate() override { ShowMousePoint(); }
    void onDisable() override { ResetLevel(); }

    void ResetLevel() override {
        Level::ResetLevel();
        if (deereat) deereat->setActive(false);
        if (deer) {
            deer->setActive(true);
            // Without this the deer would keep its grown size, and the next release would pass the
            // check at once.
            deer->setLocalScale(defaultScale);
        }
    }

    void CheckToWin() {
        if (!deer) return;
        // Only X is compared and the bound counts as reached: with the default 0.5, a deer at 0.5
        // wins and one at 0.49 fails.
        if (deer->localScale().x >= scaleCheck) {
            HandleWin(nullptr);
            return;
        }
        // The deer keeps its size on a miss, so growth from several drags adds up; only Tree is
        // sent back.
        level_kit::TickFail(Tree);
        if (Tree) scene().tweens.start(Tree, eng::TweenKind::MoveLocal, defaultPos, 0.5f, this);
    }

    void HandleWin(eng::Node* currentObj) override {
        level_kit::TickWin(node());
        Mn_Corotine::DelayFunc(this, 0.5f, [this] {
            if (deer) deer->setActive(false);
            if (deereat) {
                // Copied when the swap runs, so the eating deer appears at the size the player
                // reached.
                if (deer) deereat->setLocalScale(deer->localScale());
                deereat->setActive(true);
            }
        });
        Level::HandleWin(currentObj);
    }
};

class ObjLevel111 : public CheckClick {
public:
    ENG_TYPE_NAME(ObjLevel111)
    eng::Node* parentObj = nullptr;

    void onCreate() override { GetTransformParent(parentObj); }

    void HandleEndClick(eng::Node* /*currentObj*/) override {
        // The next scaling drag measures from where it starts, not from this one's end.
        CheckClickScaleFirst = false;
        if (!parentObj) return;
        // Looked up at each release; a parent without a Level111 makes the release do nothing.
        if (auto* level = parentObj->get<Level111>()) level->CheckToWin();
    }
};

ENG_REGISTER(Level111);
ENG_REGISTER(ObjLevel111);
