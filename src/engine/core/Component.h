#pragma once

#include "engine/core/Object.h"
#include "engine/core/Routine.h"

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

namespace engine {

class CloneMap;
class FieldVisitor;
class Collider2D;
class Collision2D;
class GameObject;
class Scene;
class Transform;

/// Declares what every concrete component needs: its type name and how it is copied when a
/// template is instantiated. Put it first in the class body.
#define ENGINE_COMPONENT(T)                                                                                  \
public:                                                                                                      \
    static constexpr std::string_view StaticTypeName() {                                                     \
        return #T;                                                                                           \
    }                                                                                                        \
    std::string_view TypeName() const override {                                                             \
        return #T;                                                                                           \
    }                                                                                                        \
    std::unique_ptr<::engine::Component> Clone() const override {                                            \
        return std::make_unique<T>(*this);                                                                   \
    }                                                                                                        \
                                                                                                             \
private:

/// A behaviour attached to a game object. The scene calls the lifecycle virtuals below on the main
/// thread, in this order for one component: Awake (when its object is first active in the scene),
/// OnEnable, Start (before its first FixedUpdate or Update), then each frame FixedUpdate (per fixed
/// step), Update and LateUpdate while active and enabled; OnDisable when deactivated or disabled;
/// OnDestroy at the end of the frame in which it (or its object) was destroyed.
class Component : public Object {
public:
    Component() = default;
    /// A copy keeps the enabled flag only; it belongs to no object until attached.
    Component(const Component& other) : Object(other), m_enabled(other.m_enabled) {}
    Component& operator=(const Component&) = delete;
    ~Component() override;

    virtual std::string_view TypeName() const = 0;
    virtual std::unique_ptr<Component> Clone() const = 0;
    /// Lists the serialised fields (see engine/core/Fields.h); templates load and save through it.
    virtual void VisitFields(FieldVisitor& visitor) { (void)visitor; }
    /// After a tree is copied, points references to objects of the source tree at their copies.
    /// By default every reference field listed by VisitFields is remapped.
    virtual void RemapReferences(const CloneMap& map);

    GameObject& gameObject() const { return *m_gameObject; }
    Transform& transform() const;
    const std::string& name() const;
    bool CompareTag(std::string_view tag) const;

    /// The component's own flag; callbacks run only while it and its object are active.
    bool enabled() const { return m_enabled; }
    void SetEnabled(bool enabled);
    /// True between OnEnable and OnDisable.
    bool isActiveAndEnabled() const { return m_enableCalled; }
    /// True once Destroy was called on it or its object (the object still exists until frame end).
    bool IsDestroying() const { return m_destroyRequested; }

    template <class T>
    T* GetComponent() const;

    /// Runs `routine` until its first wait; the scene resumes it later. Stopped when the object is
    /// deactivated or the component destroyed. Refused (logged) while the object is inactive.
    RoutineHandle StartRoutine(Routine routine);
    void StopRoutine(RoutineHandle handle);
    void StopAllRoutines();

protected:
    virtual void Awake() {}
    virtual void OnEnable() {}
    virtual void Start() {}
    virtual void FixedUpdate() {}
    virtual void Update() {}
    virtual void LateUpdate() {}
    virtual void OnDisable() {}
    virtual void OnDestroy() {}

    virtual void OnCollisionEnter2D(const Collision2D& collision) { (void)collision; }
    virtual void OnCollisionExit2D(const Collision2D& collision) { (void)collision; }
    virtual void OnTriggerEnter2D(Collider2D& other) { (void)other; }
    virtual void OnTriggerStay2D(Collider2D& other) { (void)other; }
    virtual void OnTriggerExit2D(Collider2D& other) { (void)other; }

    virtual void OnApplicationPause(bool paused) { (void)paused; }
    virtual void OnApplicationFocus(bool focused) { (void)focused; }
    virtual void OnApplicationQuit() {}

private:
    friend class GameObject;
    friend class Scene;
    friend class ComponentCallbacks;

    GameObject* m_gameObject = nullptr;
    bool m_enabled = true;
    bool m_awoken = false;
    bool m_enableCalled = false;
    bool m_started = false;
    bool m_startQueued = false;
    bool m_destroyRequested = false;
    bool m_destroyed = false;
    std::size_t m_sceneIndex = static_cast<std::size_t>(-1);
};

/// How platform services (physics, the application window) deliver their callbacks.
class ComponentCallbacks {
public:
    static void CollisionEnter(Component& c, const Collision2D& col) { c.OnCollisionEnter2D(col); }
    static void CollisionExit(Component& c, const Collision2D& col) { c.OnCollisionExit2D(col); }
    static void TriggerEnter(Component& c, Collider2D& other) { c.OnTriggerEnter2D(other); }
    static void TriggerStay(Component& c, Collider2D& other) { c.OnTriggerStay2D(other); }
    static void TriggerExit(Component& c, Collider2D& other) { c.OnTriggerExit2D(other); }
};

} // namespace engine
