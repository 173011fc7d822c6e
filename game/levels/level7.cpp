// Level 7: "Erase everything!" means the objects and the words of the question too.
#include "engine/core/reflect.h"
#include "engine/core/scene.h"
#include "game/erase/mask_finger.h"
#include "game/framework/level.h"
#include "game/framework/level_kit.h"
#include "game/framework/utilities.h"


// Two targets must be rubbed out, in either order and over as many strokes as needed, before the
// level is won. CheckToWin tests each unfinished target, hides it and sets its flag on success, or
// restores its mask on failure. The flags carry that progress from one check to the next, and
// ResetLevel clears them along with the masks and visibility. A win puts its tick at posTickWin,
// which comes from reflect, while the targets are found by child name in onCreate.
class Level7 : public Level {
public:
    ENG_TYPE_NAME(Level7)
    eng::Node* ObjectsDelete = nullptr;
    eng::Node* EraseEverythingText = nullptr;
    eng::Node* posTickWin = nullptr;
    // Each target, once rubbed out far enough, stays done until the level is reset.
    bool checkOjectsDelete = false;
    bool checkOjectEveryThing = false;

    void onCreate() override {
        Level::onCreate();
        ObjectsDelete = Get_Child_Obj::Get_Child(node(), "ObjectsDelete");
        // The lookup string is spelled differently from the field and has to match the child's
        // name.
        EraseEverythingText = Get_Child_Obj::Get_Child(node(), "EreaseEveryThing");
    }
    void onUpdate() override { ShowMousePoint(); }

    void CheckToWin() {
        if (!checkOjectsDelete) {
            if (Mn_CheckTexture::CheckTexture_Removed(ObjectsDelete, 75)) {
                ObjectsDelete->setActive(false);
                checkOjectsDelete = true;
            } else {
                // There is no return here, so the words are still tested in the same check even
                // when the objects fall short.
                level_kit::Restore(ObjectsDelete);
            }
        }
        if (!checkOjectEveryThing) {
            if (Mn_CheckTexture::CheckTexture_Removed(EraseEverythingText, 80)) {
                EraseEverythingText->setActive(false);
                checkOjectEveryThing = true;
            } else {
                level_kit::Restore(EraseEverythingText);
                return;
            }
        }
        // Reaching this line means the words are done, so only the objects' flag is left to ask
        // about. If the words go first, the win comes on the later check that finishes the
        // objects.
        if (checkOjectsDelete) HandleWin(nullptr);
    }

    void HandleWin(eng::Node* currentObj) override {
        level_kit::TickWin(posTickWin);
        Level::HandleWin(currentObj);
    }

    void ResetLevel() override {
        level_kit::Restore(ObjectsDelete);
        level_kit::Restore(EraseEverythingText);
        if (ObjectsDelete) ObjectsDelete->setActive(true);
        if (EraseEverythingText) EraseEverythingText->setActive(true);
        // Both flags must drop here, or the next attempt would skip the tests for targets that are
        // visible again.
        checkOjectsDelete = false;
        checkOjectEveryThing = false;
        Level::ResetLevel();
    }
    void onDisable() override { ResetLevel(); }

    void reflect(eng::FieldVisitor& v) override {
        Level::reflect(v);
        v.field("posTickWin", posTickWin);
    }
};

class ObjLevel7 : public LevelObject<Level7, ReleaseGuard::LevelFound> {
public:
    ENG_TYPE_NAME(ObjLevel7)
};

ENG_REGISTER(Level7);
ENG_REGISTER(ObjLevel7);
