/*
 * Keeps the state of numbered voices and, when an audio device opens, makes them audible through
 * SDL_mixer. TrackingAudio does the bookkeeping: clip, pitch, loop, position and play history,
 * with time moved on by update(). MixerAudio forwards each change to a TrackingAudio it holds and
 * repeats it on the mixer channel whose number is the voice id. Between clip and channel sits a
 * cache of chunks, resampled when the pitch or device calls for it. The factories at the end fall
 * back to the tracking server when the device does not open.
 */
#include "engine/audio/audio.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <utility>

namespace eng {

// A clip with a zero or negative rate counts as 0 seconds long, which the servers treat like an
// empty clip. 22050 frames at 44100 Hz give 0.5.
double AudioClip::seconds() const {
    return sampleRate > 0 ? double(frames()) / sampleRate : 0.0;
}

float sanePitch(float pitch) {
    // Tested before the clamp because std::clamp would hand a NaN straight back. 0 becomes 1,
    // while 0.01 becomes 0.05 and 50 becomes 20.
    if (!std::isfinite(pitch) || pitch <= 0) return 1.0f;
    return std::clamp(pitch, kMinPitch, kMaxPitch);
}

// Walks the source in steps of `step` frames and blends the two frames around each position. An
// empty clip or a bad rate gives a clip with name and rate but no samples.
AudioClip resampleLinear(const AudioClip& clip, double pitch, int outRate) {
    AudioClip out;
    out.name = clip.name;
    out.sampleRate = outRate;
    const size_t inFrames = clip.frames();
    if (inFrames == 0 || clip.sampleRate <= 0 || outRate <= 0) return out;
    pitch = sanePitch(float(pitch));
    // Source frames advanced per output frame.
    const double step = pitch * double(clip.sampleRate) / double(outRate);
    // Rounded up so that the tail is kept: 5 frames at step 2 give 3 output frames, read from
    // source frames 0, 2 and 4.
    const size_t outFrames = std::max<size_t>(1, size_t(std::ceil(double(inFrames) / step)));
    out.samples.resize(outFrames * 2);
    for (size_t j = 0; j < outFrames; ++j) {
        const double src = double(j) * step;
        const size_t i = std::min(size_t(src), inFrames - 1);
        // The last frame has no successor, so it is blended with itself. With 3 frames at step
        // 0.5, output frame 5 reads position 2.5 and gets frame 2 unchanged.
        const size_t k = std::min(i + 1, inFrames - 1);
        const double t = std::clamp(src - double(i), 0.0, 1.0);
        for (int c = 0; c < 2; ++c) {
            const double a = clip.samples[i * 2 + c];
            const double b = clip.samples[k * 2 + c];
            // A blend of two 16-bit values lies between them, so the rounded result fits int16_t.
            out.samples[j * 2 + c] = int16_t(std::lround(a + (b - a) * t));
        }
    }
    return out;
}

namespace {

// State shared by both servers: what each voice holds, where it is, and what was played.
class TrackingAudio : public AudioServer {
public:
    VoiceId createVoice() override {
        voices_.emplace_back();
        // Ids are indexes into voices_, counted from 0. Voices are never removed, so an id stays
        // valid for the server's life.
        return VoiceId(voices_.size() - 1);
    }

    void setClip(VoiceId id, std::shared_ptr<const AudioClip> clip) override {
        if (Voice* v = voice(id)) {
            v->clip = std::move(clip);
            v->playing = false;
            // Forgetting the request means a clip that arrives later stays silent until the next
            // play().
            v->asked = false;
            v->position = 0;
        }
    }
    void setVolume(VoiceId id, float volume) override {
        if (Voice* v = voice(id)) v->volume = volume;
    }
    void setPitch(VoiceId id, float pitch) override {
        if (Voice* v = voice(id)) v->pitch = sanePitch(pitch);
    }
    void setLoop(VoiceId id, bool loop) override {
        if (Voice* v = voice(id)) v->loop = loop;
    }

    void clipArrived(VoiceId id, std::shared_ptr<const AudioClip> clip) override {
        if (Voice* v = voice(id)) {
            v->clip = std::move(clip);
            v->position = 0;
            // A voice that was stopped, or that already played to its end, has `asked` false and
            // only takes the new clip.
            v->playing = v->asked && v->clip && v->clip->seconds() > 0;
        }
    }
    void play(VoiceId id) override {
        Voice* v = voice(id);
        if (!v) return;
        // Recorded before the clip is looked at, so a play() with no clip yet still leaves an
        // entry, with an empty name.
        history_.push_back({v->clip ? v->clip->name : std::string(), clock_});
        v->position = 0;
        // Set even when nothing can sound yet; clipArrived() relies on it to start the voice
        // later.
        v->asked = true;
        v->playing = v->clip && v->clip->seconds() > 0;
    }
    void stop(VoiceId id) override {
        if (Voice* v = voice(id)) {
            v->playing = false;
            v->asked = false;
            v->position = 0;
        }
    }
    bool isPlaying(VoiceId id) const override {
        const Voice* v = voice(id);
        return v && v->playing;
    }

    void setPaused(bool paused) override { paused_ = paused; }
    bool paused() const override { return paused_; }

    void update(double dt) override {
        // Written as a negated comparison so that NaN is rejected along with zero and negative
        // steps.
        if (!(dt > 0) || !std::isfinite(dt)) return;
        clock_ += dt;
        if (paused_) return;
        for (Voice& v : voices_) {
            if (!v.playing) continue;
            // `playing` is only set for a clip longer than 0 seconds, so the clip is not null here
            // and fmod below never divides by zero.
            const double length = v.clip->seconds();
            v.position += dt * v.pitch;  // clip seconds
            if (v.position < length) continue;
            if (v.loop) {
                // Keeps the overshoot so a loop stays in time: a 0.5 s clip at 0.45 s, moved on by
                // 0.3 s, continues at 0.25 s.
                v.position = std::fmod(v.position, length);
            } else {
                v.playing = false;
                v.asked = false;
                v.position = 0;
            }
        }
    }

    std::string backend() const override { return "tracking"; }
    const std::vector<PlayRecord>& history() const override { return history_; }

    // For the mixer server, which plays what this one tracks.
    std::shared_ptr<const AudioClip> clipOf(VoiceId id) const {
        const Voice* v = voice(id);
        return v ? v->clip : nullptr;
    }
    float pitchOf(VoiceId id) const {
        const Voice* v = voice(id);
        return v ? v->pitch : 1.0f;
    }
    bool loopOf(VoiceId id) const {
        const Voice* v = voice(id);
        return v && v->loop;
    }
    bool known(VoiceId id) const { return voice(id) != nullptr; }

private:
    struct Voice {
        std::shared_ptr<const AudioClip> clip;
        float volume = 1;
        float pitch = 1;
        bool loop = false;
        bool playing = false;
        bool asked = false;   // play() since the last stop or clip change, even of an empty clip
        double position = 0;  // clip seconds from the start
    };

    // The pointer is for use within one call, since createVoice() may move the vector's elements.
    Voice* voice(VoiceId id) {
        return id >= 0 && size_t(id) < voices_.size() ? &voices_[size_t(id)] : nullptr;
    }
    const Voice* voice(VoiceId id) const {
        return id >= 0 && size_t(id) < voices_.size() ? &voices_[size_t(id)] : nullptr;
    }

    std::vector<Voice> voices_;
    std::vector<PlayRecord> history_;
    double clock_ = 0;
    bool paused_ = false;
};

// One SDL_mixer channel per voice (channel number = voice id).
class MixerAudio : public AudioServer {
public:
    // Opens the device; ok() tells whether it worked.
    MixerAudio() {
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return;
        sdlAudio_ = true;
        if (Mix_OpenAudio(44100, AUDIO_S16SYS, 2, 1024) != 0) return;
        opened_ = true;
        Uint16 format = 0;
        // Conversion follows the rate and channel count the mixer reports, not the ones requested
        // above.
        Mix_QuerySpec(&deviceRate_, &format, &deviceChannels_);
        channels_ = Mix_AllocateChannels(16);
    }

    ~MixerAudio() override {
        if (opened_) {
            // Channels must be halted first because they read buffers owned by chunks_.
            // Mix_FreeChunk releases only the chunk header of a quick-loaded chunk; the samples go
            // with clear().
            Mix_HaltChannel(-1);
            for (auto& [key, entry] : chunks_) Mix_FreeChunk(entry.chunk);
            chunks_.clear();
            Mix_CloseAudio();
        }
        if (sdlAudio_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }

    bool ok() const { return opened_; }

    VoiceId createVoice() override {
        VoiceId id = state_.createVoice();
        // Grows by doubling: with 16 channels, voice id 16 brings the count to 32.
        if (id >= channels_) channels_ = Mix_AllocateChannels(std::max(id + 1, channels_ * 2));
        voiceChunks_.push_back(nullptr);
        return id;
    }

    void setClip(VoiceId id, std::shared_ptr<const AudioClip> clip) override {
        // Beyond ignoring unknown ids, this check keeps -1 away from SDL_mixer, where it means
        // every channel. The other calls that pass an id to the mixer check for the same reason.
        if (!state_.known(id)) return;
        // The channel is stopped before the voice's chunk is replaced.
        Mix_HaltChannel(id);
        state_.setClip(id, std::move(clip));
        refreshChunk(id);
    }
    void setVolume(VoiceId id, float volume) override {
        if (!state_.known(id)) return;
        state_.setVolume(id, volume);
        const float v = volume > 0 ? std::min(volume, 1.0f) : 0.0f;  // NaN reads as silent
        Mix_Volume(id, int(std::lround(v * MIX_MAX_VOLUME)));
    }
    void setPitch(VoiceId id, float pitch) override {
        if (!state_.known(id)) return;
        state_.setPitch(id, pitch);
        // A voice already playing keeps its old chunk (still cached) until the next play.
        refreshChunk(id);
    }
    // No channel call is needed: the flag is read when a channel is started, as the loop count -1
    // (endless) or 0 (once).
    void setLoop(VoiceId id, bool loop) override { state_.setLoop(id, loop); }

    void play(VoiceId id) override {
        if (!state_.known(id)) return;
        state_.play(id);
        Mix_Chunk* chunk = voiceChunks_[size_t(id)];
        // The request is already noted in state_, so clipArrived() can start the channel once
        // there is something to play.
        if (!chunk) return;
        // Playing a channel again restarts it.
        Mix_PlayChannel(id, chunk, state_.loopOf(id) ? -1 : 0);
        // A channel started during the global pause must stay silent until resume.
        if (state_.paused()) Mix_Pause(id);
    }
    void clipArrived(VoiceId id, std::shared_ptr<const AudioClip> clip) override {
        if (!state_.known(id)) return;
        Mix_HaltChannel(id);
        state_.clipArrived(id, std::move(clip));
        refreshChunk(id);
        // The tracked state decides whether the earlier play() still stands.
        if (!state_.isPlaying(id)) return;
        if (Mix_Chunk* chunk = voiceChunks_[size_t(id)]) {
            Mix_PlayChannel(id, chunk, state_.loopOf(id) ? -1 : 0);
            if (state_.paused()) Mix_Pause(id);
        }
    }
    void stop(VoiceId id) override {
        if (!state_.known(id)) return;
        state_.stop(id);
        Mix_HaltChannel(id);
    }
    bool isPlaying(VoiceId id) const override {
        // Asks the channel itself, not the tracked position. Mix_Playing also counts paused
        // channels, so a voice held by the global pause still reads as playing.
        return state_.known(id) && Mix_Playing(id) != 0;
    }

    void setPaused(bool paused) override {
        // Remembered as well as applied, because Mix_Pause(-1) does not hold channels started
        // later; play() and clipArrived() check the flag.
        state_.setPaused(paused);
        if (paused) Mix_Pause(-1);
        else Mix_Resume(-1);
    }
    bool paused() const override { return state_.paused(); }
    void update(double dt) override { state_.update(dt); }
    std::string backend() const override { return "mixer"; }
    const std::vector<PlayRecord>& history() const override { return state_.history(); }

private:
    struct Chunk {
        std::shared_ptr<const AudioClip> clip;  // keeps the clip's buffer alive for direct chunks
        std::vector<int16_t> pcm;               // converted copy, empty when playing the clip's own buffer
        Mix_Chunk* chunk = nullptr;
    };

    void refreshChunk(VoiceId id) {
        voiceChunks_[size_t(id)] = chunkFor(state_.clipOf(id), state_.pitchOf(id));
    }

    // Returns the cached chunk for this clip and pitch, building it on first use, or null when
    // there is nothing to play.
    Mix_Chunk* chunkFor(const std::shared_ptr<const AudioClip>& clip, float pitch) {
        if (!clip || clip->frames() == 0 || clip->sampleRate <= 0) return nullptr;
        // Keyed by address, which cannot be reused by another clip while the entry holds a
        // reference to this one. The pitch has been through sanePitch(), so no NaN upsets the
        // map's ordering.
        auto key = std::make_pair(clip.get(), pitch);
        if (auto it = chunks_.find(key); it != chunks_.end()) return it->second.chunk;

        Chunk entry;
        entry.clip = clip;
        // Only a clip that already matches the device at normal pitch is played from its own
        // buffer; any other gets a converted copy.
        const bool direct = pitch == 1.0f && clip->sampleRate == deviceRate_ && deviceChannels_ == 2;
        const int16_t* data = clip->samples.data();
        size_t count = clip->frames() * 2;
        if (!direct) {
            AudioClip stereo = resampleLinear(*clip, pitch, deviceRate_);
            entry.pcm = toDeviceChannels(stereo.samples);
            data = entry.pcm.data();
            count = entry.pcm.size();
        }
        if (count == 0) return nullptr;
        // QuickLoad never writes to the buffer; it only reads it while playing.
        entry.chunk = Mix_QuickLoad_RAW(reinterpret_cast<Uint8*>(const_cast<int16_t*>(data)),
                                        Uint32(count * sizeof(int16_t)));
        if (!entry.chunk) return nullptr;
        Mix_Chunk* chunk = entry.chunk;
        chunks_.emplace(key, std::move(entry));  // moving a vector keeps its buffer in place
        return chunk;
    }

    // Takes over the input's buffer when the device is stereo, so the caller must not use `stereo`
    // afterwards.
    std::vector<int16_t> toDeviceChannels(std::vector<int16_t>& stereo) const {
        if (deviceChannels_ == 2) return std::move(stereo);
        const size_t frames = stereo.size() / 2;
        const int n = std::max(deviceChannels_, 1);
        std::vector<int16_t> out(frames * size_t(n), 0);
        for (size_t f = 0; f < frames; ++f) {
            if (n == 1) {
                // Summed as int because two samples can exceed 16 bits: 30000 and 20000 average to
                // 25000.
                out[f] = int16_t((int(stereo[f * 2]) + int(stereo[f * 2 + 1])) / 2);
            } else {
                // Left and right go to the first two channels; any further ones keep the zeros
                // they were created with.
                out[f * n] = stereo[f * 2];
                out[f * n + 1] = stereo[f * 2 + 1];
            }
        }
        return out;
    }

    TrackingAudio state_;
    bool sdlAudio_ = false;
    bool opened_ = false;
    int deviceRate_ = 44100;
    int deviceChannels_ = 2;
    int channels_ = 0;
    std::vector<Mix_Chunk*> voiceChunks_;  // by voice id; null = nothing to play
    // Entries stay until the destructor, so pointers in voiceChunks_ and on running channels
    // remain valid after a clip or pitch change.
    std::map<std::pair<const AudioClip*, float>, Chunk> chunks_;
};

}  // namespace

std::unique_ptr<AudioServer> makeTrackingAudio() { return std::make_unique<TrackingAudio>(); }

std::unique_ptr<AudioServer> makeMixerAudio() {
    auto mixer = std::make_unique<MixerAudio>();
    if (mixer->ok()) return mixer;
    // The failed mixer is destroyed on return, and its destructor shuts down SDL audio if that
    // much had started.
    return makeTrackingAudio();
}

}  // namespace eng
