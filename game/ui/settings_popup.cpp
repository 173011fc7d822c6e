/*
 * Runs a settings panel with three stored on/off toggles. At start it hooks up the buttons, fills
 * in settings not yet stored, loads all three and then draws the icons from the loaded flags. Each
 * toggle press flips its flag, writes it to the store and redraws its own icon pair; the sound and
 * music toggles also pause or resume the scene's audio. Opening and closing play an animation on
 * the background and switch the button holder after a short delay.
 */
#include "game/ui/settings_popup.h"

#include "engine/core/anim.h"
#include "engine/audio/audio.h"
#include "engine/core/scene.h"
#include "engine/platform/store.h"
#include "game/framework/utilities.h"
#include "game/shell/main_ui.h"

namespace {

// Lets a scene leave a button unset: a null button is skipped and its action dropped.
void Bind(eng::Button* b, std::function<void()> action) {
    if (b) b->addListener(std::move(action));
}

// Exactly one icon of the pair ends up enabled when both exist; `off` picks offIcon.
void ShowIcons(eng::UiImage* onIcon, eng::UiImage* offIcon, bool off) {
    if (offIcon) offIcon->setEnabled(off);
    if (onIcon) onIcon->setEnabled(!off);
}

}  // namespace

void SettingsPopUp::onStart() {
    GetToggleInfo();
    // Must come before the icons are drawn, since it replaces the flags with their stored values.
    SaveData();
    UpdateAllIcon();
}

void SettingsPopUp::GetToggleInfo() {
    Bind(openSettingPanelButton, [this] {
        // isOpened is true while the panel is closed, so a press in that state opens it and the
        // next one closes it.
        if (isOpened) OpenSettingPanel();
        else CloseSettingPanel();
    });
    Bind(soundButton, [this] { TogglSoundButtonPress(); });
    Bind(musicButton, [this] { ToggleMusicButtonPress(); });
    Bind(vibrateButton, [this] { ToggleVibrateButtonPress(); });
    if (blur) {
        if (auto* b = blur->get<eng::Button>()) {
            // Drops listeners added to the blur earlier, leaving this one to decide what a tap
            // outside the buttons does.
            b->removeAllListeners();
            b->addListener([this] {
                // Acts only while the panel is open, so a tap after closing does not replay the
                // close animation or queue another delayed hide.
                if (!isOpened) CloseSettingPanel();
            });
        }
    }
}

void SettingsPopUp::SaveData() {
    eng::Store* store = scene().store;
    if (!store) return;
    // Writes a default only where nothing is stored, so a player's earlier choice survives and the
    // loads below find a value for each setting.
    for (const StoredSetting& s : {StoredSettings::muted, StoredSettings::isMuted, StoredSettings::isVibrate})
        if (!s.Stored(store)) s.Write(store, s.defaultValue);
    // Every toggle, and the sound with it, starts as the player left it last time.
    Load();
    _Load();
    LoadVibrate();
    // Either stored flag is enough to start with the audio paused. With both at 0 the audio is
    // left as it was, not resumed.
    if ((muted || isMuted) && scene().audio) scene().audio->setPaused(true);
}

// Does nothing without an image or when its node has no Animation, so the panel still opens and
// closes without one.
static void PlayState(eng::UiImage* bg, const char* state) {
    if (!bg) return;
    if (auto* anim = bg->node()->get<eng::Animation>()) anim->play(state);
}

void SettingsPopUp::OpenSettingPanel() {
    isOpened = false;
    if (blur) blur->setActive(true);
    PlayState(backGround, "OpenBgSettings");
    // The buttons appear timeToActive after the animation starts (0.25 by default), while isOpened
    // and the blur change at once.
    Mn_Corotine::DelayFunc(this, timeToActive, [this] {
        if (buttonHolder) buttonHolder->setActive(true);
    });
}

void SettingsPopUp::CloseSettingPanel() {
    isOpened = true;
    if (blur) blur->setActive(false);
    PlayState(backGround, "CloseBgSettings");
    Mn_Corotine::DelayFunc(this, timeToDeactive, [this] {
        if (buttonHolder) buttonHolder->setActive(false);
    });
}

void SettingsPopUp::TogglSoundButtonPress() {
    muted = !muted;
    if (scene().audio) scene().audio->setPaused(muted);
    Save();
    UpdateButtonSoundIcon();
}

void SettingsPopUp::ToggleMusicButtonPress() {
    isMuted = !isMuted;
    if (scene().audio) scene().audio->setPaused(isMuted);
    _Save();
    UpdateButtonMusicIcon();
}

void SettingsPopUp::ToggleVibrateButtonPress() {
    isVibrate = !isVibrate;
    SaveVibrate();
    UpdateVibrateMusicIcon();
}

void SettingsPopUp::UpdateAllIcon() {
    UpdateButtonSoundIcon();
    UpdateButtonMusicIcon();
    UpdateVibrateMusicIcon();
}

void SettingsPopUp::UpdateButtonSoundIcon() { ShowIcons(soundOnIcon, soundOffIcon, muted); }
void SettingsPopUp::UpdateButtonMusicIcon() { ShowIcons(musicOnIcon, musicOffIcon, isMuted); }
// A true isVibrate shows the off icon, the same sense as the two mute flags.
void SettingsPopUp::UpdateVibrateMusicIcon() { ShowIcons(vibrateOnIcon, vibrateOffIcon, isVibrate); }

// Flags are stored as 1 or 0, matching the == 1 test in the loads.
void SettingsPopUp::Save() { StoredSettings::muted.Write(scene().store, muted ? 1 : 0); }
void SettingsPopUp::_Save() { StoredSettings::isMuted.Write(scene().store, isMuted ? 1 : 0); }
void SettingsPopUp::SaveVibrate() { StoredSettings::isVibrate.Write(scene().store, isVibrate ? 1 : 0); }

// With no store the flag keeps its current value; any stored number other than 1 reads as false.
void SettingsPopUp::Load() { if (scene().store) muted = StoredSettings::muted.Read(scene().store) == 1; }
void SettingsPopUp::_Load() { if (scene().store) isMuted = StoredSettings::isMuted.Read(scene().store) == 1; }
void SettingsPopUp::LoadVibrate() { if (scene().store) isVibrate = StoredSettings::isVibrate.Read(scene().store) == 1; }

void SettingsPopUp::Show() { node()->setActive(true); }
void SettingsPopUp::Hide() { node()->setActive(false); }

void SettingsPopUp::reflect(eng::FieldVisitor& v) {
    v.field("backGround", backGround);
    v.field("openSettingPanelButton", openSettingPanelButton);
    v.field("buttonHolder", buttonHolder);
    v.field("blur", blur);
    v.field("soundOnIcon", soundOnIcon);
    v.field("soundOffIcon", soundOffIcon);
    v.field("musicOnIcon", musicOnIcon);
    v.field("musicOffIcon", musicOffIcon);
    v.field("vibrateOnIcon", vibrateOnIcon);
    v.field("vibrateOffIcon", vibrateOffIcon);
    v.field("isOpened", isOpened);
    v.field("soundButton", soundButton);
    v.field("musicButton", musicButton);
    v.field("vibrateButton", vibrateButton);
    v.field("timeToActive", timeToActive);
    v.field("timeToDeactive", timeToDeactive);
    v.field("muted", muted);
    v.field("isMuted", isMuted);
    v.field("isVibrate", isVibrate);
}

ENG_REGISTER(SettingsPopUp);
