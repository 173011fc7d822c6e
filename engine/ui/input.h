#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/math.h"

namespace eng {

// Pointer and touch input. Devices (the window) and scripts (tests, --play) inject
// events; beginFrame() turns the queued events into this frame's state.
// Screen positions are logical screen pixels, origin bottom-left, Y up.
//
// Invariants:
// - A down or up is the last event of its pointer (the mouse, or one touch) in a frame; that
//   pointer's later events wait in the queue for the next frame, in order. So a press is
//   seen where it happened and its release on a later frame, whatever the frame timing.
//   A release that follows moves of its pointer in the same frame also waits a frame, so
//   the held step has seen the pointer where it was let go.
// - A press that a UI widget claimed (claimPointer) is hidden from the scene view
//   (pointerWentDown/Held/WentUp) until its release has been reported; the widgets read
//   the raw view.
class Input {
public:
    struct Touch {
        int id = 0;
        Vec2 position;
        Vec2 deltaPosition;  // movement since the last frame
    };

    // Injection
    void pointerDown(Vec2 screen);
    void pointerMove(Vec2 screen);
    void pointerUp(Vec2 screen);
    // The first touch down also drives the primary pointer, as on a phone.
    void touchDown(int id, Vec2 screen);
    void touchMove(int id, Vec2 screen);
    void touchUp(int id, Vec2 screen);
    void text(const std::string& utf8);

    void beginFrame();

    // The scene's view of the primary pointer: presses a widget took are not in it.
    bool pointerWentDown() const { return wentDown_ && !claimed_; }
    bool pointerHeld() const { return held_ && !claimed_; }
    bool pointerWentUp() const { return wentUp_ && !claimed_; }
    Vec2 pointerPosition() const { return pointer_; }
    // Counts presses; a release belongs to the press whose number was current at its press.
    uint64_t pressNumber() const { return pressNumber_; }

    // The raw view, for widgets: every press and release.
    bool rawWentDown() const { return wentDown_; }
    bool rawHeld() const { return held_; }
    bool rawWentUp() const { return wentUp_; }
    // A widget took the current press (call on its press frame): the scene does not see
    // it, nor its release.
    void claimPointer() { if (held_) claimed_ = true; }
    bool pointerClaimed() const { return claimed_; }

    int touchCount() const { return static_cast<int>(touches_.size()); }
    const Touch& touch(int i) const { return touches_[i]; }
    const std::vector<Touch>& touches() const { return touches_; }
    // Text typed this frame.
    const std::string& typedText() const { return typed_; }
    // True while the pointer is down (at the end of the last applied event).
    bool pointerIsDown() const { return down_; }
    // Events still waiting for a later frame.
    bool hasQueuedEvents() const { return !queue_.empty(); }

private:
    enum class Kind { Down, Move, Up, TouchDown, TouchMove, TouchUp, Text };
    struct Event { Kind kind; int id; Vec2 pos; std::string text; };
    std::vector<Event> queue_;

    bool down_ = false;
    bool wentDown_ = false, wentUp_ = false, held_ = false;
    bool claimed_ = false;
    uint64_t pressNumber_ = 0;
    Vec2 pointer_;
    int primaryTouch_ = -1;
    struct LiveTouch { int id; Vec2 pos; Vec2 lastFramePos; };
    std::vector<LiveTouch> live_;
    std::vector<Touch> touches_;
    std::string typed_;
};

}  // namespace eng
