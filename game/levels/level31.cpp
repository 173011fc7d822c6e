// Level 31: a pile of rubbish stands between the baby turtle and the sea.
#include "engine/core/reflect.h"
#include "engine/core/scene.h"
#include "game/erase/mask_finger.h"
#include "game/framework/level.h"
#include "game/framework/level_kit.h"
#include "game/framework/utilities.h"

class Level31 : public Level {
public:
    ENG_TYPE_NAME(Level31)
    eng::Node* ObjectsDelete = nullptr;  // erasable: the rubbish
    eng::Node* turtle = nullptr;         // erasable, a trap
    eng::Node* turtleAnim = nullptr;     // the turtle in the sea, shown once won
    eng::Vec3 DefaultPos{0, 0, 0};       // of `turtleAnim`, local
    // Kept for the scene; the level does not use them.
    eng::Node* pos = nullptr;
    eng::Node* turtlePos = nullptr;
    float percent = 0;

    void reflect(eng::FieldVisitor& v) override {
        Level::reflect(v);
        v.field("ObjectsDelete", ObjectsDelete);
        v.field("turtle", turtle);
        v.field("turtleAnim", turtleAnim);
        v.field("pos", pos);
        v.field("turtlePos", turtlePos);
        v.field("percent", percent);
    }

    void onCreate() override {
        if (turtleAnim) DefaultPos = turtleAnim->localPosition();
    }

    void onUpdate() override { ShowMousePoint(); }
    void onDisable() override { ResetLevel(); }

    void ResetLevel() override {
        Level::ResetLevel();
        if (turtle) turtle->setActive(true);
        if (turtleAnim) turtleAnim->setActive(false);
        if (ObjectsDelete) ObjectsDelete->setActive(true);
        if (turtleAnim) turtleAnim->setLocalPosition(DefaultPos);
        level_kit::Restore(ObjectsDelete);
    }

    void CheckToWin() {
        if (Mn_CheckTexture::CheckTexture_Removed(ObjectsDelete, 90)) {
            HandleWin(nullptr);
            return;
        }
        // No sign: the rubbish is simply back.
        level_kit::Restore(turtle);
        level_kit::Restore(ObjectsDelete);
    }

    void HandleWin(eng::Node* currentObj) override {
        level_kit::TickWin(node());
        Mn_Corotine::DelayFunc(this, 0.5f, [this] {
            if (turtle) turtle->setActive(false);
            if (turtleAnim) turtleAnim->setActive(true);
            if (ObjectsDelete) ObjectsDelete->setActive(false);
        });
        Level::HandleWin(currentObj);
    }
};

class ObjLevel31 : public LevelObject<Level31, ReleaseGuard::LevelFound> {
public:
    ENG_TYPE_NAME(ObjLevel31)
};

ENG_REGISTER(Level31);
ENG_REGISTER(ObjLevel31);
