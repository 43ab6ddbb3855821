#pragma once

#include "engine/core/Clock.h"
#include "engine/core/GameObject.h"
#include "engine/core/Object.h"
#include "engine/core/RoutineScheduler.h"

#include <functional>
#include <memory>
#include <string_view>
#include <typeindex>
#include <unordered_map>
#include <vector>

namespace engine {

class Component;
class Transform;

/// Maps the objects and components of a source tree to their copies while instantiating.
class CloneMap {
public:
    void Add(const Object* source, Object* copy) { m_map[source] = copy; }
    /// The copy of `source`, or `source` itself when it lies outside the copied tree.
    template <class T>
    T* Remap(T* source) const {
        auto it = m_map.find(source);
        return it == m_map.end() ? source : static_cast<T*>(it->second);
    }
    template <class T>
    void Remap(Ref<T>& ref) const {
        ref = Ref<T>(Remap(ref.Get()));
    }

private:
    std::unordered_map<const Object*, Object*> m_map;
};

/// A per-scene service of the platform (physics world, renderer, input, ...), found by type.
class SceneService {
public:
    virtual ~SceneService() = default;
};

/// The world of live objects: owns the root objects, calls the lifecycle callbacks, keeps the
/// routines and the clock, and destroys objects at the end of the frame. One scene is current at
/// a time; game code reaches it through the static helpers. Main thread only.
class Scene {
public:
    /// A new scene; it becomes current when no other scene is.
    Scene();
    /// Sends OnDisable/OnDestroy to every live component, then frees everything.
    ~Scene();
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    static Scene* Current() { return s_current; }
    void MakeCurrent() { s_current = this; }

    Clock& clock() { return m_clock; }
    const Clock& clock() const { return m_clock; }
    RoutineScheduler& routines() { return m_routines; }

    /// Adds a detached tree to the scene under `parent` (null: as a root); its active objects
    /// get Awake and OnEnable. Returns the root.
    GameObject* Adopt(std::unique_ptr<GameObject> root, Transform* parent = nullptr);
    /// Copies `original` (and its tree) into this scene under `parent`, keeping local values.
    GameObject* Instantiate(const GameObject& original, Transform* parent = nullptr);
    /// Copies `original` and places the copy at a world position and rotation.
    GameObject* Instantiate(const GameObject& original, Vec3 position, Quat rotation,
                            Transform* parent = nullptr);
    /// Copies a tree without adding it to any scene.
    static std::unique_ptr<GameObject> CloneDetached(const GameObject& original);

    /// Marks the object (and its tree) for destruction at the end of the frame.
    void Destroy(GameObject* object);
    /// Marks one component (not a Transform) for destruction at the end of the frame.
    void Destroy(Component* component);

    // Queries over active objects, as game code expects them.
    /// An active object by name, or by a path from a root ("Canvas/Main").
    GameObject* Find(std::string_view nameOrPath) const;
    GameObject* FindWithTag(std::string_view tag) const;
    std::vector<GameObject*> FindGameObjectsWithTag(std::string_view tag) const;
    template <class T>
    T* FindObjectOfType() const;
    template <class T>
    std::vector<T*> FindObjectsOfType() const;
    const std::vector<std::unique_ptr<GameObject>>& roots() const { return m_roots; }

    // The phases of a frame, called by the frame loop in this order.
    void RunPendingStarts();
    void RunFixedUpdate();
    void RunUpdate();
    void RunLateUpdate();
    /// Destroys everything marked, calling OnDisable and OnDestroy first.
    void ProcessDestroyQueue();

    void SendApplicationPause(bool paused);
    void SendApplicationFocus(bool focused);
    void SendApplicationQuit();

    /// Services of the platform layer, one per type, owned by the scene and freed after the objects.
    template <class T>
    T* AddService(std::unique_ptr<T> service);
    template <class T>
    T* GetService() const;

    /// Live components that get callbacks (for tests and benchmarks).
    std::size_t ComponentCount() const { return m_componentCount; }

private:
    friend class GameObject;
    friend class Component;
    friend class Transform;

    void AttachTree(GameObject& root, GameObject* parent);
    void Activate(GameObject& object, bool parentActive);
    void AwakeComponent(Component& c);
    void EnableComponent(Component& c);
    void DisableComponent(Component& c);
    void RegisterComponent(Component& c);
    void DestroyTree(GameObject& object);
    void DestroyComponentNow(Component& c);
    void CompactComponents();
    /// The first active object (depth first, in hierarchy order) for which `match` is true.
    GameObject* FindActive(const std::function<bool(GameObject&)>& match) const;
    template <class F>
    void ForEachActive(F&& f) const;

    static void CloneInto(const GameObject& src, GameObject& dst, CloneMap& map);
    static std::unique_ptr<GameObject> CloneTree(const GameObject& src, CloneMap& map);

    Clock m_clock;
    RoutineScheduler m_routines{m_clock};
    std::unordered_map<std::type_index, std::unique_ptr<SceneService>> m_services;
    std::vector<std::unique_ptr<GameObject>> m_roots;
    std::vector<Component*> m_components;
    std::size_t m_componentCount = 0;
    std::size_t m_holes = 0;
    std::vector<Component*> m_pendingStart;
    std::vector<Ref<GameObject>> m_destroyObjects;
    std::vector<Ref<Component>> m_destroyComponents;

    static inline Scene* s_current = nullptr;
};

template <class T>
T* Scene::FindObjectOfType() const {
    for (Component* c : m_components) {
        if (c && c->gameObject().activeInHierarchy() && !c->m_destroyed) {
            if (auto* t = dynamic_cast<T*>(c)) {
                return t;
            }
        }
    }
    return nullptr;
}

template <class T>
std::vector<T*> Scene::FindObjectsOfType() const {
    std::vector<T*> out;
    for (Component* c : m_components) {
        if (c && c->gameObject().activeInHierarchy() && !c->m_destroyed) {
            if (auto* t = dynamic_cast<T*>(c)) {
                out.push_back(t);
            }
        }
    }
    return out;
}

template <class T>
T* Scene::AddService(std::unique_ptr<T> service) {
    T* raw = service.get();
    m_services[std::type_index(typeid(T))] = std::move(service);
    return raw;
}

template <class T>
T* Scene::GetService() const {
    auto it = m_services.find(std::type_index(typeid(T)));
    return it == m_services.end() ? nullptr : static_cast<T*>(it->second.get());
}

// Game-code helpers on the current scene.

/// Marks an object for destruction at the end of the frame (nothing for null).
void Destroy(GameObject* object);
void Destroy(Component* component);
/// Copies a template or object into the current scene.
GameObject* Instantiate(const GameObject& original, Transform* parent = nullptr);
GameObject* Instantiate(const GameObject& original, Vec3 position, Quat rotation,
                        Transform* parent = nullptr);

} // namespace engine
