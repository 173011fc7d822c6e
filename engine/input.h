#pragma once
#include <string>
#include <vector>

#include "engine/math.h"

namespace eng {

// Pointer and touch input. Devices (the window) and scripts (tests, --play) inject
// events; beginFrame() turns the queued events into this frame's state.
// Screen positions are logical screen pixels, origin bottom-left, Y up.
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

    // This frame's state. A press and a release within one frame report went-down
    // and went-up together (held is true for that frame).
    bool pointerWentDown() const { return wentDown_; }
    bool pointerHeld() const { return held_; }
    bool pointerWentUp() const { return wentUp_; }
    Vec2 pointerPosition() const { return pointer_; }
    int touchCount() const { return static_cast<int>(touches_.size()); }
    const Touch& touch(int i) const { return touches_[i]; }
    const std::vector<Touch>& touches() const { return touches_; }
    // Text typed this frame.
    const std::string& typedText() const { return typed_; }
    // True while the pointer is down (at the end of the last applied event).
    bool pointerIsDown() const { return down_; }

private:
    enum class Kind { Down, Move, Up, TouchDown, TouchMove, TouchUp, Text };
    struct Event { Kind kind; int id; Vec2 pos; std::string text; };
    std::vector<Event> queue_;

    bool down_ = false;
    bool wentDown_ = false, wentUp_ = false, held_ = false;
    Vec2 pointer_;
    int primaryTouch_ = -1;
    struct LiveTouch { int id; Vec2 pos; Vec2 lastFramePos; };
    std::vector<LiveTouch> live_;
    std::vector<Touch> touches_;
    std::string typed_;
};

}  // namespace eng
