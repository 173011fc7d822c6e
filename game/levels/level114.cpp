// Level 114: the monkey cannot walk or jump up to his banana; hand it to him.
#include "engine/core/scene.h"
#include "engine/core/tween.h"
#include "game/framework/level.h"
#include "game/framework/level_kit.h"
#include "game/framework/minion_walker.h"
#include "game/framework/utilities.h"

// The walker of this level: its steps stay between local X 0.1 and 3; past either, it glides
// home.
class MinionMovement : public MinionWalker {
public:
    ENG_TYPE_NAME(MinionMovement)

    void MinionMove() override {
        // The bound is tested after the step, and only the low one, since this direction lowers X;
        // MoveMinionBack tests the high one. A node at exactly 0.1 already goes home.
        Step(-1);
        if (node()->localPosition().x <= 0.1f)
            scene().tweens.start(node(), eng::TweenKind::MoveLocal, defaultPos, 0.5f, this);
    }

    void MoveMinionBack() override {
        Step(1);
        if (node()->localPosition().x >= 3)
            scene().tweens.start(node(), eng::TweenKind::MoveLocal, defaultPos, 0.5f, this);
    }
};

// Decides the win by how near banana and minion are, wherever each of them has got to, and hides
// both before finishMinion appears.
class Level114 : public Level {
public:
    ENG_TYPE_NAME(Level114)
    eng::Node* buttonControl = nullptr;  // the three buttons
    eng::Node* finishMinion = nullptr;   // the monkey with his banana
    eng::Node* minion = nullptr;
    eng::Node* banana = nullptr;
    float disCheck = 0.3f;               // world units between banana and minion that still count
    eng::Vec3 minionDefaultPos{0, 0, 0}, bananaDefaultPos{0, 0, 0};  // local

    void reflect(eng::FieldVisitor& v) override {
        Level::reflect(v);
        v.field("buttonControl", buttonControl);
        v.field("finishMinion", finishMinion);
        v.field("minion", minion);
        v.field("banana", banana);
        v.field("disCheck", disCheck);
    }

    void onCreate() override {
        // Both start positions must be read before anything moves, because ResetLevel and the
        // glide after a miss write them back.
        if (minion) minionDefaultPos = minion->localPosition();
        if (banana) bananaDefaultPos = banana->localPosition();
    }

    void onUpdate() override { ShowMousePoint(); }
    void onDisable() override { ResetLevel(); }

    void ResetLevel() override {
        Level::ResetLevel();
        if (buttonControl) buttonControl->setActive(true);
        if (minion) minion->setActive(true);
        if (banana) banana->setActive(true);
        if (finishMinion) finishMinion->setActive(false);
        // The minion may have walked before the reset, so its position is restored as well as its
        // visibility.
        if (minion) minion->setLocalPosition(minionDefaultPos);
        if (banana) banana->setLocalPosition(bananaDefaultPos);
    }

    void CheckToWin() {
        if (!banana || !minion) return;
        // Measured from the minion's present place, so walking him changes where the banana must
        // be dropped. With the default 0.3, a gap of 0.25 wins and one of 0.4 does not.
        if (StaticFunction::GetDistanceByMagnitude(banana, minion) <= disCheck) {
            HandleWin(nullptr);
            return;
        }
        eng::Vec3 d = banana->localPosition() - bananaDefaultPos;
        // A banana less than about 0.00001 units from its start counts as unmoved (the squared
        // length is compared, hence 1e-10), so a plain tap gives no fail tick and starts no tween.
        // The win test comes first and is not affected by this.
        if (d.x * d.x + d.y * d.y + d.z * d.z < 1e-10f) return;
        level_kit::TickFail(banana);
        // Only the banana returns; the minion stays where he walked to.
        scene().tweens.start(banana, eng::TweenKind::MoveLocal, bananaDefaultPos, 0.5f, this);
    }

    void HandleWin(eng::Node* currentObj) override {
        level_kit::TickWin(minion);
        // Two delays in a row: the buttons, minion and banana go at 0.5 s, and finishMinion comes
        // 0.2 s later, about 0.7 s after the win. The base HandleWin is called without waiting for
        // either.
        Mn_Corotine::DelayFunc(this, 0.5f, [this] {
            if (buttonControl) buttonControl->setActive(false);
            if (minion) minion->setActive(false);
            if (banana) banana->setActive(false);
            Mn_Corotine::DelayFunc(this, 0.2f, [this] {
                if (finishMinion) finishMinion->setActive(true);
            });
        });
        Level::HandleWin(currentObj);
    }
};

// Adds nothing of its own: the handling comes from LevelObject, set up by the level type and the
// guard given here.
class ObjLevel114 : public LevelObject<Level114, ReleaseGuard::LevelFoundAndCurrentObj> {
public:
    ENG_TYPE_NAME(ObjLevel114)
};

ENG_REGISTER(MinionMovement);
ENG_REGISTER(Level114);
ENG_REGISTER(ObjLevel114);
