// Hard level 7: the ninja cannot hit the target with a cloth over his eyes. Rub it off.
#include "engine/core/reflect.h"
#include "engine/core/scene.h"
#include "game/erase/mask_finger.h"
#include "game/framework/level.h"
#include "game/framework/level_kit.h"
#include "game/framework/utilities.h"

// Wins when a release finds enough of the blindfold rubbed away, and otherwise puts the cloth back
// whole. The script below passes each release it accepts to the level on its parent, which
// measures the cloth and either swaps the two ninjas or shows a fail.
class HardLevel7 : public Level {
public:
    ENG_TYPE_NAME(HardLevel7)
    eng::Node* firstNinja = nullptr;   // "StartNinja": blindfolded
    eng::Node* secondNinja = nullptr;  // "Finish_Ninja": the throw that hits
    eng::Node* blindfold = nullptr;    // erasable

    // Both ninjas are found by child name, so renaming either node breaks the swap; the blindfold
    // comes through reflect instead.
    void onCreate() override {
        firstNinja = Get_Child_Obj::Get_Child(node(), "StartNinja");
        secondNinja = Get_Child_Obj::Get_Child(node(), "Finish_Ninja");
    }

    void onUpdate() override { ShowMousePoint(); }
    void onDisable() override { ResetLevel(); }

    void ResetLevel() override {
        Level::ResetLevel();
        if (firstNinja) firstNinja->setActive(true);
        if (secondNinja) secondNinja->setActive(false);
        level_kit::Restore(blindfold);
    }

    // A failed try restores the cloth, so partial rubs do not add up across releases.
    void CheckToWin() {
        if (Mn_CheckTexture::CheckTexture_Removed(blindfold, 50)) {
            HandleWin(nullptr);
            return;
        }
        level_kit::TickFail(node());
        level_kit::Restore(blindfold);
    }

    void HandleWin(eng::Node* currentObj) override {
        level_kit::TickWin(node());
        // Only the swap waits half a second; the base win handling below runs at once.
        Mn_Corotine::DelayFunc(this, 0.5f, [this] {
            if (firstNinja) firstNinja->setActive(false);
            if (secondNinja) secondNinja->setActive(true);
        });
        Level::HandleWin(currentObj);
    }

    void reflect(eng::FieldVisitor& v) override {
        Level::reflect(v);
        v.field("blindfold", blindfold);
    }
};

class ObjHardLevel7 : public CheckClick {
public:
    ENG_TYPE_NAME(ObjHardLevel7)
    eng::Node* objParent = nullptr;

    void onCreate() override { GetTransformParent(objParent); }

    // Any non-null node will do: its name is not compared with this one's.
    void HandleEndClick(eng::Node* currentObj) override {
        if (!objParent || !currentObj) return;
        if (auto* level = objParent->get<HardLevel7>()) level->CheckToWin();
    }
};

ENG_REGISTER(HardLevel7);
ENG_REGISTER(ObjHardLevel7);
