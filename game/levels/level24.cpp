// Level 24: of all the pencils only the stub in the sharpener is the shortest.
#include <vector>

#include "engine/core/reflect.h"
#include "engine/core/scene.h"
#include "game/erase/mask_finger.h"
#include "game/framework/level.h"
#include "game/framework/level_kit.h"
#include "game/framework/utilities.h"

// Judges a list of erasable pencils by its first entry alone. CheckToWin measures that entry and
// goes on to HandleWin, which replaces the whole desk with the winning picture, or marks a failure
// on the desk and repairs the pencils. ResetLevel puts the desk back and repairs them too, so both
// paths share RestorePencils.
class Level24 : public Level {
public:
    ENG_TYPE_NAME(Level24)
    std::vector<eng::Node*> listPencils;  // erasable; only the first one decides
    eng::Node* penCil = nullptr;          // the desk with every pencil on it
    eng::Node* pencilWin = nullptr;

    void onUpdate() override { ShowMousePoint(); }
    void onDisable() override { ResetLevel(); }

    void ResetLevel() override {
        Level::ResetLevel();
        RestorePencils();
        if (penCil) penCil->setActive(true);
        if (pencilWin) pencilWin->setActive(false);
    }

    void CheckToWin() {
        // The order of listPencils in the scene is part of the puzzle: the stub must come first,
        // and sorting or inserting ahead of it changes the answer. An empty list is guarded
        // because front() on an empty vector is undefined.
        eng::Node* shortest = listPencils.empty() ? nullptr : listPencils.front();
        if (Mn_CheckTexture::CheckTexture_Removed(shortest, 90)) {
            HandleWin(nullptr);
            return;
        }
        level_kit::TickFail(penCil);
        RestorePencils();
    }

    void HandleWin(eng::Node* currentObj) override {
        level_kit::TickWin(listPencils.empty() ? nullptr : listPencils.front());
        Mn_Corotine::DelayFunc(this, 0.1f, [this] {
            // The desk carries the pencils, so hiding this one node takes them all off the screen
            // without touching their own flags.
            if (penCil) penCil->setActive(false);
            if (pencilWin) pencilWin->setActive(true);
        });
        Level::HandleWin(currentObj);
    }

    void reflect(eng::FieldVisitor& v) override {
        Level::reflect(v);
        v.field("listPencils", listPencils);
        v.field("penCil", penCil);
        v.field("pencilWin", pencilWin);
    }

private:
    // One stroke can cross several pencils, so the whole list is repaired, not just the entry that
    // was tested.
    void RestorePencils() {
        for (eng::Node* p : listPencils) level_kit::Restore(p);
    }
};

class ObjLevel24 : public LevelObject<Level24, ReleaseGuard::LevelFoundAndCurrentObj> {
public:
    ENG_TYPE_NAME(ObjLevel24)
};

ENG_REGISTER(Level24);
ENG_REGISTER(ObjLevel24);
