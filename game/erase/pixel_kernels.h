#pragma once
#include <cstdint>

// Pixel work of the erase and paint mask. Pixel arrays are 8-bit RGBA, rows
// bottom-up: pixel (x, y) is entry x + width * y, bytes r, g, b, a. Everything
// works in place on the caller's array.
namespace erase {

struct Rgba8Px {
    uint8_t r, g, b, a;
    bool operator==(const Rgba8Px&) const = default;
};

// The only colour erasing writes and the only one the erased count counts.
constexpr Rgba8Px kErasedMarker{0, 0, 1, 0};

// Each channel clamped to [0, 1], times 255, rounded to nearest with halves to
// even. NaN becomes 0.
Rgba8Px ConvertColor(float r, float g, float b, float a);

// Truncation toward zero; infinite, NaN and out-of-range values become
// -2147483648, a point outside every texture.
int32_t TruncToInt32(float v);

// Pixels x0 <= x < x1, y0 <= y < y1, inside the texture.
struct BrushRect {
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    bool empty() const { return x0 >= x1 || y0 >= y1; }
    int width() const { return empty() ? 0 : x1 - x0; }
    int height() const { return empty() ? 0 : y1 - y0; }
};

// One brush frame: the segment from (startX, startY) to (endX, endY), in texture
// pixels, with a disc of `radius` at both ends. In erasing mode (setColor false)
// only pixels with alpha != 0 take colorSet; in painting mode every pixel under
// the brush does. Pixels outside widthSize x heightSize are skipped one by one.
// Returns the rectangle that holds every pixel the brush may have changed, so
// only that region needs uploading.
BrushRect HandleSetPixel(uint8_t* currentPixel, Rgba8Px colorSet, float startX, float startY, float endX,
                         float endY, int widthSize, int heightSize, float radius, bool setColor);

// The same frame, writing only texture rows [rowBegin, rowEnd): the pixels and rectangle
// HandleSetPixel gives, restricted to those rows.
BrushRect HandleSetPixelRows(uint8_t* currentPixel, Rgba8Px colorSet, float startX, float startY, float endX,
                             float endY, int widthSize, int heightSize, float radius, bool setColor, int rowBegin,
                             int rowEnd);

// The same frame split into `bands` bands of rows painted side by side on the job
// threads; 1 or less paints on the calling thread. Same pixels, same rectangle.
BrushRect HandleSetPixelBands(uint8_t* currentPixel, Rgba8Px colorSet, float startX, float startY, float endX,
                              float endY, int widthSize, int heightSize, float radius, bool setColor, int bands);

// Pixels under a brush frame's bounding box (clipped to the texture): what it costs.
int64_t BrushFramePixels(float startX, float startY, float endX, float endY, int widthSize, int heightSize,
                         float radius);

// Brush frames smaller than this (BrushFramePixels) run on the calling thread. At the
// game's pace (bench BM_BrushAreaPaced: a frame every 11 ms, workers asleep when it
// comes; 15-core KVM guest shared with builds, load 12) one thread took 24 us for 10 k
// pixels (the levels' R = 40), 189 us for 89 k and 338 us for 157 k; four bands took 126,
// 186 and 217 us. At load 22 four bands still lost at 157 k (510 against 344 us). Waking
// the workers costs 50-100 us or more, so they pay from about 100-150 k pixels (R ~ 150).
constexpr int64_t kBrushPixelsForWorkers = 150000;
// Pixels per band above that (at least four bands, at most one per job thread).
constexpr int64_t kBrushPixelsPerBand = 40000;

// A brush frame as the mask runs it: on the calling thread unless it is big enough
// (kBrushPixelsForWorkers) that bands on the job threads finish sooner.
BrushRect HandleSetPixelJob(uint8_t* currentPixel, Rgba8Px colorSet, float startX, float startY, float endX,
                            float endY, int widthSize, int heightSize, float radius, bool setColor);

// Pixels exactly equal to kErasedMarker.
int CountErased(const uint8_t* px, int pixelCount);
// Pixels with alpha != 0.
int CountVisible(const uint8_t* px, int pixelCount);

// The same counts as worker jobs, split in chunks over the job threads; the
// caller waits for the result.
int CountErasedJob(const uint8_t* px, int pixelCount);
int CountVisibleJob(const uint8_t* px, int pixelCount);

// Working pixels <- pristine pixels, one pixel at a time.
void ResetPixelSerial(uint8_t* textureArr, const uint8_t* textureArrReset, int pixelCount);
// The same copy as a parallel job in batches of kResetBatchPixels pixels.
void ResetPixelParallel(uint8_t* textureArr, const uint8_t* textureArrReset, int pixelCount);
constexpr int kResetBatchPixels = 60;

// Brings back from `reset` only the pixels that are exactly the erased marker;
// paint of any other colour stays.
void ResetErasedOnly(uint8_t* textureArr, const uint8_t* reset, int pixelCount);

// Every visible pixel (alpha != 0) and every erased marker becomes (0, 0, 0, 0), so a
// release after a clear counts nothing as erased.
void ClearVisible(uint8_t* px, int pixelCount);

}  // namespace erase
