// Level 47: the butterfly is still shut in its cocoon on the branch; rub the cocoon away.
#include "engine/core/reflect.h"
#include "engine/core/scene.h"
#include "game/erase/mask_finger.h"
#include "game/framework/level.h"
#include "game/framework/level_kit.h"
#include "game/framework/utilities.h"

class Level47 : public Level {
public:
    ENG_TYPE_NAME(Level47)
    eng::Node* Cocoon = nullptr;     // erasable: the one the check reads
    eng::Node* CanhCay = nullptr;    // erasable: the branch it hangs from
    eng::Node* Butterfly = nullptr;  // the won state
    eng::Node* PosEnd = nullptr;     // where the right-answer sign shows

    void onCreate() override { Level::onCreate(); }
    void onUpdate() override { ShowMousePoint(); }
    void onDisable() override { ResetLevel(); }

    void ResetLevel() override {
        Level::ResetLevel();
        if (Butterfly) Butterfly->setActive(false);
        if (Cocoon) Cocoon->setActive(true);
        restoreSprites();
    }

    void CheckToWin() {
        if (Mn_CheckTexture::CheckTexture_Removed(Cocoon, 90)) {
            HandleWin(nullptr);
            return;
        }
        restoreSprites();
    }

    void HandleWin(eng::Node* currentObj) override {
        level_kit::TickWin(PosEnd);
        Mn_Corotine::DelayFunc(this, 0.5f, [this] {
            if (Butterfly) Butterfly->setActive(true);
            // A stroke that took the cocoon often scraped the branch as well.
            level_kit::Restore(CanhCay);
            if (Cocoon) Cocoon->setActive(false);
        });
        Level::HandleWin(currentObj);
    }

    void reflect(eng::FieldVisitor& v) override {
        Level::reflect(v);
        v.field("Cocoon", Cocoon);
        v.field("CanhCay", CanhCay);
        v.field("Butterfly", Butterfly);
        v.field("PosEnd", PosEnd);
    }

private:
    void restoreSprites() {
        level_kit::Restore(CanhCay);
        level_kit::Restore(Cocoon);
    }
};

class ObjLevel47 : public CheckClick {
public:
    ENG_TYPE_NAME(ObjLevel47)
    eng::Node* objParent = nullptr;

    void onCreate() override { GetTransformParent(objParent); }
    void HandleEndClick(eng::Node* /*currentObj*/) override {
        if (!objParent) return;
        if (auto* level = objParent->get<Level47>()) level->CheckToWin();
    }
};

ENG_REGISTER(Level47);
ENG_REGISTER(ObjLevel47);
