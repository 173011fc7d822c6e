#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "engine/draw/image.h"
#include "engine/core/math.h"
#include "engine/core/node.h"
#include "engine/core/reflect.h"

namespace eng {

struct ArtRecipe;

// A pixel texture: RGBA 8-bit, rows bottom-up (pixel (x, y) at x + width * y).
// Code changes `image` in place and then uploads; the renderer sends only the
// changed rectangle to the GPU.
struct Texture {
    Image image;
    uint64_t id;
    // Pixel rectangle waiting for upload, [x0, x1) x [y0, y1); empty when x0 >= x1.
    int dirtyX0 = 0, dirtyY0 = 0, dirtyX1 = 0, dirtyY1 = 0;
    uint64_t uploadedBytes = 0;   // bytes those uploads covered
    uint64_t revision = 0;        // counts uploads, so a still frame knows its pixels changed

    Texture(int w, int h);
    explicit Texture(Image img);
    int width() const { return image.width; }
    int height() const { return image.height; }
    uint8_t* pixels() { return image.data(); }
    const uint8_t* pixels() const { return image.data(); }
    void upload();                                    // the whole texture changed
    void uploadRegion(int x0, int y0, int x1, int y1);  // only this rectangle changed
    bool dirty() const { return dirtyX0 < dirtyX1 && dirtyY0 < dirtyY1; }
    void clearDirty() { dirtyX0 = dirtyY0 = dirtyX1 = dirtyY1 = 0; }
};

// A rectangle of a texture shown in the world.
struct Sprite {
    std::shared_ptr<Texture> texture;
    float rectX = 0, rectY = 0, rectW = 0, rectH = 0;  // texture pixels
    Vec2 pivot{0.5f, 0.5f};                           // 0..1 of the rectangle
    float pixelsPerUnit = 100;
    std::string kind;   // "emoji", "shape", "text", "image", "texture"
    std::string label;  // the emoji or text it was made from
    // The art the texture was drawn from, so the renderer can draw it finer than its pixels;
    // null for a plain texture. A texture of the art's authored size that game code edited
    // may keep it: the unedited pixels then show the finer art.
    std::shared_ptr<const ArtRecipe> art;

    static std::shared_ptr<Sprite> fromTexture(std::shared_ptr<Texture> tex, Vec2 pivot, float ppu);
    Vec2 worldSize() const { return {rectW / pixelsPerUnit, rectH / pixelsPerUnit}; }
};

class SpriteRenderer : public Component {
public:
    ENG_TYPE_NAME(SpriteRenderer)
    std::shared_ptr<Sprite> sprite;
    Color color{1, 1, 1, 1};
    int sortingOrder = 0;
    bool flipX = false;
    // World-space box of the sprite as drawn (invalid without a sprite).
    Bounds worldBounds() const;
    // Corners of the drawn quad in world space: bottom-left, bottom-right, top-right, top-left.
    void worldCorners(Vec3 out[4]) const;
    void reflect(FieldVisitor& v) override {
        v.field("color", color);
        v.field("sortingOrder", sortingOrder);
    }
    void hashLook(LookHash& h) const override {
        h.add(sprite.get());
        h.add(color);
        h.add(sortingOrder);
        h.add(flipX);
    }
};

}  // namespace eng
