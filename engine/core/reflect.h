#pragma once
#include <concepts>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// Only a reference to a json value is passed here: the full header is for those who read it.
#include <nlohmann/json_fwd.hpp>

#include "engine/draw/image.h"
#include "engine/core/math.h"
#include "engine/core/node.h"

namespace eng {

struct Sprite;

// Walks the scene values of a component: the loader binds them from a scene file
// and the dump reads them. References to nodes and components are by node name.
class FieldVisitor {
public:
    virtual ~FieldVisitor() = default;
    virtual void field(const char* name, int& v) = 0;
    virtual void field(const char* name, float& v) = 0;
    virtual void field(const char* name, bool& v) = 0;
    virtual void field(const char* name, std::string& v) = 0;
    virtual void field(const char* name, Color& v) = 0;
    virtual void field(const char* name, Vec3& v) = 0;
    virtual void field(const char* name, std::vector<std::string>& v) = 0;
    virtual void field(const char* name, std::vector<float>& v) = 0;
    virtual void field(const char* name, std::shared_ptr<Sprite>& v) = 0;
    virtual void field(const char* name, std::vector<std::shared_ptr<Sprite>>& v) = 0;
    virtual void field(const char* name, Node*& v) = 0;
    virtual void field(const char* name, std::vector<Node*>& v) = 0;
    // A value with a shape of its own (a table of records); the component reads it itself.
    virtual void field(const char* name, nlohmann::json& raw) = 0;

    // A reference to a component of type T on the named node.
    template <class T>
        requires std::derived_from<T, Component>
    void field(const char* name, T*& slot) {
        componentRef(name, [&slot](Node* n) {
            slot = n ? n->get<T>() : nullptr;
            return n == nullptr || slot != nullptr;
        }, [&slot]() -> Node* { return slot ? slot->node() : nullptr; }, typeid(T).name());
    }
    template <class T>
        requires std::derived_from<T, Component>
    void field(const char* name, std::vector<T*>& list) {
        componentListRef(name, [&list](const std::vector<Node*>& nodes) {
            list.clear();
            for (Node* n : nodes) {
                T* c = n ? n->get<T>() : nullptr;
                if (!c) return false;
                list.push_back(c);
            }
            return true;
        }, [&list]() {
            std::vector<Node*> out;
            for (T* c : list) out.push_back(c ? c->node() : nullptr);
            return out;
        }, typeid(T).name());
    }

protected:
    // assign returns false when the node lacks the component.
    virtual void componentRef(const char* name, std::function<bool(Node*)> assign,
                              std::function<Node*()> read, const char* typeName) = 0;
    virtual void componentListRef(const char* name, std::function<bool(const std::vector<Node*>&)> assign,
                                  std::function<std::vector<Node*>()> read, const char* typeName) = 0;
};

// Registry of components by class name, so scene files can name them.
using ComponentFactory = std::function<std::unique_ptr<Component>()>;
void registerComponent(const std::string& name, ComponentFactory factory);
std::unique_ptr<Component> createComponent(const std::string& name);  // nullptr if unknown
std::vector<std::string> registeredComponents();

struct ComponentRegistrar {
    ComponentRegistrar(const char* name, ComponentFactory f) { registerComponent(name, std::move(f)); }
};

}  // namespace eng

// Declares the scene-file name of a component class; put it in the class body.
#define ENG_TYPE_NAME(Class) \
    std::string typeName() const override { return #Class; }

// Registers a component class under its own name; put it in the class's .cpp file.
#define ENG_REGISTER(Class) \
    static ::eng::ComponentRegistrar eng_registrar_##Class(#Class, [] { return std::make_unique<Class>(); })
