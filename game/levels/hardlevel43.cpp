// Hard level 43: the bomb is under the trash can, not in any of the bags.
#include "engine/core/reflect.h"
#include "engine/core/scene.h"
#include "engine/core/tween.h"
#include "game/framework/level.h"
#include "game/framework/level_kit.h"
#include "game/framework/utilities.h"

namespace {
bool Unmoved(const eng::Node* n, eng::Vec3 defaultPos) {
    const eng::Vec3 d = n->localPosition() - defaultPos;
    return d.x * d.x + d.y * d.y + d.z * d.z < 9.9999994e-11f;
}
}  // namespace

class HardLevel43 : public Level {
public:
    ENG_TYPE_NAME(HardLevel43)
    eng::Node* control = nullptr;   // everything in the square, gone after the bang
    eng::Node* trashCan = nullptr;  // the bomb sits under it
    eng::Node* boom = nullptr;      // the bomb, shown once the can is pushed aside
    eng::Node* bang = nullptr;      // the blast
    eng::Vec3 trashCanPos{0, 0, 0};  // local

    void reflect(eng::FieldVisitor& v) override {
        Level::reflect(v);
        v.field("control", control);
        v.field("trashCan", trashCan);
        v.field("boom", boom);
        v.field("bang", bang);
    }

    void onCreate() override {
        if (trashCan) trashCanPos = trashCan->localPosition();
    }

    void onDisable() override { ResetLevel(); }

    void ResetLevel() override {
        if (trashCan) trashCan->setLocalPosition(trashCanPos);
        if (boom) boom->setActive(false);
        if (trashCan) trashCan->setActive(true);
        if (control) control->setActive(true);
        if (bang) bang->setActive(false);
        Level::ResetLevel();
    }

    void CheckToWin(eng::Node* currObj, eng::Vec3 defaultPos) {
        if (!currObj) return;
        if (trashCan && boom) {
            const eng::Vec3 d = trashCan->localPosition() - trashCanPos;
            boom->setActive(d.length() >= 0.4f);
        }
        if (boom && currObj->name == boom->name) {
            level_kit::TickWin(boom);
            Mn_Corotine::DelayFunc(this, 0.5f, [this] {
                if (bang) bang->setActive(true);
                Mn_Corotine::DelayFunc(this, 0.5f, [this] {
                    for (eng::Node* n : {bang, trashCan, control})
                        if (n) n->setActive(false);
                });
            });
            HandleWin(nullptr);
            return;
        }
        if (trashCan && currObj->name == trashCan->name) return;
        if (Unmoved(currObj, defaultPos)) return;
        level_kit::TickFail(currObj);
        // No owner: nothing in the reset puts a bag back, so a bag on its way home gets
        // there even when the level is left meanwhile.
        scene().tweens.start(currObj, eng::TweenKind::MoveLocal, defaultPos, 0.5f);
    }

    void HandleWin(eng::Node* currentObj) override { Level::HandleWin(currentObj); }
};

// On the trash can, the bomb and every bag; only a release of its own node asks.
class ObjHardLevel43 : public CheckClick {
public:
    ENG_TYPE_NAME(ObjHardLevel43)
    eng::Node* par = nullptr;
    eng::Vec3 defaultPos{0, 0, 0};  // local

    void onCreate() override {
        GetTransformParent(par);
        defaultPos = node()->localPosition();
    }

    void HandleEndClick(eng::Node* currentObj) override {
        if (!par || !currentObj || currentObj->name != node()->name) return;
        if (auto* level = par->get<HardLevel43>()) level->CheckToWin(node(), defaultPos);
    }
};

ENG_REGISTER(HardLevel43);
ENG_REGISTER(ObjHardLevel43);
