// Level 52: he is far too hot; the ice cube will not help, putting the sun out will.
#include "engine/core/reflect.h"
#include "engine/core/scene.h"
#include "game/erase/mask_finger.h"
#include "game/framework/level.h"
#include "game/framework/level_kit.h"
#include "game/framework/utilities.h"

class Level52 : public Level {
public:
    ENG_TYPE_NAME(Level52)
    eng::Node* Sun = nullptr;               // erasable
    eng::Node* ice = nullptr;               // erasable, the decoy
    eng::Node* halo = nullptr;              // the sun's glow; where the win tick shows
    eng::Node* backgroundWin = nullptr;     // the cool evening
    eng::Node* backGroundNormal = nullptr;  // the blazing day

    void onUpdate() override { ShowMousePoint(); }
    void onDisable() override { ResetLevel(); }

    void ResetLevel() override {
        Level::ResetLevel();
        if (backgroundWin) backgroundWin->setActive(false);
        if (backGroundNormal) backGroundNormal->setActive(true);
        restoreSprites();
    }

    // No cross here: a short wipe, or a go at the ice, just puts everything back.
    void CheckToWin() {
        if (Mn_CheckTexture::CheckTexture_Removed(Sun, 85)) {
            HandleWin(nullptr);
            return;
        }
        restoreSprites();
    }

    void HandleWin(eng::Node* currentObj) override {
        level_kit::TickWin(halo);
        Mn_Corotine::DelayFunc(this, 0.5f, [this] {
            if (backgroundWin) backgroundWin->setActive(true);
            if (backGroundNormal) backGroundNormal->setActive(false);
        });
        Level::HandleWin(currentObj);
    }

    void reflect(eng::FieldVisitor& v) override {
        Level::reflect(v);
        v.field("Sun", Sun);
        v.field("ice", ice);
        v.field("halo", halo);
        v.field("backgroundWin", backgroundWin);
        v.field("backGroundNormal", backGroundNormal);
    }

private:
    void restoreSprites() {
        level_kit::Restore(Sun);
        level_kit::Restore(ice);
    }
};

class ObjLevel52 : public CheckClick {
public:
    ENG_TYPE_NAME(ObjLevel52)
    eng::Node* objParent = nullptr;

    void onCreate() override { GetTransformParent(objParent); }
    void HandleEndClick(eng::Node* /*currentObj*/) override {
        if (!objParent) return;
        if (auto* level = objParent->get<Level52>()) level->CheckToWin();
    }
};

ENG_REGISTER(Level52);
ENG_REGISTER(ObjLevel52);
