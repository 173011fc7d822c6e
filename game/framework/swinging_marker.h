#pragma once
// The swinging marker of the timing levels: a marker slides back and forth between two end
// points until the player stops it; where it stands then decides the outcome.
#include "engine/core/math.h"
#include "engine/core/node.h"
#include "engine/core/scene.h"
#include "game/framework/level.h"
#include "game/framework/utilities.h"

namespace swinging_marker {

// Positions this close count as one (squared distance, world units squared).
inline bool SamePos(eng::Vec3 a, eng::Vec3 b) {
    const eng::Vec3 d = a - b;
    return d.x * d.x + d.y * d.y + d.z * d.z < 1e-10f;
}

// Bounds included, whichever of the two is further left.
inline bool Between(float x, float a, float b) {
    return a <= b ? (x >= a && x <= b) : (x >= b && x <= a);
}

// One frame of the swing: `step` world units straight towards the end it heads for, landing
// on it exactly when closer than that; reaching either end turns it round.
inline void Swing(eng::Node* marker, eng::Node* posLeft, eng::Node* posRight, bool& toLeft, float step) {
    if (!marker || !posLeft || !posRight) return;
    const eng::Vec3 from = marker->position();
    const eng::Vec3 target = (toLeft ? posLeft : posRight)->position();
    const eng::Vec3 way = target - from;
    const float left = way.length();
    if (left <= step)
        marker->setPosition(target);
    else if (step > 0)
        marker->setPosition(from + way * (step / left));
    const eng::Vec3 now = marker->position();
    if (SamePos(now, posLeft->position())) toLeft = false;
    if (SamePos(now, posRight->position())) toLeft = true;
}

// The world X of the marker within the world X of the two window nodes.
inline bool InWindow(const eng::Node* marker, const eng::Node* left, const eng::Node* right) {
    if (!marker || !left || !right) return false;
    const float x = marker->position().x;
    return x >= left->position().x && x <= right->position().x;
}

}  // namespace swinging_marker

// Base of the levels whose marker ("controll") swings between "Posleft" and "Posright" until
// the player stops it: the three nodes, the heading, and the swing that every enable restarts.
class SwingingMarkerLevel : public Level {
public:
    eng::Node* posLeft = nullptr;     // "Posleft": left end of the swing
    eng::Node* posRight = nullptr;    // "Posright"
    eng::Node* controlObj = nullptr;  // "controll": the marker
    bool toLeft = false;
    bool MoveControll = false;  // set when the level is enabled

    // A subclass that declares its own enable step calls this one.
    void onEnable() override {
        Level::onEnable();
        MoveControll = true;
    }

protected:
    void FindMarker() {
        posLeft = Get_Child_Obj::Get_Child(node(), "Posleft");
        posRight = Get_Child_Obj::Get_Child(node(), "Posright");
        controlObj = Get_Child_Obj::Get_Child(node(), "controll");
    }
    // One frame of the swing at `speed` world units per second, while the marker moves.
    void SwingMarker(float speed) {
        if (MoveControll)
            swinging_marker::Swing(controlObj, posLeft, posRight, toLeft, speed * scene().time.deltaTime);
    }
    void MarkerToLeftEnd() {
        if (controlObj && posLeft) controlObj->setLocalPosition(posLeft->localPosition());
    }
};
