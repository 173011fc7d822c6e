#pragma once
#include <memory>
#include <string>
#include <vector>

#include "engine/audio/audio.h"
#include "engine/platform/device.h"
#include "engine/scenefile/resources.h"
#include "engine/core/scene.h"
#include "engine/platform/store.h"

namespace eng {

struct RuntimeOptions {
    bool headless = true;
    std::string dataDir;                 // empty = the user's data folder
    bool offline = false;
    uint64_t seed = 1;
    std::vector<std::string> contentRoots;  // empty = the game's content folder
    double fixedStep = 1.0 / 90.0;       // seconds per frame in headless and scripted runs
    bool echoLog = true;
    bool realAudio = false;              // SDL_mixer instead of the silent tracking server
};

// Everything a running game needs: the scene and the services behind it.
class Runtime {
public:
    // Without a device of its own: the headless stand-in for headless runs, else the desktop's.
    explicit Runtime(RuntimeOptions options = {}, std::unique_ptr<Device> device = nullptr);
    ~Runtime();

    Scene scene;
    Resources resources;
    std::unique_ptr<Device> device;
    std::unique_ptr<Store> store;
    std::unique_ptr<AudioServer> audio;
    const RuntimeOptions& options() const { return options_; }
    // The stand-in's records, or null when the device is another kind.
    HeadlessDevice* headlessDevice() { return dynamic_cast<HeadlessDevice*>(device.get()); }

    // Loads a scene file (a resource path or a file path) at the top of the scene and wakes it.
    Node* load(const std::string& pathOrFile);
    void step();                 // one frame of fixedStep
    void step(double dt);
    void runFrames(int frames);
    void runSeconds(double seconds);
    void quit();                 // the application-quit step, then the store is flushed

private:
    RuntimeOptions options_;
};

}  // namespace eng
