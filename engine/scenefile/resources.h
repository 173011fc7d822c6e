#pragma once
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace eng {

// A node tree from a scene file, copied into the scene on demand.
struct Template {
    nlohmann::json desc;  // one node
    std::string file;
};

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
