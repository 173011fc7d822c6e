// Level 40: something ticks inside the sack; rub the sack away and it goes off.
#include <memory>

#include "engine/core/anim.h"
#include "engine/core/scene.h"
#include "engine/draw/sprite.h"
#include "game/erase/mask_finger.h"
#include "game/framework/level.h"
#include "game/framework/level_kit.h"
#include "game/framework/utilities.h"

class Level40 : public Level {
public:
    ENG_TYPE_NAME(Level40)
    eng::Node* boom = nullptr;  // carries the "Boom" animation
    eng::Node* bag = nullptr;   // erasable

    void onCreate() override {
        boom = Get_Child_Obj::Get_Child(node(), "Boom");
        bag = Get_Child_Obj::Get_Child(node(), "Bag");
        if (boom) {
            boomPos_ = boom->localPosition();
            boomScale_ = boom->localScale();
            boomRot_ = boom->localRotation();
            if (auto* sr = boom->get<eng::SpriteRenderer>()) {
                boomSprite_ = sr->sprite;
                boomColor_ = sr->color;
            }
        }
    }

    void onUpdate() override { ShowMousePoint(); }
    // This level's own reset leaves the bars alone, so leaving the level runs the base one too.
    void onDisable() override {
        Level::ResetLevel();
        ResetLevel();
    }

    void CheckToWin() {
        if (Mn_CheckTexture::CheckTexture_Removed(bag, 85)) {
            HandleWin(nullptr);
            return;
        }
        level_kit::TickFail(node());
        level_kit::Restore(bag);
    }

    void HandleWin(eng::Node* currentObj) override {
        level_kit::TickWin(node());
        Mn_Corotine::DelayFunc(this, 0.5f, [this] {
            if (auto* anim = boom ? boom->get<eng::Animation>() : nullptr) anim->play("Boom");
            if (bag) bag->setActive(false);
        });
        Level::HandleWin(currentObj);
    }

    void ResetLevel() override {
        if (bag) bag->setActive(true);
        level_kit::Restore(bag);
        PutBoomBack();
    }

private:
    eng::Vec3 boomPos_{0, 0, 0}, boomScale_{1, 1, 1};
    float boomRot_ = 0;
    std::shared_ptr<eng::Sprite> boomSprite_;
    eng::Color boomColor_{1, 1, 1, 1};

    // The clip leaves the burst behind; the next visit must find the bomb under the sack again.
    void PutBoomBack() {
        if (!boom) return;
        if (auto* anim = boom->get<eng::Animation>()) anim->stop();
        boom->setLocalPosition(boomPos_);
        boom->setLocalScale(boomScale_);
        boom->setLocalRotation(boomRot_);
        if (auto* sr = boom->get<eng::SpriteRenderer>()) {
            sr->sprite = boomSprite_;
            sr->color = boomColor_;
        }
    }
};

class ObjLevel40 : public CheckClick {
public:
    ENG_TYPE_NAME(ObjLevel40)
    eng::Node* objParent = nullptr;

    void onCreate() override { GetTransformParent(objParent); }

    void HandleEndClick(eng::Node* /*currentObj*/) override {
        if (!objParent) return;
        if (auto* level = objParent->get<Level40>()) level->CheckToWin();
    }
};

ENG_REGISTER(Level40);
ENG_REGISTER(ObjLevel40);
