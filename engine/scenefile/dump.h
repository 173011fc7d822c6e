#pragma once
#include <string>

#include <nlohmann/json.hpp>

namespace eng {

class Scene;

// The live scene as JSON, for people and tools: {"frame", "time", "nodes": [...]} with one
// entry per node in tree order: path, name, live (active in the hierarchy), activeSelf,
// world position, bounds (collider, else sprite, in world units; else UI rect, in screen
// pixels), sprite kind and label, text, components, and behaviours with their enabled flag
// and scene values.
nlohmann::json dumpScene(Scene& scene);

// Writes dumpScene to `file`, or to standard output for "-". False (with `error`) on failure.
bool writeSceneDump(Scene& scene, const std::string& file, std::string* error = nullptr);

}  // namespace eng
