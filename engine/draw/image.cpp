/*
 * Builds and converts the CPU-side pixel buffers: parsing and quantising colours, compositing,
 * resampling, and moving pixels between SDL surfaces and PNG files. Stored pixels are 8-bit with
 * straight alpha and rows bottom-up, while blending and scaling go through premultiplied floats
 * and divide the alpha out again before storing. SDL surfaces run top-down, so both directions of
 * the SDL conversion reverse the row order, and loading a PNG goes through the same surface
 * conversion. Unusable input mostly yields an empty image or false; a malformed colour string
 * throws instead.
 */
#include "engine/draw/image.h"

#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <stdexcept>

namespace eng {

namespace {

// For example 0.5 becomes 127.5, which rounds to the even 128.
uint8_t toByte(float v) {
    // nearbyint uses the current rounding mode: round half to even.
    return static_cast<uint8_t>(std::nearbyint(std::clamp(v, 0.0f, 1.0f) * 255.0f));
}

// Returns -1 for a non-hex character, which parseColor turns into an exception.
int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// For one output axis: which source samples feed each output index and with what weight.
struct Tap {
    int index;
    float weight;
};

// Both sizes must be positive: dstN is a divisor and srcN - 1 is the upper clamp bound, which
// scaleImage ensures with its early returns. The weights for one output index add up to 1, apart
// from float rounding, so flat areas keep their value. Shrinking 3 to 2 gives a scale of 1.5:
// output 0 takes 2/3 of sample 0 and 1/3 of sample 1, output 1 takes 1/3 of sample 1 and 2/3 of
// sample 2.
std::vector<std::vector<Tap>> axisTaps(int srcN, int dstN) {
    std::vector<std::vector<Tap>> taps(dstN);
    double scale = double(srcN) / dstN;  // source pixels per output pixel
    for (int i = 0; i < dstN; ++i) {
        auto& t = taps[i];
        if (scale > 1.0) {
            // Shrinking: average the source span this output pixel covers.
            double s0 = i * scale, s1 = (i + 1) * scale;
            // The min keeps the last span inside the source if rounding pushes s1 slightly past
            // srcN.
            int j0 = int(std::floor(s0)), j1 = std::min(srcN, int(std::ceil(s1)));
            for (int j = j0; j < j1; ++j) {
                double overlap = std::min(s1, double(j + 1)) - std::max(s0, double(j));
                if (overlap > 0) t.push_back({j, float(overlap / scale)});
            }
        } else {
            // Growing (or same size): bilinear between the two nearest source centres.
            double c = (i + 0.5) * scale - 0.5;
            // Outputs near the border have centres outside the outermost source centres, so they
            // repeat the edge sample. Growing 2 to 4, output 0 lands at -0.25 and is clamped to 0,
            // while output 1 lands at 0.25 and mixes samples 0 and 1 as 0.75 and 0.25.
            c = std::clamp(c, 0.0, double(srcN - 1));
            int j0 = int(std::floor(c));
            int j1 = std::min(j0 + 1, srcN - 1);
            float f = float(c - j0);
            if (f <= 0 || j1 == j0) {
                t.push_back({j0, 1.0f});
            } else {
                t.push_back({j0, 1.0f - f});
                t.push_back({j1, f});
            }
        }
    }
    return taps;
}

}  // namespace

Rgba8 toRgba8(Color c) { return {toByte(c.r), toByte(c.g), toByte(c.b), toByte(c.a)}; }

Color parseColor(const std::string& s) {
    if ((s.size() != 7 && s.size() != 9) || s[0] != '#')
        throw std::invalid_argument("colour must be #rrggbb or #rrggbbaa: \"" + s + "\"");
    // Alpha starts at 1, so the seven-character form is opaque.
    float ch[4] = {1, 1, 1, 1};
    for (size_t i = 1, k = 0; i < s.size(); i += 2, ++k) {
        int hi = hexDigit(s[i]), lo = hexDigit(s[i + 1]);
        if (hi < 0 || lo < 0) throw std::invalid_argument("bad hex digit in colour \"" + s + "\"");
        ch[k] = float(hi * 16 + lo) / 255.0f;
    }
    return {ch[0], ch[1], ch[2], ch[3]};
}

// Negative sizes become 0, and the buffer size is multiplied as size_t so that large images do not
// overflow int.
Image::Image(int w, int h, Rgba8 fill) : width(std::max(w, 0)), height(std::max(h, 0)) {
    rgba.resize(size_t(width) * height * 4);
    for (size_t i = 0; i < rgba.size(); i += 4) {
        rgba[i] = fill.r;
        rgba[i + 1] = fill.g;
        rgba[i + 2] = fill.b;
        rgba[i + 3] = fill.a;
    }
}

Rgba8 Image::at(int x, int y) const {
    if (!contains(x, y)) return {};
    const uint8_t* p = &rgba[(size_t(y) * width + x) * 4];
    return {p[0], p[1], p[2], p[3]};
}

void Image::set(int x, int y, Rgba8 c) {
    if (!contains(x, y)) return;
    uint8_t* p = &rgba[(size_t(y) * width + x) * 4];
    p[0] = c.r;
    p[1] = c.g;
    p[2] = c.b;
    p[3] = c.a;
}

// The source rgb is added as it is because it already carries its alpha; only the destination is
// weighted. Half-transparent white (all four values 0.5) over opaque black gives keep 0.5, oa 1
// and r 0.5, stored as 128.
void blendPixelPremul(Image& dst, int x, int y, float pr, float pg, float pb, float pa) {
    if (!dst.contains(x, y) || pa <= 0) return;
    uint8_t* p = &dst.rgba[(size_t(y) * dst.width + x) * 4];
    float da = p[3] / 255.0f;
    float keep = da * (1.0f - pa);  // weight of the destination colour
    float oa = pa + keep;
    if (oa <= 0) return;
    // Dividing by the output alpha turns the premultiplied sum back into the straight colour that
    // the image stores.
    float r = (pr + p[0] / 255.0f * keep) / oa;
    float g = (pg + p[1] / 255.0f * keep) / oa;
    float b = (pb + p[2] / 255.0f * keep) / oa;
    p[0] = toByte(r);
    p[1] = toByte(g);
    p[2] = toByte(b);
    p[3] = toByte(oa);
}

void blendOver(Image& dst, const Image& src, int dstX, int dstY) {
    int x0 = std::max(0, dstX), y0 = std::max(0, dstY);
    int x1 = std::min(dst.width, dstX + src.width), y1 = std::min(dst.height, dstY + src.height);
    for (int y = y0; y < y1; ++y) {
        // When dstX is negative the row starts part-way into the source: with dstX = -3, x0 is 0
        // and reading begins at source column 3.
        const uint8_t* s = &src.rgba[(size_t(y - dstY) * src.width + (x0 - dstX)) * 4];
        for (int x = x0; x < x1; ++x, s += 4) {
            if (s[3] == 0) continue;
            uint8_t* d = &dst.rgba[(size_t(y) * dst.width + x) * 4];
            // In both cases the blend would reduce to the source pixel, so copying it skips the
            // float round trip.
            if (s[3] == 255 || d[3] == 0) {
                std::memcpy(d, s, 4);
                continue;
            }
            float a = s[3] / 255.0f;
            blendPixelPremul(dst, x, y, s[0] / 255.0f * a, s[1] / 255.0f * a, s[2] / 255.0f * a, a);
        }
    }
}

// Resamples in two passes, rows first and then columns, so each pixel costs the sum of the two tap
// counts rather than their product. The taps depend only on the axis, so they are computed once
// and shared by all rows or columns.
Image scaleImage(const Image& src, int w, int h) {
    if (w <= 0 || h <= 0) return {};
    if (src.empty()) return Image(w, h);
    // An unchanged size returns an exact copy, including the colour of fully transparent pixels,
    // which the premultiplied path would lose.
    if (w == src.width && h == src.height) return src;
    auto tx = axisTaps(src.width, w);
    auto ty = axisTaps(src.height, h);

    // Premultiplied float copy of the source.
    std::vector<float> pm(size_t(src.width) * src.height * 4);
    for (size_t i = 0; i < pm.size(); i += 4) {
        float a = src.rgba[i + 3] / 255.0f;
        pm[i] = src.rgba[i] / 255.0f * a;
        pm[i + 1] = src.rgba[i + 1] / 255.0f * a;
        pm[i + 2] = src.rgba[i + 2] / 255.0f * a;
        pm[i + 3] = a;
    }
    // Horizontal pass: src.height rows of w pixels.
    std::vector<float> mid(size_t(w) * src.height * 4, 0.0f);
    for (int y = 0; y < src.height; ++y) {
        for (int x = 0; x < w; ++x) {
            float* o = &mid[(size_t(y) * w + x) * 4];
            for (const Tap& t : tx[x]) {
                const float* s = &pm[(size_t(y) * src.width + t.index) * 4];
                for (int c = 0; c < 4; ++c) o[c] += s[c] * t.weight;
            }
        }
    }
    // Vertical pass, then back to straight alpha.
    Image out(w, h);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            float acc[4] = {0, 0, 0, 0};
            for (const Tap& t : ty[y]) {
                const float* s = &mid[(size_t(t.index) * w + x) * 4];
                for (int c = 0; c < 4; ++c) acc[c] += s[c] * t.weight;
            }
            // Skipping avoids a division by zero and leaves the pixel at the transparent black
            // that `out` was filled with.
            if (acc[3] <= 0) continue;
            out.set(x, y, toRgba8({acc[0] / acc[3], acc[1] / acc[3], acc[2] / acc[3], acc[3]}));
        }
    }
    return out;
}

Image flipRows(const Image& src) {
    Image out(src.width, src.height);
    size_t row = size_t(src.width) * 4;
    for (int y = 0; y < src.height; ++y)
        std::memcpy(&out.rgba[size_t(y) * row], &src.rgba[size_t(src.height - 1 - y) * row], row);
    return out;
}

// The caller keeps ownership of `surface`; only the converted copy is freed here.
Image imageFromSurface(SDL_Surface* surface) {
    if (!surface) return {};
    SDL_Surface* conv = SDL_ConvertSurfaceFormat(surface, SDL_PIXELFORMAT_RGBA32, 0);
    if (!conv) return {};
    Image out(conv->w, conv->h);
    SDL_LockSurface(conv);
    size_t row = size_t(conv->w) * 4;
    for (int y = 0; y < conv->h; ++y) {
        // Rows are stepped by pitch, not by width * 4, because SDL may pad each row.
        const uint8_t* s = static_cast<const uint8_t*>(conv->pixels) + size_t(y) * conv->pitch;
        std::memcpy(&out.rgba[size_t(conv->h - 1 - y) * row], s, row);
    }
    SDL_UnlockSurface(conv);
    SDL_FreeSurface(conv);
    return out;
}

// Returns false for an empty image, a failed surface allocation or a failed write. The rows are
// reversed on the way into the surface, so the bottom row of the image ends up last in the file.
bool savePng(const Image& img, const std::string& path) {
    if (img.empty()) return false;
    SDL_Surface* surf = SDL_CreateRGBSurfaceWithFormat(0, img.width, img.height, 32, SDL_PIXELFORMAT_RGBA32);
    if (!surf) return false;
    SDL_LockSurface(surf);
    size_t row = size_t(img.width) * 4;
    for (int y = 0; y < img.height; ++y) {
        uint8_t* d = static_cast<uint8_t*>(surf->pixels) + size_t(y) * surf->pitch;
        std::memcpy(d, &img.rgba[size_t(img.height - 1 - y) * row], row);
    }
    SDL_UnlockSurface(surf);
    bool ok = IMG_SavePNG(surf, path.c_str()) == 0;
    SDL_FreeSurface(surf);
    return ok;
}

// The loaded surface is owned here and freed once its pixels have been copied out.
Image loadPng(const std::string& path) {
    SDL_Surface* surf = IMG_Load(path.c_str());
    if (!surf) return {};
    Image out = imageFromSurface(surf);
    SDL_FreeSurface(surf);
    return out;
}

}  // namespace eng
