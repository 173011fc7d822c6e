// Level 83: a cola fountain; a mint sweet dropped into the open bottle sets it off.
#include "engine/core/reflect.h"
#include "engine/core/scene.h"
#include "engine/physics/physics.h"
#include "game/framework/level.h"
#include "game/framework/level_kit.h"
#include "game/framework/utilities.h"

// On the bottle: whether a sweet is inside its trigger area. Follows the last contact event
// with a sweet, so one sweet leaving clears it even while another is still inside.
class CocaScript : public eng::Behaviour {
public:
    ENG_TYPE_NAME(CocaScript)
    bool HaveMentos = false;

    // A contact that ended while the level was hidden is never reported, which would leave a
    // sweet counted in an empty bottle on the next visit. So whenever the bottle starts
    // running, it forgets and what overlaps its trigger begins anew.
    void onEnable() override {
        HaveMentos = false;
        if (auto* area = node()->get<eng::Collider>()) {
            scene().physics().remove(area);
            scene().physics().add(area);
        }
    }
    void onTriggerEnter(eng::Node* other) override {
        if (other->tag == "Mentos") HaveMentos = true;
    }
    void onTriggerExit(eng::Node* other) override {
        if (other->tag == "Mentos") HaveMentos = false;
    }
    bool CheckMentos() const { return HaveMentos; }
    void reflect(eng::FieldVisitor& v) override { v.field("HaveMentos", HaveMentos); }
};

class Level83 : public Level {
public:
    ENG_TYPE_NAME(Level83)
    eng::Node* Coca = nullptr;      // the bottle, with its CocaScript
    eng::Node* fountain = nullptr;  // may be empty: the eruption, shown from the win on

    void reflect(eng::FieldVisitor& v) override {
        Level::reflect(v);
        v.field("Coca", Coca);
        v.field("fountain", fountain);
    }

    void onUpdate() override { ShowMousePoint(); }
    void onDisable() override { ResetLevel(); }

    void ResetLevel() override {
        Level::ResetLevel();
        if (fountain) fountain->setActive(false);
    }

    bool CheckToWin() const {
        auto* coca = Coca ? Coca->get<CocaScript>() : nullptr;
        return coca && coca->CheckMentos();
    }

    void HandleWin(eng::Node* currentObj) override {
        level_kit::TickWin(Coca);
        if (fountain) fountain->setActive(true);
        Level::HandleWin(currentObj);
    }
};

class ObjLevel83 : public CheckClick {
public:
    ENG_TYPE_NAME(ObjLevel83)
    eng::Node* parentObj = nullptr;
    eng::Vec3 oldPos{0, 0, 0};  // local

    void onCreate() override {
        oldPos = node()->localPosition();
        GetTransformParent(parentObj);
    }

    // The level's reset leaves a sweet where it was dropped; only a won level has one in the
    // bottle, so leaving the level takes it out again, or the next visit would start solved.
    void onDisable() override { ResetPos(); }

    void ResetPos() { node()->setLocalPosition(oldPos); }

    void HandleEndClick(eng::Node* currentObj) override {
        if (!currentObj || currentObj->tag != "Mentos" || currentObj->name != node()->name) return;
        auto* level = parentObj ? parentObj->get<Level83>() : nullptr;
        if (!level) return;
        if (level->CheckToWin()) {
            level->HandleWin(node());
            return;
        }
        ResetPos();
        level_kit::TickFail(node());
    }
};

ENG_REGISTER(CocaScript);
ENG_REGISTER(Level83);
ENG_REGISTER(ObjLevel83);
