// Level 87: the drawbridge is open; slide its two halves together and the cars drive over.
#include <map>
#include <string>

#include "engine/core/anim.h"
#include "engine/core/reflect.h"
#include "engine/core/scene.h"
#include "game/framework/level.h"
#include "game/framework/level_kit.h"
#include "game/framework/utilities.h"

// On the left half: connected while any trigger contact lasts, whatever touches it.
class CheckBrige87 : public eng::Behaviour {
public:
    ENG_TYPE_NAME(CheckBrige87)
    bool connectBrige = false;

    void onTriggerEnter(eng::Node* /*other*/) override { connectBrige = true; }
    void onTriggerExit(eng::Node* /*other*/) override { connectBrige = false; }
    void reflect(eng::FieldVisitor& v) override { v.field("connectBrige", connectBrige); }
};

// Owns the two halves, the cars and their starting places. Contact alone does not win: it only
// sets connectBrige on the left half, and the level reads that flag when a half is released.
class Level87 : public Level {
public:
    ENG_TYPE_NAME(Level87)
    eng::Node* LeftBrige = nullptr;
    eng::Node* RightBrige = nullptr;
    eng::Node* YellowCar = nullptr;
    eng::Node* BlackCar = nullptr;
    eng::Node* WhiteCar = nullptr;
    eng::Node* posEndTick = nullptr;  // where the win tick shows
    eng::Vec3 posDefaultLeftBrige{0, 0, 0}, posDefaultRightBrige{0, 0, 0};  // local
    std::map<std::string, eng::Vec3> allPosCar;                            // local, by car name
    // Set by the win and cleared by ResetLevel, so a solved bridge cannot win again in between.
    bool winCheck = false;

    // Only posEndTick is exposed here; the halves and cars are found by child name in onCreate, so
    // renaming those nodes breaks the lookup.
    void reflect(eng::FieldVisitor& v) override {
        Level::reflect(v);
        v.field("posEndTick", posEndTick);
    }

    void onCreate() override {
        LeftBrige = Get_Child_Obj::Get_Child(node(), "LeftBrige");
        RightBrige = Get_Child_Obj::Get_Child(node(), "RightBrige");
        YellowCar = Get_Child_Obj::Get_Child(node(), "YellowCar");
        BlackCar = Get_Child_Obj::Get_Child(node(), "BlackCar");
        WhiteCar = Get_Child_Obj::Get_Child(node(), "WhiteCar");
        if (LeftBrige) posDefaultLeftBrige = LeftBrige->localPosition();
        if (RightBrige) posDefaultRightBrige = RightBrige->localPosition();
        // Positions are keyed by node name, so the cars need distinct names; with a shared one,
        // the last position stored would serve both.
        for (eng::Node* car : {YellowCar, BlackCar, WhiteCar})
            if (car) allPosCar[car->name] = car->localPosition();
    }

    void onUpdate() override { ShowMousePoint(); }
    void onDisable() override { ResetLevel(); }

    void ResetLevel() override {
        Level::ResetLevel();
        if (LeftBrige) LeftBrige->setLocalPosition(posDefaultLeftBrige);
        if (RightBrige) RightBrige->setLocalPosition(posDefaultRightBrige);
        for (eng::Node* car : {YellowCar, BlackCar, WhiteCar}) {
            if (!car) continue;
            // A drive cut short by leaving would carry on from mid-river on the next visit.
            if (auto* anim = car->get<eng::Animation>()) anim->stop();
            // Uses find rather than [], which would add a default entry for an unknown name and
            // move the car there.
            if (auto it = allPosCar.find(car->name); it != allPosCar.end()) car->setLocalPosition(it->second);
        }
        winCheck = false;
        // An exit may go unreported once the level is hidden, so the flag is cleared by hand; left
        // true, it would let the first release of the next visit win with the halves apart.
        if (auto* check = Check()) check->connectBrige = false;
    }

    void CheckToWin() {
        auto* check = Check();
        if (!winCheck && check && check->connectBrige) HandleWin(nullptr);
    }

    void HandleWin(eng::Node* currentObj) override {
        // Set before anything else, so a further CheckToWin call stops at its first test.
        winCheck = true;
        level_kit::TickWin(posEndTick);
        // Each car plays the clip that carries its own node name, so node and clip must be renamed
        // together. A missing car or one without an Animation is skipped.
        for (eng::Node* car : {YellowCar, BlackCar, WhiteCar})
            if (auto* anim = car ? car->get<eng::Animation>() : nullptr) anim->play(car->name);
        Level::HandleWin(currentObj);
    }

private:
    // Null when the left half or its script is missing; callers test for that, and CheckToWin then
    // never wins.
    CheckBrige87* Check() const { return LeftBrige ? LeftBrige->get<CheckBrige87>() : nullptr; }
};

// On both halves; they slide along X about where they start.
class ObjLevel87 : public CheckClick {
public:
    ENG_TYPE_NAME(ObjLevel87)
    eng::Node* parentObj = nullptr;

    void onCreate() override {
        defaultPosX = node()->localPosition().x;
        defaultPosY = node()->localPosition().y;
        GetTransformParent(parentObj);
    }

    void HandleEndClick(eng::Node* currentObj) override {
        // There is no name test here, so either half may ask the level, even both for one release;
        // winCheck keeps that to a single win.
        if (!currentObj || !parentObj) return;
        if (auto* level = parentObj->get<Level87>()) level->CheckToWin();
    }
};

ENG_REGISTER(CheckBrige87);
ENG_REGISTER(Level87);
ENG_REGISTER(ObjLevel87);
