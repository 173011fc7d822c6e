// The framework's own proving levels. They are not part of the game's catalogue: the test
// content (tests/content/levels) puts them in a play order of their own so the drag, tap,
// scale and X-rail paths of the level base run end to end, in tests and under --play.

#include "engine/core/scene.h"
#include "game/framework/level.h"
#include "game/framework/utilities.h"

// ---- Drag to target, with a tap on a decoy ----
// "Gift" is dragged into "Box" to win. Tapping "Decoy" is a wrong answer, and a gift
// dropped anywhere but the box is a wrong answer that puts the gift back.

class TestLevelDrag : public Level {
public:
    ENG_TYPE_NAME(TestLevelDrag)
    float winDistance = 0.9f;  // world units between the gift and the box

    void onCreate() override {
        gift_ = Get_Child_Obj::Get_Child(node(), "Gift");
        box_ = Get_Child_Obj::Get_Child(node(), "Box");
        decoy_ = Get_Child_Obj::Get_Child(node(), "Decoy");
        if (gift_) giftStart_ = gift_->localPosition();
    }
    void onUpdate() override { ShowMousePoint(); }
    void onDisable() override { ResetLevel(); }

    void ResetLevel() override {
        Level::ResetLevel();
        cancelDelays();
        won_ = false;
        if (gift_) gift_->setLocalPosition(giftStart_);
    }

    void HandleWin(eng::Node* currentObj) override {
        won_ = true;
        if (Mn_Tick_Sign::instance) Mn_Tick_Sign::instance->SetTickWin(box_);
        Level::HandleWin(currentObj);
    }

    void TapDecoy() {
        if (won_) return;
        if (Mn_Tick_Sign::instance) Mn_Tick_Sign::instance->SetTickFail(decoy_);
        Vibrate();
    }

    void CheckToWin() {
        if (won_ || !gift_ || !box_) return;
        if (StaticFunction::GetDistanceByMagnitude(gift_, box_) < winDistance) {
            gift_->setPosition(box_->position());
            HandleWin(gift_);
            return;
        }
        // Left where it was: a tap, not an attempt.
        if (gift_->localPosition() == giftStart_) return;
        if (Mn_Tick_Sign::instance) Mn_Tick_Sign::instance->SetTickFail(gift_);
        gift_->setLocalPosition(giftStart_);
    }

    void reflect(eng::FieldVisitor& v) override {
        Level::reflect(v);
        v.field("winDistance", winDistance);
    }

    eng::Node* decoy() const { return decoy_; }

private:
    eng::Node* gift_ = nullptr;
    eng::Node* box_ = nullptr;
    eng::Node* decoy_ = nullptr;
    eng::Vec3 giftStart_;
    bool won_ = false;
};

class ObjTestLevelDrag : public CheckClick {
public:
    ENG_TYPE_NAME(ObjTestLevelDrag)

    void onCreate() override {
        GetTransformParent(objParent);
        level_ = objParent ? objParent->get<TestLevelDrag>() : nullptr;
    }
    void HandleClick(eng::Node* currentObj) override {
        if (level_ && currentObj == level_->decoy()) level_->TapDecoy();
    }
    void HandleEndClick(eng::Node* currentObj) override {
        if (!level_ || !currentObj) return;
        level_->CheckToWin();
    }

    eng::Node* objParent = nullptr;

private:
    TestLevelDrag* level_ = nullptr;
};

// ---- Scale and X-rail ----
// Drag up or down on "Balloon" to shrink it (its scale stays within 0.3..1), and slide
// "Key" along its rail to the lock at the right end. Both done = won.

class TestLevelScale : public Level {
public:
    ENG_TYPE_NAME(TestLevelScale)
    float smallEnough = 0.45f;  // balloon scale (X) at or below which it fits
    float keyReach = 3.4f;      // how far right of its start the key must be

    void onCreate() override {
        balloon_ = Get_Child_Obj::Get_Child(node(), "Balloon");
        key_ = Get_Child_Obj::Get_Child(node(), "Key");
        lock_ = Get_Child_Obj::Get_Child(node(), "Lock");
        if (balloon_) balloonScale_ = balloon_->localScale();
        if (key_) keyStart_ = key_->localPosition();
    }
    void onUpdate() override { ShowMousePoint(); }
    void onDisable() override { ResetLevel(); }

    void ResetLevel() override {
        Level::ResetLevel();
        cancelDelays();
        won_ = false;
        if (balloon_) balloon_->setLocalScale(balloonScale_);
        if (key_) key_->setLocalPosition(keyStart_);
    }

    void HandleWin(eng::Node* currentObj) override {
        won_ = true;
        if (Mn_Tick_Sign::instance) Mn_Tick_Sign::instance->SetTickWin(lock_ ? lock_ : node());
        Level::HandleWin(currentObj);
    }

    void CheckToWin() {
        if (won_ || !balloon_ || !key_) return;
        bool small = balloon_->localScale().x <= smallEnough;
        bool unlocked = key_->localPosition().x >= keyStart_.x + keyReach;
        if (small && unlocked) HandleWin(key_);
    }

    void reflect(eng::FieldVisitor& v) override {
        Level::reflect(v);
        v.field("smallEnough", smallEnough);
        v.field("keyReach", keyReach);
    }

private:
    eng::Node* balloon_ = nullptr;
    eng::Node* key_ = nullptr;
    eng::Node* lock_ = nullptr;
    eng::Vec3 balloonScale_{1, 1, 1};
    eng::Vec3 keyStart_;
    bool won_ = false;
};

class ObjTestLevelScale : public CheckClick {
public:
    ENG_TYPE_NAME(ObjTestLevelScale)

    void onCreate() override {
        GetTransformParent(objParent);
        level_ = objParent ? objParent->get<TestLevelScale>() : nullptr;
    }
    void HandleEndClick(eng::Node* currentObj) override {
        // Every scale drag starts from its own first held frame.
        CheckClickScaleFirst = false;
        if (!level_ || !currentObj) return;
        level_->CheckToWin();
    }

    eng::Node* objParent = nullptr;

private:
    TestLevelScale* level_ = nullptr;
};

ENG_REGISTER(TestLevelDrag);
ENG_REGISTER(ObjTestLevelDrag);
ENG_REGISTER(TestLevelScale);
ENG_REGISTER(ObjTestLevelScale);
