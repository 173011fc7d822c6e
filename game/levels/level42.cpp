// Level 42: something hides in one of the bushes; only that bush counts.
#include <vector>

#include "engine/core/reflect.h"
#include "engine/core/scene.h"
#include "game/erase/mask_finger.h"
#include "game/framework/level.h"
#include "game/framework/level_kit.h"
#include "game/framework/utilities.h"

class Level42 : public Level {
public:
    ENG_TYPE_NAME(Level42)
    std::vector<eng::Node*> Bushses;  // erasable; the second one hides the answer

    void onUpdate() override { ShowMousePoint(); }
    void onDisable() override { ResetLevel(); }

    void CheckToWin() {
        eng::Node* hiding = Bushses.size() > 1 ? Bushses[1] : nullptr;
        if (Mn_CheckTexture::CheckTexture_Removed(hiding, 70)) {
            HandleWin(nullptr);
            return;
        }
        RestoreBushes();
    }

    // The bush rubbed away is the won state: nothing to switch, no tick.
    void HandleWin(eng::Node* currentObj) override { Level::HandleWin(currentObj); }

    void ResetLevel() override {
        RestoreBushes();
        Level::ResetLevel();
    }

    void reflect(eng::FieldVisitor& v) override {
        Level::reflect(v);
        v.field("Bushses", Bushses);
    }

private:
    void RestoreBushes() {
        for (eng::Node* n : Bushses) level_kit::Restore(n);
    }
};

class ObjLevel42 : public CheckClick {
public:
    ENG_TYPE_NAME(ObjLevel42)
    eng::Node* objParent = nullptr;

    void onCreate() override { GetTransformParent(objParent); }

    void HandleEndClick(eng::Node* /*currentObj*/) override {
        if (!objParent) return;
        if (auto* level = objParent->get<Level42>()) level->CheckToWin();
    }
};

ENG_REGISTER(Level42);
ENG_REGISTER(ObjLevel42);
