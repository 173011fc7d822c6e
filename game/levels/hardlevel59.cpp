// Hard level 59: count the ants; two more sit on the leaf, seen only once it is made bigger.
#include "engine/core/reflect.h"
#include "engine/core/scene.h"
#include "engine/ui/ui.h"
#include "game/framework/level.h"
#include "game/framework/level_kit.h"
#include "game/framework/utilities.h"

class HardLevel59 : public Level {
public:
    ENG_TYPE_NAME(HardLevel59)
    eng::Node* leaf = nullptr;     // scaled by dragging
    eng::Node* ants_2 = nullptr;   // the ants on the leaf
    eng::InputField* inputField = nullptr;
    eng::Button* confirmButton = nullptr;
    float scaleCheck = 0.8f;       // leaf scale, X and Y, from which its ants show
    eng::Vec3 leafDefaultScale{1, 1, 1};

    void reflect(eng::FieldVisitor& v) override {
        Level::reflect(v);
        v.field("leaf", leaf);
        v.field("ants_2", ants_2);
        v.field("inputField", inputField);
        v.field("confirmButton", confirmButton);
        v.field("scaleCheck", scaleCheck);
    }

    void onCreate() override {
        if (confirmButton) confirmButton->addListener([this] { GoNextLevel(); });
        // Return on the keyboard answers as the button does.
        if (inputField) inputField->onEndEdit = [this](const std::string&) { GoNextLevel(); };
        if (leaf) leafDefaultScale = leaf->localScale();
    }

    void onUpdate() override {
        if (!leaf || !ants_2) return;
        const eng::Vec3 s = leaf->localScale();
        const bool show = s.x >= scaleCheck && s.y >= scaleCheck;
        if (ants_2->activeSelf() != show) ants_2->setActive(show);
    }

    void onDisable() override { ResetLevel(); }

    // The leaf goes back to its start size too, or a replay would open with the ants in view.
    void ResetLevel() override {
        Level::ResetLevel();
        if (inputField) {
            inputField->text.clear();
            inputField->node()->setActive(true);
        }
        if (confirmButton) confirmButton->node()->setActive(true);
        if (ants_2) ants_2->setActive(false);
        if (leaf) leaf->setLocalScale(leafDefaultScale);
    }

    void GoNextLevel() {
        if (!inputField || HasWon()) return;
        if (inputField->text == "5") {
            HandleWin(nullptr);
            return;
        }
        inputField->text.clear();
        level_kit::TickFail(ants_2);
    }

    void HandleWin(eng::Node* currentObj) override {
        level_kit::TickWin(ants_2);
        if (inputField) inputField->node()->setActive(false);
        if (confirmButton) confirmButton->node()->setActive(false);
        Level::HandleWin(currentObj);
    }
};

// On the leaf: only makes it scalable.
class HardObjLevel59 : public CheckClick {
public:
    ENG_TYPE_NAME(HardObjLevel59)

    // The next scaling drag measures from where it starts, not from this one's end.
    void HandleEndClick(eng::Node* /*currentObj*/) override { CheckClickScaleFirst = false; }
};

ENG_REGISTER(HardLevel59);
ENG_REGISTER(HardObjLevel59);
