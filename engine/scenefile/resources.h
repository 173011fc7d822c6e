#pragma once
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

// Nearly everything includes this through the runtime; the json parser stays out of it.
#include <nlohmann/json_fwd.hpp>

namespace eng {

struct Template;  // engine/scenefile/loader.h

// Content by resource path ("FileData/QuestionLevel", "TickIcon/TickWin/TickWin"), looked
// up under the content roots in order. Paths are relative; ".." and absolute paths are refused.
class Resources {
public:
    std::vector<std::string> roots;

    // Full file path of a resource, trying `path` + `ext` then `path`; throws if missing.
    std::string resolve(const std::string& path, const std::string& ext) const;
    bool exists(const std::string& path, const std::string& ext) const;
    std::string loadText(const std::string& path) const;  // "<path>.txt"
    std::shared_ptr<Template> loadTemplate(const std::string& path);  // "<path>.json", cached

private:
    std::map<std::string, std::shared_ptr<Template>> templates_;
};

std::string readFile(const std::string& file);  // throws std::runtime_error
nlohmann::json parseJsonFile(const std::string& file);  // comments allowed; throws SceneError

}  // namespace eng
