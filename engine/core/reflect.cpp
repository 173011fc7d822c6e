/*
 * Maps component names to the factories that create them.
 */
#include "engine/core/reflect.h"

#include <map>

namespace eng {

// Built on first use, since registrars run during static initialisation, in no fixed order across
// files. Registering a name again replaces its factory.
static std::map<std::string, ComponentFactory>& registry() {
    static std::map<std::string, ComponentFactory> r;
    return r;
}

void registerComponent(const std::string& name, ComponentFactory factory) { registry()[name] = std::move(factory); }

std::unique_ptr<Component> createComponent(const std::string& name) {
    auto it = registry().find(name);
    return it == registry().end() ? nullptr : it->second();
}

std::vector<std::string> registeredComponents() {
    std::vector<std::string> out;
    for (auto& [k, v] : registry()) out.push_back(k);
    return out;
}

}  // namespace eng
