/*
 * Keeps one table from component type names to factories, so that a template can turn a name into
 * a new object. Register fills the table; Create looks a name up and calls the factory stored with
 * it. The table has no lock.
 */
#include "engine/assets/ComponentRegistry.h"

#include "engine/core/Log.h"

#include <map>

namespace engine {

namespace {

// The type is kept so that a repeated registration can be told from a name clash.
struct Entry {
    std::type_index type;
    ComponentRegistry::Factory factory;
};

// Built on the first call, so it exists whenever a registration runs; std::less<> lets find take a
// string_view without building a string.
std::map<std::string, Entry, std::less<>>& Table() {
    static std::map<std::string, Entry, std::less<>> table;
    return table;
}

} // namespace

bool ComponentRegistry::Register(std::string_view typeName, std::type_index type, Factory factory) {
    if (typeName.empty() || !factory) {
        Log::Error("a component needs a name and a factory to be registered");
        return false;
    }
    auto& table = Table();
    if (auto it = table.find(typeName); it != table.end()) {
        // The factory stored first stays in place.
        if (it->second.type == type) {
            return true;
        }
        Log::Error("component name " + std::string(typeName) + " is already registered for another class");
        return false;
    }
    table.emplace(std::string(typeName), Entry{type, factory});
    return true;
}

void ComponentRegistry::Unregister(std::string_view typeName) {
    auto& table = Table();
    if (auto it = table.find(typeName); it != table.end()) {
        table.erase(it);
    }
}

std::unique_ptr<Component> ComponentRegistry::Create(std::string_view typeName) {
    auto& table = Table();
    auto it = table.find(typeName);
    return it == table.end() ? nullptr : it->second.factory();
}

bool ComponentRegistry::IsRegistered(std::string_view typeName) {
    return Table().contains(typeName);
}

std::vector<std::string> ComponentRegistry::TypeNames() {
    std::vector<std::string> names;
    for (const auto& [name, entry] : Table()) {
        names.push_back(name);
    }
    return names;
}

} // namespace engine
