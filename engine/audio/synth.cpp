#include "engine/audio/synth.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <mutex>
#include <thread>

namespace eng {
namespace {

constexpr int kRate = 44100;
constexpr double kPi = 3.14159265358979323846;

// Both channels as doubles in -1..1 while mixing.
struct Stereo {
    std::vector<double> left, right;
    explicit Stereo(size_t frames) : left(frames, 0.0), right(frames, 0.0) {}
    size_t frames() const { return left.size(); }
};

// Equal-power pan; pan in -1 (left) .. 1 (right).
void panGains(double pan, double& l, double& r) {
    const double a = (std::clamp(pan, -1.0, 1.0) + 1.0) * kPi / 4.0;
    l = std::cos(a);
    r = std::sin(a);
}

AudioClip toClip(const std::string& name, const Stereo& mix, double peakTarget) {
    double peak = 0;
    for (size_t i = 0; i < mix.frames(); ++i)
        peak = std::max({peak, std::abs(mix.left[i]), std::abs(mix.right[i])});
    const double gain = peak > 0 ? peakTarget / peak : 0.0;
    AudioClip clip;
    clip.name = name;
    clip.sampleRate = kRate;
    clip.samples.resize(mix.frames() * 2);
    for (size_t i = 0; i < mix.frames(); ++i) {
        clip.samples[i * 2] = int16_t(std::lround(mix.left[i] * gain * 32767.0));
        clip.samples[i * 2 + 1] = int16_t(std::lround(mix.right[i] * gain * 32767.0));
    }
    return clip;
}

double midiHz(int note) { return 440.0 * std::pow(2.0, (note - 69) / 12.0); }

// 0 well before x = 0, 1 well after, raised-cosine over [-half, half].
double ramp(double x, double half) {
    if (x <= -half) return 0.0;
    if (x >= half) return 1.0;
    return 0.5 - 0.5 * std::cos(kPi * (x + half) / (2.0 * half));
}

// --- BGMusic ---------------------------------------------------------------------------------
//
// 80 bpm, 16 beats = 12 s. Seamless by construction: every pad frequency is a whole number of
// cycles per loop, the chord crossfades are cyclic, and pluck tails that run past the end are
// folded back onto the start.

constexpr double kLoopSeconds = 12.0;
constexpr double kBeat = 0.75;
constexpr double kChordSeconds = 4 * kBeat;

double wrapCentered(double t) {  // into [-L/2, L/2)
    t = std::fmod(t + kLoopSeconds / 2, kLoopSeconds);
    if (t < 0) t += kLoopSeconds;
    return t - kLoopSeconds / 2;
}

double loopHz(double hz, int extraCycles = 0) {
    return (std::round(hz * kLoopSeconds) + extraCycles) / kLoopSeconds;
}

// r^n * sin(w * n) by recurrence, one multiply-add per sample instead of a sin() call.
class DampedSine {
public:
    DampedSine(double omega, double decayPerSample, double n0) : c1_(2 * decayPerSample * std::cos(omega)),
          c2_(decayPerSample * decayPerSample) {
        const double r0 = std::pow(decayPerSample, n0);
        cur_ = r0 * std::sin(omega * n0);
        prev_ = r0 / decayPerSample * std::sin(omega * (n0 - 1));
    }
    double next() {
        const double out = cur_;
        const double n = c1_ * cur_ - c2_ * prev_;
        prev_ = cur_;
        cur_ = n;
        return out;
    }
private:
    double c1_, c2_, cur_, prev_;
};

void addPad(Stereo& mix) {
    // Cmaj7, Am7, Fmaj7, G6 in a low-middle register.
    static const int kChords[4][4] = {
        {48, 52, 55, 59}, {45, 52, 55, 60}, {41, 53, 57, 64}, {43, 50, 55, 64}};
    constexpr double kCrossfade = 0.45;  // half-width of each chord change, seconds
    constexpr double kHarmonics[3] = {1.0, 0.22, 0.06};
    const size_t frames = mix.frames();
    const size_t chordFrames = size_t(kChordSeconds * kRate);
    const size_t fadeFrames = size_t(std::ceil(kCrossfade * kRate));

    for (int c = 0; c < 4; ++c) {
        const double start = c * kChordSeconds;
        const double end = start + kChordSeconds;
        // The frames this chord sounds in, from fade-in to fade-out, possibly across the loop point.
        const size_t from = (c * chordFrames + frames - fadeFrames) % frames;
        const size_t count = chordFrames + 2 * fadeFrames;
        std::vector<double> weight(count);
        for (size_t k = 0; k < count; ++k) {
            const double t = double((from + k) % frames) / kRate;
            weight[k] = ramp(wrapCentered(t - start), kCrossfade) *
                        (1.0 - ramp(wrapCentered(t - end), kCrossfade));
        }
        for (int n = 0; n < 4; ++n) {
            const int note = kChords[c][n];
            // Left and right a few cycles apart per loop: a slow, soft chorus.
            const double fl = loopHz(midiHz(note));
            const double fr = loopHz(midiHz(note), 2 + n);
            const double level = n == 0 ? 0.22 : 0.16;
            for (int h = 0; h < 3; ++h) {
                // Whole cycles per loop, so running on past the last frame continues the first.
                DampedSine l(2 * kPi * fl * (h + 1) / kRate, 1.0, double(from));
                DampedSine r(2 * kPi * fr * (h + 1) / kRate, 1.0, double(from));
                const double a = level * kHarmonics[h];
                for (size_t k = 0; k < count; ++k) {
                    const size_t i = (from + k) % frames;
                    mix.left[i] += a * weight[k] * l.next();
                    mix.right[i] += a * weight[k] * r.next();
                }
            }
        }
    }
}

// A soft plucked note: decaying harmonics, the higher ones dying first.
void addPluck(Stereo& mix, double onset, int note, double gain, double pan) {
    constexpr double kLength = 2.4;   // seconds rendered
    constexpr double kAttack = 0.006;
    const double f = midiHz(note);
    double gl, gr;
    panGains(pan, gl, gr);
    const size_t frames = mix.frames();
    const size_t first = size_t(std::lround(onset * kRate));
    const size_t count = size_t(kLength * kRate);
    std::vector<double> voice(count, 0.0);
    for (int h = 1; h <= 6 && f * h < kRate / 2.5; ++h) {
        DampedSine partial(2 * kPi * f * h / kRate, std::exp(-(2.2 + 1.6 * h) / kRate), 0.0);
        const double a = gain / std::pow(h, 1.6);
        for (size_t k = 0; k < count; ++k) voice[k] += a * partial.next();
    }
    const size_t attack = size_t(kAttack * kRate);
    for (size_t k = 0; k < count; ++k) {
        const double s = voice[k] * (k < attack ? double(k) / attack : 1.0);
        const size_t i = (first + k) % frames;  // tails wrap round the loop point
        mix.left[i] += s * gl;
        mix.right[i] += s * gr;
    }
}

AudioClip makeBgMusic() {
    Stereo mix(size_t(kLoopSeconds * kRate));
    addPad(mix);
    struct Note { double beat; int note; };
    static const Note kMelody[] = {
        {0, 76},  {1, 79},  {2, 74},  {2.5, 76}, {3.5, 72},  // Cmaj7
        {4, 72},  {5, 76},  {6, 81},  {7, 79},               // Am7
        {8, 81},  {9, 77},  {10, 76}, {11, 72},              // Fmaj7
        {12, 74}, {13, 79}, {14, 74}, {14.5, 71}, {15, 67},  // G6
    };
    int index = 0;
    for (const Note& n : kMelody) {
        const double pan = (index++ % 2 == 0) ? -0.25 : 0.25;
        addPluck(mix, n.beat * kBeat, n.note, 0.55, pan);
    }
    return toClip("BGMusic", mix, 0.3);  // background: well under full scale
}

// --- HandClap --------------------------------------------------------------------------------

// Small deterministic noise source, so the clip is the same on every run.
class Noise {
public:
    explicit Noise(uint32_t seed) : state_(seed) {}
    double next() {  // -1..1
        state_ = state_ * 1664525u + 1013904223u;
        return double(state_ >> 8) / double(1u << 23) - 1.0;
    }
private:
    uint32_t state_;
};

// RBJ band-pass (constant 0 dB peak gain).
class BandPass {
public:
    BandPass(double centerHz, double q) {
        const double w = 2 * kPi * centerHz / kRate;
        const double alpha = std::sin(w) / (2 * q);
        const double a0 = 1 + alpha;
        b0_ = alpha / a0;
        b2_ = -alpha / a0;
        a1_ = -2 * std::cos(w) / a0;
        a2_ = (1 - alpha) / a0;
    }
    double process(double x) {
        const double y = b0_ * x + b2_ * x2_ - a1_ * y1_ - a2_ * y2_;
        x2_ = x1_; x1_ = x;
        y2_ = y1_; y1_ = y;
        return y;
    }
private:
    double b0_, b2_, a1_, a2_;
    double x1_ = 0, x2_ = 0, y1_ = 0, y2_ = 0;
};

// One clap: three quick flutters of filtered noise, then a short decaying body.
void addClap(Stereo& mix, double onset, double centerHz, double gain, double pan, uint32_t seed) {
    constexpr double kLength = 0.35;
    Noise noise(seed);
    BandPass band(centerHz, 1.1);
    double gl, gr;
    panGains(pan, gl, gr);
    const size_t first = size_t(std::lround(onset * kRate));
    const size_t count = size_t(kLength * kRate);
    for (size_t k = 0; k < count && first + k < mix.frames(); ++k) {
        const double t = double(k) / kRate;
        double env = 0;
        for (int f = 0; f < 3; ++f) {
            const double ft = t - f * 0.0085;
            if (ft >= 0) env += std::exp(-ft / 0.0028);
        }
        const double bt = t - 0.024;
        if (bt >= 0) env += 0.8 * std::exp(-bt / 0.045);
        env *= std::min(1.0, t / 0.0004);  // no step at the very first sample
        const double s = band.process(noise.next()) * env * gain;
        mix.left[first + k] += s * gl;
        mix.right[first + k] += s * gr;
    }
}

AudioClip makeHandClap() {
    Stereo mix(size_t(1.2 * kRate));
    // Three people clapping slightly out of step.
    struct Clap { double at; double hz; double gain; double pan; };
    static const Clap kClaps[] = {
        {0.000, 1250, 1.00, -0.1}, {0.045, 1550, 0.80, 0.5},  {0.090, 1000, 0.75, -0.55},
        {0.260, 1300, 0.95, -0.1}, {0.300, 1600, 0.80, 0.45}, {0.350, 1050, 0.70, -0.5},
        {0.520, 1200, 0.90, -0.1}, {0.575, 1500, 0.75, 0.5},  {0.620, 1000, 0.70, -0.55},
        {0.790, 1250, 0.85, -0.1}, {0.850, 1550, 0.65, 0.45},
    };
    uint32_t seed = 0x5eed1;
    for (const Clap& c : kClaps) addClap(mix, c.at, c.hz, c.gain, c.pan, seed++);
    // Let the very end settle to silence.
    const size_t fade = size_t(0.03 * kRate);
    for (size_t k = 0; k < fade; ++k) {
        const size_t i = mix.frames() - fade + k;
        const double g = 1.0 - double(k + 1) / double(fade);
        mix.left[i] *= g;
        mix.right[i] *= g;
    }
    return toClip("HandClap", mix, 0.7);
}

}  // namespace

AudioClip synthesizeClip(const std::string& name) {
    // Rendering takes a moment; every scene asks for the same few clips.
    // Never destroyed: a clip may still be in the making on its own thread at exit.
    static auto& mutex = *new std::mutex;
    static auto& made = *new std::map<std::string, AudioClip>;
    std::lock_guard<std::mutex> lock(mutex);
    if (auto it = made.find(name); it != made.end()) return it->second;
    AudioClip clip;
    if (name == "BGMusic") {
        clip = makeBgMusic();
    } else if (name == "HandClap") {
        clip = makeHandClap();
    } else {
        clip.name = name;
        return clip;
    }
    made.emplace(name, clip);
    return clip;
}

std::shared_future<AudioClip> synthesizeClipAsync(const std::string& name) {
    auto promise = std::make_shared<std::promise<AudioClip>>();
    std::shared_future<AudioClip> result = promise->get_future().share();
#if defined(__EMSCRIPTEN__)
    promise->set_value(synthesizeClip(name));  // no threads on the web: made here, ready at once
#else
    std::thread([promise, name] { promise->set_value(synthesizeClip(name)); }).detach();
#endif
    return result;
}

}  // namespace eng
