#pragma once
// What level scripts share beyond the Level base: the erase-level wording ("restore X",
// "clear X", "fail tick at N") and the common draggable-object script that asks its level
// to check on every release.
#include "engine/core/node.h"
#include "game/erase/mask_finger.h"
#include "game/framework/level.h"
#include "game/framework/utilities.h"

namespace level_kit {

inline MaskFinger* MaskOf(eng::Node* n) { return n ? n->get<MaskFinger>() : nullptr; }

// A full restore of the node's erasable sprite; nothing for a node without one.
inline void Restore(eng::Node* n) {
    if (auto* m = MaskOf(n)) m->ResetTextureParallel();
}

// Every visible pixel of the node's sprite becomes transparent.
inline void Clear(eng::Node* n) {
    if (auto* m = MaskOf(n)) m->CleanTexture();
}

// Some pixel of the node's paintable sprite carries colour; false for a node without one.
inline bool Painted(eng::Node* n) {
    MaskFinger* m = MaskOf(n);
    return m && m->HavePixelColor();
}

// A node the scene may leave out is switched only when it is there.
inline void SetActive(eng::Node* n, bool on) {
    if (n) n->setActive(on);
}

// Positions this close count as one: a node dropped where it was picked up did not move
// (squared distance, world units squared).
inline bool SamePos(eng::Vec3 a, eng::Vec3 b) {
    const eng::Vec3 d = a - b;
    return d.x * d.x + d.y * d.y + d.z * d.z < 1e-10f;
}

inline void TickWin(eng::Node* at) {
    if (Mn_Tick_Sign::instance) Mn_Tick_Sign::instance->SetTickWin(at);
}

inline void TickFail(eng::Node* at) {
    if (Mn_Tick_Sign::instance) Mn_Tick_Sign::instance->SetTickFail(at);
}

}  // namespace level_kit

// Which release reaches the level's check.
enum class ReleaseGuard {
    LevelFound,               // its level was found
    LevelFoundAndCurrentObj,  // ... and some press has hit a node
    LevelFoundAndOwnNode      // ... and that node is named like the script's own
};

// The draggable-object script of most levels: finds its level at creation and, on every
// release that passes the guard, calls the level's CheckToWin().
template <class LevelScript, ReleaseGuard Guard>
class LevelObject : public CheckClick {
public:
    eng::Node* parentObj = nullptr;

    void onCreate() override { GetTransformParent(parentObj); }

    void HandleEndClick(eng::Node* currentObj) override {
        if (!parentObj) return;
        if (Guard == ReleaseGuard::LevelFoundAndCurrentObj && !currentObj) return;
        if (auto* level = parentObj->get<LevelScript>()) level->CheckToWin();
    }
};

// The draggable-object script of the drop levels: records its own local position at creation
// and, on every release that passes the guard, calls its level's CheckToWin(its node, that
// position), so the level can send the node back there.
template <class LevelScript, ReleaseGuard Guard>
class DropObject : public CheckClick {
public:
    eng::Node* parentObj = nullptr;
    eng::Vec3 defaultPos{0, 0, 0};  // own, local

    void onCreate() override {
        defaultPos = node()->localPosition();
        GetTransformParent(parentObj);
    }

    void HandleEndClick(eng::Node* currentObj) override {
        if (!parentObj) return;
        if (Guard != ReleaseGuard::LevelFound && !currentObj) return;
        if (Guard == ReleaseGuard::LevelFoundAndOwnNode && currentObj->name != node()->name) return;
        if (auto* level = parentObj->get<LevelScript>()) level->CheckToWin(node(), defaultPos);
    }
};
