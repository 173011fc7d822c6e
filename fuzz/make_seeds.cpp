// Writes the fuzzers' seed corpora from the game's own files: make_seeds OUT ROOT...
// Scene files feed the loader, their solutions the script player, the question texts the
// text reader, and a store the game writes feeds the store.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include <nlohmann/json.hpp>

#include "engine/scenefile/resources.h"
#include "engine/platform/store.h"

namespace fs = std::filesystem;
using json = nlohmann::json;

namespace {

int counter = 0;

void put(const fs::path& dir, const std::string& bytes) {
    fs::create_directories(dir);
    std::ofstream(dir / ("seed-" + std::to_string(++counter)), std::ios::binary) << bytes;
}

// Steps for the fuzzers' tiny scene, one of each kind, so every step reader starts covered.
const char* kTinyScripts[] = {
    R"([{"level": 1}, {"tap": "Box"}, {"press": "Ok", "quick": true}, {"expect": "active:Box"}])",
    R"([{"drag": "Box", "to": [1, 1], "seconds": 0.2}, {"stroke": [[0, 0], [1, 1], [2, 0]], "seconds": 0.2}])",
    R"([{"scrub": "Picture", "cover": 0.5, "quick": true}, {"wait": 0.1}, {"expect": "not-won", "within": 0.1}])",
    R"([{"hold": "Box", "seconds": 0.1}, {"hold2": ["Box", "Picture"], "seconds": 0.1}, {"pinch": "out", "frames": 5, "at": "Box"}])",
    R"([{"tap": "Field"}, {"type": "abc\b"}, {"expect": "text:Field=ab"}, {"level": "Tiny"}, {"expect": "inactive:Ok"}])",
    R"([{"raw": [[0, "down", 100, 100], [1, "move", 120, 100], [2, "up", 120, 100], [3, "touchDown", 50, 50, 1], [4, "touchUp", 50, 50, 1], [5, "text", "x"]], "frames": 8, "frameSeconds": 0.02}])",
    R"([{"expect": "won", "within": 0.05}])",
};

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: make_seeds OUT ROOT...\n");
        return 2;
    }
    fs::path out = argv[1];
    fs::remove_all(out);
    for (int i = 2; i < argc; ++i) {
        if (!fs::is_directory(argv[i])) continue;
        for (auto& e : fs::recursive_directory_iterator(argv[i])) {
            if (!e.is_regular_file()) continue;
            std::string ext = e.path().extension().string();
            if (ext == ".txt" && e.path().parent_path().filename() == "FileData") {
                put(out / "questions", eng::readFile(e.path().string()));
            } else if (ext == ".json") {
                std::string text = eng::readFile(e.path().string());
                put(out / "loader", text);
                json doc = json::parse(text, nullptr, false, true);
                if (doc.is_array()) put(out / "script", doc.dump());
                for (const char* key : {"solution", "wrongAttempt"})
                    if (doc.is_object() && doc.contains(key) && doc[key].is_array()) put(out / "script", doc[key].dump());
            }
        }
    }
    for (const char* s : kTinyScripts) put(out / "script", s);

    // A store as the game leaves it, and an empty file.
    fs::path dir = out / "store-dir";
    {
        eng::Store store(dir.string(), [](const std::string&) {});
        store.setInt("levelReached", 4);
        store.setInt("currentPage", 1);
        store.addEvent("level_start", R"({"level": 3})", 12.5);
        store.addAdRevenue({"house_mediation", "USD", "House", "unit", "placement", "INTER", 0.01, 3.0});
        store.save();
    }
    put(out / "store", eng::readFile((dir / "trickbox.db").string()));
    put(out / "store", "");
    fs::remove_all(dir);
    return 0;
}
