// Level 99: the lungs are sick of smoke; throw the cigarette right off the screen.
#include "engine/core/reflect.h"
#include "engine/core/scene.h"
#include "engine/core/tween.h"
#include "game/framework/level.h"
#include "game/framework/level_kit.h"
#include "game/framework/utilities.h"

// Decides on release whether the cigarette has left the screen sideways, then swaps the sick lungs
// for the healthy ones. CheckToWin works on the cigarette's screen position: past an edge it calls
// HandleWin, otherwise a released object that has moved glides home. Active and Deactive mirror
// each other, one run half a second after the win and the other on reset, so a node switched in
// one must be switched back in the other.
class Level99 : public Level {
public:
    ENG_TYPE_NAME(Level99)
    eng::Node* lungs_1 = nullptr;    // the healthy lungs, shown once won
    eng::Node* lungs_2 = nullptr;    // the sick lungs of the start
    eng::Node* cigarette = nullptr;
    eng::Vec3 cigaretteDefaultPos{0, 0, 0};  // local
    // The camera's half width in world units, compared as screen pixels: the cigarette's
    // centre must be that many pixels past an edge.
    float halfWidth = 0;

    void reflect(eng::FieldVisitor& v) override {
        Level::reflect(v);
        v.field("lungs_1", lungs_1);
        v.field("lungs_2", lungs_2);
        v.field("cigarette", cigarette);
    }

    void onCreate() override {
        Level::onCreate();
        if (cigarette) cigaretteDefaultPos = cigarette->localPosition();
    }

    void onUpdate() override { ShowMousePoint(); }
    void onDisable() override { ResetLevel(); }

    void ResetLevel() override {
        Level::ResetLevel();
        Deactive();
        if (cigarette) cigarette->setLocalPosition(cigaretteDefaultPos);
    }

    void CheckToWin(eng::Node* currentObj, eng::Vec3 defaultPos) {
        if (!cigarette || !currentObj) return;
        const eng::Camera& cam = scene().camera;
        halfWidth = cam.aspect() * cam.orthographicSize;
        const float x = cam.worldToScreen(cigarette->position()).x;
        // Only x is tested, so leaving by the top or bottom does not win. With aspect 0.5,
        // orthographic size 5 and a screen 1000 pixels wide, halfWidth is 2.5 and x must be above
        // 1002.5 or below -2.5.
        if (x > cam.screenSize.x + halfWidth || x < -halfWidth) {
            HandleWin(currentObj);
            return;
        }
        const eng::Vec3 d = currentObj->localPosition() - defaultPos;
        // The length is squared, so the limit is 0.00001 units: an object let go where it started
        // ends here, with no fail tick, tween or vibration.
        if (d.x * d.x + d.y * d.y + d.z * d.z < 1e-10f) return;
        level_kit::TickFail(currentObj);
        scene().tweens.start(currentObj, eng::TweenKind::MoveLocal, defaultPos, 0.5f, this);
        Vibrate();
    }

    void HandleWin(eng::Node* currentObj) override {
        // The tick goes on the sick lungs because they stay visible until Active runs.
        level_kit::TickWin(lungs_2);
        Mn_Corotine::DelayFunc(this, 0.5f, [this] { Active(); });
        Level::HandleWin(currentObj);
    }

    void Active() {
        if (cigarette) cigarette->setActive(false);
        if (lungs_1) lungs_1->setActive(true);
        if (lungs_2) lungs_2->setActive(false);
    }
    void Deactive() {
        if (cigarette) cigarette->setActive(true);
        if (lungs_1) lungs_1->setActive(false);
        if (lungs_2) lungs_2->setActive(true);
    }
};

class ObjLevel99 : public DropObject<Level99, ReleaseGuard::LevelFoundAndOwnNode> {
public:
    ENG_TYPE_NAME(ObjLevel99)
};

ENG_REGISTER(Level99);
ENG_REGISTER(ObjLevel99);
