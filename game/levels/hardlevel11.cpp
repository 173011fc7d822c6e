// Hard level 11: the launch button lies under the tree, and a stone hangs hidden in its
// leaves. Rub the leaves away, then the rope, and the stone drops on the button.
#include "engine/core/reflect.h"
#include "engine/core/scene.h"
#include "engine/core/tween.h"
#include "game/erase/mask_finger.h"
#include "game/framework/level.h"
#include "game/framework/level_kit.h"
#include "game/framework/utilities.h"

class HardLevel11 : public Level {
public:
    ENG_TYPE_NAME(HardLevel11)
    eng::Node* tanCay = nullptr;        // the leaves, erasable
    eng::Node* rope = nullptr;          // holds the stone; erasable, shown once the leaves are cut
    eng::Node* Stone = nullptr;
    eng::Node* nutBamTenLua = nullptr;  // the launch button
    eng::Node* tenLua = nullptr;        // the rocket
    eng::Node* dayMatDat = nullptr;     // the cables holding the rocket down
    eng::Node* fire = nullptr;
    float moveYValue = 2;               // the stone falls to world Y -moveYValue
    eng::Vec3 stonePos{0, 0, 0};        // local
    eng::Vec3 tenluaPos{0, 0, 0};       // local

    void onCreate() override {
        if (Stone) stonePos = Stone->localPosition();
        if (tenLua) tenluaPos = tenLua->localPosition();
    }

    void onUpdate() override { ShowMousePoint(); }
    void onDisable() override { ResetLevel(); }

    void ResetLevel() override {
        Level::ResetLevel();
        level_kit::Restore(rope);
        level_kit::Restore(tanCay);
        if (rope) rope->setActive(false);
        if (dayMatDat) dayMatDat->setActive(true);
        // A replay starts with the rocket cold on its pad.
        if (fire) fire->setActive(false);
        if (tenLua) tenLua->setLocalPosition(tenluaPos);
        if (Stone) Stone->setLocalPosition(stonePos);
        if (Stone) scene().tweens.killAll(Stone);
        if (tenLua) scene().tweens.killAll(tenLua);
    }

    void CheckToWin() {
        // The leaves count only until they are cut: a cleared sprite has nothing erased left
        // to count, so testing it again would bring the cut leaves back over the rope.
        if (rope && !rope->activeSelf()) {
            if (Mn_CheckTexture::CheckTexture_Removed(tanCay, 30)) {
                rope->setActive(true);
                level_kit::Clear(tanCay);
            } else {
                level_kit::Restore(tanCay);
            }
        }
        if (!Mn_CheckTexture::CheckTexture_Removed(rope, 70) || !Stone) return;
        auto& tweens = scene().tweens;
        const uint64_t fall = tweens.start(Stone, eng::TweenKind::MoveWorldY, {-moveYValue, 0, 0}, 1.0f, this);
        tweens.onComplete(fall, [this] {
            if (dayMatDat) dayMatDat->setActive(false);
            if (fire) fire->setActive(true);
            if (tenLua) scene().tweens.start(tenLua, eng::TweenKind::MoveWorldY, {8, 0, 0}, 1.0f, this);
            HandleWin(nullptr);
        });
    }

    void HandleWin(eng::Node* currentObj) override {
        level_kit::TickWin(nutBamTenLua);
        Level::HandleWin(currentObj);
    }

    void reflect(eng::FieldVisitor& v) override {
        Level::reflect(v);
        v.field("tanCay", tanCay);
        v.field("rope", rope);
        v.field("Stone", Stone);
        v.field("nutBamTenLua", nutBamTenLua);
        v.field("tenLua", tenLua);
        v.field("dayMatDat", dayMatDat);
        v.field("fire", fire);
        v.field("moveYValue", moveYValue);
    }
};

// On the leaves and on the rope: a release checks once, for the one that was pressed.
class ObjHardLevel11 : public CheckClick {
public:
    ENG_TYPE_NAME(ObjHardLevel11)
    eng::Node* objParent = nullptr;

    void onCreate() override { GetTransformParent(objParent); }

    void HandleEndClick(eng::Node* currentObj) override {
        if (!objParent || !currentObj || currentObj->name != node()->name) return;
        if (auto* level = objParent->get<HardLevel11>()) level->CheckToWin();
    }
};

ENG_REGISTER(HardLevel11);
ENG_REGISTER(ObjHardLevel11);
