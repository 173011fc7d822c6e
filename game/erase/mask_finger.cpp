/*
 * Lets a held pointer erase or paint a sprite's pixels, measures how much is gone or showing, and
 * zooms a node with two fingers. Creation swaps the shown texture for a working copy and keeps a
 * second copy as the source for resets; drawing and resets do nothing until that has succeeded.
 * Each held frame maps the previous and current pointer positions to texture pixels, runs the
 * brush along that segment and uploads the changed rectangle. The share checks read the texture
 * the node is showing, with totals taken from the mask on the same node.
 */
#include "game/erase/mask_finger.h"

#include <cmath>
#include <cstring>

#include "engine/core/scene.h"
#include "game/erase/pixel_kernels.h"

using eng::Vec2;
using eng::Vec3;

void MaskFinger::reflect(eng::FieldVisitor& v) {
    v.field("MakeOverMask", MakeOverMask);
    v.field("choseColorSet", choseColorSet);
    v.field("radiusSet", radiusSet);
    v.field("SetColor", SetColor);
}

void MaskFinger::onCreate() {
    if (!instance) instance = this;
    currentObjCheck = node();
    spriteRenderer = node()->get<eng::SpriteRenderer>();
    // Returning here leaves tempTexture null, which the other methods test before touching pixels.
    if (!spriteRenderer || !spriteRenderer->sprite || !spriteRenderer->sprite->texture) {
        scene().log.error("MaskFinger on " + node()->path() + " needs a sprite");
        return;
    }
    // Taken by value because the renderer's sprite is replaced below, while the old rectangle and
    // art are still needed after that.
    eng::Sprite spriteCopy = *spriteRenderer->sprite;
    auto fromSprite = Mn_CheckTexture::ConvertSpriteToTexture(spriteCopy);
    tempTexture = std::make_shared<eng::Texture>(fromSprite->image);
    // Converted a second time so the brush, which writes into tempTexture, cannot alter the pixels
    // that resets read.
    ResetTextureClone = Mn_CheckTexture::ConvertSpriteToTexture(spriteCopy);
    ResetTextureCloneTemp = ResetTextureClone;
    spriteRenderer->sprite = ConvertTextureToSprite(tempTexture);
    // Pixels never rubbed or painted are shown from the art itself, as finely as the screen allows.
    const eng::Texture& from = *spriteCopy.texture;
    if (spriteCopy.rectX == 0 && spriteCopy.rectY == 0 && spriteCopy.rectW == from.width() &&
        spriteCopy.rectH == from.height())
        spriteRenderer->sprite->art = spriteCopy.art;
    TextureArr = tempTexture->pixels();
    // Must come before the clearing below: counted afterwards, it would be 0 and the erased share
    // would have no denominator.
    countPixelHaveColor = CountPixelColor();
    if (MakeOverMask) {
        erase::ClearVisible(TextureArr, GetTotalPixel());
        tempTexture->upload();
    }
    // Converts to bytes 0, 0, 1, 0: alpha 0 makes the pixel invisible, and blue 1 tells an erased
    // pixel from one that is plain 0, 0, 0, 0. Any colour set through reflection is replaced when
    // erasing.
    if (!SetColor) choseColorSet = {0, 0, 1.0f / 255.0f, 0};
}

std::shared_ptr<eng::Sprite> MaskFinger::ConvertTextureToSprite(std::shared_ptr<eng::Texture> TextureConvert) {
    auto s = eng::Sprite::fromTexture(std::move(TextureConvert), {0, 0}, 100);
    s->kind = "texture";
    return s;
}

void MaskFinger::onUpdate() {
    if (!tempTexture) return;
    eng::Input& in = scene().input;
    const eng::Camera& cam = scene().camera;
    if (in.pointerWentDown()) {
        startPos = cam.screenToWorld(in.pointerPosition(), 10);
        StartDraw = true;
        strokePress_ = in.pressNumber();
        strokeTouched_ = false;
        strokeChangeKnown_ = false;
        erasedAtPress_ = 0;
    }
    // Only a press this sprite saw begin draws on it.
    if (in.pointerHeld() && StartDraw && strokePress_ == in.pressNumber()) {
        TextureArr = tempTexture->pixels();
        endPos = cam.screenToWorld(in.pointerPosition(), 10);
        erase::Rgba8Px colorSet = erase::ConvertColor(choseColorSet.r, choseColorSet.g, choseColorSet.b, choseColorSet.a);
        // The start is mapped first so that xRate, yRate and their pixel versions are left
        // describing the end point.
        Vec2 startVector = GetPoinOnTexture(startPos);
        Vec2 endVector = GetPoinOnTexture(endPos);
        erase::BrushRect touched;
        uint8_t* pixels = TextureArr;
        int w = tempTexture->width(), h = tempTexture->height();
        const bool firstTouch = !strokeTouched_;
        // Has to run before the brush writes. The scan covers the whole texture, so it stops once
        // the stroke has touched the sprite.
        if (firstTouch) erasedAtPress_ = erase::CountErased(pixels, w * h);
        touched = erase::HandleSetPixelJob(pixels, colorSet, startVector.x, startVector.y, endVector.x, endVector.y,
                                           w, h, radiusSet, SetColor);
        if (!touched.empty()) strokeTouched_ = true;
        // The next segment starts where this one ended, so a fast drag leaves no gaps between
        // frames.
        startPos = endPos;
        // Only the rectangle the brush touched goes to the GPU.
        tempTexture->uploadRegion(touched.x0, touched.y0, touched.x1, touched.y1);
    }
    if (in.pointerWentUp()) StartDraw = false;
}

bool MaskFinger::ErasedThisStroke() {
    if (SetColor || !strokeTouched_ || !tempTexture) return false;
    if (!strokeChangeKnown_) {
        // Touching is not enough: the brush also reports pixels that were already transparent,
        // which erasing leaves alone. The first count after a touch is kept until the next press,
        // so ask once the stroke is over.
        strokeChanged_ = erase::CountErased(tempTexture->pixels(), GetTotalPixel()) != erasedAtPress_;
        strokeChangeKnown_ = true;
    }
    return strokeChanged_;
}

// Scales the offset from the node by the sprite's size on screen. With the node at screen x 100, a
// point at 150, bounds 200 screen pixels wide and a texture 400 wide, xRate is 50 and the result
// is 50 / 200 * 400 = 100.
Vec2 MaskFinger::GetPoinOnTexture(Vec3 posWorld) {
    // Before set-up, or without a sprite, no point lies on the texture.
    constexpr float kOutside = -2147483648.0f;
    if (!spriteRenderer || !tempTexture) return {kOutside, kOutside};
    const eng::Camera& cam = scene().camera;
    Vec3 a = cam.worldToScreen(posWorld);
    Vec3 n = cam.worldToScreen(node()->position());
    xRate = erase::TruncToInt32(a.x - n.x);
    yRate = erase::TruncToInt32(a.y - n.y);
    eng::Bounds b = spriteRenderer->worldBounds();
    Vec3 smax = cam.worldToScreen(b.max), smin = cam.worldToScreen(b.min);
    xRatePixels = static_cast<float>(xRate) / (smax.x - smin.x) * static_cast<float>(tempTexture->width());
    yRatePixels = static_cast<float>(yRate) / (smax.y - smin.y) * static_cast<float>(tempTexture->height());
    // If the sprite has no extent on screen, the division gives infinity or NaN, which
    // TruncToInt32 turns into INT32_MIN, far off the texture.
    return {static_cast<float>(erase::TruncToInt32(xRatePixels)), static_cast<float>(erase::TruncToInt32(yRatePixels))};
}

int MaskFinger::CountPixelColor() const {
    return tempTexture ? erase::CountVisible(tempTexture->pixels(), GetTotalPixel()) : 0;
}

bool MaskFinger::HavePixelColor() const { return CountPixelColor() > 0; }

int MaskFinger::GetTotalPixel() const { return tempTexture ? tempTexture->width() * tempTexture->height() : 0; }

void MaskFinger::ResetTexture() {
    if (!tempTexture) return;
    // Both textures were cut from the same rectangle, so one pixel count fits both. Painted pixels
    // are restored as well as erased ones.
    erase::ResetPixelSerial(tempTexture->pixels(), ResetTextureClone->pixels(), GetTotalPixel());
    tempTexture->upload();
}

void MaskFinger::ResetTextureParallel() {
    if (!tempTexture) return;
    erase::ResetPixelParallel(tempTexture->pixels(), ResetTextureClone->pixels(), GetTotalPixel());
    tempTexture->upload();
}

void MaskFinger::ResetTextureDraw() {
    if (!tempTexture) return;
    // Restores only pixels holding the erased marker, so painted ones stay.
    erase::ResetErasedOnly(tempTexture->pixels(), ResetTextureClone->pixels(), GetTotalPixel());
    tempTexture->upload();
}

void MaskFinger::MakeOverMaskTexture() {
    if (!tempTexture) return;
    // Cleared pixels become 0 rather than the marker, so ResetTextureDraw cannot bring them back;
    // ResetTexture can.
    erase::ClearVisible(tempTexture->pixels(), GetTotalPixel());
    tempTexture->upload();
}

void MaskFinger::CleanTexture() { MakeOverMaskTexture(); }

void ResetTexture::onDisable() {
    if (auto* mf = node()->get<MaskFinger>()) mf->ResetTexture();
}

static const uint8_t* shownPixels(eng::Node* node, int& count) {
    auto* sr = node ? node->get<eng::SpriteRenderer>() : nullptr;
    if (!sr || !sr->sprite || !sr->sprite->texture) { count = 0; return nullptr; }
    count = sr->sprite->texture->width() * sr->sprite->texture->height();
    return sr->sprite->texture->pixels();
}

bool Mn_CheckTexture::CheckTexture_Removed(eng::Node* node, float percentRemove) {
    auto* mf = node ? node->get<MaskFinger>() : nullptr;
    int n = 0;
    const uint8_t* px = shownPixels(node, n);
    if (!mf || !px) return false;
    int count = erase::CountErasedJob(px, n);
    // The base is what was visible at creation, not the whole texture: 500 erased of 2000 visible
    // gives 25. With nothing visible and nothing erased, 0 / 0 is NaN and the check answers false.
    float share = static_cast<float>(count) / static_cast<float>(mf->countPixelHaveColor) * 100.0f;
    return share >= percentRemove;
}

bool Mn_CheckTexture::CheckTexture_HaveColor(eng::Node* node, float percentColor) {
    auto* mf = node ? node->get<MaskFinger>() : nullptr;
    int n = 0;
    const uint8_t* px = shownPixels(node, n);
    if (!mf || !px) return false;
    int count = erase::CountVisibleJob(px, n);
    // Transparent pixels count in the base here, so 1024 visible pixels in a 64 by 64 texture give
    // 25.
    float share = static_cast<float>(count) / static_cast<float>(mf->GetTotalPixel()) * 100.0f;
    return share >= percentColor;
}

std::shared_ptr<eng::Texture> Mn_CheckTexture::ConvertSpriteToTexture(const eng::Sprite& sprite) {
    if (!sprite.texture) return std::make_shared<eng::Texture>(0, 0);
    const eng::Texture& src = *sprite.texture;
    int x = static_cast<int>(std::trunc(sprite.rectX)), y = static_cast<int>(std::trunc(sprite.rectY));
    int w = static_cast<int>(std::trunc(sprite.rectW)), h = static_cast<int>(std::trunc(sprite.rectH));
    auto tex = std::make_shared<eng::Texture>(std::max(w, 0), std::max(h, 0));
    for (int row = 0; row < h; ++row) {
        int sy = y + row;
        if (sy < 0 || sy >= src.height()) continue;
        // Clips the row to the source. For x = -2 and w = 10 in a wide source, columns 0 to 7 are
        // copied to destination columns 2 to 9, keeping their place in the rectangle.
        int x0 = std::max(x, 0), x1 = std::min(x + w, src.width());
        if (x0 >= x1) continue;
        std::memcpy(tex->pixels() + 4 * (size_t(row) * w + (x0 - x)), src.pixels() + 4 * (size_t(sy) * src.width() + x0),
                    size_t(x1 - x0) * 4);
    }
    tex->upload();
    return tex;
}

void ZoomObj::reflect(eng::FieldVisitor& v) {
    v.field("scaleRate", scaleRate);
    v.field("minSizeScale", minSizeScale);
    v.field("maxSizeScale", maxSizeScale);
}

void ZoomObj::onCreate() {
    if (!instance) instance = this;
    currentObject = node();
}

void ZoomObj::onUpdate() {
    eng::Input& in = scene().input;
    if (!currentObject || in.touchCount() != 2) return;
    const auto& t0 = in.touch(0);
    const auto& t1 = in.touch(1);
    // Stepping back by each touch's delta gives last frame's positions, so the two distances can
    // be compared without storing state between frames.
    Vec2 p0 = t0.position - t0.deltaPosition, p1 = t1.position - t1.deltaPosition;
    firstTouchPre = {p0.x, p0.y, 0};
    secondTouchPre = {p1.x, p1.y, 0};
    preDiff = (p0 - p1).length();
    currDiff = (t0.position - t1.position).length();
    Vec3 s = currentObject->localScale();
    // The step is fixed per frame however far the fingers moved: going from 200 to 210 apart at
    // scale 1 and rate 0.1 gives 1.1. Equal distances change nothing.
    if (preDiff > currDiff) {
        s.x -= scaleRate;
        s.y -= scaleRate;
        currentObject->setLocalScale(s);
        // The limit is tested on x alone, then sets x and y alike and z to 1.
        if (s.x <= minSizeScale) currentObject->setLocalScale({minSizeScale, minSizeScale, 1});
    } else if (preDiff < currDiff) {
        s.x += scaleRate;
        s.y += scaleRate;
        currentObject->setLocalScale(s);
        if (s.x >= maxSizeScale) currentObject->setLocalScale({maxSizeScale, maxSizeScale, 1});
    }
}

ENG_REGISTER(MaskFinger);
ENG_REGISTER(ResetTexture);
ENG_REGISTER(ZoomObj);
