// Level 13: the kitten hides in the treetop. Strokes add up: nothing comes back between them.
#include "engine/core/reflect.h"
#include "engine/core/scene.h"
#include "game/framework/level.h"
#include "game/framework/level_kit.h"
#include "game/framework/utilities.h"

class Level13 : public Level {
public:
    ENG_TYPE_NAME(Level13)
    eng::Node* tanCay = nullptr;  // erasable treetop; carries ObjLevel13
    eng::Node* posTick = nullptr;

    void onUpdate() override { ShowMousePoint(); }
    void onDisable() override { ResetLevel(); }

    // No CheckToWin: the treetop's own script decides and calls this.
    void HandleWin(eng::Node* currentObj) override {
        level_kit::TickWin(posTick);
        Mn_Corotine::DelayFunc(this, 0.5f, [this] {
            if (tanCay) tanCay->setActive(false);
        });
        Level::HandleWin(currentObj);
    }

    void ResetLevel() override {
        level_kit::Restore(tanCay);
        if (tanCay) tanCay->setActive(true);
        Level::ResetLevel();
    }

    void reflect(eng::FieldVisitor& v) override {
        Level::reflect(v);
        v.field("tanCay", tanCay);
        v.field("posTick", posTick);
    }
};

// Sits on the treetop, two levels below the level node.
class ObjLevel13 : public CheckClick {
public:
    ENG_TYPE_NAME(ObjLevel13)
    eng::Node* parentObj = nullptr;

    void onCreate() override {
        eng::Node* up = node()->parent();
        parentObj = up ? up->parent() : nullptr;
    }

    // A short stroke is kept, not undone: the treetop only has to be gone far enough in all.
    void HandleEndClick(eng::Node* currentObj) override {
        if (!currentObj || !parentObj) return;
        auto* level = parentObj->get<Level13>();
        if (!level || !level->tanCay || currentObj->name != level->tanCay->name) return;
        if (Mn_CheckTexture::CheckTexture_Removed(node(), 85)) level->HandleWin(nullptr);
    }
};

ENG_REGISTER(Level13);
ENG_REGISTER(ObjLevel13);
