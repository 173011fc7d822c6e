// Level 55: the knight's sword is caked in rust; scrub the blade clean.
#include "engine/core/anim.h"
#include "engine/core/reflect.h"
#include "engine/core/scene.h"
#include "game/erase/mask_finger.h"
#include "game/framework/level.h"
#include "game/framework/level_kit.h"
#include "game/framework/utilities.h"

// Runs a rub-to-clean level in which a finished stroke is judged as a whole. ObjLevel55 reports
// the end of a click to CheckToWin on its parent's Level55, which either starts the win or puts
// the rust back. ResetLevel, also run on disable, undoes the sword swap made by the win.
class Level55 : public Level {
public:
    ENG_TYPE_NAME(Level55)
    eng::Node* skin = nullptr;        // erasable: the rust over the blade
    eng::Node* Sword = nullptr;       // the rusty sword
    eng::Node* finalSword = nullptr;  // the clean sword, raised with "SwordAnim"

    void onCreate() override { skin = Get_Child_Obj::Get_Child(node(), "skin"); }

    void onUpdate() override { ShowMousePoint(); }
    void onDisable() override { ResetLevel(); }

    void ResetLevel() override {
        Level::ResetLevel();
        // Undoes the swap from HandleWin, so the next visit starts with the rusty sword.
        if (Sword) Sword->setActive(true);
        if (finalSword) finalSword->setActive(false);
        level_kit::Restore(skin);
    }

    void CheckToWin() {
        if (Mn_CheckTexture::CheckTexture_Removed(skin, 85)) {
            HandleWin(nullptr);
            return;
        }
        level_kit::TickFail(node());
        // Strokes don't add up: one that misses the 85 mark loses its progress here.
        level_kit::Restore(skin);
    }

    void HandleWin(eng::Node* currentObj) override {
        level_kit::TickWin(node());
        // The tick shows at once, the swap half a second later; the delay belongs to the level, so
        // leaving first cancels it.
        Mn_Corotine::DelayFunc(this, 0.5f, [this] {
            if (Sword) Sword->setActive(false);
            if (finalSword) {
                finalSword->setActive(true);
                if (auto* anim = finalSword->get<eng::Animation>()) anim->play("SwordAnim");
            }
            level_kit::Clear(skin);
        });
        Level::HandleWin(currentObj);
    }

    void reflect(eng::FieldVisitor& v) override {
        Level::reflect(v);
        // onCreate looks up only the skin; both swords come in through these fields, hence the
        // null checks.
        v.field("Sword", Sword);
        v.field("finalSword", finalSword);
    }
};

class ObjLevel55 : public CheckClick {
public:
    ENG_TYPE_NAME(ObjLevel55)
    eng::Node* objParent = nullptr;

    void onCreate() override { GetTransformParent(objParent); }
    void HandleEndClick(eng::Node* /*currentObj*/) override {
        if (!objParent) return;
        if (auto* level = objParent->get<Level55>()) level->CheckToWin();
    }
};

ENG_REGISTER(Level55);
ENG_REGISTER(ObjLevel55);
