// Level 112: the cat wants to be held; keep a finger on it.
#include "engine/core/scene.h"
#include "game/framework/level.h"
#include "game/framework/level_kit.h"
#include "game/framework/utilities.h"

class CatCheck;

class Level112 : public Level {
public:
    ENG_TYPE_NAME(Level112)
    eng::Node* startCat = nullptr;    // the cat waiting to be held
    eng::Node* finishCat = nullptr;   // the happy cat, shown once won
    CatCheck* catCheck112 = nullptr;
    eng::Node* calm[2] = {nullptr, nullptr};  // hearts that show how far the holding has got

    void reflect(eng::FieldVisitor& v) override;
    void onCreate() override {
        calm[0] = Get_Child_Obj::Get_Child(node(), "Calm1");
        calm[1] = Get_Child_Obj::Get_Child(node(), "Calm2");
    }
    void onUpdate() override;
    void onDisable() override { ResetLevel(); }
    void ResetLevel() override;
    void HandleWin(eng::Node* currentObj) override;
};

// Counts the time the pointer is held over its node; the count only pauses when the finger
// lifts or leaves, so short holds add up.
class CatCheck : public eng::Behaviour {
public:
    ENG_TYPE_NAME(CatCheck)
    float time = 0;          // accumulated holding time, seconds x timePct
    float timePct = 1;       // rate at which it accumulates
    Level112* lv112 = nullptr;

    void reflect(eng::FieldVisitor& v) override {
        v.field("timePct", timePct);
        v.field("lv112", lv112);
    }

    void onPointerOver() override {
        if (!scene().input.pointerHeld()) return;
        time += scene().time.deltaTime * timePct;
        if (time >= 3 && lv112) lv112->HandleWin(nullptr);
    }
};

void Level112::reflect(eng::FieldVisitor& v) {
    Level::reflect(v);
    v.field("startCat", startCat);
    v.field("finishCat", finishCat);
    v.field("catCheck112", catCheck112);
}

void Level112::onUpdate() {
    ShowMousePoint();
    // A heart a second, so a player who lifts too soon sees the holds add up.
    for (int i = 0; i < 2; ++i)
        if (calm[i] && catCheck112) calm[i]->setActive(catCheck112->time >= i + 1);
}

void Level112::ResetLevel() {
    Level::ResetLevel();
    if (startCat) startCat->setActive(true);
    if (finishCat) finishCat->setActive(false);
    if (catCheck112) catCheck112->time = 0;
}

void Level112::HandleWin(eng::Node* currentObj) {
    level_kit::TickWin(startCat);
    Mn_Corotine::DelayFunc(this, 0.5f, [this] {
        if (startCat) startCat->setActive(false);
        if (finishCat) finishCat->setActive(true);
    });
    Level::HandleWin(currentObj);
}

class ObjLevel112 : public CheckClick {
public:
    ENG_TYPE_NAME(ObjLevel112)
    eng::Node* parentObj = nullptr;
    void onCreate() override { GetTransformParent(parentObj); }
};

ENG_REGISTER(Level112);
ENG_REGISTER(CatCheck);
ENG_REGISTER(ObjLevel112);
