// The store's open path: a data folder whose trickbox.db holds any bytes. The store must
// open it (or set it aside and start fresh) and then read and write as usual.
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "engine/platform/store.h"
#include "fuzz/fuzz_util.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::filesystem::path dir = fuzz::scratchDir("store");
    std::error_code ec;
    for (auto& e : std::filesystem::directory_iterator(dir, ec)) std::filesystem::remove_all(e.path(), ec);
    {
        std::ofstream out(dir / "trickbox.db", std::ios::binary);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    eng::Store store(dir.string(), [](const std::string&) {});
    store.getInt("levelReached", 0);
    store.events();
    store.adRevenues();
    store.setInt("levelReached", 7);
    store.addEvent("fuzz", "{}", 1.0);
    // A write that returned must read back, whether the store is on disk or in memory.
    if (store.getInt("levelReached", 0) != 7) __builtin_trap();
    store.save();
    return 0;
}
