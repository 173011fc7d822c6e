// Hard level 16: the double-decker is too tall for the bridge. Rub its top deck off and it
// drives under.
#include "engine/core/reflect.h"
#include "engine/core/scene.h"
#include "engine/core/tween.h"
#include "game/erase/mask_finger.h"
#include "game/framework/level.h"
#include "game/framework/level_kit.h"
#include "game/framework/utilities.h"

class HardLevel16 : public Level {
public:
    ENG_TYPE_NAME(HardLevel16)
    eng::Node* bus = nullptr;     // "Bus"
    eng::Node* topBus = nullptr;  // "topbus": the top deck, erasable
    eng::Node* posEnd = nullptr;  // where the bus drives to
    eng::Vec3 defaultPosBus{0, 0, 0};  // local

    void onCreate() override {
        bus = Get_Child_Obj::Get_Child(node(), "Bus");
        topBus = Get_Child_Obj::Get_Child(node(), "topbus");
        if (bus) defaultPosBus = bus->localPosition();
    }

    void onUpdate() override { ShowMousePoint(); }
    void onDisable() override { ResetLevel(); }

    void ResetLevel() override {
        Level::ResetLevel();
        if (topBus) topBus->setActive(true);
        // A drive cut short would carry the bus off again after it is put back.
        if (bus) scene().tweens.killAll(bus);
        if (bus) bus->setLocalPosition(defaultPosBus);
        level_kit::Restore(topBus);
    }

    void CheckToWin() {
        if (Mn_CheckTexture::CheckTexture_Removed(topBus, 90)) {
            HandleWin(nullptr);
            return;
        }
        level_kit::TickFail(bus);
        level_kit::Restore(topBus);
    }

    void HandleWin(eng::Node* currentObj) override {
        level_kit::TickWin(bus);
        Mn_Corotine::DelayFunc(this, 0.5f, [this] {
            if (topBus) topBus->setActive(false);
            if (bus && posEnd) scene().tweens.start(bus, eng::TweenKind::MoveWorld, posEnd->position(), 2.0f, this);
        });
        Level::HandleWin(currentObj);
    }

    void reflect(eng::FieldVisitor& v) override {
        Level::reflect(v);
        v.field("posEnd", posEnd);
    }
};

class HardObjLevel16 : public CheckClick {
public:
    ENG_TYPE_NAME(HardObjLevel16)
    eng::Node* objParent = nullptr;

    void onCreate() override { GetTransformParent(objParent); }

    void HandleEndClick(eng::Node* /*currentObj*/) override {
        if (!objParent) return;
        if (auto* level = objParent->get<HardLevel16>()) level->CheckToWin();
    }
};

ENG_REGISTER(HardLevel16);
ENG_REGISTER(HardObjLevel16);
