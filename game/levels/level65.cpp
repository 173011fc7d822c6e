// Level 65: the dog's bone is taped up out of reach; cut the tape and it drops into the bowl.
#include "engine/core/anim.h"
#include "engine/core/reflect.h"
#include "engine/core/scene.h"
#include "engine/core/tween.h"
#include "game/erase/mask_finger.h"
#include "game/framework/level.h"
#include "game/framework/level_kit.h"
#include "game/framework/utilities.h"

class Level65 : public Level {
public:
    ENG_TYPE_NAME(Level65)
    eng::Node* dog = nullptr;          // erasable; rubbing it is a wrong attempt
    eng::Node* tape = nullptr;         // erasable; what holds the bone up
    eng::Node* bone = nullptr;
    eng::Node* bowl = nullptr;         // erasable; rubbing it is a wrong attempt
    eng::Node* endLevelDog = nullptr;  // the dog at its bowl, with "Dog_Anim"
    eng::Vec3 defaultPosBone{0, 0, 0};  // local
    eng::Vec3 defaultPosDog{0, 0, 0};   // local
    eng::Vec3 posDog{0, 0, 0};          // unused

    void onCreate() override {
        dog = Get_Child_Obj::Get_Child(node(), "dog");
        tape = Get_Child_Obj::Get_Child(node(), "tape");
        bone = Get_Child_Obj::Get_Child(node(), "bone");
        bowl = Get_Child_Obj::Get_Child(node(), "bowl");
        if (bone) defaultPosBone = bone->localPosition();
        if (dog) defaultPosDog = dog->localPosition();
    }

    void onUpdate() override { ShowMousePoint(); }
    void onDisable() override { ResetLevel(); }

    void ResetLevel() override {
        Level::ResetLevel();
        if (endLevelDog) {
            if (auto* anim = endLevelDog->get<eng::Animation>()) anim->stop();
            endLevelDog->setActive(false);
        }
        if (dog) dog->setActive(true);
        if (bone) {
            bone->setLocalPosition(defaultPosBone);
            scene().tweens.killAll(bone);
        }
        if (dog) dog->setLocalPosition(defaultPosDog);
        level_kit::Restore(tape);
    }

    // The tape is not given back: cuts add up over strokes. The dog and the bowl are.
    void CheckToWin() {
        if (Mn_CheckTexture::CheckTexture_Removed(tape, 20)) {
            HandleWin(nullptr);
            return;
        }
        level_kit::Restore(bowl);
        level_kit::Restore(dog);
    }

    void HandleWin(eng::Node* currentObj) override {
        level_kit::TickWin(bowl);
        Mn_Corotine::DelayFunc(this, 0.5f, [this] {
            if (dog) dog->setActive(false);
            if (endLevelDog) endLevelDog->setActive(true);
            if (!bone) return;
            const uint64_t fall = scene().tweens.start(bone, eng::TweenKind::MoveWorldY, {-1.5f, 0, 0}, 1.0f, this);
            scene().tweens.onComplete(fall, [this] {
                if (!endLevelDog) return;
                if (auto* anim = endLevelDog->get<eng::Animation>()) anim->play("Dog_Anim");
            });
        });
        Level::HandleWin(currentObj);
    }

    void reflect(eng::FieldVisitor& v) override {
        Level::reflect(v);
        v.field("endLevelDog", endLevelDog);
    }
};

class ObjLevel65 : public CheckClick {
public:
    ENG_TYPE_NAME(ObjLevel65)
    eng::Node* objParent = nullptr;

    void onCreate() override { GetTransformParent(objParent); }
    void HandleEndClick(eng::Node* /*currentObj*/) override {
        if (!objParent) return;
        if (auto* level = objParent->get<Level65>()) level->CheckToWin();
    }
};

ENG_REGISTER(Level65);
ENG_REGISTER(ObjLevel65);
