// Level 3: a thief hides behind the curtain; rub the curtain away to find him.
#include "engine/core/scene.h"
#include "game/erase/mask_finger.h"
#include "game/framework/level.h"
#include "game/framework/level_kit.h"
#include "game/framework/utilities.h"

class Level3 : public Level {
public:
    ENG_TYPE_NAME(Level3)
    eng::Node* Curtain = nullptr;       // erasable
    MaskFinger* maskCurtain = nullptr;
    eng::Node* Thrief = nullptr;        // the thief half hidden behind the curtain
    eng::Node* ThriefAppear = nullptr;  // the caught thief; also a scene value, see onCreate
    eng::Node* posEnd = nullptr;        // kept for the scene; the level does not use it
    eng::Vec3 defaultPos{0, 0, 0};

    void reflect(eng::FieldVisitor& v) override {
        Level::reflect(v);
        v.field("ThriefAppear", ThriefAppear);
        v.field("posEnd", posEnd);
    }

    void onCreate() override {
        // The caught thief's start position comes from the node the scene names, before the
        // look-up by name replaces the reference.
        bool recorded = ThriefAppear != nullptr;
        if (recorded) defaultPos = ThriefAppear->localPosition();
        Curtain = Get_Child_Obj::Get_Child(node(), "Curtain");
        maskCurtain = Curtain ? Curtain->get<MaskFinger>() : nullptr;
        Thrief = Get_Child_Obj::Get_Child(node(), "Thrief");
        ThriefAppear = Get_Child_Obj::Get_Child(node(), "ThriefAppear");
        // A scene that leaves the reference empty would otherwise send him to the origin on reset.
        if (!recorded && ThriefAppear) defaultPos = ThriefAppear->localPosition();
    }

    void onUpdate() override { ShowMousePoint(); }
    void onDisable() override { ResetLevel(); }

    void ResetLevel() override {
        Level::ResetLevel();
        if (ThriefAppear) ThriefAppear->setLocalPosition(defaultPos);
        if (maskCurtain) maskCurtain->ResetTextureParallel();
        if (Curtain) Curtain->setActive(true);
        if (Thrief) Thrief->setActive(true);
        if (ThriefAppear) ThriefAppear->setActive(false);
    }

    void CheckToWin() {
        if (Mn_CheckTexture::CheckTexture_Removed(Curtain, 60)) {
            HandleWin(nullptr);
            return;
        }
        // No tick here: the curtain just falls back into place.
        if (maskCurtain) maskCurtain->ResetTextureParallel();
    }

    void HandleWin(eng::Node* currentObj) override {
        level_kit::TickWin(node());
        Mn_Corotine::DelayFunc(this, 0.5f, [this] {
            if (Curtain) Curtain->setActive(false);
            if (Thrief) Thrief->setActive(false);
            if (ThriefAppear) ThriefAppear->setActive(true);
        });
        Level::HandleWin(currentObj);
    }
};

class ObjLevel3 : public LevelObject<Level3, ReleaseGuard::LevelFoundAndCurrentObj> {
public:
    ENG_TYPE_NAME(ObjLevel3)
};

ENG_REGISTER(Level3);
ENG_REGISTER(ObjLevel3);
