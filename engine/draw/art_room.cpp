/*
 * Turns art recipes, shapes and text into textures and caches them under string keys. art(),
 * shape() and text() each build a key, ask find() for it, and on a miss rasterize without holding
 * the lock, then pass the image to keep(), which files it. Recipes at their authored size are
 * pinned outside the byte budget; other entries sit in a recency list that trim() cuts from the
 * back. The entry map, that list and the byte count must change together under the one mutex.
 * showEdits() stands apart from the cache and merges edited pixels with a finer drawing of the
 * same art.
 */
#include "engine/draw/art_room.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "engine/draw/sprite.h"

namespace eng {

namespace {

constexpr int kMaxSide = 4096;     // no raster grows past this many pixels a side
constexpr float kSteps = 8;        // raster scales per doubling

// Never returns 0, so thin art still gets a raster: 0.004 units at 100 ppu rounds to 0 and becomes
// 1.
int px(float world, float ppu) { return std::max(1, static_cast<int>(std::lround(world * ppu))); }

// The recipe at `ppu` pixels per unit; `scale` is ppu over the authored ppu (outline widths
// are authored in pixels). Written so that scale 1 gives the authored pixels exactly.
Image raster(const ArtRecipe& a, float ppu, float scale) {
    using Kind = ArtRecipe::Kind;
    switch (a.kind) {
        case Kind::Emoji: {
            int w = px(a.size.x, ppu), h = px(a.size.y, ppu);
            // The emoji is square, so it is drawn to the shorter side and then centred on a canvas
            // of the recipe's full size.
            Image img = renderEmoji(a.chars, std::min(w, h));
            if (img.empty()) return {};
            if (img.width != w || img.height != h) {
                Image canvas(w, h);
                blendOver(canvas, img, (w - img.width) / 2, (h - img.height) / 2);
                img = std::move(canvas);
            }
            return img;
        }
        case Kind::Shape: {
            ShapeStyle st = a.style;
            st.outlineWidth *= scale;
            std::vector<std::pair<float, float>> pts;
            for (Vec2 p : a.points) pts.push_back({p.x * ppu, p.y * ppu});
            return makeShapeImage(a.shape, px(a.size.x, ppu), px(a.size.y, ppu), st, a.radius * ppu, pts);
        }
        case Kind::Text: {
            TextStyle ts;
            ts.sizePx = static_cast<int>(std::lround(a.fontSize * ppu));
            ts.color = a.color;
            ts.bold = a.bold;
            if (a.wrapWidth >= 0) ts.wrapWidthPx = px(a.wrapWidth, ppu);
            return renderText(a.chars, ts);
        }
        case Kind::Picture: {
            Image img = loadPng(a.file);
            if (img.empty() || !a.sized) return img;
            return scaleImage(img, px(a.size.x, ppu), px(a.size.y, ppu));
        }
        case Kind::Layers: {
            Image canvas(px(a.size.x, ppu), px(a.size.y, ppu));
            for (const auto& layer : a.layers) {
                if (!layer.art) continue;
                // The parent's ppu and scale are passed down, so a nested recipe's own ppu plays
                // no part and all layers share one pixel grid.
                Image img = raster(*layer.art, ppu, scale);
                // Converts a centre offset to the layer's left edge: on a canvas 2 units wide at
                // 100 ppu, a 50-pixel layer at x = 0.5 starts at (1 + 0.5) * 100 - 25 = 125.
                int x = static_cast<int>(std::lround((a.size.x / 2 + layer.at.x) * ppu - img.width / 2.0));
                int y = static_cast<int>(std::lround((a.size.y / 2 + layer.at.y) * ppu - img.height / 2.0));
                blendOver(canvas, img, x, y);
            }
            return canvas;
        }
    }
    return {};
}

// A picture has no pixels finer than its file's.
float pictureLimit(const ArtRecipe& a) {
    if (a.kind != ArtRecipe::Kind::Picture || !a.sized) return a.kind == ArtRecipe::Kind::Picture ? 1.0f : 1e9f;
    Image img = loadPng(a.file);
    if (img.empty()) return 1;
    // The tighter axis decides: a 400x400 file authored at 200x100 pixels gives min(2, 4) = 2. The
    // result can be below 1, which art() raises back to 1.
    return std::min(img.width / float(px(a.size.x, a.ppu)), img.height / float(px(a.size.y, a.ppu)));
}

}  // namespace

ArtRoom& ArtRoom::shared() {
    // Never destroyed: sprites made by static objects may outlive any order of teardown.
    static ArtRoom& room = *new ArtRoom;
    return room;
}

float ArtRoom::scaleStep(float scale) {
    // Written as a negated comparison so that NaN also lands on the smallest step, along with zero
    // and negative scales.
    if (!(scale > 1.0f / 16)) return 1.0f / 16;
    // A little slack, so float noise around a step does not cost a raster of its own.
    float steps = std::ceil(std::log2(scale) * kSteps - 0.01f);
    // For example 1.5 has log2 0.585, or 4.68 steps, which rounds up to 5 and gives 2^(5/8), about
    // 1.54.
    return std::exp2(steps / kSteps);
}

float ArtRoom::rasterScale(float drawScale) { return drawScale > 1.001f ? scaleStep(drawScale) : 1.0f; }

std::shared_ptr<Texture> ArtRoom::find(const std::string& key) {
    std::lock_guard lock(mutex_);
    auto it = entries_.find(key);
    if (it == entries_.end()) return nullptr;
    // Pinned entries have no place in lru_, so their iterator must not be touched. Splicing moves
    // the node without invalidating the stored iterator.
    if (!it->second.pinned) lru_.splice(lru_.begin(), lru_, it->second.lru);
    return it->second.tex;
}

std::shared_ptr<Texture> ArtRoom::keep(const std::string& key, Image img, bool pinned) {
    auto tex = std::make_shared<Texture>(std::move(img));
    std::lock_guard lock(mutex_);
    // Counts the drawing work done, so a raster that loses the race below is included.
    ++made_;
    // Another thread may have made the same picture meanwhile: the first one stays.
    if (auto it = entries_.find(key); it != entries_.end()) return it->second.tex;
    Entry& e = entries_[key];
    e.tex = tex;
    e.bytes = tex->image.rgba.size();
    e.pinned = pinned;
    if (!pinned) {
        lru_.push_front(key);
        e.lru = lru_.begin();
        bytes_ += e.bytes;
        trim();
    }
    return tex;
}

void ArtRoom::forgetUnheldAuthored() {
    std::lock_guard lock(mutex_);
    // A count of 1 means only the cache holds the texture, and the lock keeps find() from handing
    // it out meanwhile. Pinned entries are in neither lru_ nor bytes_, so those need no update.
    std::erase_if(entries_, [](const auto& kv) { return kv.second.pinned && kv.second.tex.use_count() == 1; });
}

void ArtRoom::trim() {
    // The caller must already hold mutex_. The last entry stays even when it alone exceeds the
    // budget, so the picture keep() has just added survives. Evicted textures live on for whoever
    // still holds them.
    while (bytes_ > budget_ && lru_.size() > 1) {
        auto it = entries_.find(lru_.back());
        bytes_ -= it->second.bytes;
        entries_.erase(it);
        lru_.pop_back();
    }
}

std::shared_ptr<Texture> ArtRoom::art(const ArtRecipe& a, float scale) {
    scale = std::max(1.0f, scale);
    if (scale > 1) {
        // Too big a raster costs more than the sharpness is worth.
        float side = std::max(a.size.x, a.size.y) * a.ppu;
        // A text's extent is not known before layout, so at least eight font heights are assumed.
        if (a.kind == ArtRecipe::Kind::Text) side = std::max(side, a.fontSize * a.ppu * 8);
        // A side of 1000 authored pixels asked for at scale 8 is held to 4.096. Art already over
        // the limit at its authored size stays at scale 1.
        if (side * scale > kMaxSide) scale = std::max(1.0f, kMaxSide / std::max(side, 1.0f));
    }
    char tail[32];
    std::snprintf(tail, sizeof tail, "#%.4f", scale);
    std::string key = "art|" + a.key + tail;
    if (auto t = find(key)) return t;
    if (scale > 1 && a.kind == ArtRecipe::Kind::Picture) {
        float limit = pictureLimit(a);
        // Asking again at the limit lets all larger requests share one cached raster. The second
        // call cannot recurse further, because its scale is then the limit itself or 1.
        if (limit < scale * 0.999f) return art(a, limit);
    }
    return keep(key, raster(a, a.ppu * scale, scale), scale == 1);
}

std::shared_ptr<Texture> ArtRoom::shape(const std::string& kind, int w, int h, const ShapeStyle& st, float radius) {
    char key[300];
    std::snprintf(key, sizeof key, "shape|%s %dx%d r%.2f f%d %.3f,%.3f,%.3f,%.3f o%.3f,%.3f,%.3f,%.3f w%.2f",
                  kind.c_str(), w, h, radius, st.hasFill ? 1 : 0, st.fill.r, st.fill.g, st.fill.b, st.fill.a,
                  st.outline.r, st.outline.g, st.outline.b, st.outline.a, st.outlineWidth);
    if (auto t = find(key)) return t;
    return keep(key, makeShapeImage(kind, w, h, st, radius), false);
}

std::shared_ptr<Texture> ArtRoom::text(const std::string& utf8, const TextStyle& ts) {
    char head[200];
    std::snprintf(head, sizeof head, "text|%d %.3f,%.3f,%.3f,%.3f b%d w%d a%d s%.3f|", ts.sizePx, ts.color.r,
                  ts.color.g, ts.color.b, ts.color.a, ts.bold ? 1 : 0, ts.wrapWidthPx, static_cast<int>(ts.align),
                  ts.lineSpacing);
    // The text is appended outside the fixed buffer, so its length cannot cut the key short.
    std::string key = head + utf8;
    if (auto t = find(key)) return t;
    return keep(key, renderText(utf8, ts), false);
}

size_t ArtRoom::cachedBytes() const {
    std::lock_guard lock(mutex_);
    return bytes_;
}

uint64_t ArtRoom::rasterizations() const {
    std::lock_guard lock(mutex_);
    return made_;
}

void ArtRoom::setBudget(size_t bytes) {
    std::lock_guard lock(mutex_);
    budget_ = bytes;
    // A smaller budget takes effect at once instead of at the next insertion.
    trim();
}

void showEdits(Image& out, const Image& fine, const Image& working, const Image& authored, int x0, int y0, int x1,
               int y1) {
    const int W = working.width, H = working.height, FW = fine.width, FH = fine.height;
    // On empty or mismatched sizes `out` is left as it was.
    if (W <= 0 || H <= 0 || FW <= 0 || FH <= 0 || authored.width != W || authored.height != H) return;
    // A resize discards the earlier contents, and only the given rectangle is filled below, so the
    // first call for a new size needs the whole working area.
    if (out.width != FW || out.height != FH) out = Image(FW, FH);
    // The upper bound is clamped against the already clamped lower one, so a reversed rectangle
    // becomes empty.
    x0 = std::clamp(x0, 0, W), x1 = std::clamp(x1, x0, W);
    y0 = std::clamp(y0, 0, H), y1 = std::clamp(y1, y0, H);
    // Fine pixels whose centre lies in the working rectangle, found by the same nearest-pixel
    // rule as below (one pixel of slack each way, then filtered exactly).
    int fx0 = std::max(0, int(int64_t(x0) * FW / W) - 1), fx1 = std::min(FW, int(int64_t(x1) * FW / W) + 2);
    int fy0 = std::max(0, int(int64_t(y0) * FH / H) - 1), fy1 = std::min(FH, int(int64_t(y1) * FH / H) + 2);
    const uint8_t* wp = working.data();
    const uint8_t* ap = authored.data();
    for (int fy = fy0; fy < fy1; ++fy) {
        // Maps the fine pixel's centre, (fy + 0.5) * H / FH, in integers: with H = 100 and FH =
        // 250, row 3 gives 700 / 500 = 1. The 64-bit product avoids overflow.
        int wy = int((int64_t(2 * fy + 1) * H) / (2 * FH));
        if (wy < y0 || wy >= y1) continue;
        for (int fx = fx0; fx < fx1; ++fx) {
            int wx = int((int64_t(2 * fx + 1) * W) / (2 * FW));
            if (wx < x0 || wx >= x1) continue;
            size_t wi = (size_t(wy) * W + wx) * 4, fi = (size_t(fy) * FW + fx) * 4;
            // An edited pixel is shown as it is: the mask decides, at its own size, what is gone.
            const uint8_t* src = std::memcmp(wp + wi, ap + wi, 4) == 0 ? fine.data() + fi : wp + wi;
            std::memcpy(out.data() + fi, src, 4);
        }
    }
}

}  // namespace eng
