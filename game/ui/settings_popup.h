/*
 * Declares the settings panel: its scene nodes, its open/closed state and the three toggle flags.
 * The flags drive both the icons and what is stored, so code that changes one directly must also
 * call the matching save and icon update.
 */
#pragma once
#include "engine/core/node.h"
#include "engine/core/reflect.h"
#include "engine/ui/ui.h"

class SettingsPopUp : public eng::Behaviour {
public:
    ENG_TYPE_NAME(SettingsPopUp)
    eng::UiImage* backGround = nullptr;  // carries "OpenBgSettings" / "CloseBgSettings"
    eng::Button* openSettingPanelButton = nullptr;
    eng::Node* buttonHolder = nullptr;
    eng::Node* blur = nullptr;
    eng::UiImage* soundOnIcon = nullptr;
    eng::UiImage* soundOffIcon = nullptr;
    eng::UiImage* musicOnIcon = nullptr;
    eng::UiImage* musicOffIcon = nullptr;
    eng::UiImage* vibrateOnIcon = nullptr;
    eng::UiImage* vibrateOffIcon = nullptr;
    // Inverted from its name: true means closed and ready to open, which is the starting state.
    bool isOpened = true;
    eng::Button* soundButton = nullptr;
    eng::Button* musicButton = nullptr;
    eng::Button* vibrateButton = nullptr;
    float timeToActive = 0.25f;
    float timeToDeactive = 0.2f;
    // This and the two flags below take the stored values at start when the scene has a store.
    bool muted = false;
    bool isMuted = false;
    bool isVibrate = false;

    void onStart() override;
    void GetToggleInfo();
    void SaveData();
    void OpenSettingPanel();
    void CloseSettingPanel();
    void TogglSoundButtonPress();
    void ToggleMusicButtonPress();
    void ToggleVibrateButtonPress();
    void UpdateAllIcon();
    void UpdateButtonSoundIcon();
    void UpdateButtonMusicIcon();
    void UpdateVibrateMusicIcon();
    void Save();
    void _Save();
    void SaveVibrate();
    void Load();
    void _Load();
    void LoadVibrate();
    void Show();
    void Hide();
    void reflect(eng::FieldVisitor& v) override;
};
