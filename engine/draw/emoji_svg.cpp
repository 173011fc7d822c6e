#include "engine/draw/emoji_svg.h"

#include "engine/core/utf8.h"

#if defined(__EMSCRIPTEN__)
#include <emscripten.h>
#else
#include <cairo.h>
#include <librsvg/rsvg.h>
#endif
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <list>
#include <mutex>
#include <set>
#include <sstream>
#include <unordered_map>
#include <vector>

namespace eng {

namespace {

constexpr const char* kSetName = "noto-1.2.9";  // tools/emoji-set.sh installs this version
// Rasterized emoji kept for reuse; past this the least recently used go.
constexpr size_t kCacheBytes = size_t(64) << 20;

bool isDir(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Unused on the web, which has no SVG files to read.
[[maybe_unused]] bool readFile(const std::string& path, std::string& out) {
    std::ifstream f(path, std::ios::binary);
    if (!f) return false;
    std::ostringstream s;
    s << f.rdbuf();
    out = std::move(s).str();
    return true;
}

// One <use .../> element of an SVG text: where it sits and its attributes.
struct UseTag {
    size_t begin, end;  // [begin, end) of the tag text
    std::string href;   // without the '#'; empty when not a local reference
    size_t hrefPos = 0, hrefLen = 0;  // the reference's text after '#'
    std::string id;
    int otherAttrs = 0;
};

std::vector<UseTag> useTags(const std::string& svg) {
    std::vector<UseTag> tags;
    for (size_t at = svg.find("<use"); at != std::string::npos; at = svg.find("<use", at + 4)) {
        size_t p = at + 4;
        if (p >= svg.size() || !std::isspace(uint8_t(svg[p]))) continue;
        UseTag t{at, std::string::npos, {}};
        for (;;) {
            while (p < svg.size() && std::isspace(uint8_t(svg[p]))) ++p;
            if (p >= svg.size()) break;
            if (svg[p] == '/' || svg[p] == '>') {
                t.end = svg.find('>', p);
                break;
            }
            size_t eq = svg.find('=', p);
            if (eq == std::string::npos || eq + 1 >= svg.size()) break;
            char quote = svg[eq + 1];
            if (quote != '"' && quote != '\'') break;
            size_t close = svg.find(quote, eq + 2);
            if (close == std::string::npos) break;
            std::string name = svg.substr(p, eq - p);
            while (!name.empty() && std::isspace(uint8_t(name.back()))) name.pop_back();
            size_t vpos = eq + 2, vlen = close - vpos;
            if ((name == "href" || name == "xlink:href") && vlen > 1 && svg[vpos] == '#') {
                t.href = svg.substr(vpos + 1, vlen - 1);
                t.hrefPos = vpos + 1, t.hrefLen = vlen - 1;
            } else if (name == "id") {
                t.id = svg.substr(vpos, vlen);
            } else {
                ++t.otherAttrs;
            }
            p = close + 1;
        }
        if (t.end == std::string::npos) break;  // cut-off text: leave the rest alone
        t.end += 1;
        tags.push_back(std::move(t));
    }
    return tags;
}

// As the setup script finds it: $HOME, else the user's entry, else here.
std::string home() {
    if (const char* h = std::getenv("HOME"); h && *h) return h;
    if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir) return pw->pw_dir;
    return ".";
}

struct CacheEntry {
    std::string key;
    Image image;
};

// Least recently used first; entries of absent emoji are kept too (empty images), so a miss
// does not touch the disk again.
struct Cache {
    std::mutex mutex;
    std::list<CacheEntry> order;
    std::unordered_map<std::string, std::list<CacheEntry>::iterator> index;
    size_t bytes = 0;
};

Cache& cache() {
    static auto& c = *new Cache;  // never destroyed: other statics may draw while exiting
    return c;
}

#if defined(__EMSCRIPTEN__)
// The page holds the SVGs of the emoji the game shows (tools/emoji_pack.cpp), decoded before
// the game starts (web/pre.js); the browser draws one at the asked size, as librsvg does on
// the desktop. Rows come out top-down and are stored bottom-up.
EM_JS(int, webDrawEmoji, (const char* key, int side, uint8_t* out), {
    return Module.trickboxDrawEmoji ? Module.trickboxDrawEmoji(UTF8ToString(key), side, out) : 0;
});

Image webEmoji(const std::string& key, int side) {
    Image img(side, side);
    if (!webDrawEmoji(key.c_str(), side, img.rgba.data())) return {};
    return img;
}
#endif

}  // namespace

std::string emojiKey(const std::string& utf8) {
    std::vector<uint32_t> cps;
    if (!eng::utf8::decode(utf8, cps)) return {};
    std::string key;
    for (uint32_t cp : cps) {
        if (cp == 0xFE0F) continue;
        char buf[16];
        std::snprintf(buf, sizeof buf, "%s%04x", key.empty() ? "" : "-", unsigned(cp));
        key += buf;
    }
    return key;
}

std::string emojiSetDir() {
#if defined(__EMSCRIPTEN__)
    return "/emoji";  // named only: the art is in the page
#endif
    if (const char* env = std::getenv("TRICKBOX_EMOJI_DIR"); env && *env) return env;
    const char* xdg = std::getenv("XDG_CACHE_HOME");
    std::string base = xdg && xdg[0] == '/' ? std::string(xdg) : home() + "/.cache";
    return base + "/trickbox/emoji/" + kSetName;
}

bool emojiSetInstalled() { return isDir(emojiSetDir()); }

std::string collapseUseChains(const std::string& svg) {
    std::vector<UseTag> tags = useTags(svg);
    std::unordered_map<std::string, std::string> bare;  // id -> what it points at
    for (const UseTag& t : tags)
        if (!t.href.empty() && !t.id.empty() && t.otherAttrs == 0) bare[t.id] = t.href;
    if (bare.empty()) return svg;
    auto chainEnd = [&](std::string id) {
        std::set<std::string> seen;  // a cycle is broken, not followed forever
        for (auto it = bare.find(id); it != bare.end() && seen.insert(id).second; it = bare.find(id)) id = it->second;
        return id;
    };
    std::string out;
    out.reserve(svg.size());
    size_t copied = 0;
    for (const UseTag& t : tags) {
        if (t.href.empty() || !bare.count(t.href)) continue;
        out.append(svg, copied, t.hrefPos - copied);
        out += chainEnd(t.href);
        copied = t.hrefPos + t.hrefLen;
    }
    out.append(svg, copied, std::string::npos);
    return out;
}

#if defined(__EMSCRIPTEN__)
// librsvg does not build for the web; there the browser draws the emoji (webEmoji).
Image rasterizeSvg(const std::string&, int, int) { return {}; }
#else
Image rasterizeSvg(const std::string& svg, int w, int h) {
    if (svg.empty() || w <= 0 || h <= 0) return {};
    GError* err = nullptr;
    RsvgHandle* handle = rsvg_handle_new_from_data(reinterpret_cast<const guint8*>(svg.data()), svg.size(), &err);
    if (!handle) {
        if (err) g_error_free(err);
        return {};
    }
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    Image img;
    if (cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS) {
        cairo_t* cr = cairo_create(surface);
        RsvgRectangle viewport{0, 0, double(w), double(h)};
        bool ok = rsvg_handle_render_document(handle, cr, &viewport, &err);
        cairo_destroy(cr);
        cairo_surface_flush(surface);
        if (ok) {
            // Cairo: premultiplied native-endian ARGB words, rows top-down. Image: straight
            // RGBA bytes, rows bottom-up.
            img = Image(w, h);
            const unsigned char* data = cairo_image_surface_get_data(surface);
            int stride = cairo_image_surface_get_stride(surface);
            for (int y = 0; y < h; ++y) {
                const uint32_t* row = reinterpret_cast<const uint32_t*>(data + size_t(y) * stride);
                uint8_t* dst = &img.rgba[size_t(h - 1 - y) * w * 4];
                for (int x = 0; x < w; ++x, dst += 4) {
                    uint32_t p = row[x];
                    uint32_t a = p >> 24;
                    if (a == 0) continue;
                    auto straight = [a](uint32_t c) { return uint8_t(std::min<uint32_t>(255, (c * 255 + a / 2) / a)); };
                    dst[0] = straight((p >> 16) & 0xFF);
                    dst[1] = straight((p >> 8) & 0xFF);
                    dst[2] = straight(p & 0xFF);
                    dst[3] = uint8_t(a);
                }
            }
        }
    }
    if (err) g_error_free(err);
    cairo_surface_destroy(surface);
    g_object_unref(handle);
    return img;
}
#endif

Image vectorEmoji(const std::string& utf8, int side) {
    if (side <= 0) return {};
    std::string key = emojiKey(utf8);
    if (key.empty()) return {};
    std::string file = emojiSetDir() + "/" + key + ".svg";
    std::string cacheKey = file + "@" + std::to_string(side);
    Cache& c = cache();
    {
        std::lock_guard lock(c.mutex);
        if (auto it = c.index.find(cacheKey); it != c.index.end()) {
            c.order.splice(c.order.end(), c.order, it->second);
            return it->second->image;
        }
    }
    // Drawn outside the lock: two threads may draw the same emoji once each, which is harmless.
    std::string svg;
    Image img;
#if defined(__EMSCRIPTEN__)
    (void)svg;
    img = webEmoji(key, side);
#else
    if (readFile(file, svg)) img = rasterizeSvg(collapseUseChains(svg), side, side);
#endif

    std::lock_guard lock(c.mutex);
    if (c.index.count(cacheKey)) return img;
    c.order.push_back({cacheKey, img});
    c.index[cacheKey] = std::prev(c.order.end());
    c.bytes += img.rgba.size();
    while (c.bytes > kCacheBytes && c.order.size() > 1) {
        c.bytes -= c.order.front().image.rgba.size();
        c.index.erase(c.order.front().key);
        c.order.pop_front();
    }
    return img;
}

}  // namespace eng
