// Level 50: a dark cloud hides the sun from the little tree; rub the cloud away.
#include "engine/core/reflect.h"
#include "engine/core/scene.h"
#include "game/erase/mask_finger.h"
#include "game/framework/level.h"
#include "game/framework/level_kit.h"
#include "game/framework/utilities.h"

class Level50 : public Level {
public:
    ENG_TYPE_NAME(Level50)
    eng::Node* DarkSky = nullptr;
    eng::Node* LightSky = nullptr;  // shown once won
    eng::Node* cloud = nullptr;     // erasable: the one the check reads
    eng::Node* tree = nullptr;      // erasable, a decoy
    eng::Node* Sun = nullptr;       // where the right-answer sign shows

    void onCreate() override {
        Level::onCreate();
        DarkSky = Get_Child_Obj::Get_Child(node(), "DarkSky");
        LightSky = Get_Child_Obj::Get_Child(node(), "LightSky");
    }
    void onUpdate() override { ShowMousePoint(); }
    void onDisable() override { ResetLevel(); }

    void ResetLevel() override {
        Level::ResetLevel();
        if (DarkSky) DarkSky->setActive(true);
        if (LightSky) LightSky->setActive(false);
        restoreSprites();
    }

    // `go` is the node whose script asked: the fail tick shows there.
    void CheckToWin(eng::Node* go) {
        if (Mn_CheckTexture::CheckTexture_Removed(cloud, 90)) {
            HandleWin(nullptr);
            return;
        }
        level_kit::TickFail(go);
        restoreSprites();
    }

    void HandleWin(eng::Node* currentObj) override {
        level_kit::TickWin(Sun);
        Mn_Corotine::DelayFunc(this, 0.5f, [this] {
            if (DarkSky) DarkSky->setActive(false);
            if (LightSky) LightSky->setActive(true);
        });
        Level::HandleWin(currentObj);
    }

    void reflect(eng::FieldVisitor& v) override {
        Level::reflect(v);
        v.field("cloud", cloud);
        v.field("tree", tree);
        v.field("Sun", Sun);
    }

private:
    void restoreSprites() {
        level_kit::Restore(cloud);
        level_kit::Restore(tree);
    }
};

class ObjLevel50 : public CheckClick {
public:
    ENG_TYPE_NAME(ObjLevel50)
    eng::Node* objParent = nullptr;

    void onCreate() override { GetTransformParent(objParent); }

    // Only a release of this script's own node checks, so one release asks once.
    void HandleEndClick(eng::Node* currentObj) override {
        if (!objParent || !currentObj || currentObj->name != node()->name) return;
        if (auto* level = objParent->get<Level50>()) level->CheckToWin(node());
    }
};

ENG_REGISTER(Level50);
ENG_REGISTER(ObjLevel50);
