// Level New 92: the fisherman's rod has no line; draw one from its tip down into the water.
#include "engine/core/scene.h"
#include "game/erase/mask_finger.h"
#include "game/framework/level.h"
#include "game/framework/level_kit.h"
#include "game/framework/utilities.h"

class New_Level92 : public Level {
public:
    ENG_TYPE_NAME(New_Level92)
    eng::Node* checkWater = nullptr;   // "CheckNuoc": check zone in the water
    eng::Node* drawTape = nullptr;     // "DrawTape": the surface drawn on
    eng::Node* checkCanCau = nullptr;  // "CheckCanCau": check zone at the rod's tip
    eng::Node* posEnd = nullptr;       // "PosEnd": where both ticks show
    eng::Node* finish = nullptr;       // the catch, shown once won
    eng::Node* control = nullptr;      // the waiting look, hidden once won

    void reflect(eng::FieldVisitor& v) override {
        Level::reflect(v);
        v.field("finish", finish);
        v.field("control", control);
    }

    void onCreate() override {
        Level::onCreate();
        checkWater = Get_Child_Obj::Get_Child(node(), "CheckNuoc");
        drawTape = Get_Child_Obj::Get_Child(node(), "DrawTape");
        checkCanCau = Get_Child_Obj::Get_Child(node(), "CheckCanCau");
        posEnd = Get_Child_Obj::Get_Child(node(), "PosEnd");
    }

    void onUpdate() override { ShowMousePoint(); }
    void onDisable() override { ResetLevel(); }

    void ResetLevel() override {
        Level::ResetLevel();
        ResetAllTxture();
        if (finish) finish->setActive(false);
        if (control) control->setActive(true);
    }

    // The line must touch the rod's tip and reach the water in the same drawing.
    void CheckToWin() {
        auto* rod = level_kit::MaskOf(checkCanCau);
        auto* water = level_kit::MaskOf(checkWater);
        if (rod && rod->HavePixelColor() && water && water->HavePixelColor()) {
            HandleWin(nullptr);
            return;
        }
        level_kit::TickFail(posEnd);
        ResetAllTxture();
    }

    void HandleWin(eng::Node* currentObj) override {
        level_kit::TickWin(posEnd);
        Mn_Corotine::DelayFunc(this, 0.5f, [this] {
            if (finish) finish->setActive(true);
            if (control) control->setActive(false);
        });
        Level::HandleWin(currentObj);
    }

    void ResetAllTxture() {
        level_kit::Clear(drawTape);
        level_kit::Clear(checkWater);
        level_kit::Clear(checkCanCau);
    }
};

class ObjNew_Level92 : public CheckClick {
public:
    ENG_TYPE_NAME(ObjNew_Level92)
    eng::Node* parent = nullptr;  // the level's node

    void onCreate() override { GetTransformParent(parent); }

    void HandleEndClick(eng::Node* currentObj) override {
        if (!currentObj || !parent) return;
        if (auto* level = parent->get<New_Level92>()) level->CheckToWin();
    }
};

// Behaviours without logic that scenes of this level's family may carry.
class NewLevel92 : public eng::Behaviour { public: ENG_TYPE_NAME(NewLevel92) };
class ObjNewLevel92 : public eng::Behaviour { public: ENG_TYPE_NAME(ObjNewLevel92) };

ENG_REGISTER(New_Level92);
ENG_REGISTER(ObjNew_Level92);
ENG_REGISTER(NewLevel92);
ENG_REGISTER(ObjNewLevel92);
