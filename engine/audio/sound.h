#pragma once
#include <memory>
#include <string>

#include "engine/audio/audio.h"
#include "engine/core/node.h"
#include "engine/core/reflect.h"

namespace eng {

// A sound player on a node; the audio server does the playing.
class SoundPlayer : public Component {
public:
    ENG_TYPE_NAME(SoundPlayer)
    void setup(AudioServer& audio, std::shared_ptr<const AudioClip> clip, float volume, float pitch,
               bool loop, bool playOnAwake);
    // The clip this player was set up with was still being made; here it is.
    void clipArrived(std::shared_ptr<const AudioClip> clip);
    void play();
    void stop();
    bool isPlaying() const;
    bool playOnAwake() const { return playOnAwake_; }
    const AudioClip* clip() const { return clip_.get(); }

private:
    AudioServer* audio_ = nullptr;
    VoiceId voice_ = -1;
    std::shared_ptr<const AudioClip> clip_;
    bool playOnAwake_ = false;
};

}  // namespace eng
