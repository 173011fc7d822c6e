/*
 * Measures synthesized and resampled clips as plain sample data, then drives two audio servers
 * through the same AudioServer calls. A voice is created, given a clip, loop flag and pitch, then
 * played, and the tests read the outcome from isPlaying() and history(). In the tracking tests the
 * clock moves by the seconds handed to update(), so expected times are plain sums with no real
 * waiting. The mixer test runs the same calls on SDL's dummy driver and skips itself when that
 * backend does not come up.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "engine/audio/audio.h"
#include "engine/audio/synth.h"

namespace {

using eng::AudioClip;
using eng::AudioServer;

// Fractions are taken against 32767, so a sample of -32768 gives a peak slightly above 1.
struct Levels {
    double rms = 0;  // of full scale
    double peak = 0;
    size_t railed = 0;  // samples stuck at the int16 limits
};

// The range counts interleaved samples, not frames, so a caller that wants whole frames passes
// even bounds. An empty clip or range gives zeros throughout.
Levels levels(const AudioClip& clip, size_t from = 0, size_t to = std::numeric_limits<size_t>::max()) {
    Levels l;
    // Clamping here is what lets the huge default for the end mean "to the end of the clip".
    to = std::min(to, clip.samples.size());
    double sum = 0;
    for (size_t i = from; i < to; ++i) {
        const double v = clip.samples[i] / 32767.0;
        sum += v * v;
        l.peak = std::max(l.peak, std::abs(v));
        // Both -32768 and -32767 count as railed, because a clamp that is symmetric about zero
        // stops at -32767.
        if (clip.samples[i] >= 32767 || clip.samples[i] <= -32767) ++l.railed;
    }
    // The guard avoids dividing by zero, and avoids the unsigned difference wrapping when the
    // range is reversed.
    if (to > from) l.rms = std::sqrt(sum / double(to - from));
    return l;
}

// A silent clip of the given length; the tracking server only looks at its length.
std::shared_ptr<const AudioClip> blankClip(const std::string& name, double seconds) {
    auto clip = std::make_shared<AudioClip>();
    clip->name = name;
    // The frame count is truncated before it is doubled, so the sample count stays even. At a rate
    // of 44100, 1.0 s becomes 88200 zeros.
    clip->samples.assign(size_t(seconds * clip->sampleRate) * 2, 0);
    return clip;
}

// --- synthesized clips ---------------------------------------------------------------------------

TEST(AudioSynth, ShippedClipsHaveSaneLengthAndLevels) {
    struct Case {
        const char* name;
        double minSeconds, maxSeconds;
        // Both bounds are fractions of full scale, as levels() returns them.
        double minRms, maxPeak;
    };
    const Case cases[] = {
        {"BGMusic", 8.0, 16.0, 0.03, 0.5},  // background music stays quiet
        {"HandClap", 1.0, 1.5, 0.03, 0.95},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const AudioClip clip = eng::synthesizeClip(c.name);
        EXPECT_EQ(clip.name, c.name);
        EXPECT_EQ(clip.sampleRate, 44100);
        // Stops here on an empty clip, since the level and channel readings below would say
        // nothing about it.
        ASSERT_FALSE(clip.samples.empty());
        // Samples come in left and right pairs, and the channel loop below reads i + 1 on that
        // basis.
        EXPECT_EQ(clip.samples.size() % 2, 0u);
        EXPECT_GE(clip.seconds(), c.minSeconds);
        EXPECT_LE(clip.seconds(), c.maxSeconds);
        const Levels l = levels(clip);
        EXPECT_GE(l.rms, c.minRms);
        EXPECT_GE(l.peak, 0.15);
        EXPECT_LE(l.peak, c.maxPeak);
        EXPECT_EQ(l.railed, 0u);
        // Both channels carry sound.
        double left = 0, right = 0;
        for (size_t i = 0; i < clip.samples.size(); i += 2) {
            left += std::abs(clip.samples[i]);
            right += std::abs(clip.samples[i + 1]);
        }
        // The two checks together bound the imbalance both ways: sums of 100 and 25 fail, because
        // 25 is not above 30. Two silent channels fail as well, as 0 is not above 0.
        EXPECT_GT(left, 0.3 * right);
        EXPECT_GT(right, 0.3 * left);
    }
}

TEST(AudioSynth, BackgroundMusicLoopsWithoutASeam) {
    const AudioClip clip = eng::synthesizeClip("BGMusic");
    const size_t n = clip.frames();
    // The frame indices n - 1 and n - 2 are unsigned and would wrap on a shorter clip.
    ASSERT_GT(n, 3u);
    // Back in sample units, so that the tolerance follows the loudness of the clip: a peak of 0.5
    // allows a miss of about 33.
    const double peak = levels(clip).peak * 32767.0;
    for (size_t ch = 0; ch < 2; ++ch) {
        SCOPED_TRACE(ch);
        // Running on from the last two frames must land on the first one, as it would anywhere
        // inside the clip; a click or a fade to silence would not.
        const double last = clip.samples[(n - 1) * 2 + ch];
        const double beforeLast = clip.samples[(n - 2) * 2 + ch];
        // Extends the straight line through the last two frames: 100 followed by 110 predicts 120.
        const double predicted = 2 * last - beforeLast;
        EXPECT_NEAR(clip.samples[ch], predicted, 0.002 * peak);
    }
    // No fade at the loop point: both ends are as loud as the music around them.
    const size_t half = size_t(0.5 * clip.sampleRate) * 2;
    const double whole = levels(clip).rms;
    EXPECT_GT(levels(clip, 0, half).rms, 0.4 * whole);
    // With the end left at its default, this range is the last half second.
    EXPECT_GT(levels(clip, clip.samples.size() - half).rms, 0.4 * whole);
}

TEST(AudioSynth, HandClapIsSeveralClapsThatDieAway) {
    const AudioClip clip = eng::synthesizeClip("HandClap");
    // Loudness in 10 ms windows; a clap is a rise from quiet to loud.
    const size_t window = size_t(0.01 * clip.sampleRate) * 2;
    std::vector<double> env;
    // Only whole windows are measured; a shorter remainder at the end is left out of the envelope.
    for (size_t i = 0; i + window <= clip.samples.size(); i += window)
        env.push_back(levels(clip, i, i + window).rms);
    const double loudest = *std::max_element(env.begin(), env.end());
    int claps = 0;
    // Starting out quiet lets a clip that is loud from its first window count that as a clap.
    bool quiet = true;
    for (double e : env) {
        // Two thresholds keep a wavering decay from counting twice. With the loudest at 1, the
        // envelope 1.0, 0.4, 0.6, 0.2, 0.7 gives two claps: 0.6 comes before any drop below 0.25,
        // while 0.7 comes after one.
        if (quiet && e > 0.5 * loudest) {
            ++claps;
            quiet = false;
        } else if (!quiet && e < 0.25 * loudest) {
            quiet = true;
        }
    }
    EXPECT_GE(claps, 3);
    EXPECT_LE(claps, 12);
    // It ends in silence, so stopping it or letting it end never clicks.
    EXPECT_LT(levels(clip, clip.samples.size() - window).peak, 0.01);
}

TEST(AudioSynth, UnknownNameGivesEmptyClip) {
    // Names must match exactly: "bgmusic" differs from a shipped clip in case alone and still has
    // to give nothing.
    for (const char* name : {"", "bgmusic", "NoSuchSound"}) {
        const AudioClip clip = eng::synthesizeClip(name);
        EXPECT_TRUE(clip.samples.empty()) << name;
        EXPECT_EQ(clip.seconds(), 0.0) << name;
    }
}

TEST(AudioSynth, ResampleChangesLengthAndInterpolates) {
    AudioClip ramp;
    ramp.sampleRate = 1000;
    // Left rises by 10 a frame and right falls by 10, so an output value tells which source
    // position it was read from. The largest value, 990, fits easily in int16.
    for (int i = 0; i < 100; ++i) {
        ramp.samples.push_back(int16_t(i * 10));
        ramp.samples.push_back(int16_t(-i * 10));
    }
    // With pitch 1 and an unchanged rate, the samples must come back identical, without rounding
    // drift.
    const AudioClip same = eng::resampleLinear(ramp, 1.0, 1000);
    EXPECT_EQ(same.samples, ramp.samples);

    const AudioClip fast = eng::resampleLinear(ramp, 2.0, 1000);
    EXPECT_EQ(fast.frames(), 50u);
    EXPECT_EQ(fast.samples[2 * 10], 200);  // frame 10 reads source frame 20

    const AudioClip slow = eng::resampleLinear(ramp, 0.5, 1000);
    EXPECT_EQ(slow.frames(), 200u);
    EXPECT_EQ(slow.samples[2 * 3], 15);  // halfway between frames 1 and 2
    // The right channel must be interpolated between its own neighbours, -10 and -20; blending in
    // left samples would not give -15.
    EXPECT_EQ(slow.samples[2 * 3 + 1], -15);

    // Same pitch, twice the output rate: twice the frames, same duration.
    const AudioClip up = eng::resampleLinear(ramp, 1.0, 2000);
    EXPECT_EQ(up.sampleRate, 2000);
    // 200 frames at 2000 per second last 0.1 s, as do the 100 source frames at 1000.
    EXPECT_NEAR(up.seconds(), ramp.seconds(), 1e-9);

    EXPECT_TRUE(eng::resampleLinear(AudioClip{}, 1.5, 44100).samples.empty());
}

TEST(AudioSynth, PitchIsKeptSane) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // Zero, negative and non-finite pitches fall back to 1, while finite positive ones outside the
    // range are pulled to the nearest limit.
    const std::pair<float, float> cases[] = {
        {1.0f, 1.0f}, {1.5f, 1.5f}, {0.0f, 1.0f}, {-2.0f, 1.0f}, {nan, 1.0f},
        {inf, 1.0f},  {1e-6f, eng::kMinPitch},    {1000.0f, eng::kMaxPitch},
    };
    for (auto [in, out] : cases) EXPECT_EQ(eng::sanePitch(in), out) << in;
}

// --- tracking server -------------------------------------------------------------------------

class AudioTracking : public ::testing::Test {
protected:
    // The fixture is built anew for each test, so clock and history start empty.
    std::unique_ptr<AudioServer> audio = eng::makeTrackingAudio();
    std::shared_ptr<const AudioClip> second = blankClip("Tone", 1.0);

    // The voice comes back set up but not started, so the history holds just the plays a test
    // makes itself.
    eng::VoiceId voiceWith(std::shared_ptr<const AudioClip> clip, bool loop = false, float pitch = 1) {
        eng::VoiceId v = audio->createVoice();
        audio->setClip(v, std::move(clip));
        audio->setLoop(v, loop);
        audio->setPitch(v, pitch);
        return v;
    }
};

TEST_F(AudioTracking, PlayAgainRestartsFromTheBeginning) {
    EXPECT_EQ(audio->backend(), "tracking");
    const auto v = voiceWith(second);
    audio->play(v);
    audio->update(0.6);
    audio->play(v);
    EXPECT_TRUE(audio->isPlaying(v));
    ASSERT_EQ(audio->history().size(), 2u);
    EXPECT_EQ(audio->history()[0].clip, "Tone");
    EXPECT_DOUBLE_EQ(audio->history()[0].time, 0.0);
    EXPECT_DOUBLE_EQ(audio->history()[1].time, 0.6);
    audio->update(0.6);  // 1.2 s after the first start, 0.6 s after the restart
    EXPECT_TRUE(audio->isPlaying(v));
    // Now 1.1 s after the restart, past the 1.0 s length.
    audio->update(0.5);
    EXPECT_FALSE(audio->isPlaying(v));
}

TEST_F(AudioTracking, StopEndsAndStaysStopped) {
    // A looping voice does not run out by itself, so stop() is the one thing that can silence it
    // here.
    const auto v = voiceWith(second, /*loop=*/true);
    audio->play(v);
    audio->stop(v);
    EXPECT_FALSE(audio->isPlaying(v));
    audio->update(0.1);
    EXPECT_FALSE(audio->isPlaying(v));
    EXPECT_EQ(audio->history().size(), 1u);  // stop is not a play
}

TEST_F(AudioTracking, OneShotEndsAfterLengthOverPitch) {
    for (float pitch : {1.0f, 2.0f, 0.5f}) {
        SCOPED_TRACE(pitch);
        const auto v = voiceWith(second, false, pitch);
        audio->play(v);
        const double length = 1.0 / pitch;
        // Frame-sized steps, as the main loop gives them.
        double t = 0;
        // Stops stepping just short of 97% of the length. At pitch 2 the length is 0.5 s: 29 steps
        // reach 0.483, and the 0.03 added below gives 0.513, past the end.
        while (t + 1.0 / 60 < length * 0.97) {
            audio->update(1.0 / 60);
            t += 1.0 / 60;
        }
        EXPECT_TRUE(audio->isPlaying(v));
        audio->update(length * 0.06);
        EXPECT_FALSE(audio->isPlaying(v));
    }
}

TEST_F(AudioTracking, LoopKeepsPlaying) {
    const auto v = voiceWith(second, /*loop=*/true);
    audio->play(v);
    // Adds up to 4 s, four times the clip length, with some loop points falling inside a step.
    for (int i = 0; i < 10; ++i) audio->update(0.4);
    EXPECT_TRUE(audio->isPlaying(v));
    EXPECT_EQ(audio->history().size(), 1u);  // looping is not replaying
}

TEST_F(AudioTracking, PauseHoldsEveryVoiceInPlace) {
    const auto a = voiceWith(second);
    const auto b = voiceWith(blankClip("Long", 3.0));
    audio->play(a);
    audio->play(b);
    audio->update(0.5);
    audio->setPaused(true);
    EXPECT_TRUE(audio->paused());
    // Long enough to end both clips if the pause did not hold them.
    audio->update(5.0);
    EXPECT_TRUE(audio->isPlaying(a));
    EXPECT_TRUE(audio->isPlaying(b));
    // Calls still reach the voices while paused.
    audio->play(a);
    // The history clock runs on through the pause (0.5 + 5.0), although the voices stand still.
    EXPECT_DOUBLE_EQ(audio->history().back().time, 5.5);
    audio->setPaused(false);
    EXPECT_FALSE(audio->paused());
    // Had the play during the pause not rewound the voice, it would now be at 1.4 s and over.
    audio->update(0.9);
    EXPECT_TRUE(audio->isPlaying(a));  // restarted during the pause, 0.9 s in
    audio->update(0.2);
    EXPECT_FALSE(audio->isPlaying(a));
    EXPECT_TRUE(audio->isPlaying(b));  // 1.6 s of 3 s
}

TEST_F(AudioTracking, NewClipStopsTheVoice) {
    // Looping, so that only the clip change can explain the voice stopping.
    const auto v = voiceWith(second, true);
    audio->play(v);
    audio->setClip(v, blankClip("Other", 1.0));
    EXPECT_FALSE(audio->isPlaying(v));
    audio->play(v);
    EXPECT_EQ(audio->history().back().clip, "Other");
}

TEST_F(AudioTracking, VoiceWithoutSoundIsRecordedButSilent) {
    const auto none = voiceWith(nullptr, true);
    // The clip has no samples but keeps its requested name, which is how the history can still
    // report it below.
    const auto empty = voiceWith(std::make_shared<AudioClip>(eng::synthesizeClip("Missing")), true);
    audio->play(none);
    audio->play(empty);
    EXPECT_FALSE(audio->isPlaying(none));
    EXPECT_FALSE(audio->isPlaying(empty));
    ASSERT_EQ(audio->history().size(), 2u);
    EXPECT_EQ(audio->history()[0].clip, "");
    EXPECT_EQ(audio->history()[1].clip, "Missing");
}

TEST_F(AudioTracking, UnknownVoiceIdsAreIgnored) {
    const auto real = voiceWith(second);
    // Just one voice exists, so real + 1 was not handed out either.
    for (eng::VoiceId id : {-1, real + 1, 1000}) {
        audio->setClip(id, second);
        audio->setVolume(id, 0.5f);
        audio->setPitch(id, 2.0f);
        audio->setLoop(id, true);
        audio->play(id);
        audio->stop(id);
        EXPECT_FALSE(audio->isPlaying(id)) << id;
    }
    // Playing an unknown id leaves no entry, unlike playing a known voice that has no sound.
    EXPECT_TRUE(audio->history().empty());
    EXPECT_FALSE(audio->isPlaying(real));
}

// --- SDL_mixer server ------------------------------------------------------------------------

TEST(AudioMixer, OpensAndPlaysOnTheDummyDevice) {
    // Must be set before the server opens its device; the final 1 replaces a value already in the
    // environment.
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    auto music = std::make_shared<const AudioClip>(eng::synthesizeClip("BGMusic"));
    auto clap = std::make_shared<const AudioClip>(eng::synthesizeClip("HandClap"));
    // Twice in a row: closing must leave the device free to open again.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        auto audio = eng::makeMixerAudio();
        // Any other backend name means the device did not open, and the skip leaves the whole
        // test.
        if (audio->backend() != "mixer") GTEST_SKIP() << "no audio device, even the dummy one";

        const auto bg = audio->createVoice();
        audio->setClip(bg, music);
        audio->setVolume(bg, 0.5f);
        audio->setLoop(bg, true);
        std::vector<eng::VoiceId> claps;
        for (float pitch : {1.0f, 1.5f, 0.8f, 1.5f}) {  // resampled copies, one of them cached
            claps.push_back(audio->createVoice());
            audio->setClip(claps.back(), clap);
            audio->setPitch(claps.back(), pitch);
            // A NaN volume must not keep the voice from starting, which the isPlaying checks below
            // confirm.
            audio->setVolume(claps.back(), std::numeric_limits<float>::quiet_NaN());
        }

        audio->play(bg);
        for (auto c : claps) audio->play(c);
        EXPECT_TRUE(audio->isPlaying(bg));
        for (auto c : claps) EXPECT_TRUE(audio->isPlaying(c));
        audio->play(claps[0]);  // restart
        EXPECT_TRUE(audio->isPlaying(claps[0]));
        // One play of the music, four claps and one restart.
        EXPECT_EQ(audio->history().size(), 6u);
        EXPECT_EQ(audio->history().front().clip, "BGMusic");

        audio->setPaused(true);
        EXPECT_TRUE(audio->paused());
        audio->update(0.1);
        audio->play(claps[1]);  // started during the pause
        EXPECT_TRUE(audio->isPlaying(claps[1]));
        audio->setPaused(false);
        EXPECT_FALSE(audio->paused());

        audio->setPitch(claps[2], 2.0f);  // while playing: keeps its current chunk alive
        audio->stop(bg);
        EXPECT_FALSE(audio->isPlaying(bg));
        // Taking the clip away stops the voice, and the play that follows has nothing to start.
        audio->setClip(claps[3], nullptr);
        EXPECT_FALSE(audio->isPlaying(claps[3]));
        audio->play(claps[3]);
        EXPECT_FALSE(audio->isPlaying(claps[3]));

        audio->play(-1);
        audio->stop(99);
        audio->setClip(99, clap);
        EXPECT_FALSE(audio->isPlaying(99));
        EXPECT_FALSE(audio->isPlaying(-1));
    }
}

}  // namespace
