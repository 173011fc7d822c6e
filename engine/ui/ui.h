#pragma once
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/draw/image.h"
#include "engine/core/math.h"
#include "engine/core/node.h"
#include "engine/core/reflect.h"

namespace eng {

struct Sprite;

// Marks the root of a screen-space interface. Under a canvas, node positions are
// logical screen pixels (origin bottom-left, Y up) and widgets are drawn over the world.
class Canvas : public Component {
public:
    ENG_TYPE_NAME(Canvas)
    int sortingOrder = 0;
    void reflect(FieldVisitor& v) override { v.field("sortingOrder", sortingOrder); }
    void hashLook(LookHash& h) const override { h.add(sortingOrder); }
};

// Size of a widget in screen pixels, centred on the node's position.
class UiRect : public Component {
public:
    ENG_TYPE_NAME(UiRect)
    float width = 100, height = 100;
    // Screen rectangle (min corner, max corner), scale of the node and its parents applied.
    void screenRect(Vec2& min, Vec2& max) const;
    bool contains(Vec2 screen) const;
    void reflect(FieldVisitor& v) override { v.field("width", width); v.field("height", height); }
    void hashLook(LookHash& h) const override { h.add(width); h.add(height); }
};

// A picture or a plain (rounded) panel. Disabling it hides it while the node stays active.
class UiImage : public Component {
public:
    ENG_TYPE_NAME(UiImage)
    std::shared_ptr<Sprite> sprite;  // drawn fit into the rect; none = a coloured panel
    Color color{1, 1, 1, 1};
    float cornerRadius = 0;          // screen pixels, for panels
    Color outline{0, 0, 0, 0};
    float outlineWidth = 0;
    bool raycastTarget = true;       // blocks presses to widgets under it
    void reflect(FieldVisitor& v) override {
        v.field("sprite", sprite);
        v.field("color", color);
    }
    void hashLook(LookHash& h) const override {
        h.add(sprite.get());
        h.add(color);
        h.add(cornerRadius);
        h.add(outline);
        h.add(outlineWidth);
    }
};

class Text : public Component {
public:
    ENG_TYPE_NAME(Text)
    std::string text;
    float fontSize = 32;  // screen pixels (world units for world-space text)
    Color color{1, 1, 1, 1};
    bool bold = false;
    enum Align { Left, Center, Right } align = Center;
    bool wrap = true;     // wrap to the rect width
    void reflect(FieldVisitor& v) override {
        v.field("text", text);
        v.field("color", color);
        v.field("fontSize", fontSize);
    }
    void hashLook(LookHash& h) const override {
        h.add(text);
        h.add(fontSize);
        h.add(color);
        h.add(bold);
        h.add(static_cast<int>(align));
        h.add(wrap);
    }
};

class Button : public Component {
public:
    ENG_TYPE_NAME(Button)
    bool interactable = true;
    bool pressedLook = false;  // set by the input layer while a press is held on it
    // Clicks on the press and again on every frame the press stays on it, none on the
    // release: a tap is one click, a held button keeps acting (a walk button).
    bool repeatWhileHeld = false;
    void addListener(std::function<void()> action) { actions_.push_back(std::move(action)); }
    void removeAllListeners() { actions_.clear(); }
    int listenerCount() const { return static_cast<int>(actions_.size()); }
    void click();  // runs the press actions (a copy: an action may rebind the button)
    void hashLook(LookHash& h) const override { h.add(interactable); h.add(pressedLook); }

private:
    std::vector<std::function<void()>> actions_;
};

// A one-line text field. Typed text arrives through Input::text: "\b" deletes the last
// character, "\n" ends the edit, anything else is inserted.
class InputField : public Component {
public:
    ENG_TYPE_NAME(InputField)
    std::string text;        // UTF-8
    std::string placeholder;
    int characterLimit = 0;  // characters (not bytes); 0 = none
    bool focused = false;
    std::function<void(const std::string&)> onValueChanged;
    std::function<void(const std::string&)> onEndEdit;
    void reflect(FieldVisitor& v) override {
        v.field("text", text);
        v.field("placeholder", placeholder);
        v.field("characterLimit", characterLimit);
    }
    void hashLook(LookHash& h) const override;  // the caret blinks while focused
};

// Clipboard text as the typed text of a paste: control characters (line breaks, tabs, and the
// backspace and return a field would act on) are dropped, so a paste only ever inserts.
std::string pastableText(const std::string& clipboard);

// Routes pointer presses to buttons and focus to text fields. Owned by the scene.
class UiSystem {
public:
    // Called once per frame after input, before the behaviours.
    void update(class Scene& scene);
    InputField* focusedField() const { return focused_; }
    void focus(InputField* field);
    // Topmost live widget under a screen point that takes presses (button, field or image).
    Component* hitTest(Scene& scene, Vec2 screen) const;
    std::function<void(bool)> onTextInputWanted;  // the window starts/stops text input

private:
    Button* pressed_ = nullptr;
    InputField* focused_ = nullptr;
};

}  // namespace eng
