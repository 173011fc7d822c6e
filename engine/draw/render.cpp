#include "engine/draw/render.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <vector>

#include "engine/core/anim.h"
#include "engine/draw/art.h"
#include "engine/draw/art_room.h"
#include "engine/core/scene.h"
#include "engine/draw/sprite.h"
#include "engine/ui/ui.h"

namespace eng {

struct RenderServer::DeviceTexture {
    SDL_Texture* tex = nullptr;
    std::weak_ptr<Texture> source;
    int w = 0, h = 0;
    Rect pending;  // texture pixels changed since the last upload
    uint64_t lastFrame = 0;
    // Every pixel's alpha is 255: it may be copied without blending. Found when the copy is
    // made; a later upload can only clear it, so an erased-then-restored texture blends.
    bool opaque = false;
    ~DeviceTexture() { if (tex) SDL_DestroyTexture(tex); }
};

// An edited copy of some art, shown finer: the fine art where the copy is unedited.
struct RenderServer::Edited {
    std::weak_ptr<Texture> working;
    std::shared_ptr<Texture> fine, out;
    Rect pending;  // working pixels changed since `out` was brought up to date
    uint64_t lastFrame = 0;
};

struct RenderServer::Source {
    std::shared_ptr<Texture> tex;
    SDL_Rect rect{0, 0, 0, 0};
};

// Copies of a texture with a tint multiplied in. The software renderer blends a modulated
// texture about six times slower than a plain one (7.5 against 1.2 ms for a 660 x 720
// panel), so a tint that holds still is applied once, not every frame.
struct RenderServer::Tinted {
    struct Copy {
        uint32_t tint = 0;       // r, g, b, a bytes
        uint64_t revision = 0;   // of the source when the copy was made
        bool stale = true;       // `out` holds another tint's pixels
        std::shared_ptr<Texture> out;
        uint64_t lastFrame = 0;
    };
    std::weak_ptr<Texture> source;
    std::vector<Copy> copies;  // a few tints per texture; a tween's stale ones are reused
};

void RenderServer::Rect::add(const Rect& r) {
    if (r.empty()) return;
    if (empty()) { *this = r; return; }
    x0 = std::min(x0, r.x0), y0 = std::min(y0, r.y0), x1 = std::max(x1, r.x1), y1 = std::max(y1, r.y1);
}

namespace {

// Tints kept per texture: the greyed and pressed looks of a button, a panel colour or two.
constexpr size_t kTintsPerTexture = 4;

bool allOpaque(const Image& img, int x0, int y0, int x1, int y1) {
    const uint8_t* px = img.data();
    for (int y = y0; y < y1; ++y) {
        const uint8_t* row = px + (size_t(y) * img.width + x0) * 4 + 3;
        for (int x = x0; x < x1; ++x, row += 4)
            if (*row != 255) return false;
    }
    return true;
}

constexpr uint64_t kSweepEvery = 120;   // frames between cache sweeps
constexpr uint64_t kKeepUnused = 240;   // frames a device texture or held art survives unused

uint8_t byte(float v) { return static_cast<uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); }

Color desaturate(Color c, float amount) {
    float lum = 0.3f * c.r + 0.59f * c.g + 0.11f * c.b;
    return {c.r + (lum - c.r) * amount, c.g + (lum - c.g) * amount, c.b + (lum - c.b) * amount, c.a};
}

// How a button's state changes the look of its node.
struct Look {
    float rgb = 1, alpha = 1;
    bool grey = false;
    Color apply(Color c) const {
        if (grey) c = desaturate(c, 0.7f);
        return {c.r * rgb, c.g * rgb, c.b * rgb, c.a * alpha};
    }
};

Look lookOf(const Node& n) {
    Look look;
    if (auto* b = n.get<Button>(); b && b->enabled()) {
        if (!b->interactable) { look.alpha = 0.5f; look.grey = true; }
        else if (b->pressedLook) look.rgb = 0.8f;
    }
    return look;
}

}  // namespace

std::unique_ptr<RenderServer> RenderServer::createHeadless(int width, int height) {
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "linear");
    if (width <= 0 || height <= 0) return nullptr;
    std::unique_ptr<RenderServer> rs(new RenderServer());
    rs->width_ = width;
    rs->height_ = height;
    rs->surface_ = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_RGBA32);
    if (!rs->surface_) return nullptr;
    rs->renderer_ = SDL_CreateSoftwareRenderer(rs->surface_);
    if (!rs->renderer_) return nullptr;
    rs->ownsRenderer_ = true;
    return rs;
}

std::unique_ptr<RenderServer> RenderServer::createForRenderer(SDL_Renderer* renderer) {
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "linear");
    std::unique_ptr<RenderServer> rs(new RenderServer());
    rs->renderer_ = renderer;
    rs->fitFrame();
    return rs;
}

RenderServer::~RenderServer() {
    edited_.clear();
    tinted_.clear();
    held_.clear();
    textures_.clear();
    if (target_) SDL_DestroyTexture(target_);
    if (ownsRenderer_ && renderer_) SDL_DestroyRenderer(renderer_);
    if (surface_) SDL_FreeSurface(surface_);
}

// Windowed, the frame follows the renderer's output size (real pixels, also on high-DPI
// screens). False when there is nothing to draw into.
bool RenderServer::fitFrame() {
    if (surface_) return true;
    int w = 0, h = 0;
    if (SDL_GetRendererOutputSize(renderer_, &w, &h) != 0 || w <= 0 || h <= 0) return target_ != nullptr;
    if (target_ && w == width_ && h == height_) return true;
    if (target_) SDL_DestroyTexture(target_);
    width_ = w;
    height_ = h;
    target_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_TARGET, w, h);
    drawn_ = false;
    return target_ != nullptr;
}

bool RenderServer::outputResized() const {
    int w = 0, h = 0;
    if (surface_ || SDL_GetRendererOutputSize(renderer_, &w, &h) != 0) return false;
    return w != width_ || h != height_;
}

RenderServer::Viewport RenderServer::viewport() const {
    // Windowed, the output's size now: input may arrive after a resize, before the next draw.
    int w = width_, h = height_;
    if (!surface_ && (SDL_GetRendererOutputSize(renderer_, &w, &h) != 0 || w <= 0 || h <= 0)) w = width_, h = height_;
    Viewport v;
    v.scale = std::min(w / logical_.x, h / logical_.y);
    v.x = (w - logical_.x * v.scale) * 0.5f;
    v.y = (h - logical_.y * v.scale) * 0.5f;
    return v;
}

Vec2 RenderServer::frameToScreen(float x, float y) const {
    Viewport v = viewport();
    return {(x - v.x) / v.scale, logical_.y - (y - v.y) / v.scale};
}

// Hands a texture's changed rectangle to every device copy made from it.
void RenderServer::takeDirty(Texture& tex) {
    if (!tex.dirty()) return;
    Rect r{std::clamp(tex.dirtyX0, 0, tex.width()), std::clamp(tex.dirtyY0, 0, tex.height()),
           std::clamp(tex.dirtyX1, 0, tex.width()), std::clamp(tex.dirtyY1, 0, tex.height())};
    tex.clearDirty();
    if (auto it = textures_.find(tex.id); it != textures_.end()) it->second->pending.add(r);
    if (auto it = edited_.find(tex.id); it != edited_.end()) it->second->pending.add(r);
}

// The device copy of a texture, brought up to date: only the changed rectangle is sent.
SDL_Texture* RenderServer::deviceTexture(const std::shared_ptr<Texture>& tex, bool* opaque) {
    if (opaque) *opaque = false;
    if (!tex || tex->width() <= 0 || tex->height() <= 0) return nullptr;
    takeDirty(*tex);
    auto& slot = textures_[tex->id];
    if (!slot || slot->w != tex->width() || slot->h != tex->height()) {
        slot = std::make_unique<DeviceTexture>();
        slot->tex = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STREAMING,
                                      tex->width(), tex->height());
        slot->w = tex->width();
        slot->h = tex->height();
        slot->source = tex;
        if (!slot->tex) return nullptr;
        SDL_SetTextureBlendMode(slot->tex, SDL_BLENDMODE_BLEND);
        slot->pending = {0, 0, tex->width(), tex->height()};
        slot->opaque = true;
    }
    slot->lastFrame = frame_;
    Rect r = slot->pending;
    slot->pending = {};
    if (!r.empty() && slot->opaque) slot->opaque = allOpaque(tex->image, r.x0, r.y0, r.x1, r.y1);
    if (opaque) *opaque = slot->opaque;
    if (r.empty()) return slot->tex;
    // Our rows run bottom-up, the device's top-down: texture row y is device row h-1-y.
    const int H = tex->height(), W = tex->width();
    SDL_Rect dr{r.x0, H - r.y1, r.x1 - r.x0, r.y1 - r.y0};
    void* dst = nullptr;
    int pitch = 0;
    if (SDL_LockTexture(slot->tex, &dr, &dst, &pitch) != 0) return slot->tex;
    const uint8_t* src = tex->pixels();
    for (int row = 0; row < dr.h; ++row) {
        int y = r.y1 - 1 - row;
        std::memcpy(static_cast<uint8_t*>(dst) + size_t(row) * pitch, src + (size_t(y) * W + r.x0) * 4,
                    size_t(dr.w) * 4);
    }
    SDL_UnlockTexture(slot->tex);
    uploadedBytes_ += uint64_t(dr.w) * uint64_t(dr.h) * 4;
    return slot->tex;
}

std::shared_ptr<Texture> RenderServer::hold(std::shared_ptr<Texture> tex) {
    if (tex) held_[tex->id] = {tex, frame_};
    return tex;
}

void RenderServer::sweep() {
    for (auto it = held_.begin(); it != held_.end();)
        it = frame_ - it->second.second > kKeepUnused ? held_.erase(it) : std::next(it);
    for (auto it = edited_.begin(); it != edited_.end();)
        it = it->second->working.expired() || frame_ - it->second->lastFrame > kKeepUnused ? edited_.erase(it)
                                                                                             : std::next(it);
    for (auto it = tinted_.begin(); it != tinted_.end();) {
        auto& copies = it->second->copies;
        copies.erase(std::remove_if(copies.begin(), copies.end(),
                                    [&](const Tinted::Copy& c) { return frame_ - c.lastFrame > kKeepUnused; }),
                     copies.end());
        it = it->second->source.expired() || copies.empty() ? tinted_.erase(it) : std::next(it);
    }
    for (auto it = textures_.begin(); it != textures_.end();)
        it = it->second->source.expired() || frame_ - it->second->lastFrame > kKeepUnused ? textures_.erase(it)
                                                                                           : std::next(it);
}

std::shared_ptr<Texture> RenderServer::cachedText(const std::string& text, int sizePx, Color color, bool bold,
                                                  int wrapPx, int align) {
    TextStyle ts;
    ts.sizePx = std::max(1, sizePx);
    ts.color = color;
    ts.bold = bold;
    ts.wrapWidthPx = wrapPx;
    ts.align = static_cast<TextStyle::Align>(align);
    auto tex = hold(ArtRoom::shared().text(text, ts));
    return tex && !tex->image.empty() ? tex : nullptr;
}

namespace {

// A sprite's rectangle as the device sees it (rows top-down), in a texture `k` times the
// size of the sprite's own.
SDL_Rect sourceOf(const Sprite& s, float kx = 1, float ky = 1) {
    int th = static_cast<int>(std::lround(s.texture->height() * ky));
    int x = static_cast<int>(std::lround(s.rectX * kx)), w = static_cast<int>(std::lround(s.rectW * kx));
    int h = static_cast<int>(std::lround(s.rectH * ky));
    int y = th - static_cast<int>(std::lround(s.rectY * ky)) - h;
    return {x, y, w, h};
}

}  // namespace

// What to draw a sprite with when it is shown `drawScale` times its pixels: its own texture,
// or the art it came from drawn at least that fine.
RenderServer::Source RenderServer::spriteSource(const Sprite& s, float drawScale) {
    auto plain = [&] { return Source{s.texture, sourceOf(s)}; };
    float scale = ArtRoom::rasterScale(drawScale);
    if (!s.art || scale <= 1) return plain();
    ArtRoom& room = ArtRoom::shared();
    std::shared_ptr<Texture> authored = room.art(*s.art);
    if (!authored || authored->width() != s.texture->width() || authored->height() != s.texture->height())
        return plain();
    if (authored != s.texture) return editedSource(s, authored, scale);
    auto fine = hold(room.art(*s.art, scale));
    if (!fine || (fine->width() <= s.texture->width() && fine->height() <= s.texture->height())) return plain();
    float kx = float(fine->width()) / s.texture->width(), ky = float(fine->height()) / s.texture->height();
    return {fine, sourceOf(s, kx, ky)};
}

// The fine art with the edits of the sprite's own texture on it, redone where they changed.
RenderServer::Source RenderServer::editedSource(const Sprite& s, const std::shared_ptr<Texture>& authored,
                                                float scale) {
    auto fine = hold(ArtRoom::shared().art(*s.art, scale));
    if (!fine || (fine->width() <= s.texture->width() && fine->height() <= s.texture->height()))
        return {s.texture, sourceOf(s)};
    Texture& work = *s.texture;
    auto& e = edited_[work.id];
    if (!e) e = std::make_unique<Edited>();
    takeDirty(work);
    const int W = work.width(), H = work.height(), FW = fine->width(), FH = fine->height();
    if (e->fine != fine || !e->out || e->working.expired()) {
        e->working = s.texture;
        e->fine = fine;
        e->out = std::make_shared<Texture>(FW, FH);
        e->pending = {0, 0, W, H};
    }
    e->lastFrame = frame_;
    if (!e->pending.empty()) {
        Rect r = e->pending;
        e->pending = {};
        showEdits(e->out->image, fine->image, work.image, authored->image, r.x0, r.y0, r.x1, r.y1);
        e->out->uploadRegion(int(int64_t(r.x0) * FW / W) - 1, int(int64_t(r.y0) * FH / H) - 1,
                             int(int64_t(r.x1) * FW / W) + 2, int(int64_t(r.y1) * FH / H) + 2);
    }
    return {e->out, sourceOf(s, float(FW) / W, float(FH) / H)};
}

// The texture to copy for `tex` drawn with `tint`: the texture itself, or a copy with the
// tint multiplied in (the same integer product the renderer's modulation takes), after
// which `tint` is white.
std::shared_ptr<Texture> RenderServer::withTint(const std::shared_ptr<Texture>& tex, Color& tint) {
    if (!tex || tex->width() <= 0 || tex->height() <= 0) return tex;
    const uint8_t m[4] = {byte(tint.r), byte(tint.g), byte(tint.b), byte(tint.a)};
    if ((m[0] & m[1] & m[2] & m[3]) == 255 || m[3] == 0) return tex;
    const uint32_t key = uint32_t(m[0]) | uint32_t(m[1]) << 8 | uint32_t(m[2]) << 16 | uint32_t(m[3]) << 24;
    auto& set = tinted_[tex->id];
    if (!set || set->source.lock() != tex) {
        set = std::make_unique<Tinted>();
        set->source = tex;
    }
    Tinted::Copy* copy = nullptr;
    for (auto& c : set->copies)
        if (c.tint == key) copy = &c;
    if (!copy) {
        if (set->copies.size() < kTintsPerTexture) set->copies.emplace_back();
        else  // the least recently drawn gives way
            for (auto& c : set->copies)
                if (!copy || c.lastFrame < copy->lastFrame) copy = &c;
        if (!copy) copy = &set->copies.back();
        // A tint that changes every frame (a fade) refills the same copy, so its device
        // texture is updated in place instead of a new one made each frame.
        copy->tint = key;
        copy->stale = true;
    }
    copy->lastFrame = frame_;
    if (!copy->out || copy->stale || copy->revision != tex->revision || copy->out->width() != tex->width() ||
        copy->out->height() != tex->height()) {
        if (!copy->out || copy->out->width() != tex->width() || copy->out->height() != tex->height())
            copy->out = std::make_shared<Texture>(tex->width(), tex->height());
        const uint8_t* src = tex->pixels();
        uint8_t* dst = copy->out->pixels();
        const size_t n = size_t(tex->width()) * tex->height() * 4;
        for (size_t i = 0; i < n; i += 4)
            for (int c = 0; c < 4; ++c) dst[i + c] = static_cast<uint8_t>(src[i + c] * m[c] / 255);
        copy->out->upload();
        copy->revision = tex->revision;
        copy->stale = false;
    }
    tint = {1, 1, 1, 1};
    return copy->out;
}

namespace {

// One frame's drawing helpers. Points come in logical screen pixels (origin bottom-left)
// and go out in frame pixels (origin top-left).
struct Painter {
    SDL_Renderer* r;
    float s;          // frame pixels per logical pixel
    float ox, oy;     // the logical screen's top-left corner in the frame
    float height;     // logical pixels
    RenderServer::FrameStats* stats;

    SDL_FPoint toRender(Vec2 p) const { return {ox + p.x * s, oy + (height - p.y) * s}; }

    // How many times its pixels a rectangle of `w` x `h` pixels is shown when its edges
    // run between these screen-space corners.
    float shownScale(Vec2 bl, Vec2 br, Vec2 tl, float w, float h) const {
        if (w <= 0 || h <= 0) return 1;
        return std::max((br - bl).length() * s / w, (tl - bl).length() * s / h);
    }

    // A textured quad given by three corners (bottom-left, bottom-right, top-left) in screen
    // space. `opaque`: every texel's alpha is 255, so an upright opaque copy needs no blending.
    void quad(SDL_Texture* t, bool opaque, const SDL_Rect& src, Vec2 bl, Vec2 br, Vec2 tl, Color tint,
              bool flipX) const {
        if (!t || tint.a <= 0) return;
        Vec2 e1{(br.x - bl.x) * s, (br.y - bl.y) * s};
        Vec2 e2{(tl.x - bl.x) * s, (tl.y - bl.y) * s};
        float w = e1.length(), h = e2.length();
        if (w < 1e-3f || h < 1e-3f) return;
        SDL_FPoint c = toRender({bl.x + (br.x - bl.x + tl.x - bl.x) * 0.5f, bl.y + (br.y - bl.y + tl.y - bl.y) * 0.5f});
        // Counter-clockwise in a Y-up screen is clockwise-negative for SDL's Y-down one.
        double angle = -std::atan2(e1.y, e1.x) / kDegToRad;
        bool mirrored = e1.x * e2.y - e1.y * e2.x < 0;
        int flip = (flipX ? SDL_FLIP_HORIZONTAL : 0) ^ (mirrored ? SDL_FLIP_VERTICAL : 0);
        SDL_FRect dst{c.x - w * 0.5f, c.y - h * 0.5f, w, h};
        SDL_SetTextureColorMod(t, byte(tint.r), byte(tint.g), byte(tint.b));
        SDL_SetTextureAlphaMod(t, byte(tint.a));
        const bool upright = std::fabs(angle) < 1e-4 && flip == 0;
        // Turned, the corners around the picture are transparent and must blend.
        const bool blend = !(opaque && upright && byte(tint.a) == 255);
        SDL_SetTextureBlendMode(t, blend ? SDL_BLENDMODE_BLEND : SDL_BLENDMODE_NONE);
        ++stats->copies;
        if (blend) ++stats->blended;
        if (upright) SDL_RenderCopyF(r, t, &src, &dst);
        else SDL_RenderCopyExF(r, t, &src, &dst, angle, nullptr, static_cast<SDL_RendererFlip>(flip));
    }

    // An axis-aligned box (screen min/max) rotated by `degrees` about its centre.
    void box(SDL_Texture* t, bool opaque, const SDL_Rect& src, Vec2 mn, Vec2 mx, float degrees, Color tint) const {
        Vec2 c{(mn.x + mx.x) * 0.5f, (mn.y + mx.y) * 0.5f};
        float hw = (mx.x - mn.x) * 0.5f, hh = (mx.y - mn.y) * 0.5f;
        float cs = std::cos(degrees * kDegToRad), sn = std::sin(degrees * kDegToRad);
        auto at = [&](float x, float y) { return Vec2{c.x + x * cs - y * sn, c.y + x * sn + y * cs}; };
        quad(t, opaque, src, at(-hw, -hh), at(hw, -hh), at(-hw, hh), tint, false);
    }

    void fill(Vec2 mn, Vec2 mx, Color c) const {
        if (c.a <= 0) return;
        SDL_FPoint a = toRender({mn.x, mx.y}), b = toRender({mx.x, mn.y});
        SDL_FRect rc{a.x, a.y, b.x - a.x, b.y - a.y};
        const bool blend = byte(c.a) < 255;
        SDL_SetRenderDrawBlendMode(r, blend ? SDL_BLENDMODE_BLEND : SDL_BLENDMODE_NONE);
        ++stats->fills;
        if (blend) ++stats->blended;
        SDL_SetRenderDrawColor(r, byte(c.r), byte(c.g), byte(c.b), byte(c.a));
        SDL_RenderFillRectF(r, &rc);
    }
};

SDL_Rect wholeOf(const Texture& t) { return {0, 0, t.width(), t.height()}; }

Painter painterFor(SDL_Renderer* r, const RenderServer::Viewport& v, const Camera& cam,
                   RenderServer::FrameStats* stats) {
    return {r, v.scale, v.x, v.y, cam.screenSize.y, stats};
}

// The logical screen's rectangle in frame pixels, whole pixels inside it.
SDL_Rect viewportRect(const RenderServer::Viewport& v, const Camera& cam) {
    int x0 = static_cast<int>(std::ceil(v.x - 1e-3f)), y0 = static_cast<int>(std::ceil(v.y - 1e-3f));
    int x1 = static_cast<int>(std::floor(v.x + cam.screenSize.x * v.scale + 1e-3f));
    int y1 = static_cast<int>(std::floor(v.y + cam.screenSize.y * v.scale + 1e-3f));
    return {x0, y0, std::max(0, x1 - x0), std::max(0, y1 - y0)};
}

}  // namespace

void RenderServer::draw(Scene& scene) {
    if (!fitFrame()) return;
    ++frame_;
    if (frame_ % kSweepEvery == 0) sweep();
    if (scene.camera.screenSize.x > 0 && scene.camera.screenSize.y > 0) logical_ = scene.camera.screenSize;
    if (target_) SDL_SetRenderTarget(renderer_, target_);
    SDL_RenderSetClipRect(renderer_, nullptr);
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE);
    // Bars where the frame is not the screen's shape, then the screen itself.
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    SDL_RenderClear(renderer_);
    view_ = viewport();
    stats_ = {};
    SDL_Rect screen = viewportRect(view_, scene.camera);
    SDL_SetRenderDrawColor(renderer_, byte(background.r), byte(background.g), byte(background.b), 255);
    SDL_RenderFillRect(renderer_, &screen);
    SDL_RenderSetClipRect(renderer_, &screen);
    // Under an opaque full-screen panel (the home page) neither the world nor earlier
    // widgets show: drawing them would only be blended over.
    int hidden = widgetsUnderCover(scene);
    if (hidden < 0) drawWorld(scene);
    drawUi(scene, std::max(hidden, 0));
    SDL_RenderSetClipRect(renderer_, nullptr);
    if (target_) SDL_SetRenderTarget(renderer_, nullptr);
    drawn_ = true;
}

namespace {

// What a widget node needs to be drawn, in screen pixels.
struct WidgetFrame {
    Vec2 mn, mx;      // rect, scale applied
    Vec2 centre;
    float unit = 1;   // screen pixels per node unit (1 on a canvas, the camera's ppu in the world)
    Vec2 scale{1, 1};
    float rotation = 0;
    bool hasRect = false;
    float rectWidth = 0;  // unscaled, screen pixels
};

WidgetFrame widgetFrame(const Node& n, const Camera& cam, bool world) {
    WidgetFrame f;
    Vec3 p = n.position();
    Vec3 s = n.lossyScale();
    f.unit = world ? cam.pixelsPerUnit() : 1.0f;
    f.centre = world ? cam.worldToScreen(p).xy() : p.xy();
    f.scale = {std::fabs(s.x), std::fabs(s.y)};
    f.rotation = n.rotation();
    float w = 0, h = 0;
    if (auto* r = n.get<UiRect>()) {
        f.hasRect = true;
        w = r->width * f.unit;
        h = r->height * f.unit;
        f.rectWidth = w;
    }
    float hw = w * f.scale.x * 0.5f, hh = h * f.scale.y * 0.5f;
    f.mn = {f.centre.x - hw, f.centre.y - hh};
    f.mx = {f.centre.x + hw, f.centre.y + hh};
    return f;
}

}  // namespace

void RenderServer::drawWorld(Scene& scene) {
    const Camera& cam = scene.camera;
    Painter paint = painterFor(renderer_, view_, cam, &stats_);

    struct Item { int order; int seq; SpriteRenderer* sr; ParticleEmitter* pe; Node* widget; };
    std::vector<Item> items;
    int seq = 0;
    std::function<void(Node*)> walk = [&](Node* n) {
        if (!n->activeSelf() || n->get<Canvas>()) return;  // canvases draw in screen space
        int widgetOrder = 0;
        for (auto& c : n->components()) {
            if (!c->enabled()) continue;
            if (auto* sr = dynamic_cast<SpriteRenderer*>(c.get())) {
                widgetOrder = sr->sortingOrder;
                if (sr->sprite && sr->sprite->texture) items.push_back({sr->sortingOrder, seq++, sr, nullptr, nullptr});
            } else if (auto* pe = dynamic_cast<ParticleEmitter*>(c.get())) {
                if (pe->sprite && pe->sprite->texture && !pe->particles.empty())
                    items.push_back({pe->sortingOrder, seq++, nullptr, pe, nullptr});
            }
        }
        if (n->get<UiImage>() || n->get<Text>() || n->get<InputField>())
            items.push_back({widgetOrder, seq++, nullptr, nullptr, n});
        for (Node* ch : n->children()) walk(ch);
    };
    for (Node* r : scene.roots()) walk(r);
    std::stable_sort(items.begin(), items.end(), [](const Item& a, const Item& b) {
        return a.order != b.order ? a.order < b.order : a.seq < b.seq;
    });

    for (const Item& it : items) {
        if (it.sr) {
            const Sprite& s = *it.sr->sprite;
            Vec3 c[4];
            it.sr->worldCorners(c);
            Vec2 bl = cam.worldToScreen(c[0]).xy(), br = cam.worldToScreen(c[1]).xy(), tl = cam.worldToScreen(c[3]).xy();
            Source src = spriteSource(s, paint.shownScale(bl, br, tl, s.rectW, s.rectH));
            Color tint = it.sr->color;
            bool opaque = false;
            SDL_Texture* t = deviceTexture(withTint(src.tex, tint), &opaque);
            if (!t) continue;
            paint.quad(t, opaque, src.rect, bl, br, tl, tint, it.sr->flipX);
        } else if (it.pe) {
            const Sprite& s = *it.pe->sprite;
            float longest = std::max({s.rectW, s.rectH, 1.0f});
            float ppu = cam.pixelsPerUnit();
            // One raster for the emitter, fine enough for its largest particle.
            float biggest = std::max(std::fabs(it.pe->startSize), std::fabs(it.pe->endSize)) * ppu * paint.s / longest;
            Source src = spriteSource(s, biggest);
            // Each particle fades on its own: they keep the renderer's modulation.
            SDL_Texture* t = deviceTexture(src.tex);
            if (!t) continue;
            for (auto& p : it.pe->particles) {
                float u = p.life > 0 ? std::clamp(p.age / p.life, 0.0f, 1.0f) : 1.0f;
                float size = (it.pe->startSize + (it.pe->endSize - it.pe->startSize) * u) * ppu;
                Vec2 ctr = cam.worldToScreen(p.pos).xy();
                Vec2 half{size * s.rectW / longest * 0.5f, size * s.rectH / longest * 0.5f};
                paint.box(t, false, src.rect, ctr - half, ctr + half, p.spin * p.age, {1, 1, 1, 1 - u});
            }
        } else if (it.widget) {
            drawWidget(scene, *it.widget, true);
        }
    }
}

namespace {

// Every screen-space node in draw order: canvases by sorting order, each depth first.
void visitUi(Scene& scene, const std::function<void(Node&)>& fn) {
    std::vector<std::pair<int, Node*>> canvases;
    for (Node* r : scene.roots())
        r->visitMutable([&](Node& n) {
            if (auto* c = n.get<Canvas>(); c && c->enabled()) canvases.push_back({c->sortingOrder, &n});
        });
    std::stable_sort(canvases.begin(), canvases.end(), [](auto& a, auto& b) { return a.first < b.first; });
    std::function<void(Node*, bool)> walk = [&](Node* n, bool isRoot) {
        if (!n->activeSelf()) return;
        if (!isRoot && n->get<Canvas>()) return;  // a nested canvas draws in its own turn
        fn(*n);
        for (Node* ch : n->children()) walk(ch, false);
    };
    for (auto& [order, node] : canvases)
        if (node->activeInHierarchy()) walk(node, true);
}

// A plain panel that paints every pixel of the screen opaque: square corners, no rotation,
// opaque fill and outline, at least the screen's size.
bool coversScreen(const Node& n, const Camera& cam) {
    auto* img = n.get<UiImage>();
    if (!img || !img->enabled() || img->sprite || img->cornerRadius > 0) return false;
    if (img->color.a < 1 || lookOf(n).alpha < 1) return false;
    if (img->outlineWidth > 0 && img->outline.a > 0 && img->outline.a < 1) return false;
    WidgetFrame f = widgetFrame(n, cam, false);
    if (!f.hasRect || std::fabs(std::remainder(f.rotation, 360.0f)) > 1e-3f) return false;
    return f.mn.x <= 0 && f.mn.y <= 0 && f.mx.x >= cam.screenSize.x && f.mx.y >= cam.screenSize.y;
}

}  // namespace

int RenderServer::widgetsUnderCover(Scene& scene) const {
    int index = 0, hidden = -1;
    visitUi(scene, [&](Node& n) {
        if (coversScreen(n, scene.camera)) hidden = index;
        ++index;
    });
    return hidden;
}

void RenderServer::drawUi(Scene& scene, int hidden) {
    int index = 0;
    visitUi(scene, [&](Node& n) {
        if (index++ >= hidden) drawWidget(scene, n, false);
    });
}

void RenderServer::drawWidget(Scene& scene, Node& n, bool world) {
    const Camera& cam = scene.camera;
    Painter paint = painterFor(renderer_, view_, cam, &stats_);
    WidgetFrame f = widgetFrame(n, cam, world);
    Look look = lookOf(n);

    // Sprites on canvas nodes: their corners are screen pixels.
    if (!world)
        for (auto* sr : n.getAll<SpriteRenderer>()) {
            if (!sr->enabled() || !sr->sprite || !sr->sprite->texture) continue;
            const Sprite& s = *sr->sprite;
            Vec3 c[4];
            sr->worldCorners(c);
            Source src = spriteSource(s, paint.shownScale(c[0].xy(), c[1].xy(), c[3].xy(), s.rectW, s.rectH));
            Color tint = look.apply(sr->color);
            bool opaque = false;
            SDL_Texture* t = deviceTexture(withTint(src.tex, tint), &opaque);
            paint.quad(t, opaque, src.rect, c[0].xy(), c[1].xy(), c[3].xy(), tint, sr->flipX);
        }

    auto* field = n.get<InputField>();
    if (field && !field->enabled()) field = nullptr;
    auto* img = n.get<UiImage>();
    if (img && !img->enabled()) img = nullptr;

    auto panel = [&](Color fill, float radius, Color outline, float outlineWidth) {
        if (f.scale.x < 1e-6f || f.scale.y < 1e-6f || (fill.a <= 0 && (outline.a <= 0 || outlineWidth <= 0))) return;
        bool outlined = outlineWidth > 0 && outline.a > 0;
        if (radius <= 0 && !outlined && std::fabs(f.rotation) < 1e-3f) { paint.fill(f.mn, f.mx, fill); return; }
        // Rasterized at the node's size in frame pixels, its scale taken in steps, so a
        // scale tween makes a few rasters instead of one a frame.
        float tx = ArtRoom::scaleStep(f.scale.x), ty = ArtRoom::scaleStep(f.scale.y);
        int w = static_cast<int>(std::lround((f.mx.x - f.mn.x) / f.scale.x * tx * paint.s));
        int h = static_cast<int>(std::lround((f.mx.y - f.mn.y) / f.scale.y * ty * paint.s));
        if (w <= 0 || h <= 0) return;
        float r = radius * paint.s * ty;
        float ow = outlineWidth * paint.s * ty;
        ShapeStyle st;
        // Without an outline the panel is white and tinted, so one raster serves every colour.
        if (outlined) {
            st.fill = fill;
            st.outline = outline;
            st.outlineWidth = ow;
        }
        std::shared_ptr<Texture> tex = hold(ArtRoom::shared().shape("roundrect", w, h, st, r));
        if (!tex) return;
        Color tint = outlined ? Color{1, 1, 1, 1} : fill;
        bool opaque = false;
        SDL_Texture* t = deviceTexture(withTint(tex, tint), &opaque);
        if (!t) return;
        paint.box(t, opaque, wholeOf(*tex), f.mn, f.mx, f.rotation, tint);
    };

    if (img) {
        if (img->sprite && img->sprite->texture) {
            const Sprite& s = *img->sprite;
            // Fit into the rect, keeping the sprite's shape; without a rect, its own size.
            float sw = s.rectW * f.unit * (world ? 1.0f / s.pixelsPerUnit : 1.0f) * f.scale.x;
            float sh = s.rectH * f.unit * (world ? 1.0f / s.pixelsPerUnit : 1.0f) * f.scale.y;
            if (f.hasRect && sw > 0 && sh > 0) {
                float k = std::min((f.mx.x - f.mn.x) / sw, (f.mx.y - f.mn.y) / sh);
                sw *= k;
                sh *= k;
            }
            Vec2 half{sw * 0.5f, sh * 0.5f};
            float shown = s.rectW > 0 && s.rectH > 0 ? std::max(sw / s.rectW, sh / s.rectH) * paint.s : 1;
            Source src = spriteSource(s, shown);
            Color tint = look.apply(img->color);
            bool opaque = false;
            SDL_Texture* t = deviceTexture(withTint(src.tex, tint), &opaque);
            paint.box(t, opaque, src.rect, f.centre - half, f.centre + half, f.rotation, tint);
        } else {
            panel(look.apply(img->color), img->cornerRadius * f.unit, look.apply(img->outline), img->outlineWidth * f.unit);
        }
    }

    auto* text = n.get<Text>();
    if (text && !text->enabled()) text = nullptr;
    // Text is rasterized at its size in frame pixels (its node's scale taken in steps):
    // `k` frame pixels per logical pixel of the unscaled text.
    const float k = paint.s * ArtRoom::scaleStep(std::max(f.scale.x, f.scale.y));
    if (field) {
        if (!img) panel(look.apply({1, 1, 1, 1}), 12 * f.unit, look.apply({0.6f, 0.63f, 0.68f, 1}), 2 * f.unit);
        float size = (text ? text->fontSize : 32) * f.unit;
        Color ink = text ? text->color : Color{0.1f, 0.1f, 0.12f, 1};
        bool empty = field->text.empty();
        Color colour = empty ? Color{0.55f, 0.56f, 0.6f, ink.a} : ink;
        const std::string& shown = empty ? field->placeholder : field->text;
        float pad = 14 * f.unit * f.scale.x;
        SDL_FPoint a = paint.toRender({f.mn.x, f.mx.y}), b = paint.toRender({f.mx.x, f.mn.y});
        SDL_Rect clip{static_cast<int>(a.x), static_cast<int>(a.y), static_cast<int>(std::ceil(b.x - a.x)),
                      static_cast<int>(std::ceil(b.y - a.y))};
        SDL_Rect screen = viewportRect(view_, cam), inside;
        if (!SDL_IntersectRect(&clip, &screen, &inside)) inside = {0, 0, 0, 0};
        SDL_RenderSetClipRect(renderer_, &inside);
        float right = f.mn.x + pad;
        if (!shown.empty()) {
            if (auto tex = cachedText(shown, static_cast<int>(std::lround(size * k)), colour, text && text->bold, 0,
                                      TextStyle::Left)) {
                float w = tex->width() / k * f.scale.x, h = tex->height() / k * f.scale.y;
                // Text wider than the field slides left, so its end and the caret stay in view.
                float left = empty ? f.mn.x + pad : std::min(f.mn.x + pad, f.mx.x - pad - w);
                Vec2 mn{left, f.centre.y - h * 0.5f};
                Color tint = look.apply({1, 1, 1, 1});
                bool opaque = false;
                SDL_Texture* t = deviceTexture(withTint(tex, tint), &opaque);
                paint.box(t, opaque, wholeOf(*tex), mn, {mn.x + w, mn.y + h}, 0, tint);
                if (!empty) right = mn.x + w;
            }
        }
        if (field->focused && std::fmod(scene.time.now, 1.0) < 0.5) {
            float ch = size * 1.1f * f.scale.y;
            paint.fill({right + 2 * f.unit * f.scale.x, f.centre.y - ch * 0.5f}, {right + 5 * f.unit * f.scale.x, f.centre.y + ch * 0.5f},
                       look.apply(ink));
        }
        SDL_RenderSetClipRect(renderer_, &screen);
    } else if (text && !text->text.empty()) {
        int wrap = text->wrap && f.hasRect ? static_cast<int>(std::lround(f.rectWidth * k)) : 0;
        auto tex = cachedText(text->text, static_cast<int>(std::lround(text->fontSize * f.unit * k)), text->color,
                              text->bold, wrap, static_cast<int>(text->align));
        if (tex) {
            float w = tex->width() / k * f.scale.x, h = tex->height() / k * f.scale.y;
            float x = text->align == Text::Left    ? f.mn.x
                      : text->align == Text::Right ? f.mx.x - w
                                                   : f.centre.x - w * 0.5f;
            if (!f.hasRect) x = f.centre.x - w * 0.5f;
            Vec2 mn{x, f.centre.y - h * 0.5f};
            Color tint = look.apply({1, 1, 1, 1});
            bool opaque = false;
            SDL_Texture* t = deviceTexture(withTint(tex, tint), &opaque);
            paint.box(t, opaque, wholeOf(*tex), mn, {mn.x + w, mn.y + h}, f.rotation, tint);
        }
    }
}

void RenderServer::present() {
    if (surface_) return;
    if (target_) {
        SDL_SetRenderTarget(renderer_, nullptr);
        // The frame has the output's size: a plain copy, no resampling.
        SDL_SetTextureBlendMode(target_, SDL_BLENDMODE_NONE);
        SDL_RenderCopy(renderer_, target_, nullptr, nullptr);
    }
    SDL_RenderPresent(renderer_);
}

Image RenderServer::readPixels() {
    // Without a target texture the window's back buffer has the window's size, not ours.
    if (!drawn_ || (!surface_ && !target_)) return {};
    Image top(width_, height_);
    if (target_) SDL_SetRenderTarget(renderer_, target_);
    int rc = SDL_RenderReadPixels(renderer_, nullptr, SDL_PIXELFORMAT_RGBA32, top.data(), width_ * 4);
    if (target_) SDL_SetRenderTarget(renderer_, nullptr);
    if (rc != 0) return {};
    return flipRows(top);
}

bool RenderServer::screenshot(const std::string& pngPath) {
    Image img = readPixels();
    if (img.empty()) return false;
    return savePng(img, pngPath);
}

}  // namespace eng
