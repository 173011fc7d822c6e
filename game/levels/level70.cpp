// Level 70: 5 - 3 = 8 is wrong; one stroke through the minus makes it a plus.
#include "engine/core/reflect.h"
#include "engine/core/scene.h"
#include "game/erase/mask_finger.h"
#include "game/framework/check_light.h"
#include "game/framework/level.h"
#include "game/framework/level_kit.h"
#include "game/framework/utilities.h"

// A win needs paint in two zones, one on each side of the minus, from the same stroke. Releasing
// the pointer makes ObjLevel70 call CheckToWin on its parent level, which reads the masks of both
// zones. Success shows a tick and swaps the wrong sum for the mended one after a short delay;
// failure ticks at the minus and wipes the drawing and both zones. ResetLevel brings back the
// starting view and clears the same three masks.
class Level70 : public Level {
public:
    ENG_TYPE_NAME(Level70)
    eng::Node* minus = nullptr;          // the fail tick shows here
    eng::Node* BgCheckTop = nullptr;     // check zone above the minus
    eng::Node* BgCheckBottom = nullptr;  // check zone below it
    eng::Node* BgDraw = nullptr;         // the drawing sprite
    eng::Node* math = nullptr;           // the mended sum, shown once won
    eng::Node* contains = nullptr;       // "Contains": the wrong sum and the drawing

    void onCreate() override {
        minus = Get_Child_Obj::Get_Child(node(), "minus");
        BgCheckTop = Get_Child_Obj::Get_Child(node(), "BgCheckTop");
        BgCheckBottom = Get_Child_Obj::Get_Child(node(), "BgCheckBottom");
        BgDraw = Get_Child_Obj::Get_Child(node(), "BgDraw");
        math = Get_Child_Obj::Get_Child(node(), "math");
        contains = Get_Child_Obj::Get_Child(node(), "Contains");
    }

    void onDisable() override { ResetLevel(); }

    void ResetLevel() override {
        Level::ResetLevel();
        if (contains) contains->setActive(true);
        if (math) math->setActive(false);
        ClearDrawing();
    }

    void CheckToWin() {
        auto* top = level_kit::MaskOf(BgCheckTop);
        auto* bottom = level_kit::MaskOf(BgCheckBottom);
        // A zone without a mask counts as unpainted, and the null tests must come before the
        // calls.
        if (top && bottom && top->HavePixelColor() && bottom->HavePixelColor()) {
            HandleWin(nullptr);
            return;
        }
        level_kit::TickFail(minus);
        // Wiping the zones too stops strokes from adding up: one that marks only the top, then one
        // that marks only the bottom, gives two failures and no win.
        ClearDrawing();
    }

    void HandleWin(eng::Node* currentObj) override {
        // The tick goes on the level's own node, which stays active when contains is hidden half a
        // second later.
        level_kit::TickWin(node());
        Mn_Corotine::DelayFunc(this, 0.5f, [this] {
            if (contains) contains->setActive(false);
            if (math) math->setActive(true);
        });
        Level::HandleWin(currentObj);
    }

private:
    void ClearDrawing() {
        level_kit::Clear(BgDraw);
        level_kit::Clear(BgCheckTop);
        level_kit::Clear(BgCheckBottom);
    }
};

class ObjLevel70 : public CheckClick {
public:
    ENG_TYPE_NAME(ObjLevel70)
    eng::Node* objParent = nullptr;

    void onCreate() override { GetTransformParent(objParent); }
    // Whatever object was pressed, the release triggers a check; the argument is ignored.
    void HandleEndClick(eng::Node* /*currentObj*/) override {
        if (!objParent) return;
        if (auto* level = objParent->get<Level70>()) level->CheckToWin();
    }
};

ENG_REGISTER(Level70);
ENG_REGISTER(ObjLevel70);
ENG_REGISTER(CheckLight70);
