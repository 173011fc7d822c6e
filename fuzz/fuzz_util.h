#pragma once
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace fuzz {

// A private scratch folder for this process, on memory where the system has it: the store's
// synchronous writes would otherwise make each run wait on the disk.
inline std::filesystem::path scratchDir(const char* what) {
    std::filesystem::path base = std::filesystem::exists("/dev/shm") ? "/dev/shm" : std::filesystem::temp_directory_path();
    auto dir = base / ("trickbox-fuzz-" + std::string(what) + "-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    static struct Cleanup {
        std::filesystem::path dir;
        ~Cleanup() {
            std::error_code ec;
            std::filesystem::remove_all(dir, ec);
        }
    } cleanup{dir};
    return dir;
}

}  // namespace fuzz
