#include "engine/ui/input.h"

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
    wentDown_ = wentUp_ = false;
    typed_.clear();
    for (auto& t : live_) t.lastFramePos = t.pos;
    std::vector<int> endedTouches;

    // A transition is the last event of its pointer in a frame: what follows it (a move, the
    // release of a quick click) waits for the next frame, in order, so the press is seen where
    // it happened and its release on a frame of its own; a release also waits for a frame
    // with no moves of its pointer. Other pointers go on.
    bool primaryMoved = false;       // the primary pointer went down or up this frame
    std::vector<int> blocked;        // pointers with a transition this frame (mouse = -1)
    std::vector<int> moved;          // pointers that moved while down this frame
    auto isBlocked = [&](int key) { return std::find(blocked.begin(), blocked.end(), key) != blocked.end(); };
    auto isLive = [&](int id) {
        return std::any_of(live_.begin(), live_.end(), [&](auto& t) { return t.id == id; });
    };

    auto press = [&](Vec2 p) {
        if (!down_) { down_ = true; wentDown_ = true; primaryMoved = true; ++pressNumber_; }
        pointer_ = p;
    };
    auto release = [&](Vec2 p) {
        if (down_) { down_ = false; wentUp_ = true; primaryMoved = true; }
        pointer_ = p;
    };

    std::vector<Event> waiting;
    for (Event& e : queue_) {
        if (e.kind == Kind::Text) { typed_ += e.text; continue; }
        const bool touch = e.kind == Kind::TouchDown || e.kind == Kind::TouchMove || e.kind == Kind::TouchUp;
        const int key = touch ? e.id : -1;
        // Would this event move the primary pointer down or up?
        bool primaryTransition = false;
        if (e.kind == Kind::Down) primaryTransition = !down_;
        else if (e.kind == Kind::Up) primaryTransition = down_;
        else if (e.kind == Kind::TouchDown) primaryTransition = primaryTouch_ < 0 && !down_;
        else if (e.kind == Kind::TouchUp) primaryTransition = e.id == primaryTouch_ && down_;
        // A release after moves of this frame waits, so the held step sees where the pointer went.
        const bool releaseAfterMove = (e.kind == Kind::Up || e.kind == Kind::TouchUp) &&
                                      std::find(moved.begin(), moved.end(), key) != moved.end();
        if (isBlocked(key) || (primaryTransition && primaryMoved) || releaseAfterMove) {
            if (!isBlocked(key)) blocked.push_back(key);
            waiting.push_back(std::move(e));
            continue;
        }
        switch (e.kind) {
            case Kind::Down: press(e.pos); blocked.push_back(key); break;
            case Kind::Move:
                if (down_) moved.push_back(key);
                pointer_ = e.pos;
                break;
            case Kind::Up: release(e.pos); blocked.push_back(key); break;
            case Kind::TouchDown: {
                auto it = std::find_if(live_.begin(), live_.end(), [&](auto& t) { return t.id == e.id; });
                if (it == live_.end()) live_.push_back({e.id, e.pos, e.pos});
                else it->pos = e.pos;
                if (primaryTouch_ < 0) { primaryTouch_ = e.id; press(e.pos); }
                blocked.push_back(key);
                break;
            }
            case Kind::TouchMove:
                if (isLive(e.id)) moved.push_back(key);
                for (auto& t : live_)
                    if (t.id == e.id) t.pos = e.pos;
                if (e.id == primaryTouch_) pointer_ = e.pos;
                break;
            case Kind::TouchUp:
                if (isLive(e.id)) endedTouches.push_back(e.id);
                for (auto& t : live_)
                    if (t.id == e.id) t.pos = e.pos;
                if (e.id == primaryTouch_) { primaryTouch_ = -1; release(e.pos); }
                blocked.push_back(key);
                break;
            case Kind::Text: break;
        }
    }
    queue_ = std::move(waiting);
    held_ = down_ || wentDown_;

    // A touch lifted this frame is still reported this frame, as the phone does.
    touches_.clear();
    for (auto& t : live_) touches_.push_back({t.id, t.pos, t.pos - t.lastFramePos});
    std::erase_if(live_, [&](auto& t) {
        return std::find(endedTouches.begin(), endedTouches.end(), t.id) != endedTouches.end();
    });
}

}  // namespace eng
