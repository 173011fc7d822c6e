#pragma once
#include <vector>

#include "engine/core/math.h"
#include "engine/core/node.h"
#include "engine/physics/physics.h"
#include "engine/core/reflect.h"

// Base of every level script. A level resets itself when it is disabled or its node
// goes inactive, so the shell restarts a level just by switching it off and on.
class Level : public eng::Behaviour {
public:
    ENG_TYPE_NAME(Level)
    static inline eng::StaticRef<Level> instance;

    int Level_Index = 0;             // row of this level's question and help texts
    eng::Node* dialog = nullptr;     // may be empty
    eng::Node* mousePoint = nullptr; // pointer marker sprite, may be empty
    float timeToGoNextLevel = 1.5f;  // seconds from HandleWin to PlayComplete

    void onCreate() override;
    virtual void ResetLevel();
    virtual void HandleWin(eng::Node* currentObj);
    void PlayComplete();
    void reflect(eng::FieldVisitor& v) override;
    // True from the base HandleWin until the level is next enabled: releases in between
    // are not checked again, so one win shows one tick and hands over once.
    bool HasWon() const { return won_; }
    // A subclass that declares its own enable step calls this one.
    void onEnable() override {
        const bool replay = won_;
        won_ = false;
        if (replay && resetWhenReplayed) ResetLevel();
    }

protected:
    // For a level whose leaving keeps what the player did: a won level still comes back
    // unsolved. Levels are built once, so it would otherwise open on its finished picture.
    bool resetWhenReplayed = false;
    void Vibrate();
    // Shows `mousePoint` under the held pointer and hides it on release.
    void ShowMousePoint();
    // The base disable step: cancels this level's delayed actions. Most levels replace it
    // with one that calls ResetLevel.
    void onDisable() override;

private:
    bool won_ = false;
};

// Base of every draggable-object script: press, drag, drag along X, scale by dragging, release.
class CheckClick : public eng::Behaviour {
public:
    ENG_TYPE_NAME(CheckClick)
    static inline eng::StaticRef<CheckClick> instance;

    bool canMove = false;
    bool canMoveX = false;
    bool canScale = false;
    bool CheckClickScaleFirst = false;
    std::vector<eng::Physics::RayHit> hits;
    bool pressed = false;
    eng::Node* currentObj = nullptr;
    eng::Vec3 oldPosMouse{0, 0, 0};
    float scaleForce = 0.3f;      // scale change per world unit of vertical pointer motion
    float defaultPosY = 0;        // local Y a canMoveX node is held at, world units
    float defaultPosX = 0;        // centre of a canMoveX node's local X range, world units
    float mountXDistance = 1;     // half-width of that range, world units (this script's own, not the node's)

    void onCreate() override;
    void onUpdate() final;  // the pointer step; no script replaces it
    virtual void HandleClick(eng::Node* currentObj) {}
    virtual void HandleEndClick(eng::Node* currentObj) {}
    virtual void HandleFirstClick(eng::Node* currentObj) {}
    // Nearest node carrying a Level, from this node upwards; empty when none is found
    // within 5 seconds' worth of frame times.
    eng::Node* GetTransformParent(eng::Node*& objParent);
    void reflect(eng::FieldVisitor& v) override;

private:
    // The release step, guarded: a release is checked only for a press this script saw
    // begin, and not after its level has won.
    void Release();
    uint64_t pressNumber_ = 0;  // the press this script saw begin; 0 = none
};
