// Hard level 50: a green juice takes the green apple and the watermelon, green outside.
#include "engine/core/reflect.h"
#include "engine/core/scene.h"
#include "engine/core/tween.h"
#include "game/framework/level.h"
#include "game/framework/level_kit.h"
#include "game/framework/utilities.h"

class HardLevel50 : public Level {
public:
    ENG_TYPE_NAME(HardLevel50)
    eng::Node* blender = nullptr;
    eng::Node* title = nullptr;          // the juice's label
    eng::Node* greenApple = nullptr;
    eng::Node* waterMelon = nullptr;
    eng::Node* finishBlender = nullptr;  // the blender full of green juice
    eng::Node* fruitsControl = nullptr;  // the other fruits
    eng::Node* pos = nullptr;            // where the win tick shows
    float disCheck = 1.0f;               // world units from the blender that count as in it
    bool isGreenAplleChecked = false, isWatermelonChecked = false;
    eng::Vec3 waterMelonDefaultPos{0, 0, 0}, greenAppleDefautlPos{0, 0, 0};  // local

    void reflect(eng::FieldVisitor& v) override {
        Level::reflect(v);
        v.field("blender", blender);
        v.field("title", title);
        v.field("greenApple", greenApple);
        v.field("waterMelon", waterMelon);
        v.field("finishBlender", finishBlender);
        v.field("fruitsControl", fruitsControl);
        v.field("pos", pos);
        v.field("disCheck", disCheck);
    }

    void onCreate() override {
        if (waterMelon) waterMelonDefaultPos = waterMelon->localPosition();
        if (greenApple) greenAppleDefautlPos = greenApple->localPosition();
    }

    void onDisable() override { ResetLevel(); }

    void ResetLevel() override {
        Level::ResetLevel();
        isGreenAplleChecked = isWatermelonChecked = false;
        for (eng::Node* n : {greenApple, waterMelon, fruitsControl, blender})
            if (n) n->setActive(true);
        // The label and the empty blender come back too, so a second visit starts as the first.
        if (title) title->setActive(true);
        if (finishBlender) finishBlender->setActive(false);
        if (greenApple) greenApple->setLocalPosition(greenAppleDefautlPos);
        if (waterMelon) waterMelon->setLocalPosition(waterMelonDefaultPos);
    }

    void CheckToWin(eng::Node* currentObject, eng::Vec3 defaultPos) {
        if (!currentObject || !blender) return;
        if (greenApple && StaticFunction::GetDistanceByMagnitude(greenApple, blender) <= disCheck) {
            greenApple->setActive(false);
            isGreenAplleChecked = true;
        }
        if (waterMelon && StaticFunction::GetDistanceByMagnitude(waterMelon, blender) <= disCheck) {
            waterMelon->setActive(false);
            isWatermelonChecked = true;
        }
        if (isGreenAplleChecked && isWatermelonChecked) {
            HandleWin(nullptr);
            return;
        }
        const eng::Vec3 d = currentObject->localPosition() - defaultPos;
        if (d.x * d.x + d.y * d.y + d.z * d.z < 9.9999994e-11f) return;
        // A green fruit dropped short of the blender stays where it is.
        if (waterMelon && currentObject->name == waterMelon->name) return;
        if (greenApple && currentObject->name == greenApple->name) return;
        level_kit::TickFail(currentObject);
        // No owner: the reset does not put the other fruits back, so one on its way home
        // gets there even when the level is left meanwhile.
        scene().tweens.start(currentObject, eng::TweenKind::MoveLocal, defaultPos, 0.5f);
    }

    void HandleWin(eng::Node* currentObj) override {
        level_kit::TickWin(pos);
        Mn_Corotine::DelayFunc(this, 0.5f, [this] {
            for (eng::Node* n : {greenApple, waterMelon, blender, title, fruitsControl})
                if (n) n->setActive(false);
            if (finishBlender) finishBlender->setActive(true);
        });
        Level::HandleWin(currentObj);
    }
};

// On every fruit; each release asks for the fruit this script sits on.
class ObjectHardLevel50 : public CheckClick {
public:
    ENG_TYPE_NAME(ObjectHardLevel50)
    eng::Node* parentObj = nullptr;
    eng::Vec3 defaultPos{0, 0, 0};  // local

    void onCreate() override {
        GetTransformParent(parentObj);
        defaultPos = node()->localPosition();
    }

    void HandleEndClick(eng::Node* currentObj) override {
        if (!parentObj || !currentObj) return;
        if (auto* level = parentObj->get<HardLevel50>()) level->CheckToWin(node(), defaultPos);
    }
};

ENG_REGISTER(HardLevel50);
ENG_REGISTER(ObjectHardLevel50);
