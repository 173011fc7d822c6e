#pragma once

namespace eng {

// Game clock in seconds since the scene started. Headless and scripted runs use
// a fixed step so every run of the same input gives the same result.
struct Time {
    double now = 0;            // game clock, seconds
    float deltaTime = 0;       // seconds of the current frame
    int frameCount = 0;
    int targetFrameRate = 60;  // the game sets 90
    double fixedStep = 1.0 / 90.0;
};

}  // namespace eng
