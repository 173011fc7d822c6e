// Level 35: one of the boxes holds the money; rub that box away to get at it.
#include "engine/core/reflect.h"
#include "engine/core/scene.h"
#include "game/erase/mask_finger.h"
#include "game/framework/level.h"
#include "game/framework/level_kit.h"
#include "game/framework/utilities.h"

#include <vector>

class Level35 : public Level {
public:
    ENG_TYPE_NAME(Level35)
    eng::Node* BoxMoney = nullptr;          // erasable
    std::vector<eng::Node*> normalBoxes;    // erasable decoys, restored in list order

    void onCreate() override { BoxMoney = Get_Child_Obj::Get_Child(node(), "BoxMoney"); }

    void onUpdate() override { ShowMousePoint(); }
    void onDisable() override { ResetLevel(); }

    void ResetLevel() override {
        Level::ResetLevel();
        for (eng::Node* box : normalBoxes) Restore(box);
        Restore(BoxMoney);
    }

    // A decoy rubbed open, or the money box only partly, puts every box back.
    void CheckToWin() {
        if (Mn_CheckTexture::CheckTexture_Removed(BoxMoney, 85)) {
            HandleWin(nullptr);
            return;
        }
        level_kit::TickFail(node());
        Restore(BoxMoney);
        for (eng::Node* box : normalBoxes) Restore(box);
    }

    void HandleWin(eng::Node* currentObj) override {
        level_kit::TickWin(node());
        Mn_Corotine::DelayFunc(this, 0.5f, [this] { level_kit::Clear(BoxMoney); });
        Level::HandleWin(currentObj);
    }

    void reflect(eng::FieldVisitor& v) override {
        Level::reflect(v);
        v.field("normalBoxes", normalBoxes);
    }

private:
    static void Restore(eng::Node* n) {
        if (auto* m = level_kit::MaskOf(n)) m->ResetTexture();
    }
};

class ObjLevel35 : public LevelObject<Level35, ReleaseGuard::LevelFound> {
public:
    ENG_TYPE_NAME(ObjLevel35)
};

ENG_REGISTER(Level35);
ENG_REGISTER(ObjLevel35);
