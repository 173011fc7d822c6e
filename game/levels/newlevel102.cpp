// New level 102: the baby has the car key and will not let go; swap it for a sweet.
#include "engine/core/reflect.h"
#include "engine/core/scene.h"
#include "engine/core/tween.h"
#include "game/framework/level.h"
#include "game/framework/level_kit.h"
#include "game/framework/utilities.h"

class NewLevel102 : public Level {
public:
    ENG_TYPE_NAME(NewLevel102)
    eng::Node* fnLvl = nullptr;     // the baby with the sweet
    eng::Node* fnLvl1 = nullptr;    // ... once the key has dropped
    eng::Node* emBe = nullptr;      // the baby holding on
    eng::Node* keo = nullptr;       // the sweet
    eng::Node* chiaKhoa = nullptr;  // the key
    float disCheck = 1;             // world units between sweet and baby that still count
    eng::Vec3 keoDfPos{0, 0, 0};    // of `keo`, local

    void reflect(eng::FieldVisitor& v) override {
        Level::reflect(v);
        v.field("fnLvl", fnLvl);
        v.field("fnLvl1", fnLvl1);
        v.field("emBe", emBe);
        v.field("keo", keo);
        v.field("chiaKhoa", chiaKhoa);
        v.field("disCheck", disCheck);
    }

    void onCreate() override {
        resetWhenReplayed = true;
        if (keo) keoDfPos = keo->localPosition();
        if (chiaKhoa) keyDfPos_ = chiaKhoa->localPosition();
    }

    void onUpdate() override { ShowMousePoint(); }

    void ResetLevel() override {
        if (fnLvl) fnLvl->setActive(false);
        if (emBe) emBe->setActive(true);
        if (fnLvl1) fnLvl1->setActive(false);
        if (keo) keo->setLocalPosition(keoDfPos);
        // The key falls only in the win; it goes back into the baby's hand with the rest.
        if (chiaKhoa) {
            scene().tweens.killAll(chiaKhoa);
            chiaKhoa->setLocalPosition(keyDfPos_);
        }
        Level::ResetLevel();
    }

    void CheckToWin(eng::Node* obj, eng::Vec3 dfPos) {
        if (!obj) return;
        if (keo && emBe && StaticFunction::GetDistanceByMagnitude(keo, emBe) <= disCheck) {
            HandleWin(obj);
            return;
        }
        eng::Vec3 d = obj->localPosition() - dfPos;
        if (d.x * d.x + d.y * d.y + d.z * d.z < 1e-10f) return;
        // Unowned: the level is not reset when it is left, so the way home is finished even then.
        scene().tweens.start(obj, eng::TweenKind::MoveLocal, dfPos, 0.5f);
        level_kit::TickFail(obj);
        Vibrate();
    }

    void HandleWin(eng::Node* currentObj) override {
        level_kit::TickWin(fnLvl);
        Level::HandleWin(currentObj);
        Mn_Corotine::DelayFunc(this, 0.5f, [this] {
            if (emBe) emBe->setActive(false);
            if (fnLvl) fnLvl->setActive(true);
            if (keo) keo->setLocalPosition({-324.391f, -1189.836f, 0});
            Mn_Corotine::DelayFunc(this, 0.5f, [this] {
                if (!chiaKhoa) return;
                // A one-axis tween carries its value in x.
                uint64_t fall = scene().tweens.start(chiaKhoa, eng::TweenKind::MoveWorldY, {-2.8f, 0, 0}, 0.5f, this);
                scene().tweens.onComplete(fall, [this] {
                    if (fnLvl) fnLvl->setActive(false);
                    if (fnLvl1) fnLvl1->setActive(true);
                });
            });
        });
    }

private:
    eng::Vec3 keyDfPos_{0, 0, 0};
};

class NewObjLevel102 : public CheckClick {
public:
    ENG_TYPE_NAME(NewObjLevel102)
    eng::Node* parentObj = nullptr;
    eng::Vec3 dfPos{0, 0, 0};  // own, local

    void onCreate() override {
        CheckClick::onCreate();
        dfPos = node()->localPosition();
        GetTransformParent(parentObj);
    }

    void HandleEndClick(eng::Node* currentObj) override {
        if (!currentObj || !parentObj || currentObj->name != node()->name) return;
        if (auto* level = parentObj->get<NewLevel102>()) level->CheckToWin(node(), dfPos);
    }
};

ENG_REGISTER(NewLevel102);
ENG_REGISTER(NewObjLevel102);
