// Level 33: the iceberg is in the Titanic's way; rub it out of the sea and the ship sails on.
#include "engine/core/reflect.h"
#include "engine/core/scene.h"
#include "engine/core/tween.h"
#include "game/erase/mask_finger.h"
#include "game/framework/level.h"
#include "game/framework/level_kit.h"
#include "game/framework/utilities.h"

class Level33 : public Level {
public:
    ENG_TYPE_NAME(Level33)
    eng::Node* iceMountain = nullptr;  // erasable
    eng::Node* Titanic = nullptr;      // erasable too, so rubbing the ship is undone as well
    eng::Vec3 defaultPosTitanic{0, 0, 0};

    void onCreate() override {
        iceMountain = Get_Child_Obj::Get_Child(node(), "iceMountain");
        Titanic = Get_Child_Obj::Get_Child(node(), "Titanic");
        if (Titanic) defaultPosTitanic = Titanic->localPosition();
    }

    void onUpdate() override { ShowMousePoint(); }
    void onDisable() override { ResetLevel(); }

    void ResetLevel() override {
        Level::ResetLevel();
        if (iceMountain) iceMountain->setActive(true);
        Restore(iceMountain);
        // The sail-off tween may still run; the next visit expects the ship at its start.
        if (Titanic) Titanic->setLocalPosition(defaultPosTitanic);
    }

    // One stroke must take the iceberg away: a short one brings it (and the ship) back.
    void CheckToWin() {
        if (Mn_CheckTexture::CheckTexture_Removed(iceMountain, 85)) {
            HandleWin(nullptr);
            return;
        }
        level_kit::TickFail(node());
        Restore(Titanic);
        Restore(iceMountain);
    }

    void HandleWin(eng::Node* currentObj) override {
        level_kit::TickWin(node());
        Mn_Corotine::DelayFunc(this, 0.5f, [this] {
            if (iceMountain) iceMountain->setActive(false);
            if (Titanic) scene().tweens.start(Titanic, eng::TweenKind::MoveLocalX, {4, 0, 0}, 3.0f, this);
        });
        Level::HandleWin(currentObj);
    }

private:
    static void Restore(eng::Node* n) {
        if (auto* m = level_kit::MaskOf(n)) m->ResetTexture();
    }
};

class ObjLevel33 : public LevelObject<Level33, ReleaseGuard::LevelFound> {
public:
    ENG_TYPE_NAME(ObjLevel33)
};

ENG_REGISTER(Level33);
ENG_REGISTER(ObjLevel33);
