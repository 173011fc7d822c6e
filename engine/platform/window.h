#pragma once
#include <cstdint>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "engine/core/math.h"

union SDL_Event;
struct SDL_Window;
struct SDL_Renderer;

namespace eng {

class Runtime;
class RenderServer;
class Scene;

// The cost of each frame as CSV, one line a frame: "frame,update_ms,draw_ms,still". update_ms
// includes deciding whether to draw; `still` is 1 for a frame the window does not draw because
// nothing on screen changed (its draw_ms is 0, or, headless, what drawing it anyway cost).
class FrameTimeLog {
public:
    FrameTimeLog() = default;
    ~FrameTimeLog();
    FrameTimeLog(const FrameTimeLog&) = delete;
    FrameTimeLog& operator=(const FrameTimeLog&) = delete;
    bool open(const std::string& path);  // false when the file cannot be written
    void add(int frame, double updateMs, double drawMs, bool still);
    bool close();                        // false when a line could not be written

private:
    std::FILE* file_ = nullptr;
    bool failed_ = false;
};

// Decides whether a frame needs drawing: it does when the scene's look changed since the
// last drawn frame, something runs by itself, input arrived or the picture was lost.
class StillFrames {
public:
    // True when a draw now could differ from the last drawn frame; records it as drawn.
    bool needsDraw(const Scene& scene, uint64_t extra = 0);
    void invalidate() { invalid_ = true; }  // the shown frame is gone (resize, expose)
    void inputArrived() { input_ = true; }

private:
    uint64_t shown_ = 0;
    bool invalid_ = true;
    bool input_ = false;
};

// Why no window can open here, as one line for the player; empty when a display looks
// available (the window may still fail to open: check Window::open).
std::string noDisplayReason();

struct WindowOptions {
    int maxFrames = -1;         // stop after this many updates; -1 = until closed
    double maxSeconds = -1;     // stop after this much game time; -1 = until closed
    std::string screenshot;     // the last frame, written as PNG when the loop ends
    std::string recordFile;     // the session's input, written as a gesture script when the loop ends
    nlohmann::json recordPrefix = nlohmann::json::array();  // steps the recording starts with
    // Escape pressed: true quits. Without a hook Escape quits.
    std::function<bool()> onEscape;
    FrameTimeLog* frameTimes = nullptr;  // a line per update when set
};

// The desktop window: a portrait 9:16 logical screen letterboxed into a resizable, high-DPI
// aware window. Turns mouse, touch and keyboard events into the scene's input and paces
// fixed game updates of 1 / targetFrameRate seconds against the real clock. A frame is drawn
// and presented only when it would differ from the one on screen; between updates the loop
// sleeps, whether or not present waits for vsync.
class Window {
public:
    Window();
    ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    // Initialises SDL video and opens the window, `width` x `height` (0: a portrait window
    // that fits the display); false with error() set when it cannot.
    bool open(const std::string& title = "Trickbox", int width = 0, int height = 0);
    const std::string& error() const { return error_; }
    RenderServer& renderer() { return *render_; }

    // The interactive loop, until the window closes, Escape quits or a limit is reached.
    // Returns the number of updates run.
    // On the web the loop is the browser's (one call a display frame, no sleeping): run starts
    // it and returns 0 at once, and the window and `rt` must live on. The limits, the
    // screenshot and the recording of `options` are for the desktop and are not used there.
    int run(Runtime& rt, const WindowOptions& options);

    // For sessions driven by a gesture script: call after each game update. Reads events
    // (closing the window sets the scene's quitRequested), waits so game time keeps to real
    // time, and draws when a new frame is due and something changed.
    void scriptedFrame(Runtime& rt);

    // Input events the window handles, fed into the scene (public for tests).
    void handle(const SDL_Event& e, Runtime& rt);
    bool closed() const { return closed_; }

private:
    void pump(Runtime& rt);
    void record(const char* kind, float x, float y, int id = -1);
    void connectTextInput(Runtime& rt);
    bool frameChanged(Runtime& rt);  // true = draw now (see StillFrames)
    Vec2 toScreen(float windowX, float windowY) const;

    SDL_Window* window_ = nullptr;
    SDL_Renderer* sdlRenderer_ = nullptr;
    std::unique_ptr<RenderServer> render_;
    std::string error_;
    bool closed_ = false;
    bool vsync_ = false;  // what the driver claims; pacing does not rely on it
    StillFrames still_;
    std::function<bool()> onEscape_;
    std::map<int64_t, int> fingers_;  // SDL finger id -> our touch id
    int nextFinger_ = 1;
    // Recording: events by the number of the update that consumes them.
    bool recording_ = false;
    int updates_ = 0;
    nlohmann::json recorded_ = nlohmann::json::array();
    // Pacing of scripted sessions.
    uint64_t scriptStart_ = 0, lastDraw_ = 0;
    int scriptUpdates_ = 0;
#if defined(__EMSCRIPTEN__)
    static void webFrame(void* window);  // one display frame of the browser's loop
    Runtime* webRuntime_ = nullptr;
    double webLast_ = 0, webPending_ = 0;  // seconds
#endif
};

}  // namespace eng
