#pragma once
#include <string>

#include "engine/core/node.h"
#include "engine/core/reflect.h"
#include "engine/platform/store.h"
#include "engine/ui/ui.h"

// Tells the player, once per run, when their progress cannot be saved (or was damaged and set
// aside). A small dialog over the home page only: a level in play is never interrupted, and
// the player sees it the next time they are home.
class StoreNotice : public eng::Behaviour {
public:
    ENG_TYPE_NAME(StoreNotice)
    eng::Node* panel = nullptr;  // the dialog, hidden until there is something to say
    eng::Text* title = nullptr;
    eng::Text* reason = nullptr;
    eng::Button* okButton = nullptr;
    // The wording, scene values.
    std::string cannotSaveTitle;
    std::string damagedTitle;
    std::string busyText;
    std::string diskFullText;
    std::string readOnlyText;
    std::string noFolderText;
    std::string writeFailedText;
    std::string damagedText;

    void onCreate() override;
    void onUpdate() override;
    // Opens the dialog for `problem` now (or for the damaged store when `damaged`); the store
    // itself decides this in play.
    void Show(eng::Store::Problem problem, bool damaged);
    void Hide();  // the OK button: not shown again this run
    bool shownThisRun() const { return shown_; }
    void reflect(eng::FieldVisitor& v) override;

private:
    bool homeShown() const;
    bool shown_ = false;
    bool dismissed_ = false;
    bool watching_ = false;  // opened for the store's own trouble, so it leaves when that ends
};
