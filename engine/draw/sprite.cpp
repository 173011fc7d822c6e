/*
 * Records which part of a texture's image has changed, so the renderer can send just that part,
 * and works out where a sprite lies in the world. Code edits the pixels and then calls an upload
 * method, which widens one pending rectangle and raises the revision. The look hash mixes in that
 * revision, so pixels edited in place change the hash though no pointer does.
 */
#include "engine/draw/sprite.h"

#include <algorithm>
#include <atomic>

namespace eng {

static uint64_t nextTextureId() {
    static std::atomic<uint64_t> id{1};
    return id++;
}

// A new texture starts wholly dirty, so its first transfer covers the full image.
Texture::Texture(int w, int h) : image(w, h), id(nextTextureId()) { upload(); }
Texture::Texture(Image img) : image(std::move(img)), id(nextTextureId()) { upload(); }

void Texture::upload() { uploadRegion(0, 0, width(), height()); }

void Texture::uploadRegion(int x0, int y0, int x1, int y1) {
    x0 = std::clamp(x0, 0, width()); x1 = std::clamp(x1, 0, width());
    y0 = std::clamp(y0, 0, height()); y1 = std::clamp(y1, 0, height());
    if (x0 >= x1 || y0 >= y1) return;
    uploadedBytes += uint64_t(x1 - x0) * uint64_t(y1 - y0) * 4;
    ++revision;
    // A clean rectangle is all zeros, so merging with it would stretch the result to the origin;
    // the first change replaces it instead. Later ones grow a bounding box: [0, 10) and [90, 100)
    // on both axes become [0, 100).
    if (!dirty()) { dirtyX0 = x0; dirtyY0 = y0; dirtyX1 = x1; dirtyY1 = y1; return; }
    dirtyX0 = std::min(dirtyX0, x0); dirtyY0 = std::min(dirtyY0, y0);
    dirtyX1 = std::max(dirtyX1, x1); dirtyY1 = std::max(dirtyY1, y1);
}

void LookHash::add(const Sprite* s) {
    add(static_cast<const void*>(s));
    if (!s) return;
    // A sprite is shared and may be edited in place, so its values count, not only its address.
    add(static_cast<const void*>(s->texture.get()));
    if (s->texture) add(s->texture->revision);
    add(s->rectX); add(s->rectY); add(s->rectW); add(s->rectH);
    add(s->pivot);
    add(s->pixelsPerUnit);
}

std::shared_ptr<Sprite> Sprite::fromTexture(std::shared_ptr<Texture> tex, Vec2 pivot, float ppu) {
    auto s = std::make_shared<Sprite>();
    // The size is read before the move below empties `tex`, which must not be null.
    s->rectW = static_cast<float>(tex->width());
    s->rectH = static_cast<float>(tex->height());
    s->texture = std::move(tex);
    s->pivot = pivot;
    s->pixelsPerUnit = ppu;
    s->kind = "texture";
    return s;
}

void SpriteRenderer::worldCorners(Vec3 out[4]) const {
    if (!sprite) { for (int i = 0; i < 4; ++i) out[i] = node()->position(); return; }
    Vec2 size = sprite->worldSize();
    // The pivot is the local origin: 200 x 100 pixels at 100 per unit with a centred pivot span x
    // -1 to 1 and y -0.5 to 0.5.
    float x0 = -sprite->pivot.x * size.x, y0 = -sprite->pivot.y * size.y;
    float x1 = x0 + size.x, y1 = y0 + size.y;
    out[0] = node()->transformPoint({x0, y0, 0});
    out[1] = node()->transformPoint({x1, y0, 0});
    out[2] = node()->transformPoint({x1, y1, 0});
    out[3] = node()->transformPoint({x0, y1, 0});
}

Bounds SpriteRenderer::worldBounds() const {
    Bounds b;
    if (!sprite) return b;
    Vec3 c[4];
    worldCorners(c);
    for (auto& p : c) b.encapsulate(p);
    return b;
}

ENG_REGISTER(SpriteRenderer);

}  // namespace eng
