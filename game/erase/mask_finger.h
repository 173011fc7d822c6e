#pragma once
#include <memory>
#include <vector>

#include "engine/draw/image.h"
#include "engine/core/math.h"
#include "engine/core/node.h"
#include "engine/core/reflect.h"
#include "engine/draw/sprite.h"

// Turns a sprite into a surface the finger erases (or paints, with SetColor).
class MaskFinger : public eng::Behaviour {
public:
    ENG_TYPE_NAME(MaskFinger)
    static inline eng::StaticRef<MaskFinger> instance;

    eng::Node* currentObjCheck = nullptr;
    bool MakeOverMask = false;
    eng::SpriteRenderer* spriteRenderer = nullptr;
    uint8_t* TextureArr = nullptr;                     // working pixels (of tempTexture)
    std::shared_ptr<eng::Texture> ResetTextureClone;   // pristine copy, never changed
    std::shared_ptr<eng::Texture> ResetTextureCloneTemp;
    // The brush colour, channels 0-1. Painting defaults to opaque black: a default that
    // converts to the erased marker would paint invisible pixels that count as erased.
    // Erasing sets the marker itself at creation.
    eng::Color choseColorSet{0, 0, 0, 1};
    std::shared_ptr<eng::Texture> tempTexture;         // the working texture the sprite shows
    int xRate = 0, yRate = 0;               // last brush point: whole screen pixels from the node's screen position
    float xRatePixels = 0, yRatePixels = 0; // the same point in texture pixels, before truncation
    int countPixelHaveColor = 0;            // visible pixels at creation; the erased share's denominator
    float radiusSet = 20;                   // brush radius, texture pixels (not world units, not screen pixels)
    bool SetColor = false;
    bool StartDraw = false;
    eng::Vec3 startPos{0, 0, 0}, endPos{0, 0, 0};

    void onCreate() override;
    void onUpdate() override;
    static std::shared_ptr<eng::Sprite> ConvertTextureToSprite(std::shared_ptr<eng::Texture> TextureConvert);
    eng::Vec2 GetPoinOnTexture(eng::Vec3 posWorld);
    int CountPixelColor() const;
    bool HavePixelColor() const;
    int GetTotalPixel() const;
    void ResetTexture();
    void ResetTextureParallel();
    void ResetTextureDraw();
    void MakeOverMaskTexture();
    void CleanTexture();
    // Whether the last stroke (press to release) erased any pixel of this sprite; true
    // until the next press. Painting strokes answer false.
    bool ErasedThisStroke();
    void reflect(eng::FieldVisitor& v) override;

private:
    uint64_t strokePress_ = 0;     // number of the press that began the current stroke
    bool strokeTouched_ = false;   // the brush overlapped the texture during it
    bool strokeChangeKnown_ = false, strokeChanged_ = false;
    int erasedAtPress_ = 0;        // erased pixels before the stroke first touched
};

// Restores its node's erasable sprite when disabled.
class ResetTexture : public eng::Behaviour {
public:
    ENG_TYPE_NAME(ResetTexture)
    void onDisable() override;
};

struct Mn_CheckTexture {
    static bool CheckTexture_Removed(eng::Node* node, float percentRemove);  // percent 0-100; script `cover` is 0-1
    static bool CheckTexture_HaveColor(eng::Node* node, float percentColor);  // percent 0-100 of all pixels
    static std::shared_ptr<eng::Texture> ConvertSpriteToTexture(const eng::Sprite& sprite);
};

// Two-finger zoom of the node it sits on.
class ZoomObj : public eng::Behaviour {
public:
    ENG_TYPE_NAME(ZoomObj)
    static inline eng::StaticRef<ZoomObj> instance;
    eng::Node* currentObject = nullptr;
    eng::Vec3 firstTouchPre{0, 0, 0}, secondTouchPre{0, 0, 0};
    float preDiff = 0, currDiff = 0;
    float scaleRate = 0.1f;
    float minSizeScale = 0;
    float maxSizeScale = 3;

    void onCreate() override;
    void onUpdate() override;
    void reflect(eng::FieldVisitor& v) override;
};
