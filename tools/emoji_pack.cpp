// trickbox_emoji_pack OUT DIR... — the vector emoji that files under DIR name, as one JSON
// object {"<key>": "<svg text>"} in the file OUT, for the web build.
//
// librsvg does not build for the web; the page has the browser draw these SVGs at the size
// the art room asks for (web/pre.js), which is what the desktop does with librsvg. Every
// sequence of code points that names a file of the set counts (longest first, so a family or
// a flag is one emoji, not its parts); a match inside a comment only costs a little.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/utf8.h"
#include "engine/draw/emoji_svg.h"

namespace fs = std::filesystem;

namespace {

constexpr size_t kLongestSequence = 10;    // code points of the longest emoji in the set

// Malformed text holds no emoji worth packing.
std::vector<uint32_t> codePoints(const std::string& s) {
    std::vector<uint32_t> out;
    if (!eng::utf8::decode(s, out)) out.clear();
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: trickbox_emoji_pack OUT DIR...\n");
        return 2;
    }
    std::string setDir = eng::emojiSetDir();
    std::set<std::string> keys;
    std::error_code ec;
    for (const auto& f : fs::directory_iterator(setDir, ec))
        if (f.path().extension() == ".svg") keys.insert(f.path().stem().string());
    if (keys.empty()) {
        std::fprintf(stderr, "emoji_pack: no vector emoji in %s (tools/emoji-set.sh installs them)\n", setDir.c_str());
        return 1;
    }
    std::set<std::string> wanted;  // as UTF-8
    for (int a = 2; a < argc; ++a) {
        for (const auto& f : fs::recursive_directory_iterator(argv[a], ec)) {
            if (!f.is_regular_file()) continue;
            std::ifstream in(f.path(), std::ios::binary);
            std::stringstream text;
            text << in.rdbuf();
            std::vector<uint32_t> cps = codePoints(text.str());
            for (size_t i = 0; i < cps.size();) {
                size_t taken = 0;
                for (size_t n = std::min(kLongestSequence, cps.size() - i); n > 0 && !taken; --n) {
                    // An ASCII character starts an emoji only as a keycap ("#️⃣", "1️⃣").
                    if (cps[i] < 0x80 && (i + 1 >= cps.size() || (cps[i + 1] != 0xFE0F && cps[i + 1] != 0x20E3))) break;
                    std::vector<uint32_t> seq(cps.begin() + long(i), cps.begin() + long(i + n));
                    if (keys.count(eng::emojiKey(eng::utf8::encode(seq)))) {
                        wanted.insert(eng::utf8::encode(seq));
                        taken = n;
                    }
                }
                i += taken ? taken : 1;
            }
        }
    }
    nlohmann::json pack = nlohmann::json::object();
    for (const std::string& e : wanted) {
        std::string key = eng::emojiKey(e);
        std::ifstream in(setDir + "/" + key + ".svg", std::ios::binary);
        std::stringstream svg;
        svg << in.rdbuf();
        if (!in || svg.str().empty()) {
            std::fprintf(stderr, "emoji_pack: cannot read %s/%s.svg\n", setDir.c_str(), key.c_str());
            return 1;
        }
        pack[key] = svg.str();
    }
    std::ofstream out(argv[1], std::ios::binary);
    out << pack.dump();
    out.close();
    if (!out) {
        std::fprintf(stderr, "emoji_pack: cannot write %s\n", argv[1]);
        return 1;
    }
    std::printf("emoji_pack: %zu emoji into %s\n", wanted.size(), argv[1]);
    return 0;
}
