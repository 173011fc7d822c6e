// Erase mask pixel work against the plain-memory references and against the
// obvious per-pixel-object approach. See bench/README.md for the targets.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <thread>
#include <vector>

#include "engine/core/jobs.h"
#include "game/erase/pixel_kernels.h"

using erase::kErasedMarker;
using erase::Rgba8Px;

namespace {

constexpr int kBrushTexture = 512;
constexpr float kRadius = 20.0f;
constexpr float kSegment = 40.0f;

std::vector<uint8_t> Filled(int w, int h, Rgba8Px c) {
    std::vector<uint8_t> px(static_cast<size_t>(w) * h * 4);
    for (size_t i = 0; i < px.size(); i += 4) std::memcpy(&px[i], &c, 4);
    return px;
}

// A big texture a level might count: mostly opaque, a quarter erased, some
// transparent border, so neither count is trivially all or nothing.
std::vector<uint8_t> MixedTexture(int side) {
    std::vector<uint8_t> px = Filled(side, side, Rgba8Px{180, 90, 30, 255});
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) {
            Rgba8Px c{180, 90, 30, 255};
            if ((x / 64 + y / 64) % 4 == 0) c = kErasedMarker;
            else if (x < 16 || y < 16) c = Rgba8Px{0, 0, 0, 0};
            std::memcpy(&px[4 * (static_cast<size_t>(x) + static_cast<size_t>(side) * y)], &c, 4);
        }
    return px;
}

// Segment starts that tile the texture, so every frame erases fresh pixels.
struct SegmentWalk {
    float x = kRadius, y = kRadius;
    bool advance() {  // false when the texture is used up
        x += kSegment;
        if (x + kSegment > kBrushTexture - kRadius) {
            x = kRadius;
            y += 2 * kRadius + 1;
        }
        return y <= kBrushTexture - kRadius;
    }
};

// One brush frame per iteration from a fresh spot of an opaque texture: a segment
// `length` texture pixels long (0 = a tap), with the bytes its upload would send.
void BrushFrames(benchmark::State& state, float length) {
    const std::vector<uint8_t> pristine = Filled(kBrushTexture, kBrushTexture, Rgba8Px{200, 120, 40, 255});
    std::vector<uint8_t> px = pristine;
    SegmentWalk walk;
    double uploadBytes = 0;
    for (auto _ : state) {
        erase::BrushRect r = erase::HandleSetPixel(px.data(), kErasedMarker, walk.x, walk.y, walk.x + length,
                                                   walk.y, kBrushTexture, kBrushTexture, kRadius, false);
        benchmark::DoNotOptimize(r);
        uploadBytes += double(r.width()) * r.height() * 4;
        if (!walk.advance()) {
            state.PauseTiming();
            px = pristine;
            walk = SegmentWalk{};
            state.ResumeTiming();
        }
    }
    state.counters["upload_bytes"] = benchmark::Counter(uploadBytes, benchmark::Counter::kAvgIterations);
    state.counters["texture_bytes"] = double(kBrushTexture) * kBrushTexture * 4;
}

void BM_BrushSegment(benchmark::State& state) { BrushFrames(state, kSegment); }
BENCHMARK(BM_BrushSegment);

// The same frame as the mask runs it: handed to a worker and waited for.
void BM_BrushSegmentInJob(benchmark::State& state) {
    const std::vector<uint8_t> pristine = Filled(kBrushTexture, kBrushTexture, Rgba8Px{200, 120, 40, 255});
    std::vector<uint8_t> px = pristine;
    SegmentWalk walk;
    for (auto _ : state) {
        erase::BrushRect r;
        eng::runJob([&] {
            r = erase::HandleSetPixel(px.data(), kErasedMarker, walk.x, walk.y, walk.x + kSegment, walk.y,
                                      kBrushTexture, kBrushTexture, kRadius, false);
        });
        benchmark::DoNotOptimize(r);
        if (!walk.advance()) {
            state.PauseTiming();
            px = pristine;
            walk = SegmentWalk{};
            state.ResumeTiming();
        }
    }
}
BENCHMARK(BM_BrushSegmentInJob);

// One brush frame of radius range(0) on a texture big enough for it, painted in range(1)
// bands (1 = the calling thread alone), back to back: where bands on the workers start to
// pay. Counter `pixels` = the frame's bounding box, the measure the mask decides by.
void BM_BrushArea(benchmark::State& state) {
    const float radius = static_cast<float>(state.range(0));
    const int bands = static_cast<int>(state.range(1));
    const int side = std::max(512, static_cast<int>(8 * radius));
    const float length = radius;  // a quick finger moves about a radius a frame
    const std::vector<uint8_t> pristine = Filled(side, side, Rgba8Px{200, 120, 40, 255});
    std::vector<uint8_t> px = pristine;
    const float x = side / 2.0f - length / 2, y = side / 2.0f;
    for (auto _ : state) {
        // Paint mode writes every pixel each time, so the work does not shrink as it repeats.
        erase::BrushRect r = erase::HandleSetPixelBands(px.data(), Rgba8Px{1, 2, 3, 255}, x, y, x + length, y,
                                                        side, side, radius, true, bands);
        benchmark::DoNotOptimize(r);
    }
    state.counters["pixels"] = double(erase::BrushFramePixels(x, y, x + length, y, side, side, radius));
}
BENCHMARK(BM_BrushArea)
    ->ArgsProduct({{10, 20, 40, 80, 120, 160, 240, 320}, {1, 2, 4, 8}})
    ->UseRealTime();

// The same frames at the game's pace, one every 11 ms: the workers are asleep when a
// frame comes, as in play. Only the frame is timed. This is where the break-even is read.
void BM_BrushAreaPaced(benchmark::State& state) {
    const float radius = static_cast<float>(state.range(0));
    const int bands = static_cast<int>(state.range(1));
    const int side = std::max(512, static_cast<int>(8 * radius));
    const float length = radius;
    std::vector<uint8_t> px = Filled(side, side, Rgba8Px{200, 120, 40, 255});
    const float x = side / 2.0f - length / 2, y = side / 2.0f;
    for (auto _ : state) {
        std::this_thread::sleep_for(std::chrono::milliseconds(11));
        auto t0 = std::chrono::steady_clock::now();
        erase::BrushRect r = erase::HandleSetPixelBands(px.data(), Rgba8Px{1, 2, 3, 255}, x, y, x + length, y,
                                                        side, side, radius, true, bands);
        auto t1 = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(r);
        state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
    }
    state.counters["pixels"] = double(erase::BrushFramePixels(x, y, x + length, y, side, side, radius));
}
BENCHMARK(BM_BrushAreaPaced)
    ->ArgsProduct({{20, 40, 80, 120, 160, 240, 320}, {1, 2, 4}})
    ->UseManualTime()
    ->Iterations(60);

// The game's pace: one 40-pixel segment at R = 40 (the levels' brush) every 11 ms, as
// the mask runs it. Between frames the workers go to sleep, as they do in play; only the
// frame itself is timed (manual time), so this is what a player's frame pays.
void BM_BrushSegmentPaced(benchmark::State& state) {
    const std::vector<uint8_t> pristine = Filled(kBrushTexture, kBrushTexture, Rgba8Px{200, 120, 40, 255});
    std::vector<uint8_t> px = pristine;
    constexpr float kGameRadius = 40.0f;
    float x = kGameRadius, y = kGameRadius;
    const bool viaWorker = state.range(0) != 0;
    for (auto _ : state) {
        std::this_thread::sleep_for(std::chrono::milliseconds(11));
        auto t0 = std::chrono::steady_clock::now();
        erase::BrushRect r;
        if (viaWorker)  // how the mask ran every frame before: handed to a worker and waited for
            eng::runJob([&] {
                r = erase::HandleSetPixel(px.data(), kErasedMarker, x, y, x + kSegment, y, kBrushTexture,
                                          kBrushTexture, kGameRadius, false);
            });
        else
            r = erase::HandleSetPixelJob(px.data(), kErasedMarker, x, y, x + kSegment, y, kBrushTexture,
                                         kBrushTexture, kGameRadius, false);
        auto t1 = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(r);
        state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
        x += kSegment;
        if (x + kSegment > kBrushTexture - kGameRadius) {
            x = kGameRadius;
            y += 2 * kGameRadius + 1;
            if (y > kBrushTexture - kGameRadius) {
                px = pristine;
                y = kGameRadius;
            }
        }
    }
}
BENCHMARK(BM_BrushSegmentPaced)->ArgName("viaWorker")->Arg(0)->Arg(1)->UseManualTime()->Iterations(300);

void BM_BrushTap(benchmark::State& state) { BrushFrames(state, 0); }
BENCHMARK(BM_BrushTap);

void BM_RunJobOverhead(benchmark::State& state) {
    int x = 0;
    for (auto _ : state) {
        eng::runJob([&] { ++x; });
        benchmark::DoNotOptimize(x);
    }
}
BENCHMARK(BM_RunJobOverhead);

template <int (*Count)(const uint8_t*, int)>
void CountBench(benchmark::State& state) {
    const int side = static_cast<int>(state.range(0));
    const std::vector<uint8_t> px = MixedTexture(side);
    for (auto _ : state) benchmark::DoNotOptimize(Count(px.data(), side * side));
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(px.size()));
}

void BM_CountErased(benchmark::State& state) { CountBench<erase::CountErasedJob>(state); }
void BM_CountColoured(benchmark::State& state) { CountBench<erase::CountVisibleJob>(state); }
// Single-thread kernels, for a like-for-like look at the read reference.
void BM_CountErasedSerial(benchmark::State& state) { CountBench<erase::CountErased>(state); }
void BM_CountColouredSerial(benchmark::State& state) { CountBench<erase::CountVisible>(state); }
BENCHMARK(BM_CountErased)->Arg(2048);
BENCHMARK(BM_CountColoured)->Arg(2048);
BENCHMARK(BM_CountErasedSerial)->Arg(2048);
BENCHMARK(BM_CountColouredSerial)->Arg(2048);

// Reference: one thread summing the same bytes as 64-bit words.
void BM_ReadBandwidth(benchmark::State& state) {
    const int side = static_cast<int>(state.range(0));
    const std::vector<uint8_t> px = MixedTexture(side);
    const size_t words = px.size() / 8;
    for (auto _ : state) {
        uint64_t sum = 0;
        for (size_t i = 0; i < words; ++i) {
            uint64_t w;
            std::memcpy(&w, &px[8 * i], 8);
            sum += w;
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(px.size()));
}
BENCHMARK(BM_ReadBandwidth)->Arg(2048);

void BM_RestoreParallel(benchmark::State& state) {
    const int side = static_cast<int>(state.range(0));
    const std::vector<uint8_t> pristine = MixedTexture(side);
    std::vector<uint8_t> px(pristine.size(), 0);
    for (auto _ : state) {
        erase::ResetPixelParallel(px.data(), pristine.data(), side * side);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(px.size()));
}
// Plain name for reports; compare its real_time, the caller works on batches too.
BENCHMARK(BM_RestoreParallel)->Arg(2048);

// One parallelFor batch per 60 pixels, handed out one by one: why the restore
// gives each task a run of batches.
void BM_RestoreParallelFine(benchmark::State& state) {
    const int side = static_cast<int>(state.range(0));
    const std::vector<uint8_t> pristine = MixedTexture(side);
    std::vector<uint8_t> px(pristine.size(), 0);
    for (auto _ : state) {
        eng::parallelFor(side * side, erase::kResetBatchPixels, [&](int b, int e) {
            std::memcpy(px.data() + 4 * size_t(b), pristine.data() + 4 * size_t(b), 4 * size_t(e - b));
        });
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(px.size()));
}
BENCHMARK(BM_RestoreParallelFine)->Arg(2048);

void BM_RestoreSerial(benchmark::State& state) {
    const int side = static_cast<int>(state.range(0));
    const std::vector<uint8_t> pristine = MixedTexture(side);
    std::vector<uint8_t> px(pristine.size(), 0);
    for (auto _ : state) {
        erase::ResetPixelSerial(px.data(), pristine.data(), side * side);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(px.size()));
}
BENCHMARK(BM_RestoreSerial)->Arg(2048);

void BM_Memcpy(benchmark::State& state) {
    const int side = static_cast<int>(state.range(0));
    const std::vector<uint8_t> pristine = MixedTexture(side);
    std::vector<uint8_t> px(pristine.size(), 0);
    for (auto _ : state) {
        std::memcpy(px.data(), pristine.data(), px.size());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(px.size()));
}
BENCHMARK(BM_Memcpy)->Arg(2048);

// ---- the obvious slow way: a generic get/set-pixels path with float colours

struct FloatColor {
    float r, g, b, a;
};

std::vector<FloatColor> GetPixels(const std::vector<uint8_t>& bytes) {
    std::vector<FloatColor> out(bytes.size() / 4);
    for (size_t i = 0; i < out.size(); ++i)
        out[i] = {bytes[4 * i] / 255.0f, bytes[4 * i + 1] / 255.0f, bytes[4 * i + 2] / 255.0f,
                  bytes[4 * i + 3] / 255.0f};
    return out;
}

void SetPixels(std::vector<uint8_t>& bytes, const std::vector<FloatColor>& colours) {
    auto to8 = [](float v) { return static_cast<uint8_t>(std::lround(std::fmin(1.0f, std::fmax(0.0f, v)) * 255.0f)); };
    for (size_t i = 0; i < colours.size(); ++i) {
        bytes[4 * i] = to8(colours[i].r);
        bytes[4 * i + 1] = to8(colours[i].g);
        bytes[4 * i + 2] = to8(colours[i].b);
        bytes[4 * i + 3] = to8(colours[i].a);
    }
}

bool NearlyEqual(float a, float b) { return std::fabs(a - b) < 1e-4f; }

void BM_NaiveCount(benchmark::State& state) {
    const int side = static_cast<int>(state.range(0));
    const std::vector<uint8_t> px = MixedTexture(side);
    for (auto _ : state) {
        std::vector<FloatColor> colours = GetPixels(px);
        int count = 0;
        for (const FloatColor& c : colours)
            if (NearlyEqual(c.r, 0) && NearlyEqual(c.g, 0) && NearlyEqual(c.b, 1 / 255.0f) && NearlyEqual(c.a, 0))
                ++count;
        benchmark::DoNotOptimize(count);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(px.size()));
}
BENCHMARK(BM_NaiveCount)->Arg(2048);

// One brush frame the slow way: whole texture to float colours, the same
// stroke pixel by pixel, whole texture back to bytes.
void BM_NaiveBrushFrame(benchmark::State& state) {
    const std::vector<uint8_t> pristine = Filled(kBrushTexture, kBrushTexture, Rgba8Px{200, 120, 40, 255});
    std::vector<uint8_t> px = pristine;
    const FloatColor erased{0, 0, 1 / 255.0f, 0};
    SegmentWalk walk;
    for (auto _ : state) {
        std::vector<FloatColor> colours = GetPixels(px);
        auto write = [&](int x, int y) {
            if (x < 0 || x >= kBrushTexture || y < 0 || y >= kBrushTexture) return;
            FloatColor& c = colours[size_t(x) + size_t(kBrushTexture) * y];
            if (c.a != 0) c = erased;
        };
        const float sx = walk.x, sy = walk.y, ex = walk.x + kSegment, ey = walk.y;
        const float n = std::fmax(std::fabs(ex - sx), std::fabs(ey - sy));
        const int L = static_cast<int>(std::nearbyint(kRadius));
        for (int k = 0; k < n; ++k) {
            float t = k / n;
            float x = sx + (ex - sx) * t, y = sy + (ey - sy) * t;
            for (int i = -L; i <= L; ++i) write(int(x), int(y + i));
        }
        for (int dx = -L; dx < kRadius; ++dx)
            for (int dy = -L; dy < kRadius; ++dy)
                if (std::sqrt(float(dx * dx + dy * dy)) < kRadius) {
                    write(int(sx + dx), int(sy + dy));
                    write(int(ex + dx), int(ey + dy));
                }
        SetPixels(px, colours);
        benchmark::ClobberMemory();
        if (!walk.advance()) {
            state.PauseTiming();
            px = pristine;
            walk = SegmentWalk{};
            state.ResumeTiming();
        }
    }
    state.counters["upload_bytes"] = double(kBrushTexture) * kBrushTexture * 4;
    state.counters["texture_bytes"] = double(kBrushTexture) * kBrushTexture * 4;
}
BENCHMARK(BM_NaiveBrushFrame);

}  // namespace

BENCHMARK_MAIN();
