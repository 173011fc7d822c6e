// The question and help text: any bytes go through the reader the way LoadMainScene and the
// shell take them (long rows refused first, then the rows split and the fields unquoted).
#include <cstdint>
#include <string>

#include "game/shell/main_ui.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    if (!Mn_Resources_Data::OverlongRows(text).empty()) return 0;
    Mn_Resources_Data::MalformedRows(text);
    size_t total = 0;
    for (const auto& row : Mn_Resources_Data::Split(text)) {
        Mn_Resources_Data::BlankRow(row);
        for (const auto& field : row) {
            std::string plain = Mn_Resources_Data::Unquote(field);
            // Unquoting only ever drops characters.
            if (plain.size() > field.size()) __builtin_trap();
            total += plain.size();
        }
    }
    if (total > text.size()) __builtin_trap();
    return 0;
}
