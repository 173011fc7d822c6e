#include "game/services/audio_manager.h"

#include "engine/core/scene.h"
#include "engine/audio/synth.h"

#include <chrono>

void AudioManager::onCreate() {
    if (!Instance) Instance = this;
    // Entries from the scene's table join any set up in code before creation.
    for (const auto& e : table_) {
        if (!e.is_object()) continue;
        Sound s;
        s.name = e.value("name", "");
        std::string clip = e.value("clip", s.name);
        // The music takes tens of milliseconds to synthesize: not on the way to the first frame.
        s.making = eng::synthesizeClipAsync(clip);
        eng::AudioClip placeholder;
        placeholder.name = clip;
        s.clip = std::make_shared<const eng::AudioClip>(std::move(placeholder));
        s.volume = e.value("volume", 1.0f);
        s.pitch = e.value("pitch", 1.0f);
        s.loop = e.value("loop", false);
        s.playOnAwake = e.value("playOnAwake", false);
        sounds.push_back(std::move(s));
    }
    for (Sound& s : sounds) {
        s.source = node()->add<eng::SoundPlayer>();
        if (scene().audio) s.source->setup(*scene().audio, s.clip, s.volume, s.pitch, s.loop, s.playOnAwake);
    }
}

void AudioManager::onStart() { Play("BGMusic"); }

void AudioManager::onUpdate() {
    for (Sound& s : sounds) {
        if (!s.making.valid() || s.making.wait_for(std::chrono::seconds(0)) != std::future_status::ready) continue;
        s.clip = std::make_shared<const eng::AudioClip>(s.making.get());
        s.making = {};
        if (s.source) s.source->clipArrived(s.clip);
    }
}

bool AudioManager::ClipsMade() const {
    for (const Sound& s : sounds)
        if (s.making.valid()) return false;
    return true;
}

Sound* AudioManager::Find(const std::string& name) {
    for (Sound& s : sounds)
        if (s.name == name) return &s;
    // Still nothing is played; but a misspelt name would otherwise be a silence nobody traces.
    // Once per name, as a level may ask for it every frame.
    if (unknownNames_.insert(name).second) scene().log.error("AudioManager: no sound named \"" + name + "\"");
    return nullptr;
}

void AudioManager::Play(const std::string& name) {
    if (Sound* s = Find(name); s && s->source) s->source->play();
}

void AudioManager::Stop(const std::string& name) {
    if (Sound* s = Find(name); s && s->source) s->source->stop();
}

void AudioManager::reflect(eng::FieldVisitor& v) { v.field("sounds", table_); }

ENG_REGISTER(AudioManager);
