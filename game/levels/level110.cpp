// Level 110: the ice cream is frozen hard; bring the sun down to soften it.
#include "engine/core/scene.h"
#include "engine/core/tween.h"
#include "game/framework/level.h"
#include "game/framework/level_kit.h"
#include "game/framework/utilities.h"

class Level110 : public Level {
public:
    ENG_TYPE_NAME(Level110)
    eng::Node* Sun = nullptr;
    eng::Node* IceCream = nullptr;
    eng::Node* IceCreamTop = nullptr;       // the hard scoop, hidden once it melts
    eng::Node* posIceCream = nullptr;       // where the sun has to be
    eng::Node* finishIceCream = nullptr;    // the melted scoop
    float disCheckIceCream = 1;             // world units from posIceCream that still count
    eng::Vec3 posSunDefault{0, 0, 0};       // local

    void reflect(eng::FieldVisitor& v) override {
        Level::reflect(v);
        v.field("posIceCream", posIceCream);
        v.field("finishIceCream", finishIceCream);
        v.field("disCheckIceCream", disCheckIceCream);
    }

    void onCreate() override {
        Sun = Get_Child_Obj::Get_Child(node(), "Sun");
        IceCream = Get_Child_Obj::Get_Child(node(), "IceCream");
        IceCreamTop = Get_Child_Obj::Get_Child(node(), "IceCreamTop");
        if (Sun) posSunDefault = Sun->localPosition();
    }

    void onUpdate() override { ShowMousePoint(); }
    void onDisable() override { ResetLevel(); }

    void ResetLevel() override {
        Level::ResetLevel();
        if (finishIceCream) finishIceCream->setActive(false);
        if (IceCreamTop) IceCreamTop->setActive(true);
        if (Sun) {
            Sun->setActive(true);
            Sun->setLocalPosition(posSunDefault);
        }
    }

    void CheckToWin() {
        if (!Sun || !posIceCream) return;
        if (StaticFunction::GetDistanceByMagnitude(Sun, posIceCream) <= disCheckIceCream) {
            HandleWin(nullptr);
            return;
        }
        // A sun that never left its place has nothing to glide back from.
        eng::Vec3 d = Sun->localPosition() - posSunDefault;
        if (d.x * d.x + d.y * d.y + d.z * d.z < 1e-10f) return;
        level_kit::TickFail(Sun);
        scene().tweens.start(Sun, eng::TweenKind::MoveLocal, posSunDefault, 0.5f, this);
    }

    void HandleWin(eng::Node* currentObj) override {
        level_kit::TickWin(IceCream);
        Mn_Corotine::DelayFunc(this, 0.5f, [this] {
            if (IceCreamTop) IceCreamTop->setActive(false);
            if (finishIceCream) finishIceCream->setActive(true);
        });
        Level::HandleWin(currentObj);
    }
};

class ObjLevel110 : public LevelObject<Level110, ReleaseGuard::LevelFoundAndCurrentObj> {
public:
    ENG_TYPE_NAME(ObjLevel110)
};

ENG_REGISTER(Level110);
ENG_REGISTER(ObjLevel110);
