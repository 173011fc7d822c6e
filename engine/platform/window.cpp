/*
 * Opens an SDL window with a renderer, feeds mouse, touch, key and text events to the scene's
 * input, and steps the runtime at a fixed rate. Two drivers share the same event path: run() paces
 * updates against the real clock, while scriptedFrame() lets an outside caller own the updates.
 * Both draw only when StillFrames sees a reason to, so an unchanged scene costs no rendering.
 * open() has to succeed before either driver is used, because mapping pointers and drawing both go
 * through the renderer it creates.
 */
#include "engine/platform/window.h"

#include <SDL.h>
#if defined(__EMSCRIPTEN__)
#include <emscripten.h>
#endif

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>

#include "engine/draw/render.h"
#include "engine/core/runtime.h"
#include "engine/core/scene.h"

namespace eng {

// An empty result means nothing speaks against opening a window; outside Linux it is the only
// result.
std::string noDisplayReason() {
#if defined(__linux__)
    // A variable that is set but empty counts as unset.
    auto set = [](const char* var) {
        const char* v = std::getenv(var);
        return v && *v;
    };
    // SDL's own offscreen drivers need no display.
    const char* driver = std::getenv("SDL_VIDEODRIVER");
    bool offscreen = driver && (std::strcmp(driver, "dummy") == 0 || std::strcmp(driver, "offscreen") == 0);
    if (!set("DISPLAY") && !set("WAYLAND_DISPLAY") && !offscreen) return "no display found";
#endif
    return "";
}

FrameTimeLog::~FrameTimeLog() { close(); }

// Closes an earlier log first, then clears the failure flag, so a failure from the previous file
// does not mark the new one.
bool FrameTimeLog::open(const std::string& path) {
    close();
    failed_ = false;
    file_ = std::fopen(path.c_str(), "w");
    if (!file_) return false;
    if (std::fputs("frame,update_ms,draw_ms,still\n", file_) < 0) failed_ = true;
    return !failed_;
}

// Without an open file this does nothing. A failed write is remembered and surfaces in the result
// of close(), so callers need not check every row.
void FrameTimeLog::add(int frame, double updateMs, double drawMs, bool still) {
    if (file_ && std::fprintf(file_, "%d,%.3f,%.3f,%d\n", frame, updateMs, drawMs, still ? 1 : 0) < 0) failed_ = true;
}

// Buffered rows may reach the disk only in fclose, so a full disk can show up here for the first
// time. Calling it again is harmless and returns the same result.
bool FrameTimeLog::close() {
    if (file_ && std::fclose(file_) != 0) failed_ = true;
    file_ = nullptr;
    return !failed_;
}

// Answers whether the frame must be drawn and uses up the reasons in doing so: the flags are
// cleared and the new stamp counts as shown. A caller that gets true therefore has to draw, or the
// change stays off the screen until something else changes. `extra` mixes in state that the
// scene's own look does not cover.
bool StillFrames::needsDraw(const Scene& scene, uint64_t extra) {
    SceneLook look = scene.look();
    uint64_t stamp = look.stamp ^ extra;
    bool draw = invalid_ || input_ || look.moving || stamp != shown_;
    invalid_ = input_ = false;
    shown_ = stamp;
    return draw;
}

Window::Window() = default;

// Goes in reverse order of creation: render_ works on the SDL renderer, which belongs to the
// window. A non-null window_ also tells that the video subsystem is still held, since open() gives
// it back itself when no window could be made.
Window::~Window() {
    render_.reset();
    if (sdlRenderer_) SDL_DestroyRenderer(sdlRenderer_);
    if (window_) {
        SDL_DestroyWindow(window_);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }
}

// On false the reason is in error_. If only the renderer failed, the window stays and the
// destructor releases it.
bool Window::open(const std::string& title, int width, int height) {
    // A touch is reported once, as a touch; the mouse never pretends to be a finger.
    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
    SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "linear");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        error_ = SDL_GetError();
        return false;
    }
    // If either size is zero or less, both are replaced by a 9:16 portrait window that fits the
    // display. A usable height of 768 gives h = 708 and w = 398; a usable height of 1040 leaves h
    // at 960 and w at 540.
    int w = width, h = height;
    if (w <= 0 || h <= 0) {
        h = 960;
        SDL_Rect usable;
        if (SDL_GetDisplayUsableBounds(0, &usable) == 0 && usable.h > 0) h = std::min(h, usable.h - 60);
        h = std::max(h, 320);
        w = h * 9 / 16;
    }
    window_ = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w, h,
                               SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (!window_) {
        error_ = SDL_GetError();
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return false;
    }
    // A requested size below 180x320 lowers the minimum too, so the window can keep the size asked
    // for.
    SDL_SetWindowMinimumSize(window_, std::min(w, 180), std::min(h, 320));
    sdlRenderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
    // Without an accelerated renderer, drawing falls back to software, which is requested without
    // vsync.
    if (!sdlRenderer_) sdlRenderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
    if (!sdlRenderer_) {
        error_ = SDL_GetError();
        return false;
    }
    SDL_RendererInfo info;
    // Reads what the renderer really got, since the request for vsync may not have been met.
    if (SDL_GetRendererInfo(sdlRenderer_, &info) == 0) vsync_ = (info.flags & SDL_RENDERER_PRESENTVSYNC) != 0;
    render_ = RenderServer::createForRenderer(sdlRenderer_);
    // SDL starts with text input on; a phone keyboard should only appear for a focused field.
    SDL_StopTextInput();
    return true;
}

// Lets the scene's UI switch SDL text input on and off as fields gain and lose focus.
void Window::connectTextInput(Runtime& rt) {
    rt.scene.ui.onTextInputWanted = [](bool on) {
        if (on) SDL_StartTextInput();
        else SDL_StopTextInput();
#if defined(__EMSCRIPTEN__)
        // SDL raises no phone keyboard in a page: the page's own text box does.
        EM_ASM({ if (Module.trickboxKeyboard) Module.trickboxKeyboard($0); }, on ? 1 : 0);
#endif
    };
    // A field focused before the hook was installed raised no call, so its state is picked up
    // here.
    if (rt.scene.ui.focusedField()) SDL_StartTextInput();
}

// Appends [updates, kind, x, y], with the id as a fifth element unless it is negative. The time of
// an event is the number of updates run before it, not the clock, so it does not depend on how
// fast this machine was.
void Window::record(const char* kind, float x, float y, int id) {
    if (!recording_) return;
    nlohmann::json e = nlohmann::json::array({updates_, kind, x, y});
    if (id >= 0) e.push_back(id);
    recorded_.push_back(std::move(e));
}

// Works in two passes: the first switch only notes that a redraw is due, the second delivers the
// event to the scene.
void Window::handle(const SDL_Event& e, Runtime& rt) {
    Input& in = rt.scene.input;
    switch (e.type) {
        case SDL_MOUSEBUTTONDOWN: case SDL_MOUSEBUTTONUP: case SDL_MOUSEMOTION:
        case SDL_FINGERDOWN: case SDL_FINGERMOTION: case SDL_FINGERUP:
        case SDL_TEXTINPUT: case SDL_KEYDOWN:
            still_.inputArrived();
            break;
        // The window's copy of the frame may be gone or the wrong size.
        case SDL_RENDER_TARGETS_RESET: case SDL_RENDER_DEVICE_RESET:
            still_.invalidate();
            break;
        default: break;
    }
    // SDL reports mouse positions in window coordinates and fingers normalized to the window.
    auto fromLogical = [&](float x, float y) { return toScreen(x, y); };
    // Finger positions run from 0 to 1, so x = 0.5 in a window 540 points wide becomes 270 before
    // the shared mapping.
    auto fromNormalized = [&](float x, float y) {
        int w = 0, h = 0;
        SDL_GetWindowSize(window_, &w, &h);
        return toScreen(x * w, y * h);
    };
    switch (e.type) {
        case SDL_QUIT: closed_ = true; break;
        case SDL_WINDOWEVENT:
            // The events listed below leave the picture as it is; every other window event costs
            // at most one extra draw.
            if (e.window.event == SDL_WINDOWEVENT_CLOSE) closed_ = true;
            else if (e.window.event != SDL_WINDOWEVENT_MOVED && e.window.event != SDL_WINDOWEVENT_ENTER &&
                     e.window.event != SDL_WINDOWEVENT_LEAVE && e.window.event != SDL_WINDOWEVENT_FOCUS_GAINED &&
                     e.window.event != SDL_WINDOWEVENT_FOCUS_LOST && e.window.event != SDL_WINDOWEVENT_TAKE_FOCUS)
                still_.invalidate();  // exposed, resized, shown, restored...
            break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: {
            if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT) break;
            Vec2 p = fromLogical(static_cast<float>(e.button.x), static_cast<float>(e.button.y));
            bool down = e.type == SDL_MOUSEBUTTONDOWN;
            if (down) in.pointerDown(p);
            else in.pointerUp(p);
            record(down ? "down" : "up", p.x, p.y);
            break;
        }
        case SDL_MOUSEMOTION: {
            if (e.motion.which == SDL_TOUCH_MOUSEID) break;
            Vec2 p = fromLogical(static_cast<float>(e.motion.x), static_cast<float>(e.motion.y));
            in.pointerMove(p);
            record("move", p.x, p.y);
            break;
        }
        case SDL_FINGERDOWN: {
            // Each touch gets a fresh number from a counter, so a finger id that SDL uses again is
            // still a new touch to the scene and in the recording.
            int id = nextFinger_++;
            fingers_[e.tfinger.fingerId] = id;
            Vec2 p = fromNormalized(e.tfinger.x, e.tfinger.y);
            in.touchDown(id, p);
            record("touchDown", p.x, p.y, id);
            break;
        }
        case SDL_FINGERMOTION:
        case SDL_FINGERUP: {
            auto it = fingers_.find(e.tfinger.fingerId);
            // A move or lift whose press was not seen here has no number and is dropped.
            if (it == fingers_.end()) break;
            Vec2 p = fromNormalized(e.tfinger.x, e.tfinger.y);
            if (e.type == SDL_FINGERMOTION) {
                in.touchMove(it->second, p);
                record("touchMove", p.x, p.y, it->second);
            } else {
                in.touchUp(it->second, p);
                record("touchUp", p.x, p.y, it->second);
                fingers_.erase(it);
            }
            break;
        }
        case SDL_TEXTINPUT:
            in.text(e.text.text);
            // Text carries a string instead of a position, so it is added directly rather than
            // through record().
            if (recording_) recorded_.push_back({updates_, "text", e.text.text});
            break;
        case SDL_KEYDOWN: {
            SDL_Keycode k = e.key.keysym.sym;
            if (k == SDLK_ESCAPE && !e.key.repeat) {
                // With no handler Escape closes the window; otherwise the handler decides by
                // returning true. Key repeats are ignored, so holding the key asks once.
                if (!onEscape_ || onEscape_()) closed_ = true;
            } else if (SDL_IsTextInputActive() && (k == SDLK_BACKSPACE || k == SDLK_RETURN || k == SDLK_KP_ENTER)) {
                // SDL sends no text event for these keys, so they are passed on as control
                // characters in the same text stream.
                const char* t = k == SDLK_BACKSPACE ? "\b" : "\n";
                in.text(t);
                if (recording_) recorded_.push_back({updates_, "text", t});
            } else if (SDL_IsTextInputActive() && k == SDLK_v && (e.key.keysym.mod & (KMOD_CTRL | KMOD_GUI))) {
                // Paste (Ctrl+V, Cmd+V): the clipboard arrives as typed text.
                char* clip = SDL_GetClipboardText();
                // The text is copied before SDL's buffer is freed; if nothing pastable remains, no
                // input is sent or recorded.
                std::string t = pastableText(clip ? clip : "");
                SDL_free(clip);
                if (!t.empty()) {
                    in.text(t);
                    if (recording_) recorded_.push_back({updates_, "text", t});
                }
            }
            break;
        }
        default: break;
    }
}

// Window coordinates (points on a high-DPI screen) in logical screen pixels, through the
// letterbox the renderer draws.
Vec2 Window::toScreen(float x, float y) const {
    // On a 540x960 window with a 1080x1920 output both factors are 2, so the point (270, 480)
    // becomes output pixel (540, 960) before the letterbox is taken off. If the output size cannot
    // be read, the factors are 1.
    int ww = 0, wh = 0, pw = 0, ph = 0;
    SDL_GetWindowSize(window_, &ww, &wh);
    if (SDL_GetRendererOutputSize(sdlRenderer_, &pw, &ph) != 0 || ww <= 0 || wh <= 0) pw = ww, ph = wh;
    float kx = ww > 0 ? float(pw) / ww : 1, ky = wh > 0 ? float(ph) / wh : 1;
    return render_->frameToScreen(x * kx, y * ky);
}

void Window::pump(Runtime& rt) {
    SDL_Event e;
    while (SDL_PollEvent(&e)) handle(e, rt);
}

#if defined(__EMSCRIPTEN__)
// Returns at once with 0 while the browser goes on calling webFrame, so this window and the
// runtime must outlive the call.
int Window::run(Runtime& rt, const WindowOptions& o) {
    // A page cannot close itself: Escape does nothing, the player leaves by closing the tab.
    onEscape_ = [] { return false; };
    updates_ = 0;
    connectTextInput(rt);
    webRuntime_ = &rt;
    webLast_ = emscripten_get_now() / 1000.0;
    webPending_ = 0;
    // 0 frames a second: the browser's display rate (requestAnimationFrame), which stops in a
    // hidden tab. Not simulating an endless loop keeps the caller's stack as it was.
    emscripten_set_main_loop_arg(&Window::webFrame, this, 0, 0);
    return 0;
}

void Window::webFrame(void* self) {
    Window& w = *static_cast<Window*>(self);
    Runtime& rt = *w.webRuntime_;
    w.pump(rt);
    // A close event does not end the game in a page; only quitRequested does.
    w.closed_ = false;
    if (rt.scene.quitRequested) {
        emscripten_cancel_main_loop();
        rt.quit();
        return;
    }
    // Fixed updates against the real clock as on the desktop; the browser calls again on its
    // next display frame instead of the loop sleeping.
    const double dt = 1.0 / std::max(1, rt.scene.time.targetFrameRate);
    double now = emscripten_get_now() / 1000.0;
    // The backlog is capped at a quarter second. At 60 updates a second that is about 15 updates,
    // of which at most 8 run in this call and the rest in later ones.
    w.webPending_ = std::min(w.webPending_ + (now - w.webLast_), 0.25);
    w.webLast_ = now;
    int ran = 0;
    for (; w.webPending_ >= dt && ran < 8 && !rt.scene.quitRequested; ++ran) {
        rt.step(dt);
        ++w.updates_;
        w.webPending_ -= dt;
    }
    // ran is tested first on purpose: frameChanged() uses up the redraw flags, so input that
    // arrived without an update still counts next time.
    if (ran > 0 && w.frameChanged(rt)) {
        w.render_->draw(rt.scene);
        w.render_->present();
    }
}
#else
// Runs until the window closes, the scene asks to quit or a limit is reached, and returns the
// number of updates made.
int Window::run(Runtime& rt, const WindowOptions& o) {
    onEscape_ = o.onEscape;
    recording_ = !o.recordFile.empty();
    recorded_ = nlohmann::json::array();
    updates_ = 0;
    connectTextInput(rt);
    const double freq = static_cast<double>(SDL_GetPerformanceFrequency());
    uint64_t last = SDL_GetPerformanceCounter();
    double pending = 0, gameTime = 0, firstStep = 0;
    auto limitReached = [&] {
        // A negative limit means none. The small tolerance is there because summed steps can land
        // a hair under the target, which would add one update too many.
        return (o.maxFrames >= 0 && updates_ >= o.maxFrames) || (o.maxSeconds >= 0 && gameTime >= o.maxSeconds - 1e-9);
    };
    auto ms = [&](uint64_t from, uint64_t to) { return static_cast<double>(to - from) * 1000.0 / freq; };
    while (!closed_ && !rt.scene.quitRequested && !limitReached()) {
        pump(rt);
        if (closed_) break;
        const double dt = 1.0 / std::max(1, rt.scene.time.targetFrameRate);
        uint64_t now = SDL_GetPerformanceCounter();
        // A stall (a dragged window, a breakpoint) does not turn into a burst of catch-up updates.
        pending = std::min(pending + (now - last) / freq, 0.25);
        last = now;
        int ran = 0;
        // The limits are checked before each update, so a catch-up burst cannot overshoot
        // maxFrames.
        for (; pending >= dt && ran < 8 && !limitReached() && !rt.scene.quitRequested; ++ran) {
            rt.step(dt);
            if (firstStep == 0) firstStep = dt;
            ++updates_;
            pending -= dt;
            gameTime += dt;
        }
        bool drawn = ran > 0 && frameChanged(rt);
        uint64_t updated = SDL_GetPerformanceCounter();
        if (drawn) {
            render_->draw(rt.scene);
            render_->present();
        }
        uint64_t shown = SDL_GetPerformanceCounter();
        // One row per pass that updated, numbered by its last update. Update time is the average:
        // 3 updates in 6 ms are logged as 2 ms each.
        if (o.frameTimes && ran > 0) o.frameTimes->add(updates_, ms(now, updated) / ran, drawn ? ms(updated, shown) : 0, !drawn);
        // Sleep to the next update whether or not present waited for vsync: a present that
        // returned early leaves the rest of the frame to sleep, a slow one leaves nothing.
        double ahead = dt - (pending + (shown - last) / freq);
        // With a 16.7 ms step, 4 ms pending and 5 ms spent in this pass, 7.7 ms remain and it
        // sleeps 8. Rounding up avoids waking just before the update is due.
        if (ahead > 0) SDL_Delay(static_cast<uint32_t>(std::ceil(ahead * 1000)));
    }
    // The loop may have skipped its last draws, so the final state is drawn once more for the
    // screenshot; it is not presented.
    render_->draw(rt.scene);
    if (!o.screenshot.empty() && !render_->screenshot(o.screenshot))
        std::fprintf(stderr, "trickbox: cannot write the screenshot %s\n", o.screenshot.c_str());
    if (recording_) {
        // One event per line, so a recording can be read and trimmed by hand.
        std::ofstream out(o.recordFile);
        // Writes a JSON array: the prefix steps first, then one object with the update count, the
        // step length and the raw events. That object is written even without events, which is why
        // each prefix step can end in a comma.
        out << "[\n";
        if (o.recordPrefix.is_array())
            for (auto& step : o.recordPrefix) out << " " << step.dump() << ",\n";
        // The step length is that of the first update; if none ran, it comes from the current
        // target rate.
        double dt = firstStep > 0 ? firstStep : 1.0 / std::max(1, rt.scene.time.targetFrameRate);
        out << " {\"frames\": " << updates_ << ", \"frameSeconds\": " << nlohmann::json(dt).dump() << ", \"raw\": [";
        for (size_t i = 0; i < recorded_.size(); ++i) out << (i ? ",\n  " : "\n  ") << recorded_[i].dump();
        out << "\n ]}\n]\n";
        if (!out) std::fprintf(stderr, "trickbox: cannot write the recording %s\n", o.recordFile.c_str());
    }
    return updates_;
}
#endif

// Meant to be called once per scripted update. It handles events, waits until that update is due
// and draws if needed, but does not step the runtime. A closed window is passed on as
// quitRequested.
void Window::scriptedFrame(Runtime& rt) {
    const uint64_t freq = SDL_GetPerformanceFrequency();
    uint64_t now = SDL_GetPerformanceCounter();
    if (scriptUpdates_ == 0) {
        connectTextInput(rt);
        scriptStart_ = now;
    }
    ++scriptUpdates_;
    pump(rt);
    if (closed_) {
        rt.scene.quitRequested = true;
        return;
    }
    // Due times count from the first call, so small sleep errors do not add up: with a step of
    // 0.02 s the third call is due at 0.06 s. A late call does not wait.
    double due = scriptUpdates_ * rt.options().fixedStep;
    double elapsed = static_cast<double>(now - scriptStart_) / freq;
    if (elapsed < due) SDL_Delay(static_cast<uint32_t>((due - elapsed) * 1000));
    now = SDL_GetPerformanceCounter();
    // Draws at most about 60 times a second, however short the step. frameChanged() is asked only
    // once that time has passed, so a change skipped now is still found later.
    if (now - lastDraw_ >= freq / 60 && frameChanged(rt)) {
        render_->draw(rt.scene);
        render_->present();
        lastDraw_ = now;
    }
}

// The background colour belongs to the renderer, not to the scene's look, so it is hashed in here;
// otherwise changing it alone would not cause a draw. As with needsDraw(), a true result must be
// followed by drawing.
bool Window::frameChanged(Runtime& rt) {
    if (render_->outputResized()) still_.invalidate();
    LookHash background;
    background.add(render_->background);
    return still_.needsDraw(rt.scene, background.value());
}

}  // namespace eng
