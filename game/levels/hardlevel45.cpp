// Hard level 45: the door is locked; its key is under the doormat.
#include "engine/core/reflect.h"
#include "engine/core/scene.h"
#include "engine/core/tween.h"
#include "game/framework/level.h"
#include "game/framework/level_kit.h"
#include "game/framework/utilities.h"

class HardLevel45 : public Level {
public:
    ENG_TYPE_NAME(HardLevel45)
    eng::Node* cuaFinish = nullptr;  // the open door, shown once won
    eng::Node* chiaKhoa = nullptr;   // the key
    eng::Node* tamTham = nullptr;    // the doormat over the key
    eng::Node* cuaStart = nullptr;   // the locked door
    eng::Node* posCheck = nullptr;   // the keyhole
    float disCheck = 0.4f;           // world units between key and keyhole that still count
    eng::Vec3 chiaKhoaPos{0, 0, 0}, tamThamPos{0, 0, 0};  // local

    void reflect(eng::FieldVisitor& v) override {
        Level::reflect(v);
        v.field("cuaFinish", cuaFinish);
        v.field("chiaKhoa", chiaKhoa);
        v.field("tamTham", tamTham);
        v.field("cuaStart", cuaStart);
        v.field("posCheck", posCheck);
        v.field("disCheck", disCheck);
    }

    void onCreate() override {
        if (chiaKhoa) chiaKhoaPos = chiaKhoa->localPosition();
        if (tamTham) tamThamPos = tamTham->localPosition();
    }

    void onDisable() override { ResetLevel(); }

    void ResetLevel() override {
        Level::ResetLevel();
        if (chiaKhoa) chiaKhoa->setActive(true);
        if (tamTham) tamTham->setActive(true);
        if (cuaFinish) cuaFinish->setActive(false);
        if (cuaStart) cuaStart->setActive(true);
        // A key still on its way back would otherwise finish the trip after the reset.
        if (chiaKhoa) scene().tweens.killAll(chiaKhoa);
        if (chiaKhoa) chiaKhoa->setLocalPosition(chiaKhoaPos);
        if (tamTham) tamTham->setLocalPosition(tamThamPos);
    }

    void CheckToWin(eng::Node* currObj, eng::Vec3 defaultPos) {
        if (!currObj) return;
        if (chiaKhoa && posCheck && StaticFunction::GetDistanceByMagnitude(chiaKhoa, posCheck) <= disCheck) {
            HandleWin(nullptr);
            return;
        }
        const eng::Vec3 d = currObj->localPosition() - defaultPos;
        if (d.x * d.x + d.y * d.y + d.z * d.z < 9.9999994e-11f) return;
        const bool sentBack = (chiaKhoa && currObj->name == chiaKhoa->name) || (cuaStart && currObj->name == cuaStart->name);
        if (!sentBack) return;  // the doormat stays where it was dropped
        level_kit::TickFail(currObj);
        // No owner: the reset does not put the door back, so its trip home must not die with
        // the level; the reset ends the key's trip itself before it places the key.
        scene().tweens.start(currObj, eng::TweenKind::MoveLocal, defaultPos, 0.5f);
        Vibrate();
    }

    void HandleWin(eng::Node* currentObj) override {
        level_kit::TickWin(posCheck);
        Mn_Corotine::DelayFunc(this, 0.3f, [this] {
            if (chiaKhoa) chiaKhoa->setActive(false);
            if (tamTham) tamTham->setActive(false);
            if (cuaFinish) cuaFinish->setActive(true);
            if (cuaStart) cuaStart->setActive(false);
        });
        Level::HandleWin(currentObj);
    }
};

// On the key, the doormat and the door; only a release of its own node asks.
class ObjHardLevel45 : public CheckClick {
public:
    ENG_TYPE_NAME(ObjHardLevel45)
    eng::Node* parent = nullptr;
    eng::Vec3 defaultPos{0, 0, 0};  // local

    void onCreate() override {
        GetTransformParent(parent);
        defaultPos = node()->localPosition();
    }

    void HandleEndClick(eng::Node* currentObj) override {
        if (!parent || !currentObj || currentObj->name != node()->name) return;
        if (auto* level = parent->get<HardLevel45>()) level->CheckToWin(node(), defaultPos);
    }
};

ENG_REGISTER(HardLevel45);
ENG_REGISTER(ObjHardLevel45);
