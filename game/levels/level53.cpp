// Level 53: one of the rocks hides a diamond; rubbing the others gets you nowhere.
#include <vector>

#include "engine/core/reflect.h"
#include "engine/core/scene.h"
#include "game/erase/mask_finger.h"
#include "game/framework/level.h"
#include "game/framework/level_kit.h"
#include "game/framework/utilities.h"

class Level53 : public Level {
public:
    ENG_TYPE_NAME(Level53)
    eng::Node* main = nullptr;     // erasable: the rock over the diamond
    eng::Node* diamond = nullptr;  // where the win tick shows
    std::vector<eng::Node*> notCorrectObjects;  // erasable decoy rocks, restored in this order

    void onCreate() override {
        main = Get_Child_Obj::Get_Child(node(), "main");
        diamond = Get_Child_Obj::Get_Child(node(), "diamond");
    }

    void onUpdate() override { ShowMousePoint(); }
    void onDisable() override { ResetLevel(); }

    void ResetLevel() override {
        Level::ResetLevel();
        restoreDecoys();
        level_kit::Restore(main);
    }

    // The right rock keeps what was rubbed off it between strokes; only the decoys come back.
    void CheckToWin() {
        if (Mn_CheckTexture::CheckTexture_Removed(main, 80)) {
            HandleWin(nullptr);
            return;
        }
        restoreDecoys();
    }

    void HandleWin(eng::Node* currentObj) override {
        level_kit::TickWin(diamond);
        Mn_Corotine::DelayFunc(this, 0.5f, [this] { level_kit::Clear(main); });
        Level::HandleWin(currentObj);
    }

    void reflect(eng::FieldVisitor& v) override {
        Level::reflect(v);
        v.field("notCorrectObjects", notCorrectObjects);
    }

private:
    void restoreDecoys() {
        for (eng::Node* n : notCorrectObjects) level_kit::Restore(n);
    }
};

class ObjLevel53 : public CheckClick {
public:
    ENG_TYPE_NAME(ObjLevel53)
    eng::Node* objParent = nullptr;

    void onCreate() override { GetTransformParent(objParent); }
    void HandleEndClick(eng::Node* /*currentObj*/) override {
        if (!objParent) return;
        if (auto* level = objParent->get<Level53>()) level->CheckToWin();
    }
};

ENG_REGISTER(Level53);
ENG_REGISTER(ObjLevel53);
