#pragma once
#include <functional>

#include "engine/core/node.h"
#include "engine/core/reflect.h"
#include "engine/ui/ui.h"

class Mn_Main_UI;

// The level-complete dialog.
class DialogNextLevel : public eng::Behaviour {
public:
    ENG_TYPE_NAME(DialogNextLevel)
    eng::Button* goNextLvlBtn = nullptr;
    eng::Node* fxNextLevel = nullptr;

    void onCreate() override;
    void DialogNextLvlInformation();
    void Show();
    void Hide();
    void ActiveFxNextLevel();
    void DeactiveFxNextLevel();
    void NextLevelAction();  // the next button's action
    void reflect(eng::FieldVisitor& v) override;

private:
    std::function<void()> nextAction_;  // one shared action, made on first use
    bool progressKept_ = false;         // this win's "levelReached" was raised when the dialog opened
};

class EndGameDialog : public eng::Behaviour {
public:
    ENG_TYPE_NAME(EndGameDialog)
    static inline eng::StaticRef<EndGameDialog> Instance;
    DialogNextLevel* dialogNextLevel = nullptr;
    eng::Button* closeEndGameBtn = nullptr;

    void onCreate() override;
    void ShowDialog();
    void HideDialog();
    void reflect(eng::FieldVisitor& v) override;
};

class LoadFailsPopUp : public eng::Behaviour {
public:
    ENG_TYPE_NAME(LoadFailsPopUp)
    static inline eng::StaticRef<LoadFailsPopUp> Instance;
    eng::Button* okButton = nullptr;
    Mn_Main_UI* mainUI = nullptr;

    void onCreate() override;
    void ShowPopUp();
    void HidePopUp();
    void reflect(eng::FieldVisitor& v) override;

private:
    // The level the open popup holds: the one it disabled, whatever is current at its close.
    bool open_ = false;
    int heldLevel_ = -1;
};
