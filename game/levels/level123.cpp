// Level 123: the scale leans under the watermelon and the orange. It only hangs level when
// nothing at all is left on it.
#include "engine/core/reflect.h"
#include "engine/core/scene.h"
#include "engine/physics/physics.h"
#include "game/framework/level.h"
#include "game/framework/level_kit.h"
#include "game/framework/utilities.h"

// Counts what touches the scale's trigger area, whatever it is.
class CheckFruit : public eng::Behaviour {
public:
    ENG_TYPE_NAME(CheckFruit)
    int countFruitAway = 0;  // trigger contacts in progress

    // The level's reset empties the count while the scale may stay live (a level paused
    // behind a panel): contacts already in progress would then never be counted again. So
    // whenever the counter starts running, what overlaps the trigger begins anew.
    void onEnable() override {
        if (auto* area = node()->get<eng::Collider>()) {
            scene().physics().remove(area);
            scene().physics().add(area);
        }
    }
    void onTriggerEnter(eng::Node* /*other*/) override { ++countFruitAway; }
    void onTriggerExit(eng::Node* /*other*/) override { --countFruitAway; }
};

class Level123 : public Level {
public:
    ENG_TYPE_NAME(Level123)
    eng::Node* waterMelon = nullptr;    // "WaterMelon"
    eng::Node* orange = nullptr;        // "Orange"
    eng::Node* scale = nullptr;         // "Scale": the leaning scale, with the CheckFruit
    eng::Node* ScaleBalance = nullptr;  // the empty scale hanging level
    eng::Vec3 waterMelonPos{0, 0, 0};   // local
    eng::Vec3 orangePos{0, 0, 0};       // local

    void onCreate() override {
        waterMelon = Get_Child_Obj::Get_Child(node(), "WaterMelon");
        orange = Get_Child_Obj::Get_Child(node(), "Orange");
        scale = Get_Child_Obj::Get_Child(node(), "Scale");
        ScaleBalance = Get_Child_Obj::Get_Child(node(), "ScaleBalance");
        if (waterMelon) waterMelonPos = waterMelon->localPosition();
        if (orange) orangePos = orange->localPosition();
    }

    void onDisable() override { ResetLevel(); }

    void ResetLevel() override {
        Level::ResetLevel();
        for (eng::Node* n : {orange, scale, waterMelon})
            if (n) n->setActive(true);
        if (ScaleBalance) ScaleBalance->setActive(false);
        if (waterMelon) waterMelon->setLocalPosition(waterMelonPos);
        if (orange) orange->setLocalPosition(orangePos);
        if (auto* counter = scale ? scale->get<CheckFruit>() : nullptr) counter->countFruitAway = 0;
    }

    void CheckToWin() {
        auto* counter = scale ? scale->get<CheckFruit>() : nullptr;
        if (counter && counter->countFruitAway == 0) HandleWin(nullptr);
    }

    void HandleWin(eng::Node* currentObj) override {
        level_kit::TickWin(node());
        Mn_Corotine::DelayFunc(this, 0.5f, [this] {
            for (eng::Node* n : {orange, scale, waterMelon})
                if (n) n->setActive(false);
            if (ScaleBalance) ScaleBalance->setActive(true);
        });
        Level::HandleWin(currentObj);
    }
};

// On both fruits; every release asks the scale.
class ObjLevel123 : public LevelObject<Level123, ReleaseGuard::LevelFound> {
public:
    ENG_TYPE_NAME(ObjLevel123)
};

ENG_REGISTER(CheckFruit);
ENG_REGISTER(Level123);
ENG_REGISTER(ObjLevel123);
