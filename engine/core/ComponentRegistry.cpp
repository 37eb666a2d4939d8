/*
 * Holds the tables that turn a type name into a new component or asset, and a C++ type back into
 * its registered name. Registration must come before look-up, and nothing locks, so the two must
 * not overlap across threads.
 */
#include "engine/core/ComponentRegistry.h"

#include <map>
#include <unordered_map>

namespace engine::core {
namespace {

struct Registries {
    std::map<std::string, ComponentRegistry::Factory> factories;
    std::unordered_map<std::type_index, std::string> names;
    std::map<std::string, AssetRegistry::Factory> assets;
};

Registries& regs() {
    // Built on first use, so registration works even from static initialisers, in whatever order
    // they run.
    static Registries r;
    return r;
}

}  // namespace

void ComponentRegistry::addFactory(const std::string& name, std::type_index type, Factory f) {
    // Registering a name again replaces its factory.
    regs().factories[name] = std::move(f);
    regs().names[type] = name;
}

std::unique_ptr<Component> ComponentRegistry::create(const std::string& name) {
    auto it = regs().factories.find(name);
    return it == regs().factories.end() ? nullptr : it->second();
}

bool ComponentRegistry::has(const std::string& name) { return regs().factories.count(name) > 0; }

const std::string* ComponentRegistry::nameOf(std::type_index type) {
    auto it = regs().names.find(type);
    // The pointer stays valid as the table grows, because unordered_map does not move its elements
    // when it rehashes.
    return it == regs().names.end() ? nullptr : &it->second;
}

void AssetRegistry::add(const std::string& type, Factory f) { regs().assets[type] = std::move(f); }

std::unique_ptr<Object> AssetRegistry::create(const std::string& type, const Json& data, std::string& error) {
    auto it = regs().assets.find(type);
    if (it == regs().assets.end()) {
        error = "unknown asset type \"" + type + "\"";
        return nullptr;
    }
    return it->second(data, error);
}

}  // namespace engine::core
