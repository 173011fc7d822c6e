// Level 137: a lit cigarette smoulders on the carpet; tap its glowing tip out, three times.
#include "engine/core/scene.h"
#include "game/framework/level.h"
#include "game/framework/level_kit.h"
#include "game/framework/utilities.h"

class Level137 : public Level {
public:
    ENG_TYPE_NAME(Level137)
    eng::Node* cigarrtetOn = nullptr;   // "CigaretteOn"
    eng::Node* cigarrtetOff = nullptr;  // "CigarretOff"
    eng::Node* carpet = nullptr;        // "Carpet": wrong taps are marked here
    int countTapToCigaretteFire = 0;

    void onCreate() override {
        cigarrtetOn = Get_Child_Obj::Get_Child(node(), "CigaretteOn");
        cigarrtetOff = Get_Child_Obj::Get_Child(node(), "CigarretOff");
        carpet = Get_Child_Obj::Get_Child(node(), "Carpet");
    }

    void onDisable() override { ResetLevel(); }

    // Deliberately skips the base reset.
    void ResetLevel() override {
        if (cigarrtetOn) cigarrtetOn->setActive(true);
        if (cigarrtetOff) cigarrtetOff->setActive(false);
        countTapToCigaretteFire = 0;
    }

    // Wrong taps cost nothing: the good ones already made still count.
    void CheckToWin(eng::Node* tapped) {
        if (tapped && tapped->name == "cigaretteFire")
            ++countTapToCigaretteFire;
        else
            level_kit::TickFail(carpet);
        if (countTapToCigaretteFire == 3) HandleWin(tapped);
    }

    void HandleWin(eng::Node* currentObj) override {
        level_kit::TickWin(cigarrtetOn);
        Mn_Corotine::DelayFunc(this, 0.5f, [this] {
            if (cigarrtetOn) cigarrtetOn->setActive(false);
            if (cigarrtetOff) cigarrtetOff->setActive(true);
        });
        Level::HandleWin(currentObj);
    }
};

// On the glowing tip and on every other thing a player might reach for.
class ObjLevel137 : public CheckClick {
public:
    ENG_TYPE_NAME(ObjLevel137)
    eng::Node* objParent = nullptr;

    void onCreate() override { GetTransformParent(objParent); }

    void HandleEndClick(eng::Node* currentObj) override {
        if (!currentObj || currentObj->name != node()->name) return;
        if (auto* level = objParent ? objParent->get<Level137>() : nullptr) level->CheckToWin(currentObj);
    }
};

ENG_REGISTER(Level137);
ENG_REGISTER(ObjLevel137);
