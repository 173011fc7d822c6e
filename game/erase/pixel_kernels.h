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
