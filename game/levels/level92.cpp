// Level 92: an alien is hiding in the sky; the flying saucer is only a decoy, the alien sits
// behind the cloud.
#include "engine/core/reflect.h"
#include "engine/core/scene.h"
#include "engine/core/tween.h"
#include "game/framework/level.h"
#include "game/framework/level_kit.h"
#include "game/framework/utilities.h"

// The usual vector equality: squared distance below 1e-10.
static bool SamePos(eng::Vec3 a, eng::Vec3 b) {
    const eng::Vec3 d = a - b;
    return d.x * d.x + d.y * d.y + d.z * d.z < 1e-10f;
}

class Level92 : public Level {
public:
    ENG_TYPE_NAME(Level92)
    eng::Node* endObj = nullptr;     // shown once won; the win tick shows here
    eng::Node* alien = nullptr;      // drops to the ground once found
    eng::Node* cloud = nullptr;      // the alien's hiding place
    eng::Node* UFOAppear = nullptr;  // hidden once won
    float disCheck = 0.4f;           // world units the cloud must be moved from its start
    eng::Vec3 alienDefaultPos{0, 0, 0};  // local
    eng::Vec3 cloudDefaultPos{0, 0, 0};  // local

    void reflect(eng::FieldVisitor& v) override {
        Level::reflect(v);
        v.field("endObj", endObj);
        v.field("alien", alien);
        v.field("cloud", cloud);
        v.field("UFOAppear", UFOAppear);
        v.field("disCheck", disCheck);
    }

    void onCreate() override {
        Level::onCreate();
        if (alien) alienDefaultPos = alien->localPosition();
        if (cloud) cloudDefaultPos = cloud->localPosition();
    }

    void onUpdate() override { ShowMousePoint(); }
    void onDisable() override { ResetLevel(); }

    void ResetLevel() override {
        Level::ResetLevel();
        if (cloud) {
            cloud->setLocalPosition(cloudDefaultPos);
            cloud->setActive(true);
        }
        if (alien) alien->setLocalPosition(alienDefaultPos);
        if (endObj) endObj->setActive(false);
        if (UFOAppear) UFOAppear->setActive(true);
        if (alien) scene().tweens.killAll(alien);
    }

    // Whichever draggable was let go, the cloud moved far enough from its start wins.
    void CheckToWin(eng::Node* currentObj, eng::Vec3 defaultPos) {
        if (!cloud) return;
        if (eng::distance(cloud->localPosition(), cloudDefaultPos) >= disCheck) {
            HandleWin(currentObj);
            return;
        }
        if (!currentObj || SamePos(currentObj->localPosition(), defaultPos)) return;
        level_kit::TickFail(currentObj);
        scene().tweens.start(currentObj, eng::TweenKind::MoveLocal, defaultPos, 0.5f, this);
    }

    void HandleWin(eng::Node* currentObj) override {
        level_kit::TickWin(endObj);
        Mn_Corotine::DelayFunc(this, 0.5f, [this] {
            if (cloud) cloud->setActive(false);
            if (endObj) endObj->setActive(true);
            if (UFOAppear) UFOAppear->setActive(false);
            if (alien) scene().tweens.start(alien, eng::TweenKind::MoveWorldY, {-1.5f, 0, 0}, 1.0f, this);
        });
        Level::HandleWin(currentObj);
    }
};

class ObjLevel92 : public DropObject<Level92, ReleaseGuard::LevelFoundAndOwnNode> {
public:
    ENG_TYPE_NAME(ObjLevel92)
};

ENG_REGISTER(Level92);
ENG_REGISTER(ObjLevel92);
