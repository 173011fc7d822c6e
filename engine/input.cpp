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
    wentDown_ = wentUp_ = false;
    typed_.clear();
    for (auto& t : live_) t.lastFramePos = t.pos;
    std::vector<int> endedTouches;

    auto press = [&](Vec2 p) { if (!down_) { down_ = true; wentDown_ = true; } pointer_ = p; };
    auto release = [&](Vec2 p) { if (down_) { down_ = false; wentUp_ = true; } pointer_ = p; };

    for (auto& e : queue_) {
        switch (e.kind) {
            case Kind::Down: press(e.pos); break;
            case Kind::Move: pointer_ = e.pos; break;
            case Kind::Up: release(e.pos); break;
            case Kind::TouchDown: {
                auto it = std::find_if(live_.begin(), live_.end(), [&](auto& t) { return t.id == e.id; });
                if (it == live_.end()) live_.push_back({e.id, e.pos, e.pos});
                else it->pos = e.pos;
                if (primaryTouch_ < 0) { primaryTouch_ = e.id; press(e.pos); }
                break;
            }
            case Kind::TouchMove:
                for (auto& t : live_)
                    if (t.id == e.id) t.pos = e.pos;
                if (e.id == primaryTouch_) pointer_ = e.pos;
                break;
            case Kind::TouchUp:
                for (auto& t : live_)
                    if (t.id == e.id) t.pos = e.pos;
                endedTouches.push_back(e.id);
                if (e.id == primaryTouch_) { primaryTouch_ = -1; release(e.pos); }
                break;
            case Kind::Text: typed_ += e.text; break;
        }
    }
    queue_.clear();
    held_ = down_ || wentDown_;

    // A touch lifted this frame is still reported this frame, as the phone does.
    touches_.clear();
    for (auto& t : live_) touches_.push_back({t.id, t.pos, t.pos - t.lastFramePos});
    std::erase_if(live_, [&](auto& t) {
        return std::find(endedTouches.begin(), endedTouches.end(), t.id) != endedTouches.end();
    });
}

}  // namespace eng
