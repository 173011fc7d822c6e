#include "game/ui/dialogs.h"

#include <cstdio>
#include <cstdlib>

#include "engine/platform/device.h"
#include "engine/core/scene.h"
#include "engine/platform/store.h"
#include "game/framework/utilities.h"
#include "game/services/ads_mng.h"
#include "game/services/analytics_mng.h"
#include "game/services/audio_manager.h"
#include "game/shell/main_ui.h"
#include "game/ui/level_select.h"

namespace {

ChooseLevel* Bars() {
    if (ChooseLevel::Instance) return ChooseLevel::Instance;
    return Mn_Main_UI::instance ? Mn_Main_UI::instance->chooseLvl : nullptr;
}

int TotalLevels() { return LevelButtonControl::Instance ? LevelButtonControl::Instance->_totalLevelCanPlay : 0; }

void SetActive(eng::Node* n, bool on) {
    if (n) n->setActive(on);
}

}  // namespace

// ---- Level-complete dialog ----

void DialogNextLevel::onCreate() {
    CheckInternet::device = scene().device;
    DialogNextLvlInformation();
}

void DialogNextLevel::DialogNextLvlInformation() {
    if (!nextAction_) nextAction_ = [this] { NextLevelAction(); };
    if (!goNextLvlBtn) return;
    goNextLvlBtn->removeAllListeners();
    goNextLvlBtn->addListener(nextAction_);
}

// Shown when a level is won: the progress is stored now, not after Next and the ad, so a
// quit or a kill on this dialog or during the ad keeps the level just won.
void DialogNextLevel::Show() {
    node()->setActive(true);
    progressKept_ = false;
    Mn_Main_UI* ui = Mn_Main_UI::instance;
    if (!ui) return;
    int next = ui->currentLevel + 1;
    if (next <= TotalLevels() - 1) {
        eng::Store* store = scene().store;
        int reached = StoredSettings::levelReached.Read(store);
        if (next > reached) {
            StoredSettings::levelReached.Write(store, reached + 1);
            progressKept_ = true;
        }
    }
    // The kill test aims at the moment the player sees the level won (see engine/platform/store.h).
    static const bool tracing = [] {
        const char* t = std::getenv("TRICKBOX_STORE_TRACE");
        return t && t[0];
    }();
    if (tracing) std::fprintf(stderr, "store-trace: level complete %d\n", next);
}
void DialogNextLevel::Hide() { node()->setActive(false); }
void DialogNextLevel::ActiveFxNextLevel() { SetActive(fxNextLevel, true); }
void DialogNextLevel::DeactiveFxNextLevel() { SetActive(fxNextLevel, false); }

void DialogNextLevel::NextLevelAction() {
    if (AudioManager::Instance) AudioManager::Instance->Stop("HandClap");
    auto continuation = [this] {
        Mn_Main_UI* ui = Mn_Main_UI::instance;
        if (!ui) return;
        ui->HandleClickChoseLevel(ui->currentLevel + 1);
        AnalyticsMng::TrackEvent(std::to_string(ui->currentLevel + 1));
        if (ui->currentLevel > TotalLevels() - 1) {
            SetActive(ui->levelToPlay, false);
            return;
        }
        // Raised already when the dialog opened for this win.
        if (!progressKept_) {
            eng::Store* store = scene().store;
            int reached = StoredSettings::levelReached.Read(store);
            if (ui->currentLevel > reached) StoredSettings::levelReached.Write(store, reached + 1);
        }
        progressKept_ = false;
        if (LevelButtonControl::Instance) LevelButtonControl::Instance->SetInformationForButton();
        ui->ResetUI();
    };
    if (AdsMng::Instance) AdsMng::Instance->ShowInterstitial(continuation);
    else continuation();
}

void DialogNextLevel::reflect(eng::FieldVisitor& v) {
    v.field("goNextLvlBtn", goNextLvlBtn);
    v.field("fxNextLevel", fxNextLevel);
}

ENG_REGISTER(DialogNextLevel);

// ---- End-game dialog ----

void EndGameDialog::onCreate() {
    if (!Instance) Instance = this;
    if (closeEndGameBtn) closeEndGameBtn->addListener([this] { HideDialog(); });
}

void EndGameDialog::ShowDialog() {
    Mn_Main_UI* ui = Mn_Main_UI::instance;
    if (!ui) return;
    if (TotalLevels() - 1 >= ui->currentLevel) return;
    node()->setActive(true);
    if (ChooseLevel* bars = Bars()) bars->Hide();
    if (dialogNextLevel) {
        dialogNextLevel->Hide();
        dialogNextLevel->DeactiveFxNextLevel();
    }
    SetActive(ui->levelToPlay, false);
}

void EndGameDialog::HideDialog() {
    node()->setActive(false);
    GetPageIndex::SetCurrentPageIndex(GetPageIndex::StartPageIndex());
    eng::Store* store = scene().store;
    StoredSettings::currentPage.Write(store, StoredSettings::currentPage.Read(store) - 4);
    if (LevelButtonControl::Instance) LevelButtonControl::Instance->SetInformationForButton();
    // The bottom bar was hidden with the last level's win, and only the next-level step or a
    // level's own reset brings it back: the next level chosen from the home page needs it.
    if (ChooseLevel* bars = Bars()) {
        bars->Hide();
        bars->ShowTopAndBtmContent();
    }
    if (Mn_Main_UI* ui = Mn_Main_UI::instance) {
        SetActive(ui->homeAndSettings, true);
        SetActive(ui->homeScene, true);
        SetActive(ui->levelToPlay, true);
        ui->HandleClearLevel();
    }
}

void EndGameDialog::reflect(eng::FieldVisitor& v) {
    v.field("dialogNextLevel", dialogNextLevel);
    v.field("closeEndGameBtn", closeEndGameBtn);
}

ENG_REGISTER(EndGameDialog);

// ---- Load-failed popup ----

void LoadFailsPopUp::onCreate() {
    if (!Instance) Instance = this;
    if (okButton) okButton->addListener([this] { HidePopUp(); });
}

void LoadFailsPopUp::ShowPopUp() {
    Mn_Main_UI* ui = mainUI ? mainUI : Mn_Main_UI::instance.get();
    node()->setActive(true);
    // Opened again while open: still one popup, holding the level it disabled first.
    if (open_ || !ui) return;
    open_ = true;
    heldLevel_ = ui->currentLevel;
    StaticFunction::DeactiveBehaviour(ui->levelToPlay, heldLevel_);
    SetActive(ui->levelToPlay, false);
    if (ChooseLevel* bars = Bars()) bars->Hide();
}

void LoadFailsPopUp::HidePopUp() {
    Mn_Main_UI* ui = mainUI ? mainUI : Mn_Main_UI::instance.get();
    if (ui) {
        StaticFunction::ActiveBehaviour(ui->levelToPlay, open_ ? heldLevel_ : ui->currentLevel);
        SetActive(ui->levelToPlay, true);
        if (ChooseLevel* bars = Bars()) bars->Show();
    }
    open_ = false;
    heldLevel_ = -1;
    node()->setActive(false);
}

void LoadFailsPopUp::reflect(eng::FieldVisitor& v) {
    v.field("okButton", okButton);
    v.field("mainUI", mainUI);
}

ENG_REGISTER(LoadFailsPopUp);
