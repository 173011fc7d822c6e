// Level 4v2: the odd one out is not a cube at all but the yellow dot on the table. Rubbing a
// cube away starts the level over; rubbing the dot away wins and the cubes vanish colour by colour.
#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "engine/core/log.h"
#include "engine/core/scene.h"
#include "game/erase/mask_finger.h"
#include "game/framework/level.h"
#include "game/framework/level_kit.h"
#include "game/framework/utilities.h"

class ObjLevel4v2 : public CheckClick {
public:
    ENG_TYPE_NAME(ObjLevel4v2)
    eng::Node* parentObj = nullptr;
    std::string BallType;  // "blue", "yellow", "violet" or "red"; anything else joins no group

    void reflect(eng::FieldVisitor& v) override {
        CheckClick::reflect(v);
        v.field("BallType", BallType);
    }

    void onCreate() override { GetTransformParent(parentObj); }

    void HandleEndClick(eng::Node* currentObj) override;
};

class Level4v2 : public Level {
public:
    ENG_TYPE_NAME(Level4v2)
    eng::Node* table = nullptr;
    eng::Node* yellowCubePoint = nullptr;  // "yellowpoint", erasable
    std::map<std::string, std::vector<eng::Node*>> listCube;
    std::vector<eng::Vec3> posDefaultCube;  // local positions, index = child index of "table"
    std::vector<MaskFinger*> arrCubeCheck;  // every erasable sprite of the level, in walk order
    bool winCheck = false;
    int timesCubeDeleted = 4;
    eng::Node* posEnd = nullptr;  // where the win tick goes
    bool CanDeleteCube = false;   // kept for the scene; the level does not use it

    void reflect(eng::FieldVisitor& v) override {
        Level::reflect(v);
        v.field("posEnd", posEnd);
        v.field("CanDeleteCube", CanDeleteCube);
    }

    // The cubes are grouped on the first frame, once every cube script has read its colour.
    void onStart() override {
        table = Get_Child_Obj::Get_Child(node(), "table");
        yellowCubePoint = Get_Child_Obj::Get_Child(node(), "yellowpoint");
        listCube = {{"Cube1", {}}, {"Cube2", {}}, {"Cube3", {}}, {"Cube4", {}}};
        static const std::map<std::string, std::string> kGroupOf = {
            {"blue", "Cube1"}, {"yellow", "Cube2"}, {"violet", "Cube3"}, {"red", "Cube4"}};
        posDefaultCube.clear();
        if (table) {
            for (eng::Node* cube : table->children()) {
                posDefaultCube.push_back(cube->localPosition());
                auto* obj = cube->get<ObjLevel4v2>();
                if (!obj) continue;
                if (auto g = kGroupOf.find(obj->BallType); g != kGroupOf.end()) listCube[g->second].push_back(cube);
            }
        }
        arrCubeCheck.clear();
        node()->visitMutable([this](eng::Node& n) {
            if (!n.activeInHierarchy()) return;
            for (auto* mask : n.getAll<MaskFinger>()) arrCubeCheck.push_back(mask);
        });
    }

    void onUpdate() override { ShowMousePoint(); }
    void onDisable() override { ResetLevel(); }

    void ResetLevel() override {
        Level::ResetLevel();
        if (table) {
            // Only as far as the first frame recorded: a reset before it has nothing to put back.
            const size_t n = std::min({static_cast<size_t>(table->childCount()), posDefaultCube.size(),
                                       arrCubeCheck.size()});
            for (size_t i = 0; i < n; ++i) {
                table->child(static_cast<int>(i))->setLocalPosition(posDefaultCube[i]);
                arrCubeCheck[i]->ResetTextureParallel();
                arrCubeCheck[i]->node()->setActive(true);
            }
        }
        winCheck = false;
        for (auto* mask : arrCubeCheck) mask->setEnabled(true);
    }

    void CheckToWin() {
        if (winCheck) return;
        for (auto* mask : arrCubeCheck) {
            if (mask->node() == yellowCubePoint) continue;
            if (Mn_CheckTexture::CheckTexture_Removed(mask->node(), 80)) {
                // A cube was rubbed away: the wrong answer, and everything goes back.
                ResetLevel();
                mask->ResetTextureParallel();
                return;
            }
        }
        if (Mn_CheckTexture::CheckTexture_Removed(yellowCubePoint, 80)) {
            winCheck = true;
            for (auto* mask : arrCubeCheck) mask->ResetTextureParallel();
            yellowCubePoint->setActive(false);
            level_kit::Clear(yellowCubePoint);
            HandleWin(nullptr);
            StartCubeSequence();
        }
        // Otherwise a partly rubbed sprite stays as it is until the next release.
    }

    void HandleWin(eng::Node* currentObj) override {
        Mn_Corotine::DelayFunc(this, 0.5f, [this] { level_kit::TickWin(posEnd); });
        Level::HandleWin(currentObj);
    }

private:
    // One colour group disappears every second.
    void StartCubeSequence() {
        static const char* kGroups[] = {"Cube1", "Cube2", "Cube3", "Cube4"};
        for (int i = 0; i < timesCubeDeleted && i < 4; ++i) {
            const std::string group = kGroups[i];
            Mn_Corotine::DelayFunc(this, 1.0f * static_cast<float>(i + 1), [this, group] {
                for (eng::Node* cube : listCube[group]) cube->setActive(false);
            });
        }
    }
};

void ObjLevel4v2::HandleEndClick(eng::Node* currentObj) {
    if (!currentObj || currentObj->name != node()->name || !parentObj) return;
    scene().log.info("check");
    if (auto* level = parentObj->get<Level4v2>()) level->CheckToWin();
}

ENG_REGISTER(Level4v2);
ENG_REGISTER(ObjLevel4v2);
