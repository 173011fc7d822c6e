// Level 45: the crying flower wants rain, and the blazing sun keeps it away. Rub the sun out.
#include "engine/core/reflect.h"
#include "engine/core/scene.h"
#include "game/erase/mask_finger.h"
#include "game/framework/level.h"
#include "game/framework/level_kit.h"
#include "game/framework/utilities.h"

class Level45 : public Level {
public:
    ENG_TYPE_NAME(Level45)
    eng::Node* sunny = nullptr;         // erasable: the one the check reads
    eng::Node* cryFlower = nullptr;     // erasable, a decoy
    eng::Node* sunnyAndCry = nullptr;   // the hot sky with the sun and the sad flower
    eng::Node* summer = nullptr;        // the parched ground
    eng::Node* rainAndHappy = nullptr;  // the won state

    void onCreate() override { Level::onCreate(); }
    void onUpdate() override { ShowMousePoint(); }
    void onDisable() override { ResetLevel(); }

    void ResetLevel() override {
        Level::ResetLevel();
        if (rainAndHappy) rainAndHappy->setActive(false);
        if (sunnyAndCry) sunnyAndCry->setActive(true);
        if (summer) summer->setActive(true);
        restoreSprites();
    }

    // `go` is the node whose script asked: the fail tick shows there.
    void CheckToWin(eng::Node* go) {
        if (Mn_CheckTexture::CheckTexture_Removed(sunny, 90)) {
            HandleWin(nullptr);
            return;
        }
        level_kit::TickFail(go);
        restoreSprites();
    }

    void HandleWin(eng::Node* currentObj) override {
        level_kit::TickWin(sunny);
        Mn_Corotine::DelayFunc(this, 1.0f, [this] {
            if (rainAndHappy) rainAndHappy->setActive(true);
            if (sunnyAndCry) sunnyAndCry->setActive(false);
            if (summer) summer->setActive(false);
        });
        Level::HandleWin(currentObj);
    }

    void reflect(eng::FieldVisitor& v) override {
        Level::reflect(v);
        v.field("sunny", sunny);
        v.field("cryFlower", cryFlower);
        v.field("sunnyAndCry", sunnyAndCry);
        v.field("summer", summer);
        v.field("rainAndHappy", rainAndHappy);
    }

private:
    void restoreSprites() {
        level_kit::Restore(sunny);
        level_kit::Restore(cryFlower);
    }
};

class ObjLevel45 : public CheckClick {
public:
    ENG_TYPE_NAME(ObjLevel45)
    eng::Node* objParent = nullptr;

    void onCreate() override { GetTransformParent(objParent); }

    // Only a release of this script's own node checks, so rubbing the flower alone asks nothing.
    void HandleEndClick(eng::Node* currentObj) override {
        if (!objParent || !currentObj || currentObj->name != node()->name) return;
        if (auto* level = objParent->get<Level45>()) level->CheckToWin(node());
    }
};

ENG_REGISTER(Level45);
ENG_REGISTER(ObjLevel45);
