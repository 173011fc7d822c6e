// Level 106: light every candle on the cake with the burning one; a flame needs a moment at
// each wick.
#include "engine/core/scene.h"
#include "engine/core/tween.h"
#include "game/framework/level.h"
#include "game/framework/level_kit.h"
#include "game/framework/utilities.h"

class Level106;

class ObjLevel106 : public CheckClick {
public:
    ENG_TYPE_NAME(ObjLevel106)
    Level106* level = nullptr;       // on the node's direct parent
    eng::Vec3 defaultPos{0, 0, 0};   // own local position at creation
    float timeToPos = 0.3f;          // seconds of the glide home

    void onCreate() override;
    void HandleClick(eng::Node* currentObj) override;
    void HandleEndClick(eng::Node* currentObj) override;
    // What letting go of the candle does: home, upright, and the level stops timing.
    void PutBack();
    void reflect(eng::FieldVisitor& v) override {
        CheckClick::reflect(v);
        v.field("timeToPos", timeToPos);
    }
};

class Level106 : public Level {
public:
    ENG_TYPE_NAME(Level106)
    eng::Node* fireCandleOn = nullptr;        // "candleOn", the burning candle the player holds
    eng::Node* fireCandlePosCheck = nullptr;  // its flame point
    std::vector<eng::Node*> listFireCandle;   // the wick point of every other candle
    std::vector<eng::Node*> listOnCandle;     // and its lit look, same order
    bool checkCandle = false;                 // the burning candle is being held
    float countTimeFireCandle = 0;            // seconds the flame has been near a wick
    float timeToFireCandle = 0.5f;
    float distanceFireCandleCheck = 0.5f;     // world units from flame to wick that count as near

    void reflect(eng::FieldVisitor& v) override {
        Level::reflect(v);
        v.field("timeToFireCandle", timeToFireCandle);
        v.field("distanceFireCandleCheck", distanceFireCandleCheck);
    }

    // Every direct child but the burning candle is a candle on the cake.
    void onCreate() override {
        fireCandleOn = Get_Child_Obj::Get_Child(node(), "candleOn");
        if (fireCandleOn) fireCandlePosCheck = Get_Child_Obj::Get_Child(fireCandleOn, "fireCandle");
        for (eng::Node* c : node()->children()) {
            if (c->name == "candleOn") continue;
            listFireCandle.push_back(Get_Child_Obj::Get_Child(c, "fireCandle"));
            listOnCandle.push_back(Get_Child_Obj::Get_Child(c, "ON"));
        }
    }

    void onUpdate() override {
        ShowMousePoint();
        // After the win the framework no longer hands releases to the candle's script; the
        // candle is still let go of, so it goes home as any release sends it.
        if (HasWon() && checkCandle && scene().input.pointerWentUp() && fireCandleOn)
            if (auto* held = fireCandleOn->get<ObjLevel106>()) held->PutBack();
        if (!checkCandle || !fireCandlePosCheck) return;
        for (eng::Node* wick : listFireCandle) {
            if (!wick) continue;
            if (StaticFunction::GetDistanceByMagnitude(fireCandlePosCheck, wick) < distanceFireCandleCheck) {
                countTimeFireCandle += scene().time.deltaTime;
                if (countTimeFireCandle > timeToFireCandle) {
                    SetOnCandle();
                    countTimeFireCandle = 0;
                }
            }
        }
    }

    void onDisable() override { ResetLevel(); }

    // Puts every candle out; what the hand holds stays as it is.
    void ResetLevel() override {
        Level::ResetLevel();
        for (eng::Node* c : node()->children()) {
            if (c->name == "candleOn") continue;
            Look(c, "OFF", true);
            Look(c, "ON", false);
        }
    }

    void SetOnCandle() {
        eng::Node* nearest = nullptr;
        float best = 0;
        for (eng::Node* wick : listFireCandle) {
            if (!wick) continue;
            const float d = StaticFunction::GetDistanceByMagnitude(fireCandlePosCheck, wick);
            if (!nearest || d < best) {
                nearest = wick;
                best = d;
            }
        }
        if (!nearest || !nearest->parent() || !nearest->parent()->parent()) return;
        eng::Node* candle = nearest->parent()->parent();
        Look(candle, "OFF", false);
        Look(candle, "ON", true);
        for (eng::Node* on : listOnCandle)
            if (!on || !on->activeSelf()) return;
        HandleWin(nullptr);
    }

    void HandleWin(eng::Node* currentObj) override {
        level_kit::TickWin(node());
        Level::HandleWin(currentObj);
    }

private:
    static void Look(eng::Node* candle, const char* name, bool shown) {
        if (eng::Node* n = Get_Child_Obj::Get_Child(candle, name)) n->setActive(shown);
    }
};

void ObjLevel106::onCreate() {
    defaultPos = node()->localPosition();
    if (eng::Node* p = node()->parent()) level = p->get<Level106>();
}

void ObjLevel106::HandleClick(eng::Node* currentObj) {
    if (level) level->checkCandle = true;
    if (currentObj && currentObj->name == node()->name)
        scene().tweens.start(node(), eng::TweenKind::RotateLocal, {-45, 0, 0}, 0.5f, this);
}

void ObjLevel106::HandleEndClick(eng::Node* currentObj) {
    if (!currentObj || currentObj->name != node()->name) return;
    PutBack();
}

void ObjLevel106::PutBack() {
    // Unowned: a candle let go just before the level is left still lands home, upright.
    scene().tweens.start(node(), eng::TweenKind::MoveLocal, defaultPos, timeToPos);
    scene().tweens.start(node(), eng::TweenKind::RotateLocal, {0, 0, 0}, 0.5f);
    if (level) {
        level->checkCandle = false;
        level->countTimeFireCandle = 0;
    }
}

ENG_REGISTER(Level106);
ENG_REGISTER(ObjLevel106);
