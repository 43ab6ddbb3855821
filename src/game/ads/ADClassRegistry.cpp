/*
 * Keeps two process-wide maps from class name to factory, one for managers and one for units,
 * guarded by a single mutex. Creation copies the factory under the lock and calls it after
 * release, so a factory may itself use the registry without deadlock.
 */
#include "game/ads/ADClassRegistry.h"

#include "game/ads/ADBase.h"
#include "game/ads/ADMgr.h"

#include <map>
#include <mutex>
#include <utility>

namespace OrvelBasic::AD {
namespace {

struct Tables {
    std::mutex lock;
    std::map<std::string, ADClassRegistry::MgrFactory> mgrs;
    std::map<std::string, ADClassRegistry::UnitFactory> units;
};

// Built on first use, so registration from another source file's static initialiser works whatever
// the initialisation order.
Tables& tables() {
    static Tables t;
    return t;
}

} // namespace

void ADClassRegistry::RegisterMgr(const std::string& name, MgrFactory factory) {
    std::lock_guard<std::mutex> g(tables().lock);
    tables().mgrs[name] = std::move(factory);
}

void ADClassRegistry::RegisterUnit(const std::string& name, UnitFactory factory) {
    std::lock_guard<std::mutex> g(tables().lock);
    tables().units[name] = std::move(factory);
}

void ADClassRegistry::Unregister(const std::string& name) {
    std::lock_guard<std::mutex> g(tables().lock);
    // Erasing an unknown name does nothing, so the caller need not know which map holds it.
    tables().mgrs.erase(name);
    tables().units.erase(name);
}

std::unique_ptr<ADMgr> ADClassRegistry::CreateMgr(const std::string& name) {
    MgrFactory f;
    {
        std::lock_guard<std::mutex> g(tables().lock);
        auto it = tables().mgrs.find(name);
        if (it == tables().mgrs.end())
            return nullptr;
        f = it->second;
    }
    // An empty factory can be registered; calling it would throw, so it yields null like an
    // unknown name.
    return f ? f() : nullptr;
}

bool ADClassRegistry::HasUnit(const std::string& name) {
    std::lock_guard<std::mutex> g(tables().lock);
    return tables().units.count(name) != 0;
}

std::unique_ptr<ADBase> ADClassRegistry::CreateUnit(const std::string& name) {
    UnitFactory f;
    {
        std::lock_guard<std::mutex> g(tables().lock);
        auto it = tables().units.find(name);
        if (it == tables().units.end())
            return nullptr;
        f = it->second;
    }
    return f ? f() : nullptr;
}

} // namespace OrvelBasic::AD
