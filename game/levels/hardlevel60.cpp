// Hard level 60: the giraffe fits in the fridge only once the fridge is made big enough.
#include "engine/core/reflect.h"
#include "engine/core/scene.h"
#include "engine/core/tween.h"
#include "game/framework/level.h"
#include "game/framework/level_kit.h"
#include "game/framework/utilities.h"

class HardLevel60 : public Level {
public:
    ENG_TYPE_NAME(HardLevel60)
    eng::Node* finish = nullptr;   // the giraffe in the fridge
    eng::Node* giraffe = nullptr;
    eng::Node* Fridge = nullptr;   // scaled by dragging
    float scaleWin = 0.9f;         // smallest fridge scale, X and Y, the giraffe fits in
    eng::Vec3 posGiraffeDefault{0, 0, 0};  // local
    eng::Vec3 fridgeDefaultScale{1, 1, 1};

    void reflect(eng::FieldVisitor& v) override {
        Level::reflect(v);
        v.field("finish", finish);
        v.field("giraffe", giraffe);
        v.field("Fridge", Fridge);
        v.field("scaleWin", scaleWin);
    }

    void onCreate() override {
        if (giraffe) posGiraffeDefault = giraffe->localPosition();
        if (Fridge) fridgeDefaultScale = Fridge->localScale();
    }

    void onDisable() override { ResetLevel(); }

    // The fridge goes back to its start size too, or a replay would open already solved.
    void ResetLevel() override {
        Level::ResetLevel();
        if (giraffe) {
            giraffe->setLocalPosition(posGiraffeDefault);
            giraffe->setActive(true);
        }
        if (Fridge) {
            Fridge->setActive(true);
            Fridge->setLocalScale(fridgeDefaultScale);
        }
        if (finish) finish->setActive(false);
    }

    // The outcome is fixed at the release; the giraffe walks over either way and only then
    // finds out whether it fits.
    void CheckControllPos() {
        if (!giraffe || !Fridge) return;
        const eng::Vec3 s = Fridge->localScale();
        const bool success = s.x >= scaleWin && s.y >= scaleWin;
        auto& tweens = scene().tweens;
        // A release during a walk starts the walk again from where the giraffe is: two walks
        // at once would pull it both ways and answer twice.
        tweens.killAll(giraffe);
        const uint64_t walk = tweens.start(giraffe, eng::TweenKind::MoveLocal, Fridge->localPosition(), 1.0f, this);
        tweens.onComplete(walk, [this, success] {
            if (success) {
                HandleWin(nullptr);
                return;
            }
            level_kit::TickFail(giraffe);
            scene().tweens.start(giraffe, eng::TweenKind::MoveLocal, posGiraffeDefault, 1.0f, this);
        });
    }

    void HandleWin(eng::Node* currentObj) override {
        level_kit::TickWin(Fridge);
        Mn_Corotine::DelayFunc(this, 0.5f, [this] {
            if (giraffe) giraffe->setActive(false);
            if (Fridge) Fridge->setActive(false);
            if (finish) finish->setActive(true);
        });
        Level::HandleWin(currentObj);
    }
};

// On the fridge: scales it; every release sends the giraffe over.
class ObjHardLevel60 : public CheckClick {
public:
    ENG_TYPE_NAME(ObjHardLevel60)
    eng::Node* parentObj = nullptr;

    void onCreate() override { GetTransformParent(parentObj); }

    void HandleEndClick(eng::Node* currentObj) override {
        // The next scaling drag measures from where it starts, not from this one's end.
        CheckClickScaleFirst = false;
        if (!parentObj || !currentObj) return;
        eng::Node* up = node()->parent();
        if (auto* level = up ? up->get<HardLevel60>() : nullptr) level->CheckControllPos();
    }
};

ENG_REGISTER(HardLevel60);
ENG_REGISTER(ObjHardLevel60);
