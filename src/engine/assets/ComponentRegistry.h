#pragma once

#include "engine/core/Component.h"

#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <vector>

namespace engine {

/// Registers component class T under its type name: one line per class inside the owning
/// module's registration function, e.g.
///     void RegisterPhysicsComponents() { ENGINE_REGISTER_COMPONENT(Rigidbody2D); ... }
#define ENGINE_REGISTER_COMPONENT(T) ::engine::ComponentRegistry::Register<T>()

/// Creates components by class name for object templates.
///
/// Registration is explicit: every module that defines components offers a function
/// (RegisterPhysicsComponents(), RegisterUiComponents(), the game's RegisterGameComponents(), ...)
/// that the program calls once at start-up, before it loads a template. Self-registering static
/// objects are not used because a linker drops unreferenced object files of a static library, and
/// their registrations with them. Main thread only.
class ComponentRegistry {
public:
    using Factory = std::unique_ptr<Component> (*)();

    /// Registers `typeName`. Registering the same class again is harmless; another class under a
    /// name already taken is refused (false, logged).
    static bool Register(std::string_view typeName, std::type_index type, Factory factory);
    /// Registers T (default-constructible, declared with ENGINE_COMPONENT) under T::StaticTypeName().
    template <class T>
    static bool Register() {
        static_assert(std::is_base_of_v<Component, T>, "only components can be registered");
        static_assert(std::is_default_constructible_v<T>,
                      "a registered component needs a default constructor");
        return Register(T::StaticTypeName(), typeid(T), [] { return std::unique_ptr<Component>(new T()); });
    }
    /// Forgets a name (tests).
    static void Unregister(std::string_view typeName);

    /// A new component of the class registered as `typeName`, or null when there is none.
    static std::unique_ptr<Component> Create(std::string_view typeName);
    static bool IsRegistered(std::string_view typeName);
    /// Every registered name, sorted.
    static std::vector<std::string> TypeNames();
};

} // namespace engine
