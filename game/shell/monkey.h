#pragma once
#include <cstdint>
#include <functional>
#include <set>
#include <string>

namespace eng { class Runtime; class ScriptHost; }

// The monkey: random fingers on the real game, with its invariants checked after every
// gesture. Everything it does goes through the input queue and is journaled as gesture
// steps, so a failing run replays with --play.
struct MonkeyOptions {
    long events = 1000;
    uint64_t seed = 1;
    // Gestures between two round trips (home, the level again from its button, its solution);
    // one more runs at the end. 0: only at the end.
    int checkEvery = 100;
    // The replay of a failing run is written here (a gesture script).
    std::string failScript = "monkey-failure.json";
    // Launch flags the replay needs besides --play (the ads mode, --offline, the seed).
    std::string replayFlags;
    std::function<void(const std::string&)> say;  // progress and the result; default stdout
};

struct MonkeyResult {
    int exitCode = 0;      // 0 every invariant held, 1 one failed
    long events = 0;       // gestures played
    long failedAt = -1;    // index of the gesture after which the failure showed
    std::string failure;
    std::set<int> levelsVisited;       // level indexes that were live during the run
    std::set<std::string> screens;     // screens that were on top during the run
    int roundTrips = 0;                // home-and-back solution checks, all won
};

MonkeyResult runMonkey(eng::Runtime& rt, eng::ScriptHost& host, const MonkeyOptions& options);
