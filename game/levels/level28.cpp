// Level 28: the man's sign says he is not rich; rub out the word that says so.
#include "engine/core/reflect.h"
#include "engine/core/scene.h"
#include "game/erase/mask_finger.h"
#include "game/framework/level.h"
#include "game/framework/level_kit.h"
#include "game/framework/utilities.h"

class Level28 : public Level {
public:
    ENG_TYPE_NAME(Level28)
    eng::Node* right = nullptr;        // erasable: the word to rub out
    eng::Node* left = nullptr;         // kept for the scene; the level does not use it
    eng::Node* homeless = nullptr;     // erasable
    eng::Node* businessMan = nullptr;  // shown once won
    eng::Node* posTick = nullptr;      // where both signs show

    void reflect(eng::FieldVisitor& v) override {
        Level::reflect(v);
        v.field("right", right);
        v.field("left", left);
        v.field("homeless", homeless);
        v.field("businessMan", businessMan);
        v.field("posTick", posTick);
    }

    void onUpdate() override { ShowMousePoint(); }
    void onDisable() override { ResetLevel(); }

    void ResetLevel() override {
        Level::ResetLevel();
        if (right) right->setActive(true);
        if (businessMan) businessMan->setActive(false);
        if (homeless) homeless->setActive(true);
        level_kit::Restore(right);
        level_kit::Restore(homeless);
    }

    void CheckToWin() {
        if (Mn_CheckTexture::CheckTexture_Removed(right, 30)) {
            HandleWin(nullptr);
            return;
        }
        level_kit::TickFail(posTick);
        level_kit::Restore(right);
        level_kit::Restore(homeless);
    }

    void HandleWin(eng::Node* currentObj) override {
        level_kit::TickWin(posTick);
        Mn_Corotine::DelayFunc(this, 0.5f, [this] {
            if (right) right->setActive(false);
            if (homeless) homeless->setActive(false);
            if (businessMan) businessMan->setActive(true);
        });
        Level::HandleWin(currentObj);
    }
};

class ObjLevel28 : public LevelObject<Level28, ReleaseGuard::LevelFound> {
public:
    ENG_TYPE_NAME(ObjLevel28)
};

ENG_REGISTER(Level28);
ENG_REGISTER(ObjLevel28);
