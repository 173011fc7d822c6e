// Level 73: Santa's sleigh has no runners and will not slide; draw one under each end.
#include "engine/core/reflect.h"
#include "engine/core/scene.h"
#include "game/erase/mask_finger.h"
#include "game/framework/level.h"
#include "game/framework/level_kit.h"
#include "game/framework/utilities.h"

class Level73 : public Level {
public:
    ENG_TYPE_NAME(Level73)
    eng::Node* skiing = nullptr;         // Santa stuck in the snow
    eng::Node* DrawBrige = nullptr;      // the drawing sprite; both ticks show here
    eng::Node* CheckVehicle1 = nullptr;  // check zone under the sleigh's front
    eng::Node* CheckVehicle2 = nullptr;  // check zone under its back
    eng::Node* draw = nullptr;           // scene value: the drawing and its zones
    eng::Node* endSanta = nullptr;       // scene value: Santa sliding away
    // Zones reached so far; they stay reached across failed strokes until a reset.
    bool checkTape1 = false;
    bool checkTape2 = false;

    void onCreate() override {
        skiing = Get_Child_Obj::Get_Child(node(), "skiing");
        DrawBrige = Get_Child_Obj::Get_Child(node(), "DrawBrige");
        CheckVehicle1 = Get_Child_Obj::Get_Child(node(), "CheckVehicle1");
        CheckVehicle2 = Get_Child_Obj::Get_Child(node(), "CheckVehicle2");
    }

    void onDisable() override { ResetLevel(); }

    void ResetLevel() override {
        Level::ResetLevel();
        ClearDrawing();
        checkTape1 = false;
        checkTape2 = false;
        if (skiing) skiing->setActive(true);
        if (endSanta) endSanta->setActive(false);
        if (draw) draw->setActive(true);
    }

    void CheckToWin() {
        if (!checkTape1 && Painted(CheckVehicle1)) checkTape1 = true;
        if (!checkTape2 && Painted(CheckVehicle2)) checkTape2 = true;
        if (checkTape1 && checkTape2) {
            HandleWin(nullptr);
            return;
        }
        level_kit::TickFail(DrawBrige);
        ClearDrawing();
    }

    void HandleWin(eng::Node* currentObj) override {
        level_kit::TickWin(DrawBrige);
        Mn_Corotine::DelayFunc(this, 0.5f, [this] {
            if (draw) draw->setActive(false);
            if (skiing) skiing->setActive(false);
            if (endSanta) endSanta->setActive(true);
        });
        Level::HandleWin(currentObj);
    }

    void reflect(eng::FieldVisitor& v) override {
        Level::reflect(v);
        v.field("draw", draw);
        v.field("endSanta", endSanta);
    }

private:
    static bool Painted(eng::Node* n) {
        auto* m = level_kit::MaskOf(n);
        return m && m->HavePixelColor();
    }

    void ClearDrawing() {
        for (eng::Node* n : {CheckVehicle1, CheckVehicle2, DrawBrige})
            if (auto* m = level_kit::MaskOf(n)) m->MakeOverMaskTexture();
    }
};

class ObjLevel73 : public LevelObject<Level73, ReleaseGuard::LevelFound> {
public:
    ENG_TYPE_NAME(ObjLevel73)
};

ENG_REGISTER(Level73);
ENG_REGISTER(ObjLevel73);
