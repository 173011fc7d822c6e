#pragma once
#include <cstdint>
#include <string>
#include <vector>

struct SDL_Surface;

namespace eng {

// One 8-bit RGBA pixel, straight (not premultiplied) alpha.
struct Rgba8 {
    uint8_t r = 0, g = 0, b = 0, a = 0;
    bool operator==(const Rgba8&) const = default;
};

// Colour with 0..1 float channels, straight alpha.
struct Color {
    float r = 1, g = 1, b = 1, a = 1;
};

// Clamps each channel to 0..1, scales by 255 and rounds half to even.
Rgba8 toRgba8(Color c);
// "#rrggbb" or "#rrggbbaa" (hex, either case); throws std::invalid_argument otherwise.
Color parseColor(const std::string& s);

// RGBA 8-bit pixels, rows bottom-up: pixel (x, y) is entry x + width * y, y = 0 is the bottom row.
struct Image {
    int width = 0, height = 0;
    std::vector<uint8_t> rgba;  // 4 * width * height bytes

    Image() = default;
    Image(int w, int h, Rgba8 fill = {});
    bool empty() const { return width <= 0 || height <= 0; }
    bool contains(int x, int y) const { return x >= 0 && y >= 0 && x < width && y < height; }
    // Outside the image: at() gives transparent black and set() does nothing.
    Rgba8 at(int x, int y) const;
    void set(int x, int y, Rgba8 c);
    uint8_t* data() { return rgba.data(); }
    const uint8_t* data() const { return rgba.data(); }
};

// Composites `src` over `dst` (src-over, straight alpha) with src's bottom-left pixel at
// (dstX, dstY) of dst; the part outside dst is dropped.
void blendOver(Image& dst, const Image& src, int dstX, int dstY);
// Composites one premultiplied colour (channels 0..1, rgb already times alpha) over a pixel.
void blendPixelPremul(Image& dst, int x, int y, float pr, float pg, float pb, float pa);
// Resamples to w x h: area average on an axis that shrinks, bilinear on one that grows.
// Works on premultiplied colour so transparent pixels do not bleed their colour.
Image scaleImage(const Image& src, int w, int h);
// The image mirrored top to bottom (converts between bottom-up and top-down rows).
Image flipRows(const Image& src);

// Copies an SDL surface (any format, rows top-down) into a bottom-up Image; empty on failure.
Image imageFromSurface(SDL_Surface* surface);

bool savePng(const Image& img, const std::string& path);
// Empty Image when the file cannot be read.
Image loadPng(const std::string& path);

}  // namespace eng
