#pragma once
#include <memory>
#include <stdexcept>
#include <string>

#include <nlohmann/json.hpp>

#include "engine/resources.h"

namespace eng {

class Scene;
class Node;
struct Sprite;

// A content error: names the file and the JSON path of the bad value.
class SceneError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Builds the nodes of a scene file under `parent` (nullptr = top of the scene) and binds
// every behaviour's scene values. Throws SceneError with nothing added on bad input.
// The new nodes are not awakened; call Scene::awaken on the returned root.
Node* loadSceneFile(Scene& scene, const std::string& file, Node* parent = nullptr);
Node* loadSceneJson(Scene& scene, const nlohmann::json& doc, const std::string& file, Node* parent = nullptr);
// A copy of a template; awakened at once when it lands live.
Node* instantiate(Scene& scene, const Template& tpl, Node* parent, bool active);

// Sprites from a description ({"emoji": ...}, {"shape": ...}, {"text": ...}, {"image": ...}, {"layers": [...]}).
// `ppu` is pixels per world unit (1 for screen-space widgets).
std::shared_ptr<Sprite> buildSprite(const nlohmann::json& desc, float ppu, const std::string& where,
                                    const Resources* res = nullptr);

}  // namespace eng
