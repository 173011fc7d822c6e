/*
 * Turns one frame's pointer and text state into widget actions. UiSystem::update hit-tests a new
 * press, remembers the button under it, moves the focus and claims the press; a later frame's
 * release decides whether that button clicks. Typed text then goes to the focused field. Hit
 * testing walks nodes in draw order and keeps the last match, which is the topmost.
 * Input::beginFrame must have run first, since its results are what update reads.
 */
#include "engine/ui/ui.h"

#include <algorithm>
#include <cmath>

#include "engine/core/scene.h"

namespace eng {

void UiRect::screenRect(Vec2& mn, Vec2& mx) const {
    Vec3 c = node()->position();
    Vec3 s = node()->lossyScale();
    // The absolute scale keeps mn below mx on a mirrored node: width 100 at scale -2 and x 300
    // spans 200 to 400.
    float hw = width * std::fabs(s.x) * 0.5f, hh = height * std::fabs(s.y) * 0.5f;
    mn = {c.x - hw, c.y - hh};
    mx = {c.x + hw, c.y + hh};
}

bool UiRect::contains(Vec2 p) const {
    Vec2 mn, mx;
    screenRect(mn, mx);
    return p.x >= mn.x && p.x <= mx.x && p.y >= mn.y && p.y <= mx.y;
}

void InputField::hashLook(LookHash& h) const {
    h.add(text);
    h.add(placeholder);
    h.add(focused);
    // On for the first half of each second; left out without focus, so an idle field's hash does
    // not change with time.
    if (focused) h.add(std::fmod(node()->scene().time.now, 1.0) < 0.5);
}

void Button::click() {
    auto copy = actions_;
    for (auto& a : copy) a();
}

// Canvases in draw order: by sorting order, then tree order.
static std::vector<Node*> canvasesInDrawOrder(Scene& scene) {
    std::vector<std::pair<int, Node*>> found;
    for (Node* r : scene.roots())
        r->visitMutable([&](Node& n) {
            if (auto* c = n.get<Canvas>()) found.push_back({c->sortingOrder, &n});
        });
    // Stable, because the comparison sees only sortingOrder: equal canvases must stay in tree
    // order.
    std::stable_sort(found.begin(), found.end(), [](auto& a, auto& b) { return a.first < b.first; });
    std::vector<Node*> out;
    for (auto& f : found) out.push_back(f.second);
    return out;
}

Component* UiSystem::hitTest(Scene& scene, Vec2 p) const {
    Component* top = nullptr;
    std::function<void(Node*)> walk = [&](Node* n) {
        if (!n->activeSelf()) return;
        if (auto* r = n->get<UiRect>(); r && r->contains(p)) {
            // A disabled component falls through to the next kind on the same node.
            if (auto* b = n->get<Button>(); b && b->enabled()) top = b;
            else if (auto* f = n->get<InputField>(); f && f->enabled()) top = f;
            else if (auto* img = n->get<UiImage>(); img && img->enabled() && img->raycastTarget) top = img;
        }
        // Children are tried even when the point misses their parent, and after it, so a child's
        // match wins.
        for (Node* c : n->children()) walk(c);
    };
    for (Node* canvas : canvasesInDrawOrder(scene))
        if (canvas->activeInHierarchy()) walk(canvas);
    return top;
}

void UiSystem::focus(InputField* field) {
    // Without this, refocusing the same field would call onTextInputWanted again.
    if (focused_ == field) return;
    if (focused_) focused_->focused = false;
    focused_ = field;
    if (focused_) focused_->focused = true;
    if (onTextInputWanted) onTextInputWanted(focused_ != nullptr);
}

// Drops trailing continuation bytes up to and including the lead byte: "é" (C3 A9) goes in one
// call. Empty text stays empty.
static void popUtf8(std::string& s) {
    while (!s.empty()) {
        unsigned char c = static_cast<unsigned char>(s.back());
        s.pop_back();
        if ((c & 0xC0) != 0x80) break;
    }
}

static bool isContinuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

static int characterCount(const std::string& s) {
    int n = 0;
    for (char c : s) n += !isContinuation(c);
    return n;
}

std::string pastableText(const std::string& clipboard) {
    std::string out;
    out.reserve(clipboard.size());
    for (char c : clipboard) {
        unsigned char u = static_cast<unsigned char>(c);
        // Bytes from 0x80 up pass, so multi-byte characters survive: "a\té\n" becomes "aé".
        if (u < 0x20 || u == 0x7F) continue;
        out += c;
    }
    return out;
}

void UiSystem::update(Scene& scene) {
    Input& in = scene.input;
    if (focused_ && !focused_->node()->activeInHierarchy()) focus(nullptr);
    // The pressed button is still under the pointer and may act.
    auto stillOn = [&](Button* b) {
        // Tested afresh, so a panel now covering the button, or a button switched off during the
        // press, stops the click.
        return hitTest(scene, in.pointerPosition()) == b && b->interactable && b->node()->activeInHierarchy();
    };
    if (in.rawWentDown()) {
        Component* hit = hitTest(scene, in.pointerPosition());
        auto* b = dynamic_cast<Button*>(hit);
        // A button that is not interactable still takes the press, but nothing is remembered to
        // click.
        pressed_ = (b && b->interactable) ? b : nullptr;
        if (pressed_) pressed_->pressedLook = true;
        // The cast is null for anything but a field, so pressing elsewhere drops the focus.
        focus(dynamic_cast<InputField*>(hit));
        // What a widget (or a panel that blocks presses) took is not the scene's.
        if (hit) in.claimPointer();
        if (pressed_ && pressed_->repeatWhileHeld) pressed_->click();
    } else if (pressed_ && pressed_->repeatWhileHeld && in.rawHeld() && stillOn(pressed_)) {
        // Slid off, it pauses; back on, it goes on.
        pressed_->click();
    }
    if (in.rawWentUp() && pressed_) {
        Button* b = pressed_;
        // Cleared before click(), so the actions run with no press pending.
        pressed_ = nullptr;
        b->pressedLook = false;
        if (!b->repeatWhileHeld && stillOn(b)) b->click();
    }
    if (focused_ && !in.typedText().empty()) {
        InputField* f = focused_;
        const std::string& typed = in.typedText();
        for (size_t i = 0; i < typed.size();) {
            char ch = typed[i];
            if (ch == '\b') { popUtf8(f->text); ++i; continue; }
            if (ch == '\n' || ch == '\r') {
                ++i;
                if (f->onEndEdit) f->onEndEdit(f->text);
                // Ending the edit may have hidden the field (its level won): the rest is not its.
                if (!f->node()->activeInHierarchy()) {
                    focus(nullptr);
                    return;
                }
                continue;
            }
            // A whole character at a time, so the limit never cuts one in half.
            size_t end = i + 1;
            while (end < typed.size() && isContinuation(typed[end])) ++end;
            // Counted again for each character: with limit 3 and "ab", typing "cd" adds c and
            // skips d.
            if (f->characterLimit <= 0 || characterCount(f->text) < f->characterLimit) f->text.append(typed, i, end - i);
            i = end;
        }
        if (f->onValueChanged) f->onValueChanged(f->text);
    }
}

ENG_REGISTER(Canvas);
ENG_REGISTER(UiRect);
ENG_REGISTER(UiImage);
ENG_REGISTER(Text);
ENG_REGISTER(Button);
ENG_REGISTER(InputField);

}  // namespace eng
