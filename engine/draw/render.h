#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>

#include "engine/draw/image.h"
#include "engine/core/math.h"

struct SDL_Renderer;
struct SDL_Surface;
struct SDL_Texture;

namespace eng {

class Node;
class Scene;
struct Sprite;
struct Texture;

// Draws a Scene into an SDL renderer: world sprites and particles through the main camera,
// then every canvas in screen space. The scene tree never talks to the device; this does.
//
// The frame has the device's own pixels: headless an offscreen RGBA surface of the size
// asked for, windowed a target texture of the window's drawable size that present() shows.
// The logical screen (the camera's screen size, 720 x 1280) is letterboxed into the frame,
// keeping its shape; art the engine drew itself is drawn again at the size it is shown, so
// nothing is shown larger than its pixels.
class RenderServer {
public:
    // Offscreen, software rasterized; needs no video subsystem.
    static std::unique_ptr<RenderServer> createHeadless(int width = 720, int height = 1280);
    // Draws through `renderer` (owned by the caller, who must outlive this server) at its
    // output size, followed as the window changes size.
    static std::unique_ptr<RenderServer> createForRenderer(SDL_Renderer* renderer);
    ~RenderServer();
    RenderServer(const RenderServer&) = delete;
    RenderServer& operator=(const RenderServer&) = delete;

    // Draws one frame of the scene (does not show it).
    void draw(Scene& scene);
    // Shows the last drawn frame in the window (windowed only; a no-op headless).
    void present();
    // The last drawn frame, rows bottom-up like every Image. Empty before the first draw.
    Image readPixels();
    // Writes the last drawn frame as PNG.
    bool screenshot(const std::string& pngPath);

    // Windowed: the window's drawable size is no longer the last drawn frame's (a resize,
    // a move to a screen of another density), so the frame must be drawn again.
    bool outputResized() const;

    // Where the logical screen lies in the frame: frame pixels from the top-left, and frame
    // pixels per logical pixel. Follows the frame's size and the last drawn camera.
    struct Viewport {
        float x = 0, y = 0, scale = 1;
    };
    Viewport viewport() const;
    // A frame pixel (top-left origin) in logical screen pixels (bottom-left origin).
    Vec2 frameToScreen(float x, float y) const;

    // Clear colour where no node covers the screen.
    Color background{0.93f, 0.95f, 0.97f, 1};

    // Bytes sent to the device for textures since creation (every dirty-rect upload counted).
    uint64_t uploadedBytes() const { return uploadedBytes_; }
    int textureCount() const { return static_cast<int>(textures_.size()); }
    // What the last frame sent to the device: texture copies and rectangle fills, and how
    // many of those blended (an opaque one overwrites what is under it).
    struct FrameStats {
        int copies = 0, fills = 0, blended = 0;
    };
    const FrameStats& lastFrameStats() const { return stats_; }
    // The frame's size in pixels.
    int width() const { return width_; }
    int height() const { return height_; }

private:
    RenderServer() = default;
    struct DeviceTexture;
    struct Edited;
    struct Source;
    struct Tinted;
    struct Rect {
        int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
        bool empty() const { return x0 >= x1 || y0 >= y1; }
        void add(const Rect& r);
    };
    bool fitFrame();
    void takeDirty(Texture& tex);
    SDL_Texture* deviceTexture(const std::shared_ptr<Texture>& tex, bool* opaque = nullptr);
    std::shared_ptr<Texture> withTint(const std::shared_ptr<Texture>& tex, Color& tint);
    Source spriteSource(const Sprite& s, float drawScale);
    Source editedSource(const Sprite& s, const std::shared_ptr<Texture>& authored, float scale);
    void sweep();
    std::shared_ptr<Texture> hold(std::shared_ptr<Texture> tex);
    std::shared_ptr<Texture> cachedText(const std::string& text, int sizePx, Color color, bool bold, int wrapPx,
                                        int align);
    void drawWorld(Scene& scene);
    // `hidden`: how many widgets, in draw order, lie under an opaque full-screen panel.
    void drawUi(Scene& scene, int hidden);
    int widgetsUnderCover(Scene& scene) const;
    void drawWidget(Scene& scene, Node& node, bool world);

    SDL_Renderer* renderer_ = nullptr;
    bool ownsRenderer_ = false;
    SDL_Surface* surface_ = nullptr;  // headless target
    SDL_Texture* target_ = nullptr;   // windowed target
    int width_ = 720, height_ = 1280;
    Vec2 logical_{720, 1280};
    Viewport view_;  // of the frame being drawn
    bool drawn_ = false;
    uint64_t frame_ = 0;
    uint64_t uploadedBytes_ = 0;
    std::unordered_map<uint64_t, std::unique_ptr<DeviceTexture>> textures_;
    std::unordered_map<uint64_t, std::unique_ptr<Edited>> edited_;
    std::unordered_map<uint64_t, std::unique_ptr<Tinted>> tinted_;  // by source texture id
    FrameStats stats_;
    // Art in use, held so the art room's budget never drops what is on screen.
    std::unordered_map<uint64_t, std::pair<std::shared_ptr<Texture>, uint64_t>> held_;
};

}  // namespace eng
