// Level 6v2: lighten the dumbbell by rubbing its left weight away (but not the ball too).
#include <vector>

#include "engine/core/anim.h"
#include "engine/core/reflect.h"
#include "engine/core/scene.h"
#include "game/erase/mask_finger.h"
#include "game/framework/level.h"
#include "game/framework/level_kit.h"
#include "game/framework/utilities.h"

namespace {

// Null entries are skipped, so the list may have holes, and an empty list leaves nothing to do.
void restoreAll(const std::vector<MaskFinger*>& list) {
    for (auto* m : list)
        if (m) m->ResetTextureParallel();
}

}  // namespace

// CheckToWin judges how much of dumbbellLeft and basketballBall has been rubbed away, then either
// restores the masks or hands over to HandleWin. The nodes and the mask list arrive through
// reflect, not by a child lookup.
class Level6v2 : public Level {
public:
    ENG_TYPE_NAME(Level6v2)
    eng::Node* dumbbellLeft = nullptr;
    eng::Node* basketballBall = nullptr;
    eng::Node* donbaytruoc = nullptr;  // the scene before the lift
    eng::Node* donbaysau = nullptr;    // the scene after it
    std::vector<MaskFinger*> listMaskFingers;

    void onUpdate() override { ShowMousePoint(); }

    void CheckToWin() {
        // A fresh bar every time: rubbing out the ball as well as the weight can never pass.
        const float p = scene().random.range(10, 100);
        // This test must stay ahead of the 80 test below. With p at 40, a weight rubbed to 85 and
        // a ball rubbed to 50 fail here, although 85 alone would have won.
        if (Mn_CheckTexture::CheckTexture_Removed(dumbbellLeft, p) &&
            Mn_CheckTexture::CheckTexture_Removed(basketballBall, p)) {
            level_kit::TickFail(donbaytruoc);
            level_kit::Restore(dumbbellLeft);
            restoreAll(listMaskFingers);
            return;
        }
        if (Mn_CheckTexture::CheckTexture_Removed(dumbbellLeft, 80)) {
            HandleWin(nullptr);
            return;
        }
        level_kit::TickFail(donbaytruoc);
        restoreAll(listMaskFingers);
        level_kit::Restore(dumbbellLeft);
    }

    void HandleWin(eng::Node* currentObj) override {
        level_kit::TickWin(donbaytruoc);
        // donbaytruoc carries the tick, so it stays active for one second before donbaysau
        // replaces it. Level::HandleWin below does not wait for this swap.
        Mn_Corotine::DelayFunc(this, 1.0f, [this] {
            level_kit::Restore(basketballBall);
            // A missing ball or a missing Animation gives a null anim, and the scene swap still
            // goes ahead.
            if (auto* anim = basketballBall ? basketballBall->get<eng::Animation>() : nullptr) anim->play("bayvaoro");
            if (donbaysau) donbaysau->setActive(true);
            if (donbaytruoc) donbaytruoc->setActive(false);
        });
        Level::HandleWin(currentObj);
    }

    void ResetLevel() override {
        // Undoes the swap made by a win, so the level can be played again.
        if (donbaysau) donbaysau->setActive(false);
        if (donbaytruoc) donbaytruoc->setActive(true);
        level_kit::Restore(dumbbellLeft);
        restoreAll(listMaskFingers);
        Level::ResetLevel();
    }
    void onDisable() override { ResetLevel(); }

    void reflect(eng::FieldVisitor& v) override {
        Level::reflect(v);
        v.field("dumbbellLeft", dumbbellLeft);
        v.field("basketballBall", basketballBall);
        v.field("donbaytruoc", donbaytruoc);
        v.field("donbaysau", donbaysau);
        v.field("listMaskFingers", listMaskFingers);
    }
};

class ObjLevel6v2 : public LevelObject<Level6v2, ReleaseGuard::LevelFound> {
public:
    ENG_TYPE_NAME(ObjLevel6v2)
};

ENG_REGISTER(Level6v2);
ENG_REGISTER(ObjLevel6v2);
