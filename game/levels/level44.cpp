// Level 44: the TV is far too loud; rub the whole screen off and the room goes quiet.
#include "engine/core/reflect.h"
#include "engine/core/scene.h"
#include "game/erase/mask_finger.h"
#include "game/framework/level.h"
#include "game/framework/level_kit.h"
#include "game/framework/utilities.h"

// Decides the level from how much of Screen is gone when a stroke is released. ObjLevel44 looks up
// its parent in onCreate and passes each release it handles to CheckToWin on the Level44 there,
// which either goes on to HandleWin or puts both erasable sprites back. HandleWin swaps in the
// quiet room after a delay; ResetLevel, which also runs on disable, undoes that swap.
class Level44 : public Level {
public:
    ENG_TYPE_NAME(Level44)
    eng::Node* Screen = nullptr;       // erasable
    eng::Node* person = nullptr;       // erasable: the singer on the screen
    eng::Node* TV_1 = nullptr;
    eng::Node* micro = nullptr;
    eng::Node* finishLevel = nullptr;  // the quiet room shown once won
    eng::Node* posEnd = nullptr;       // where the win tick goes

    void onUpdate() override { ShowMousePoint(); }
    void onDisable() override { ResetLevel(); }

    void CheckToWin() {
        if (Mn_CheckTexture::CheckTexture_Removed(Screen, 85)) {
            HandleWin(nullptr);
            return;
        }
        // A miss shows no sign and loses the progress, so strokes do not add up across releases.
        // The singer comes back too, although the check reads Screen alone.
        level_kit::Restore(Screen);
        level_kit::Restore(person);
    }

    void HandleWin(eng::Node* currentObj) override {
        level_kit::TickWin(posEnd);
        // Only the swap waits half a second, leaving the tick on view over the old picture first;
        // Level::HandleWin below runs without waiting for it.
        Mn_Corotine::DelayFunc(this, 0.5f, [this] {
            for (eng::Node* n : {micro, Screen, person, TV_1})
                if (n) n->setActive(false);
            if (finishLevel) finishLevel->setActive(true);
        });
        Level::HandleWin(currentObj);
    }

    void ResetLevel() override {
        Level::ResetLevel();
        for (eng::Node* n : {micro, Screen, person, TV_1})
            if (n) n->setActive(true);
        if (finishLevel) finishLevel->setActive(false);
        level_kit::Restore(Screen);
        level_kit::Restore(person);
    }

    void reflect(eng::FieldVisitor& v) override {
        Level::reflect(v);
        v.field("Screen", Screen);
        v.field("person", person);
        v.field("TV_1", TV_1);
        v.field("micro", micro);
        v.field("finishLevel", finishLevel);
        v.field("posEnd", posEnd);
    }
};

class ObjLevel44 : public CheckClick {
public:
    ENG_TYPE_NAME(ObjLevel44)
    eng::Node* objParent = nullptr;

    void onCreate() override { GetTransformParent(objParent); }

    // The released node is ignored, so Screen is checked whichever node the release names.
    void HandleEndClick(eng::Node* /*currentObj*/) override {
        if (!objParent) return;
        if (auto* level = objParent->get<Level44>()) level->CheckToWin();
    }
};

ENG_REGISTER(Level44);
ENG_REGISTER(ObjLevel44);
