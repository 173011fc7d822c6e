/*
 * Finds content files under the content roots and turns them into text, parsed JSON or shared
 * templates. A request goes through the path check, then the search over the roots, then the read,
 * and for templates also the parse and the cache. Failures of lookup and plain reads come out as
 * std::runtime_error, while JSON and template content faults come out as SceneError, with a line
 * and column for a number out of range.
 */
#include "engine/scenefile/resources.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/scenefile/loader.h"

namespace eng {

namespace fs = std::filesystem;

// Compares whole path parts, so "a/../b" is refused while a file name such as "a..b" passes.
static void checkPath(const std::string& path) {
    fs::path p(path);
    if (p.is_absolute()) throw std::runtime_error("resource path must be relative: " + path);
    for (auto& part : p)
        if (part == "..") throw std::runtime_error("resource path may not leave the content folder: " + path);
}

// Root order wins over the extension: both spellings are tried in one root before the next root is
// looked at, so an earlier root can override a later one.
std::string Resources::resolve(const std::string& path, const std::string& ext) const {
    checkPath(path);
    for (auto& r : roots) {
        for (auto cand : {fs::path(r) / (path + ext), fs::path(r) / path})
            if (fs::is_regular_file(cand)) return cand.string();
    }
    throw std::runtime_error("resource not found: " + path);
}

// A refused path also answers false here, since the exception from the path check is caught too.
bool Resources::exists(const std::string& path, const std::string& ext) const {
    try { resolve(path, ext); return true; } catch (const std::exception&) { return false; }
}

std::string Resources::loadText(const std::string& path) const { return readFile(resolve(path, ".txt")); }

// The cache key is the path as asked for, and later calls get the same shared object, so a change
// to it reaches its other holders. A failed load throws before the entry is stored, so the next
// call tries again.
std::shared_ptr<Template> Resources::loadTemplate(const std::string& path) {
    if (auto it = templates_.find(path); it != templates_.end()) return it->second;
    std::string file = resolve(path, ".json");
    auto doc = parseJsonFile(file);
    auto t = std::make_shared<Template>();
    t->file = file;
    if (doc.contains("root")) t->desc = doc["root"];
    else if (doc.contains("nodes") && doc["nodes"].is_array() && doc["nodes"].size() == 1) t->desc = doc["nodes"][0];
    else throw SceneError(file + ": a template needs one root node (\"root\")");
    templates_[path] = t;
    return t;
}

std::string readFile(const std::string& file) {
    // Binary mode keeps line ends as they are in the file.
    std::ifstream in(file, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + file);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

namespace {

// Byte offset of the first syntax or range fault of a JSON text, as the parser saw it. The
// parser's own message gives a line and column for syntax faults but none for a number out
// of range ("1e999"), so the position is taken from its error callback.
struct FaultPosition : nlohmann::json_sax<nlohmann::json> {
    size_t offset = 0;
    bool null() override { return true; }
    bool boolean(bool) override { return true; }
    bool number_integer(number_integer_t) override { return true; }
    bool number_unsigned(number_unsigned_t) override { return true; }
    bool number_float(number_float_t, const string_t&) override { return true; }
    bool string(string_t&) override { return true; }
    bool binary(binary_t&) override { return true; }
    bool start_object(size_t) override { return true; }
    bool key(string_t&) override { return true; }
    bool end_object() override { return true; }
    bool start_array(size_t) override { return true; }
    bool end_array() override { return true; }
    bool parse_error(size_t position, const std::string& token, const nlohmann::detail::exception&) override {
        // With position 6 and the token "1e999" the offset is 1, just after an opening bracket.
        offset = position >= token.size() ? position - token.size() : 0;  // the start of the token
        return false;
    }
};

std::string lineAndColumn(const std::string& text, size_t offset) {
    offset = std::min(offset, text.size());
    size_t line = 1, column = 1;
    for (size_t i = 0; i < offset; ++i) {
        if (text[i] == '\n') { ++line; column = 1; }
        else ++column;
    }
    return "line " + std::to_string(line) + ", column " + std::to_string(column);
}

}  // namespace

nlohmann::json parseJsonFile(const std::string& file) {
    std::string text;
    try { text = readFile(file); } catch (const std::exception& e) { throw SceneError(e.what()); }
    try {
        return nlohmann::json::parse(text, nullptr, true, /*ignore_comments=*/true);
    } catch (const nlohmann::json::parse_error& e) {
        // parse_error derives from json::exception, so this handler has to come first. Its message
        // already carries the position.
        throw SceneError(file + ": " + e.what());
    } catch (const nlohmann::json::exception& e) {
        // The text is parsed a second time, just to learn where the fault lies.
        FaultPosition where;
        nlohmann::json::sax_parse(text, &where, nlohmann::json::input_format_t::json, true, /*ignore_comments=*/true);
        throw SceneError(file + ": " + lineAndColumn(text, where.offset) + ": " + e.what());
    }
}

}  // namespace eng
