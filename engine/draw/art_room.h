#pragma once
#include <cstddef>
#include <cstdint>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/draw/art.h"
#include "engine/draw/image.h"
#include "engine/core/math.h"

namespace eng {

struct Texture;

// Art the engine draws itself, as a scene file describes it, so it can be drawn again at
// any size. Lengths are world units; `ppu` gives the authored size in pixels.
struct ArtRecipe {
    enum class Kind { Emoji, Shape, Text, Picture, Layers };
    Kind kind = Kind::Shape;
    std::string chars;          // the emoji, or the text
    std::string shape;          // "rect", "roundrect", "ellipse", "polygon", "line"
    Vec2 size{1, 1};            // emoji, shape and layers; a picture's when `sized`
    ShapeStyle style;           // outlineWidth in authored pixels
    float radius = 0;           // roundrect corners
    float lineWidth = 0;        // a line's width; 0 = the outline width or the full height
    std::vector<Vec2> points;   // polygon corners, or a line's ends, from the bottom-left
    float fontSize = 0.5f;
    float wrapWidth = 0;        // 0: no wrap
    bool bold = false;
    Color color{1, 1, 1, 1};
    std::string file;           // picture: PNG path
    bool sized = false;
    struct Layer {
        Vec2 at;                // centre offset from the canvas centre
        std::shared_ptr<const ArtRecipe> art;
    };
    std::vector<Layer> layers;
    float ppu = 100;            // authored pixels per world unit
    std::string key;            // equal for recipes that draw the same
};

// Where every picture the engine draws itself comes from: art recipes, panels, text and
// emoji at a pixel size, rasterized once and cached. The authored size of a recipe (the
// pixels game logic reads) is kept for the life of the process; other sizes are kept
// within a byte budget, least recently used first out.
class ArtRoom {
public:
    static ArtRoom& shared();

    // `scale` times the authored size; an empty texture when the art cannot be drawn (no
    // emoji font, an unreadable PNG). A picture is never scaled past its own pixels.
    std::shared_ptr<Texture> art(const ArtRecipe&, float scale = 1);
    std::shared_ptr<Texture> shape(const std::string& kind, int w, int h, const ShapeStyle&, float radius = 0);
    std::shared_ptr<Texture> text(const std::string& utf8, const TextStyle&);

    // The scale to rasterize at for art shown `drawScale` times its size: nothing finer
    // than the authored size up to it, above it the next step of 2^(1/8), so a growing
    // tween rasterizes once per step and nothing is ever shown larger than its pixels.
    static float rasterScale(float drawScale);
    // `scale` rounded up to a step of 2^(1/8) (1 stays 1; at least 1/16): the size to
    // rasterize a node drawn at `scale` times its own, so a tween rasterizes once per step.
    static float scaleStep(float scale);

    // Drops the authored-size pictures nothing else holds. For a process that loads scene
    // after scene of ever new art (the loader fuzzer); the game never needs it.
    void forgetUnheldAuthored();

    size_t cachedBytes() const;
    uint64_t rasterizations() const;
    void setBudget(size_t bytes);

private:
    struct Entry {
        std::shared_ptr<Texture> tex;
        size_t bytes = 0;
        bool pinned = false;
        std::list<std::string>::iterator lru;
    };
    std::shared_ptr<Texture> find(const std::string& key);
    std::shared_ptr<Texture> keep(const std::string& key, Image img, bool pinned);
    void trim();

    mutable std::mutex mutex_;
    std::unordered_map<std::string, Entry> entries_;
    std::list<std::string> lru_;  // unpinned keys, most recent first
    size_t bytes_ = 0;
    size_t budget_ = size_t(128) << 20;
    uint64_t made_ = 0;
};

// The picture of a copy of some art that game code has edited (erased, painted), at the
// size of `fine`, the same art drawn finer: where a pixel of `working` still equals the
// authored one (`authored`, the same size as `working`) the fine art shows, elsewhere the
// working pixel. Only the part of `out` over working pixels [x0, x1) x [y0, y1) is redone.
void showEdits(Image& out, const Image& fine, const Image& working, const Image& authored, int x0, int y0, int x1,
               int y1);

}  // namespace eng
