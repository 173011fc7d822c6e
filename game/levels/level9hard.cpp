// Level 9Hard: rub the snail's body away so its shell can roll to the finish.
#include "engine/core/anim.h"
#include "engine/core/reflect.h"
#include "engine/core/scene.h"
#include "engine/core/tween.h"
#include "game/erase/mask_finger.h"
#include "game/framework/level.h"
#include "game/framework/level_kit.h"
#include "game/framework/utilities.h"

// Checks how much of the snail's body has been erased and, on a win, rolls the shell to posEnd.
// CheckToWin either calls HandleWin or restores the body, so partial rubbing does not carry over
// to the next try. The roll is a world-space tween and an animation clip running side by side, and
// ResetLevel has to stop both before it puts the pieces back at the local positions stored in
// onCreate.
class Level9Hard : public Level {
public:
    ENG_TYPE_NAME(Level9Hard)
    eng::Node* snailBody = nullptr;
    eng::Node* snailShell = nullptr;
    eng::Node* posEnd = nullptr;
    eng::Vec3 snailBodyPos{0, 0, 0};
    eng::Vec3 snailShellPos{0, 0, 0};

    void onCreate() override {
        if (snailBody) snailBodyPos = snailBody->localPosition();
        if (snailShell) snailShellPos = snailShell->localPosition();
    }
    void onUpdate() override { ShowMousePoint(); }

    void CheckToWin() {
        if (Mn_CheckTexture::CheckTexture_Removed(snailBody, 90)) {
            HandleWin(nullptr);
            return;
        }
        level_kit::Restore(snailBody);
    }

    void HandleWin(eng::Node* currentObj) override {
        level_kit::TickWin(snailShell);
        Mn_Corotine::DelayFunc(this, 0.5f, [this] {
            if (!snailShell || !posEnd) return;
            auto* anim = snailShell->get<eng::Animation>();
            if (anim) anim->play("snailShell");
            auto& tweens = scene().tweens;
            // The target is read when the roll starts, 0.5 seconds after the win, so posEnd's
            // position at that moment counts.
            uint64_t id = tweens.start(snailShell, eng::TweenKind::MoveWorld, posEnd->position(), 1.0f, this);
            // The clip has no tie to the tween's length; this callback is what stops it on
            // arrival. The animation pointer may be null, hence the second test.
            tweens.onComplete(id, [anim] {
                if (anim) anim->setEnabled(false);
            });
        });
        Level::HandleWin(currentObj);
    }

    void ResetLevel() override {
        // A roll cut short by leaving the level would carry on and undo this reset: end it
        // here as the roll ends, with the animation off.
        if (snailShell && scene().tweens.killAll(snailShell) > 0)
            if (auto* anim = snailShell->get<eng::Animation>()) anim->setEnabled(false);
        // When the roll had already finished, no tween was left to kill and its completion
        // callback has switched the animation off.
        if (snailBody) snailBody->setLocalPosition(snailBodyPos);
        if (snailShell) snailShell->setLocalPosition(snailShellPos);
        level_kit::Restore(snailBody);
        // Restoring the position alone would leave the shell at whatever angle it had reached.
        if (snailShell) snailShell->setLocalRotation(0);
        Level::ResetLevel();
    }
    void onDisable() override { ResetLevel(); }

    void reflect(eng::FieldVisitor& v) override {
        Level::reflect(v);
        v.field("snailBody", snailBody);
        v.field("snailShell", snailShell);
        v.field("posEnd", posEnd);
    }
};

class ObjLevel9Hard : public LevelObject<Level9Hard, ReleaseGuard::LevelFound> {
public:
    ENG_TYPE_NAME(ObjLevel9Hard)
};

ENG_REGISTER(Level9Hard);
ENG_REGISTER(ObjLevel9Hard);
