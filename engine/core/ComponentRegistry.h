#pragma once
// Component types by name, so scene files can create them. Each module registers its types
// in one function (engine modules and every game subsystem have a registerComponents()).

#include <functional>
#include <memory>
#include <string>
#include <typeindex>

#include "engine/core/Component.h"

namespace engine::core {

class ComponentRegistry {
public:
    using Factory = std::function<std::unique_ptr<Component>()>;

    template <class T>
    static void add(const std::string& name) {
        addFactory(name, typeid(T), [] { return std::make_unique<T>(); });
    }
    static void addFactory(const std::string& name, std::type_index type, Factory f);
    static std::unique_ptr<Component> create(const std::string& name);  // nullptr if unknown
    static bool has(const std::string& name);
    static const std::string* nameOf(std::type_index type);
};

// Assets (materials and the like) that scene files declare by type.
class AssetRegistry {
public:
    using Factory = std::function<std::unique_ptr<Object>(const Json& data, std::string& error)>;
    static void add(const std::string& type, Factory f);
    static std::unique_ptr<Object> create(const std::string& type, const Json& data, std::string& error);
};

}  // namespace engine::core
