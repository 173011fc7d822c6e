/*
 * Turns relative content paths into files under a list of root folders and reads them as text or
 * JSON. Every lookup goes through resolve, which checks the path before touching the disk. Parsed
 * templates are kept in a cache and shared between callers. Failures are thrown, as SceneError
 * once JSON is being read.
 */
#include "engine/resources.h"

#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/loader.h"

namespace eng {

namespace fs = std::filesystem;

// Works on the path's parts without touching the disk, so "a/../b" is refused even though it stays
// inside, while "a..b" passes.
static void checkPath(const std::string& path) {
    fs::path p(path);
    if (p.is_absolute()) throw std::runtime_error("resource path must be relative: " + path);
    for (auto& part : p)
        if (part == "..") throw std::runtime_error("resource path may not leave the content folder: " + path);
}

// Earlier roots win, and within a root the name with `ext` added wins: "menu" with ".json" tries
// "menu.json", then "menu", before the next root.
std::string Resources::resolve(const std::string& path, const std::string& ext) const {
    checkPath(path);
    for (auto& r : roots) {
        for (auto cand : {fs::path(r) / (path + ext), fs::path(r) / path})
            if (fs::is_regular_file(cand)) return cand.string();
    }
    throw std::runtime_error("resource not found: " + path);
}

bool Resources::exists(const std::string& path, const std::string& ext) const {
    try { resolve(path, ext); return true; } catch (const std::exception&) { return false; }
}

std::string Resources::loadText(const std::string& path) const { return readFile(resolve(path, ".txt")); }

std::shared_ptr<Template> Resources::loadTemplate(const std::string& path) {
    if (auto it = templates_.find(path); it != templates_.end()) return it->second;
    std::string file = resolve(path, ".json");
    auto doc = parseJsonFile(file);
    auto t = std::make_shared<Template>();
    t->file = file;
    if (doc.contains("root")) t->desc = doc["root"];
    else if (doc.contains("nodes") && doc["nodes"].is_array() && doc["nodes"].size() == 1) t->desc = doc["nodes"][0];
    else throw SceneError(file + ": a template needs one root node (\"root\")");
    // Stored only after success, so a failed load is tried again next time. The key is the path as
    // passed, so "a" and "a.json" are cached separately.
    templates_[path] = t;
    return t;
}

std::string readFile(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + file);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

nlohmann::json parseJsonFile(const std::string& file) {
    std::string text;
    try { text = readFile(file); } catch (const std::exception& e) { throw SceneError(e.what()); }
    try {
        return nlohmann::json::parse(text, nullptr, true, /*ignore_comments=*/true);
    } catch (const nlohmann::json::parse_error& e) {
        throw SceneError(file + ": " + e.what());
    }
}

}  // namespace eng
