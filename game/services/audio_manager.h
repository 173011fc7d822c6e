#pragma once
#include <future>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/audio/audio.h"
#include "engine/core/node.h"
#include "engine/core/reflect.h"
#include "engine/audio/sound.h"

struct Sound {
    std::string name;
    std::shared_ptr<const eng::AudioClip> clip;
    float volume = 1;
    float pitch = 1;
    eng::SoundPlayer* source = nullptr;
    bool loop = false;
    bool playOnAwake = false;
    // The clip while it is still being synthesized; the player holds an empty clip of the
    // same name until it arrives.
    std::shared_future<eng::AudioClip> making;
};

// Named sounds: one player per entry of the table.
class AudioManager : public eng::Behaviour {
public:
    ENG_TYPE_NAME(AudioManager)
    static inline eng::StaticRef<AudioManager> Instance;
    std::vector<Sound> sounds;

    void onCreate() override;
    void onStart() override;
    void onUpdate() override;
    // Every clip of the table has been synthesized and handed to its player.
    bool ClipsMade() const;
    void Play(const std::string& name);
    void Stop(const std::string& name);
    void reflect(eng::FieldVisitor& v) override;

private:
    Sound* Find(const std::string& name);
    nlohmann::json table_;  // the scene's sound table: [{"name", "clip", "volume", "pitch", "loop", "playOnAwake"}]
    std::set<std::string> unknownNames_;  // names already reported missing
};
