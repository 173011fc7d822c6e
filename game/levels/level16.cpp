// Level 16: save the turtle from the bird: rub its body away and it hides in its shell.
#include "engine/core/reflect.h"
#include "engine/core/scene.h"
#include "game/framework/level.h"
#include "game/framework/level_kit.h"
#include "game/framework/utilities.h"

// Runs a rubbing puzzle in which only the turtle's body decides. CheckToWin measures that one
// texture and either passes to HandleWin, which hides the body half a second later, or marks a
// failure and restores both erasable nodes. ResetLevel undoes either outcome and also runs on
// disable, so a later visit starts with whole pictures.
class Level16 : public Level {
public:
    ENG_TYPE_NAME(Level16)
    eng::Node* turtleBody = nullptr;  // erasable, the one tested
    eng::Node* bigBird = nullptr;     // erasable
    eng::Node* turtleShell = nullptr;

    void onUpdate() override { ShowMousePoint(); }
    void onDisable() override { ResetLevel(); }

    // With 60 percent of the body rubbed the check fails and both pictures come back, so the next
    // stroke starts from nothing. Rubbing bigBird never counts towards the win.
    void CheckToWin() {
        if (Mn_CheckTexture::CheckTexture_Removed(turtleBody, 80)) {
            HandleWin(nullptr);
            return;
        }
        level_kit::TickFail(turtleShell);
        level_kit::Restore(turtleBody);
        level_kit::Restore(bigBird);
    }

    void HandleWin(eng::Node* currentObj) override {
        level_kit::TickWin(turtleShell);
        Mn_Corotine::DelayFunc(this, 0.5f, [this] {
            if (turtleBody) turtleBody->setActive(false);
        });
        Level::HandleWin(currentObj);
    }

    void ResetLevel() override {
        level_kit::Restore(turtleBody);
        level_kit::Restore(bigBird);
        if (turtleBody) turtleBody->setActive(true);
        Level::ResetLevel();
    }

    // No node is looked up by name in this class, so these keys are how the scene fills the three
    // pointers.
    void reflect(eng::FieldVisitor& v) override {
        Level::reflect(v);
        v.field("turtleBody", turtleBody);
        v.field("bigBird", bigBird);
        v.field("turtleShell", turtleShell);
    }
};

class ObjLevel16 : public LevelObject<Level16, ReleaseGuard::LevelFoundAndCurrentObj> {
public:
    ENG_TYPE_NAME(ObjLevel16)
};

ENG_REGISTER(Level16);
ENG_REGISTER(ObjLevel16);
