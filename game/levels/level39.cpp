// Level 39: the scale leans under a 15 kg weight; rub the weight off and it levels out.
#include <vector>

#include "engine/core/reflect.h"
#include "engine/core/scene.h"
#include "game/erase/mask_finger.h"
#include "game/framework/level.h"
#include "game/framework/level_kit.h"
#include "game/framework/utilities.h"

class Level39 : public Level {
public:
    ENG_TYPE_NAME(Level39)
    eng::Node* fifteen = nullptr;  // erasable
    eng::Node* rate = nullptr;     // the leaning scale
    eng::Node* balance = nullptr;  // the level scale shown once won
    std::vector<eng::Node*> notBalance;  // erasable weights put back after every check

    void onCreate() override {
        fifteen = Get_Child_Obj::Get_Child(node(), "fifteen");
        rate = Get_Child_Obj::Get_Child(node(), "rate");
        balance = Get_Child_Obj::Get_Child(node(), "balance");
    }

    void onUpdate() override { ShowMousePoint(); }
    void onDisable() override { ResetLevel(); }

    void CheckToWin() {
        if (Mn_CheckTexture::CheckTexture_Removed(fifteen, 70)) HandleWin(nullptr);
        else level_kit::TickFail(node());
        // Win or not, the weights come back at once: the won state hides the leaning scale anyway.
        RestoreWeights();
    }

    void HandleWin(eng::Node* currentObj) override {
        level_kit::TickWin(node());
        Mn_Corotine::DelayFunc(this, 0.5f, [this] {
            if (fifteen) fifteen->setActive(false);
            if (rate) rate->setActive(false);
            if (balance) balance->setActive(true);
        });
        Level::HandleWin(currentObj);
    }

    void ResetLevel() override {
        Level::ResetLevel();
        RestoreWeights();
        if (fifteen) fifteen->setActive(true);
        if (rate) rate->setActive(true);
        if (balance) balance->setActive(false);
    }

    void reflect(eng::FieldVisitor& v) override {
        Level::reflect(v);
        v.field("notBalance", notBalance);
    }

private:
    void RestoreWeights() {
        for (eng::Node* n : notBalance) level_kit::Restore(n);
    }
};

class ObjLevel39 : public CheckClick {
public:
    ENG_TYPE_NAME(ObjLevel39)
    eng::Node* objParent = nullptr;

    void onCreate() override { GetTransformParent(objParent); }

    void HandleEndClick(eng::Node* currentObj) override {
        if (!currentObj || !objParent) return;
        if (auto* level = objParent->get<Level39>()) level->CheckToWin();
    }
};

ENG_REGISTER(Level39);
ENG_REGISTER(ObjLevel39);
