// Level 64: which of the two is the werewolf? Rub the cloud off the full moon.
#include "engine/core/scene.h"
#include "game/erase/mask_finger.h"
#include "game/framework/level.h"
#include "game/framework/level_kit.h"
#include "game/framework/utilities.h"
#include "game/shell/main_ui.h"

class Level64 : public Level {
public:
    ENG_TYPE_NAME(Level64)
    eng::Node* Cloud = nullptr;     // erasable, over the moon
    eng::Node* Person = nullptr;    // the one who stays a person
    eng::Node* WereWolf = nullptr;  // the other one, changed
    eng::Node* RunMan = nullptr;    // the person running away
    eng::Node* ManWolf = nullptr;   // the other one before the moon shows

    void onCreate() override {
        Cloud = Get_Child_Obj::Get_Child(node(), "Cloud");
        Person = Get_Child_Obj::Get_Child(node(), "Person");
        WereWolf = Get_Child_Obj::Get_Child(node(), "WereWolf");
        RunMan = Get_Child_Obj::Get_Child(node(), "RunMan");
        ManWolf = Get_Child_Obj::Get_Child(node(), "ManWolf");
        if (RunMan) RunMan->setActive(false);
        if (WereWolf) WereWolf->setActive(false);
    }

    void onDisable() override { ResetLevel(); }

    void ResetLevel() override {
        level_kit::Restore(Cloud);
        if (Cloud) Cloud->setActive(true);
        if (ManWolf) ManWolf->setActive(true);
        if (WereWolf) WereWolf->setActive(false);
        if (Person) Person->setActive(true);
        if (RunMan) RunMan->setActive(false);
        Level::ResetLevel();
    }

    void CheckToWin() {
        if (Mn_CheckTexture::CheckTexture_Removed(Cloud, 85)) {
            HandleWin(nullptr);
            return;
        }
        level_kit::Restore(Cloud);
    }

    // Staged, then straight to the shell: no tick and no wait of the base. Both delays count
    // from the win and belong to the level, so leaving it first cancels them. The cloud's
    // draggable-object script goes off with the cloud, so no release checks again meanwhile.
    void HandleWin(eng::Node* /*currentObj*/) override {
        if (Cloud) Cloud->setActive(false);
        if (ManWolf) ManWolf->setActive(false);
        Mn_Corotine::DelayFunc(this, timeDelay, [this] {
            if (WereWolf) WereWolf->setActive(true);
        });
        Mn_Corotine::DelayFunc(this, timeDelay * 1.3f, [this] {
            if (Person) Person->setActive(false);
            if (RunMan) RunMan->setActive(true);
            if (Mn_Main_UI::instance) Mn_Main_UI::instance->Handle_Next_Level();
        });
    }

private:
    const float timeDelay = 0.5f;  // seconds
};

class ObjLevel64 : public CheckClick {
public:
    ENG_TYPE_NAME(ObjLevel64)
    eng::Node* objParent = nullptr;

    void onCreate() override { GetTransformParent(objParent); }
    void HandleEndClick(eng::Node* /*currentObj*/) override {
        if (!objParent) return;
        if (auto* level = objParent->get<Level64>()) level->CheckToWin();
    }
};

ENG_REGISTER(Level64);
ENG_REGISTER(ObjLevel64);
