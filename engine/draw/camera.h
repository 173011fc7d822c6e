#pragma once
#include "engine/core/math.h"

namespace eng {

// Orthographic camera looking along +Z at the level plane (z = 0) from z = -10.
// The logical screen is portrait 9:16; screen pixels have their origin bottom-left.
struct Camera {
    Vec3 position{0, 0, -10};
    float orthographicSize = 6.4f;  // half the visible height, world units
    Vec2 screenSize{720, 1280};     // logical pixels

    float aspect() const { return screenSize.x / screenSize.y; }
    float pixelsPerUnit() const { return screenSize.y / (2 * orthographicSize); }
    // `depth` is the distance in front of the camera: depth 10 lands on the level plane.
    Vec3 screenToWorld(Vec2 screen, float depth) const {
        float ppu = pixelsPerUnit();
        return {position.x + (screen.x - screenSize.x * 0.5f) / ppu,
                position.y + (screen.y - screenSize.y * 0.5f) / ppu, position.z + depth};
    }
    // z of the result is the depth of the point in front of the camera.
    Vec3 worldToScreen(Vec3 world) const {
        float ppu = pixelsPerUnit();
        return {(world.x - position.x) * ppu + screenSize.x * 0.5f,
                (world.y - position.y) * ppu + screenSize.y * 0.5f, world.z - position.z};
    }
};

}  // namespace eng
