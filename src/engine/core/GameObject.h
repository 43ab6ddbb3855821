#pragma once

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Object.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class Scene;
class Transform;

/// A named object of the scene: a tag, a layer (0..31), an active flag, a transform, components
/// and children. Objects in a scene are owned by the scene (roots) or their parent; a detached
/// tree (a loaded template) is owned by whoever holds its root and gets no callbacks.
class GameObject : public Object {
public:
    static constexpr const char* kUntagged = "Untagged";

    /// A new empty object at the root of the current scene (detached when there is none).
    static GameObject* Create(std::string name = "GameObject");
    /// A new object outside any scene, for building templates.
    static std::unique_ptr<GameObject> CreateDetached(std::string name = "GameObject");
    /// A new object outside any scene whose transform is `transform`, a fresh derived transform
    /// (engine::RectTransform builds its objects through this); null gives a plain Transform.
    static std::unique_ptr<GameObject> CreateDetachedWith(std::string name,
                                                          std::unique_ptr<Transform> transform);

    ~GameObject() override;
    GameObject(const GameObject&) = delete;
    GameObject& operator=(const GameObject&) = delete;

    const std::string& name() const { return m_name; }
    void SetName(std::string name) { m_name = std::move(name); }
    const std::string& tag() const { return m_tag; }
    void SetTag(std::string tag) { m_tag = std::move(tag); }
    bool CompareTag(std::string_view tag) const { return m_tag == tag; }
    int layer() const { return m_layer; }
    /// Layers outside 0..31 are refused with an error.
    void SetLayer(int layer);

    /// The object's own flag.
    bool activeSelf() const { return m_activeSelf; }
    /// Active itself, all its parents active, and in a scene.
    bool activeInHierarchy() const { return m_activeInHierarchy; }
    /// Runs Awake/OnEnable or OnDisable down the tree for every object whose state changes.
    void SetActive(bool active);

    Transform& transform() const { return *m_transform; }
    Scene* scene() const { return m_scene; }
    /// True once Destroy was called on it or a parent.
    bool IsDestroying() const { return m_destroyRequested; }

    /// Adds a component; on an active object Awake and OnEnable run before this returns.
    template <class T, class... Args>
    T* AddComponent(Args&&... args) {
        auto c = std::make_unique<T>(std::forward<Args>(args)...);
        T* raw = c.get();
        AttachComponent(std::move(c));
        return raw;
    }
    Component* AttachComponent(std::unique_ptr<Component> component);

    template <class T>
    T* GetComponent() const;
    template <class T>
    std::vector<T*> GetComponents() const;
    /// Searches this object, then its children depth first.
    template <class T>
    T* GetComponentInChildren(bool includeInactive = false) const;
    template <class T>
    std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const;
    /// Searches this object, then its parents.
    template <class T>
    T* GetComponentInParent() const;

    /// Adds `child` (a detached tree) under this object; in a scene it is adopted there.
    GameObject* AddChild(std::unique_ptr<GameObject> child);

    const std::vector<std::unique_ptr<Component>>& components() const { return m_components; }
    const std::vector<std::unique_ptr<GameObject>>& children() const { return m_children; }
    GameObject* parent() const { return m_parent; }

private:
    friend class Scene;
    friend class Transform;

    explicit GameObject(std::string name);
    template <class T>
    void CollectInChildren(std::vector<T*>& out, bool includeInactive, bool firstOnly) const;

    std::string m_name;
    std::string m_tag = kUntagged;
    int m_layer = 0;
    bool m_activeSelf = true;
    bool m_activeInHierarchy = false;
    bool m_destroyRequested = false;
    Scene* m_scene = nullptr;
    GameObject* m_parent = nullptr;
    Transform* m_transform = nullptr;
    std::vector<std::unique_ptr<Component>> m_components;
    std::vector<std::unique_ptr<GameObject>> m_children;
};

template <class T>
T* GameObject::GetComponent() const {
    for (const auto& c : m_components) {
        if (auto* t = dynamic_cast<T*>(c.get()); t && !c->m_destroyed) {
            return t;
        }
    }
    return nullptr;
}

template <class T>
std::vector<T*> GameObject::GetComponents() const {
    std::vector<T*> out;
    for (const auto& c : m_components) {
        if (auto* t = dynamic_cast<T*>(c.get()); t && !c->m_destroyed) {
            out.push_back(t);
        }
    }
    return out;
}

template <class T>
void GameObject::CollectInChildren(std::vector<T*>& out, bool includeInactive, bool firstOnly) const {
    if (!includeInactive && !m_activeInHierarchy) {
        return;
    }
    for (const auto& c : m_components) {
        if (auto* t = dynamic_cast<T*>(c.get()); t && !c->m_destroyed) {
            out.push_back(t);
            if (firstOnly) {
                return;
            }
        }
    }
    for (const auto& child : m_children) {
        child->CollectInChildren(out, includeInactive, firstOnly);
        if (firstOnly && !out.empty()) {
            return;
        }
    }
}

template <class T>
T* GameObject::GetComponentInChildren(bool includeInactive) const {
    std::vector<T*> out;
    CollectInChildren(out, includeInactive, true);
    return out.empty() ? nullptr : out.front();
}

template <class T>
std::vector<T*> GameObject::GetComponentsInChildren(bool includeInactive) const {
    std::vector<T*> out;
    CollectInChildren(out, includeInactive, false);
    return out;
}

template <class T>
T* GameObject::GetComponentInParent() const {
    for (const GameObject* g = this; g; g = g->m_parent) {
        if (T* t = g->GetComponent<T>()) {
            return t;
        }
    }
    return nullptr;
}

template <class T>
T* Component::GetComponent() const {
    return m_gameObject ? m_gameObject->GetComponent<T>() : nullptr;
}

} // namespace engine
