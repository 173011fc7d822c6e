/*
 * Builds the services from the options, lends them to the scene as plain pointers while keeping
 * ownership, and then loads scenes and steps frames.
 */
#include "engine/core/runtime.h"

#include <cmath>
#include <filesystem>

#include "engine/scenefile/loader.h"

namespace eng {

Runtime::Runtime(RuntimeOptions options, std::unique_ptr<Device> dev)
    : device(std::move(dev)), options_(std::move(options)) {
    scene.log.setEcho(options_.echoLog);
    scene.time.fixedStep = options_.fixedStep;
    scene.random.seed(options_.seed);
    resources.roots = options_.contentRoots;
    if (resources.roots.empty()) resources.roots = {TRICKBOX_CONTENT_DIR};
    // A device passed in by the caller takes precedence over the headless option.
    if (!device) {
        if (options_.headless) device = std::make_unique<HeadlessDevice>(options_.offline);
        else device = std::make_unique<DesktopDevice>(options_.offline);
    }
    std::string dir = options_.dataDir.empty() ? defaultDataDir() : options_.dataDir;
    store = std::make_unique<Store>(dir, [this](const std::string& line) { scene.log.info(line); });
    audio = options_.realAudio ? makeMixerAudio() : makeTrackingAudio();
    scene.audio = audio.get();
    scene.store = store.get();
    scene.device = device.get();
    scene.resources = &resources;
}

Runtime::~Runtime() = default;

Node* Runtime::load(const std::string& pathOrFile) {
    std::string file = pathOrFile;
    // An existing file is used as it stands; anything else is looked up as a resource.
    if (!std::filesystem::is_regular_file(file)) file = resources.resolve(pathOrFile, ".json");
    Node* root = loadSceneFile(scene, file);
    scene.awaken(root);
    return root;
}

void Runtime::step() { scene.step(options_.fixedStep); }
void Runtime::step(double dt) { scene.step(dt); }

void Runtime::runFrames(int frames) {
    for (int i = 0; i < frames && !scene.quitRequested; ++i) step();
}

void Runtime::runSeconds(double seconds) {
    // Rounds up to whole frames. The small subtraction absorbs division error: 1 second at 1/90 is
    // 90 frames, even if the quotient lands just above 90.
    runFrames(static_cast<int>(std::ceil(seconds / options_.fixedStep - 1e-9)));
}

void Runtime::quit() {
    // Runs before the save, so values stored by onApplicationQuit are written too.
    scene.quit();
    store->save();
}

}  // namespace eng
