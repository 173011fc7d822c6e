// Level 103: the traffic light lost its lamps; put each one back in its place.
#include <map>
#include <string>

#include "engine/core/reflect.h"
#include "engine/core/scene.h"
#include "engine/core/tween.h"
#include "game/framework/level.h"
#include "game/framework/level_kit.h"
#include "game/framework/utilities.h"
#include "game/shell/main_ui.h"

class ObjLevel103;

class Level103 : public Level {
public:
    ENG_TYPE_NAME(Level103)
    eng::Node* allPosDefault = nullptr;            // its children are the target points
    std::map<std::string, eng::Vec3> listPosDefault;  // world position of each target, by name
    float disCheckWin = 0.2f;                      // world units; a drop strictly nearer counts
    int countObjWin = 0;                           // good drops so far

    void reflect(eng::FieldVisitor& v) override {
        Level::reflect(v);
        v.field("disCheckWin", disCheckWin);
    }

    void onCreate() override {
        allPosDefault = Get_Child_Obj::Get_Child(node(), "allPosDefault");
        if (!allPosDefault) return;
        for (eng::Node* target : allPosDefault->children()) listPosDefault[target->name] = target->position();
    }

    void onUpdate() override { ShowMousePoint(); }
    void onDisable() override { ResetLevel(); }
    void onEnable() override;

    // Pieces stay where they are and the count goes on: the level picks up where it was left.
    void ResetLevel() override { Level::ResetLevel(); }

    void CheckPosObject(eng::Node* piece, eng::Vec3 currentPos, eng::Vec3 defaultPos) {
        if (!piece) return;
        auto target = listPosDefault.find(piece->name);
        if (target != listPosDefault.end() && eng::distance(target->second, currentPos) < disCheckWin) {
            ++countObjWin;
        } else {
            // Unowned: a piece on its way home when the level is left still gets there.
            scene().tweens.start(piece, eng::TweenKind::MoveWorld, defaultPos, 0.5f);
        }
        if (countObjWin == static_cast<int>(listPosDefault.size())) HandleWin(piece);
    }

    // Straight to the shell, with no tick of its own.
    void HandleWin(eng::Node* /*currentObj*/) override {
        handedOver_ = true;
        if (Mn_Main_UI::instance) Mn_Main_UI::instance->Handle_Next_Level();
    }

private:
    bool handedOver_ = false;  // won since the level was last enabled
};

class ObjLevel103 : public CheckClick {
public:
    ENG_TYPE_NAME(ObjLevel103)
    eng::Node* parentObj = nullptr;
    eng::Vec3 defaultPos{0, 0, 0};  // own, WORLD

    void onCreate() override {
        CheckClick::onCreate();
        defaultPos = node()->position();
        GetTransformParent(parentObj);
    }

    void HandleEndClick(eng::Node* currentObj) override {
        if (!currentObj || !parentObj || currentObj->name != node()->name) return;
        if (auto* level = parentObj->get<Level103>()) level->CheckPosObject(node(), node()->position(), defaultPos);
    }
};

// A finished light would come back finished and could never be won again (every further
// good drop overshoots the count): a level played again after its win starts afresh.
void Level103::onEnable() {
    Level::onEnable();
    if (!handedOver_) return;
    handedOver_ = false;
    countObjWin = 0;
    node()->visitMutable([this](eng::Node& n) {
        if (auto* piece = n.get<ObjLevel103>()) {
            scene().tweens.killAll(&n);
            n.setPosition(piece->defaultPos);
        }
    });
}

ENG_REGISTER(Level103);
ENG_REGISTER(ObjLevel103);
