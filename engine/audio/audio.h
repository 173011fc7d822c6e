#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace eng {

// 16-bit PCM, interleaved stereo (L, R, L, R, ...).
struct AudioClip {
    std::string name;
    int sampleRate = 44100;        // frames per second
    std::vector<int16_t> samples;  // 2 per frame
    size_t frames() const { return samples.size() / 2; }
    double seconds() const;
};

// Linear resample of a stereo clip so that it plays `pitch` times faster at `outRate`
// (the result's sampleRate is outRate). Used for pitch and for a device running at another rate.
AudioClip resampleLinear(const AudioClip& clip, double pitch, int outRate);

// Pitch the servers accept: non-finite or non-positive reads as 1, the rest is kept in
// [kMinPitch, kMaxPitch] so a voice always ends and a resampled copy stays a sane size.
constexpr float kMinPitch = 0.05f;
constexpr float kMaxPitch = 20.0f;
float sanePitch(float pitch);

using VoiceId = int;

// The only way the scene makes sound. Unknown voice ids are ignored by every call.
class AudioServer {
public:
    virtual ~AudioServer() = default;
    virtual VoiceId createVoice() = 0;
    // Changing the clip stops the voice.
    virtual void setClip(VoiceId, std::shared_ptr<const AudioClip>) = 0;
    virtual void setVolume(VoiceId, float) = 0;  // 0..1
    virtual void setPitch(VoiceId, float) = 0;   // playback speed factor; 1 = as recorded
    virtual void setLoop(VoiceId, bool) = 0;
    // A clip that was still being made when the voice was set up: it replaces the voice's
    // clip, and a voice asked to play and not stopped since starts it from its beginning
    // (no new history entry: it is the same play).
    virtual void clipArrived(VoiceId, std::shared_ptr<const AudioClip>) = 0;
    virtual void play(VoiceId) = 0;  // restarts from the beginning if already playing
    virtual void stop(VoiceId) = 0;
    virtual bool isPlaying(VoiceId) const = 0;
    virtual void setPaused(bool) = 0;  // one global pause of all output, voices keep their place
    virtual bool paused() const = 0;
    virtual void update(double dt) = 0;  // once per frame, seconds
    // "tracking" (silent) or "mixer" (SDL_mixer device).
    virtual std::string backend() const = 0;

    // One entry per play() of a known voice; time = seconds of update() time since the
    // server was made (the clock runs while paused too). clip is "" for a voice without a clip.
    struct PlayRecord {
        std::string clip;
        double time;
    };
    virtual const std::vector<PlayRecord>& history() const = 0;
};

// Silent; tracks state. A non-looping voice stops by itself once its clip's length / pitch of
// unpaused update() time has passed. A voice without a clip, or with an empty one, never plays.
std::unique_ptr<AudioServer> makeTrackingAudio();

// SDL_mixer at 44100 Hz stereo; the tracking server when the device cannot be opened.
std::unique_ptr<AudioServer> makeMixerAudio();

}  // namespace eng
