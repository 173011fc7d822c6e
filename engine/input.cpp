/*
 * Turns queued pointer, touch and text events into the input state of one frame. The event methods
 * just append to a queue; beginFrame replays it in order and stops before an event that would
 * press or release the same pointer twice in a frame, leaving the rest for the next call. One
 * finger at a time, the primary touch, also drives the pointer, so mouse and touch share a single
 * pressed state.
 */
#include "engine/input.h"

#include <algorithm>

namespace eng {

void Input::pointerDown(Vec2 p) { queue_.push_back({Kind::Down, 0, p, {}}); }
void Input::pointerMove(Vec2 p) { queue_.push_back({Kind::Move, 0, p, {}}); }
void Input::pointerUp(Vec2 p) { queue_.push_back({Kind::Up, 0, p, {}}); }
void Input::touchDown(int id, Vec2 p) { queue_.push_back({Kind::TouchDown, id, p, {}}); }
void Input::touchMove(int id, Vec2 p) { queue_.push_back({Kind::TouchMove, id, p, {}}); }
void Input::touchUp(int id, Vec2 p) { queue_.push_back({Kind::TouchUp, id, p, {}}); }
void Input::text(const std::string& t) { queue_.push_back({Kind::Text, 0, {}, t}); }

void Input::beginFrame() {
    // A claim lasts until its release has been reported.
    if (wentUp_) claimed_ = false;
    // Cleared after the claim check above, which still needs the previous frame's release.
    wentDown_ = wentUp_ = false;
    typed_.clear();
    // The baseline for this frame's movement, taken before any event moves a touch.
    for (auto& t : live_) t.lastFramePos = t.pos;
    std::vector<int> endedTouches;

    bool pointerMoved = false;          // the primary pointer went down or up this frame
    std::vector<int> touchesMoved;      // touches that began or ended this frame
    auto isLive = [&](int id) {
        return std::any_of(live_.begin(), live_.end(), [&](auto& t) { return t.id == id; });
    };
    auto touchedThisFrame = [&](int id) {
        return std::find(touchesMoved.begin(), touchesMoved.end(), id) != touchesMoved.end();
    };
    // Whether applying `e` now would make a second transition of some pointer this frame.
    auto secondTransition = [&](const Event& e) {
        switch (e.kind) {
            case Kind::Down: return !down_ && pointerMoved;
            case Kind::Up: return down_ && pointerMoved;
            case Kind::TouchDown:
                // A finger has its own transition and, when it would become the primary touch, the
                // pointer's as well; either one can hold it back.
                return touchedThisFrame(e.id) || (primaryTouch_ < 0 && !down_ && pointerMoved);
            case Kind::TouchUp:
                return touchedThisFrame(e.id) || (e.id == primaryTouch_ && down_ && pointerMoved);
            default: return false;
        }
    };

    auto press = [&](Vec2 p) {
        // A press while already down just moves the pointer, without a new press number.
        if (!down_) { down_ = true; wentDown_ = true; pointerMoved = true; ++pressNumber_; }
        pointer_ = p;
    };
    auto release = [&](Vec2 p) {
        if (down_) { down_ = false; wentUp_ = true; pointerMoved = true; }
        pointer_ = p;
    };

    size_t used = 0;
    for (; used < queue_.size(); ++used) {
        const Event& e = queue_[used];
        // Stops rather than skips, so later events keep their order. A queued down, up, down takes
        // three frames, and a tap shorter than a frame is still seen as pressed.
        if (secondTransition(e)) break;
        switch (e.kind) {
            case Kind::Down: press(e.pos); break;
            case Kind::Move: pointer_ = e.pos; break;
            case Kind::Up: release(e.pos); break;
            case Kind::TouchDown: {
                auto it = std::find_if(live_.begin(), live_.end(), [&](auto& t) { return t.id == e.id; });
                if (it == live_.end()) {
                    live_.push_back({e.id, e.pos, e.pos});
                    touchesMoved.push_back(e.id);
                } else {
                    it->pos = e.pos;
                }
                // Fingers already resting do not take over when the primary one lifts; the next
                // touch-down does.
                if (primaryTouch_ < 0) { primaryTouch_ = e.id; press(e.pos); }
                break;
            }
            case Kind::TouchMove:
                for (auto& t : live_)
                    if (t.id == e.id) t.pos = e.pos;
                if (e.id == primaryTouch_) pointer_ = e.pos;
                break;
            case Kind::TouchUp:
                if (isLive(e.id)) touchesMoved.push_back(e.id);
                for (auto& t : live_)
                    if (t.id == e.id) t.pos = e.pos;
                // The touch stays in the live list for now, so its last position can still be
                // reported below.
                endedTouches.push_back(e.id);
                if (e.id == primaryTouch_) { primaryTouch_ = -1; release(e.pos); }
                break;
            case Kind::Text: typed_ += e.text; break;
        }
    }
    queue_.erase(queue_.begin(), queue_.begin() + static_cast<std::ptrdiff_t>(used));
    held_ = down_ || wentDown_;

    // A touch lifted this frame is still reported this frame, as the phone does.
    touches_.clear();
    for (auto& t : live_) touches_.push_back({t.id, t.pos, t.pos - t.lastFramePos});
    std::erase_if(live_, [&](auto& t) {
        return std::find(endedTouches.begin(), endedTouches.end(), t.id) != endedTouches.end();
    });
}

}  // namespace eng
