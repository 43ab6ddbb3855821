#pragma once

#include <functional>
#include <memory>
#include <string>

namespace OrvelBasic::AD {

class ADMgr;
class ADBase;

/// Factories of manager and unit classes by their composed names ("OrvelBasic.AD.ADMgr_Mintegral",
/// "OrvelBasic.AD.ADRewardedVideo_Mintegral"); a network registers its classes once at start-up.
class ADClassRegistry {
public:
    using MgrFactory = std::function<std::unique_ptr<ADMgr>()>;
    using UnitFactory = std::function<std::unique_ptr<ADBase>()>;

    /// Registers (or replaces) a manager class.
    static void RegisterMgr(const std::string& name, MgrFactory factory);
    /// Registers (or replaces) a unit class.
    static void RegisterUnit(const std::string& name, UnitFactory factory);
    /// Removes a class of either registry.
    static void Unregister(const std::string& name);
    /// A new manager of that class, or null when no such class is registered.
    static std::unique_ptr<ADMgr> CreateMgr(const std::string& name);
    /// Whether a unit class of that name is registered.
    static bool HasUnit(const std::string& name);
    /// A new unit of that class, or null when no such class is registered.
    static std::unique_ptr<ADBase> CreateUnit(const std::string& name);
};

} // namespace OrvelBasic::AD
