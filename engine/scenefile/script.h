#pragma once
#include <functional>
#include <string>

#include <nlohmann/json.hpp>

#include "engine/core/math.h"

namespace eng {

class Runtime;
class Node;

// What a gesture script needs from the game beyond the engine: choosing levels and
// watching for the outcomes its expectations name. The game implements it.
class ScriptHost {
public:
    virtual ~ScriptHost() = default;
    // Choose a level through the shell's own level selection. false = no such level.
    virtual bool chooseLevel(int number) = 0;                 // number shown to the player (index + 1)
    virtual bool chooseLevelByClass(const std::string& levelClass) = 0;
    // Root node of the level being played, or nullptr (names resolve here first).
    virtual Node* activeLevel() = 0;
    // Monotonic counters, read before and after a wait.
    virtual int handOvers() const = 0;      // times Handle_Next_Level ran
    virtual int failTicks() const = 0;      // times the wrong-answer sign was shown
    virtual int winTicks() const = 0;       // times the right-answer sign was shown
};

struct ScriptResult {
    int exitCode = 0;        // 0 all expectations held, 1 one failed, 2 bad script
    std::string message;     // the failing step, what was expected and what was seen
    int steps = 0;
};

// Plays a JSON array of gesture steps through the real input path, one fixed frame at a
// time. `host` may be null for plain test scenes (then only {"scene": ...} picks a scene).
// `speed` > 1 slows gestures down for watching (autoplay); `frameHook` runs after every frame
// (the window draws there).
struct ScriptOptions {
    double humanSpeed = 1.0;
    // Taps and strokes queue several events per frame (a click inside one frame, a release
    // behind the last moves), as a fast finger or a slow frame gives them. A step's own
    // "quick" overrides it.
    bool quickInput = false;
    std::function<void()> frameHook;
    std::function<void(const std::string&)> sceneLoader;  // for {"scene": path}
};
ScriptResult playScript(Runtime& rt, ScriptHost* host, const nlohmann::json& steps, const ScriptOptions& opts = {});

}  // namespace eng
