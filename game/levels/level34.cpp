// Level 34: the ticking clock scares him; rub the clock away and he can smile again.
#include "engine/core/reflect.h"
#include "engine/core/scene.h"
#include "game/erase/mask_finger.h"
#include "game/framework/level.h"
#include "game/framework/level_kit.h"
#include "game/framework/utilities.h"

// Takes a win once enough of Time has been rubbed away, and half a second later puts happyPerson
// in place of Time and scaredPerson. CheckToWin judges the state of the mask and either hands over
// to HandleWin or undoes the rubbing. Disabling the level runs ResetLevel, which reverses both the
// rubbing and the swap, so the next visit starts from the first picture.
class Level34 : public Level {
public:
    ENG_TYPE_NAME(Level34)
    eng::Node* Time = nullptr;          // erasable
    eng::Node* scaredPerson = nullptr;  // erasable
    eng::Node* happyPerson = nullptr;

    void onUpdate() override { ShowMousePoint(); }
    void onDisable() override { ResetLevel(); }

    void ResetLevel() override {
        Level::ResetLevel();
        Restore(scaredPerson);
        Restore(Time);
        if (Time) Time->setActive(true);
        if (scaredPerson) scaredPerson->setActive(true);
        if (happyPerson) happyPerson->setActive(false);
    }

    void CheckToWin() {
        if (Mn_CheckTexture::CheckTexture_Removed(Time, 80)) {
            HandleWin(nullptr);
            return;
        }
        level_kit::TickFail(node());
        // Rubbing scaredPerson never counts towards the win, but it has to be undone too. Since
        // both masks are refilled here, progress does not carry over from one failed check to the
        // next.
        Restore(scaredPerson);
        Restore(Time);
    }

    void HandleWin(eng::Node* currentObj) override {
        level_kit::TickWin(node());
        // Only the swap waits 0.5 s; the base HandleWin below is called right away, while the old
        // picture is still showing.
        Mn_Corotine::DelayFunc(this, 0.5f, [this] {
            if (Time) Time->setActive(false);
            if (scaredPerson) scaredPerson->setActive(false);
            if (happyPerson) happyPerson->setActive(true);
        });
        Level::HandleWin(currentObj);
    }

    void reflect(eng::FieldVisitor& v) override {
        Level::reflect(v);
        v.field("Time", Time);
        v.field("scaredPerson", scaredPerson);
        v.field("happyPerson", happyPerson);
    }

private:
    static void Restore(eng::Node* n) {
        if (auto* m = level_kit::MaskOf(n)) m->ResetTexture();
    }
};

class ObjLevel34 : public LevelObject<Level34, ReleaseGuard::LevelFound> {
public:
    ENG_TYPE_NAME(ObjLevel34)
};

ENG_REGISTER(Level34);
ENG_REGISTER(ObjLevel34);
