// Level 138: a strike needs a bigger ball; grow it, then send it down the lane.
#include "engine/core/reflect.h"
#include "engine/core/scene.h"
#include "engine/core/tween.h"
#include "game/framework/level.h"
#include "game/framework/level_kit.h"
#include "game/framework/utilities.h"

class Level138 : public Level {
public:
    ENG_TYPE_NAME(Level138)
    eng::Node* Ball = nullptr;
    eng::Node* posMoveBall = nullptr;    // "PosMoveBall": where the ball rolls to
    eng::Node* BowlingParent = nullptr;  // the pins
    eng::Node* backGround = nullptr;     // "BowlingRoad": the lane the player releases
    eng::Vec3 posBallDefault{0, 0, 0};   // local
    float scaleDefault = 0.2f;
    float scaleWin = 0.45f;              // smallest ball, in X and Y, that knocks every pin down
    bool winCheck = false;               // the last throw won

    void reflect(eng::FieldVisitor& v) override {
        Level::reflect(v);
        v.field("scaleDefault", scaleDefault);
        v.field("scaleWin", scaleWin);
    }

    void onCreate() override {
        Ball = Get_Child_Obj::Get_Child(node(), "Ball");
        posMoveBall = Get_Child_Obj::Get_Child(node(), "PosMoveBall");
        BowlingParent = Get_Child_Obj::Get_Child(node(), "BowlingParent");
        backGround = Get_Child_Obj::Get_Child(node(), "BowlingRoad");
        if (Ball) {
            Ball->setLocalScale({scaleDefault, scaleDefault, scaleDefault});
            posBallDefault = Ball->localPosition();
        }
    }

    void onDisable() override { ResetLevel(); }

    // Deliberately skips the base reset.
    void ResetLevel() override {
        if (Ball) {
            Ball->setLocalPosition(posBallDefault);
            Ball->setLocalScale({scaleDefault, scaleDefault, scaleDefault});
            Ball->setActive(true);
        }
        if (BowlingParent)
            for (eng::Node* pin : BowlingParent->children()) pin->setLocalRotation(0);
        winCheck = false;
    }

    // A throw: the verdict at 0.6 s, the ball gone at 1.2 s, a lost throw reset at 1.7 s.
    void CheckControllPos(eng::Node* released) {
        if (!released || !backGround || released->name != backGround->name) return;
        Mn_Corotine::DelayFunc(this, 0.6f, [this] {
            if (!Ball) return;
            const eng::Vec3 s = Ball->localScale();
            if (s.x >= scaleWin && s.y >= scaleWin) {
                winCheck = true;
                HandleWin(nullptr);
            } else {
                level_kit::TickFail(posMoveBall);
                Handle_Fall_Ball_Half();
            }
        });
        if (!Ball || !posMoveBall) return;
        auto& tweens = scene().tweens;
        const uint64_t roll = tweens.start(Ball, eng::TweenKind::MoveWorld, posMoveBall->position(), 1.2f, this);
        tweens.onComplete(roll, [this] {
            if (Ball) Ball->setActive(false);
            if (!winCheck) Mn_Corotine::DelayFunc(this, 0.5f, [this] { ResetLevel(); });
        });
    }

    // A small ball leaves the last five pins standing.
    void Handle_Fall_Ball_Half() {
        if (!BowlingParent) return;
        const int fall = BowlingParent->childCount() - 5;
        for (int i = 0; i < fall; ++i) Topple(BowlingParent->child(i));
    }

    void Handle_Fall_Ball_All() {
        if (!BowlingParent) return;
        for (eng::Node* pin : BowlingParent->children()) Topple(pin);
    }

    void HandleWin(eng::Node* currentObj) override {
        level_kit::TickWin(posMoveBall);
        Handle_Fall_Ball_All();
        Level::HandleWin(currentObj);
    }

private:
    void Topple(eng::Node* pin) { scene().tweens.start(pin, eng::TweenKind::RotateLocal, {-70, 0, 0}, 1.0f, this); }
};

// On the lane and on the ball; the level is the direct parent of its node.
class ObjLevel138 : public CheckClick {
public:
    ENG_TYPE_NAME(ObjLevel138)

    void HandleEndClick(eng::Node* currentObj) override {
        // Each scale drag starts from its own first held frame.
        CheckClickScaleFirst = false;
        if (!currentObj || currentObj->name != node()->name) return;
        eng::Node* up = node()->parent();
        if (auto* level = up ? up->get<Level138>() : nullptr) level->CheckControllPos(node());
    }
};

ENG_REGISTER(Level138);
ENG_REGISTER(ObjLevel138);
