/*
 * Passes a node component's sound settings and playback calls on to the audio server, addressed by
 * one voice id. Until setup has stored the server, play and stop do nothing and isPlaying is
 * false.
 */
#include "engine/audio/sound.h"

#include "engine/core/reflect.h"

namespace eng {

void SoundPlayer::setup(AudioServer& audio, std::shared_ptr<const AudioClip> clip, float volume, float pitch,
                        bool loop, bool playOnAwake) {
    audio_ = &audio;
    // A repeated setup reuses the voice it already has; a negative id means none was created yet.
    if (voice_ < 0) voice_ = audio.createVoice();
    clip_ = clip;
    audio.setClip(voice_, std::move(clip));
    audio.setVolume(voice_, volume);
    audio.setPitch(voice_, pitch);
    audio.setLoop(voice_, loop);
    playOnAwake_ = playOnAwake;
    if (playOnAwake) audio.play(voice_);
}

void SoundPlayer::clipArrived(std::shared_ptr<const AudioClip> clip) {
    clip_ = clip;
    if (audio_) audio_->clipArrived(voice_, std::move(clip));
}

void SoundPlayer::play() { if (audio_) audio_->play(voice_); }
void SoundPlayer::stop() { if (audio_) audio_->stop(voice_); }
bool SoundPlayer::isPlaying() const { return audio_ && audio_->isPlaying(voice_); }

ENG_REGISTER(SoundPlayer);

}  // namespace eng
