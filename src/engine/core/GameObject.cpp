/*
 * Builds objects with their transform, links children and components to them, and hands over to
 * the scene when there is one. An object starts detached with a transform in the first component
 * slot, and m_transform points at that same component. Once m_scene is set, adding children,
 * attaching components and switching the active flag go through the scene, which wakes what needs
 * waking; outside a scene only the links and flags change.
 */
#include "engine/core/GameObject.h"

#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/core/Transform.h"

namespace engine {

GameObject::GameObject(std::string name) : m_name(std::move(name)) {
    auto t = std::make_unique<Transform>();
    t->m_gameObject = this;
    m_transform = t.get();
    m_components.push_back(std::move(t));
}

GameObject::~GameObject() {
    // Children first, then components in reverse order of adding.
    m_children.clear();
    // Popping one by one fixes the order. The transform sits in the first slot, so it goes last
    // and the other components' destructors can still reach it.
    while (!m_components.empty()) {
        m_components.pop_back();
    }
}

GameObject* GameObject::Create(std::string name) {
    auto obj = CreateDetached(std::move(name));
    if (Scene* scene = Scene::Current()) {
        return scene->Adopt(std::move(obj));
    }
    Log::Error("GameObject::Create without a current scene; the object is lost");
    return nullptr;
}

std::unique_ptr<GameObject> GameObject::CreateDetached(std::string name) {
    // The constructor is private, so make_unique cannot call it.
    return std::unique_ptr<GameObject>(new GameObject(std::move(name)));
}

std::unique_ptr<GameObject> GameObject::CreateDetachedWith(std::string name,
                                                           std::unique_ptr<Transform> transform) {
    auto obj = CreateDetached(std::move(name));
    if (!transform) {
        return obj;
    }
    if (transform->m_gameObject) {
        Log::Error("the transform given to " + obj->m_name + " already belongs to another object");
        return obj;
    }
    // The same swap instantiation makes: the default transform goes before anything has seen it.
    transform->m_gameObject = obj.get();
    // Both the pointer and the slot must change, because the next line destroys the default
    // transform.
    obj->m_transform = transform.get();
    obj->m_components.front() = std::move(transform);
    return obj;
}

void GameObject::SetLayer(int layer) {
    if (layer < 0 || layer > 31) {
        Log::Error("layer " + std::to_string(layer) + " is outside 0..31 (object " + m_name + ")");
        return;
    }
    m_layer = layer;
}

void GameObject::SetActive(bool active) {
    if (m_activeSelf == active) {
        return;
    }
    m_activeSelf = active;
    // A detached or dying object just keeps the flag. A root has no parent to hold it back, so it
    // counts as having an active one.
    if (m_scene && !m_destroyRequested) {
        m_scene->Activate(*this, m_parent ? m_parent->m_activeInHierarchy : true);
    }
}

GameObject* GameObject::AddChild(std::unique_ptr<GameObject> child) {
    if (!child) {
        return nullptr;
    }
    if (m_scene) {
        return m_scene->Adopt(std::move(child), m_transform);
    }
    GameObject* raw = child.get();
    raw->m_parent = this;
    m_children.push_back(std::move(child));
    // These calls follow the linking, so whatever they run finds the child already under its
    // parent.
    raw->m_transform->MarkDirty();
    raw->m_transform->OnTransformChanged();
    return raw;
}

Component* GameObject::AttachComponent(std::unique_ptr<Component> component) {
    if (!component) {
        return nullptr;
    }
    if (dynamic_cast<Transform*>(component.get())) {
        Log::Error("a second transform cannot be added to " + m_name);
        return nullptr;
    }
    Component* raw = component.get();
    raw->m_gameObject = this;
    m_components.push_back(std::move(component));
    // The component is owned and listed before it wakes, so its Awake can find it and its object.
    if (m_scene && m_activeInHierarchy) {
        m_scene->AwakeComponent(*raw);
    }
    return raw;
}

} // namespace engine
