// Scene files: any bytes, parsed as the game parses them, then built into a fresh scene.
// Bad input must end in a SceneError (or a JSON error), never a crash or a stray exception.
#include <cstdint>
#include <cstdlib>
#include <string>

#include <nlohmann/json.hpp>

#include "engine/draw/art_room.h"
#include "engine/scenefile/loader.h"
#include "engine/scenefile/resources.h"
#include "engine/core/scene.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    nlohmann::json doc = nlohmann::json::parse(data, data + size, nullptr, false, /*ignore_comments=*/true);
    if (doc.is_discarded()) return -1;  // not JSON: the file reader's job, not the loader's
    // Content stays reachable: includes and images resolve as they do in the game.
    static eng::Resources res = [] {
        eng::Resources r;
        r.roots = {TRICKBOX_CONTENT_DIR};
        return r;
    }();
    {
        eng::Scene scene;
        scene.resources = &res;
        scene.log.setEcho(false);
        try {
            eng::loadSceneJson(scene, doc, "fuzz.json");
        } catch (const eng::SceneError&) {
        }
    }
    // Every input brings new art; without this the process grows until the memory limit.
    eng::ArtRoom::shared().forgetUnheldAuthored();
    return 0;
}
