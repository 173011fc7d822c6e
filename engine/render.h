#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>

#include "engine/image.h"
#include "engine/math.h"

struct SDL_Renderer;
struct SDL_Surface;
struct SDL_Texture;

namespace eng {

class Node;
class Scene;
struct Texture;

// Draws a Scene into an SDL renderer: world sprites and particles through the main camera,
// then every canvas in screen space. The scene tree never talks to the device; this does.
//
// The frame is always drawn at the logical resolution (720 x 1280 unless the camera says
// otherwise): headless into an offscreen RGBA surface, windowed into a target texture that
// present() letterboxes into the window. So a screenshot is the same picture either way.
class RenderServer {
public:
    // Offscreen, software rasterized; needs no video subsystem.
    static std::unique_ptr<RenderServer> createHeadless(int width = 720, int height = 1280);
    // Draws through `renderer` (owned by the caller, who must outlive this server).
    static std::unique_ptr<RenderServer> createForRenderer(SDL_Renderer* renderer, int width = 720,
                                                           int height = 1280);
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

    // Clear colour where no node covers the screen.
    Color background{0.93f, 0.95f, 0.97f, 1};

    // Bytes sent to the device for textures since creation (every dirty-rect upload counted).
    uint64_t uploadedBytes() const { return uploadedBytes_; }
    int textureCount() const { return static_cast<int>(textures_.size()); }
    int width() const { return width_; }
    int height() const { return height_; }

private:
    RenderServer() = default;
    struct DeviceTexture;
    struct Cached;
    SDL_Texture* deviceTexture(const std::shared_ptr<Texture>& tex);
    void sweep();
    std::shared_ptr<Texture> cachedPanel(int w, int h, float radius, Color fill, Color outline, float outlineWidth);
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
    bool drawn_ = false;
    uint64_t frame_ = 0;
    uint64_t uploadedBytes_ = 0;
    std::unordered_map<uint64_t, std::unique_ptr<DeviceTexture>> textures_;
    std::map<std::string, std::unique_ptr<Cached>> panels_;
    std::map<std::string, std::unique_ptr<Cached>> texts_;
};

}  // namespace eng
