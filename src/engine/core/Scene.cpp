/*
 * Owns a tree of game objects and drives their components through creation, activation, frame
 * callbacks and destruction. New trees enter through Adopt, which links them before Activate wakes
 * their components; those then join the flat list m_components, which the update passes walk by
 * index. Start is delayed through m_pendingStart, so RunPendingStarts must run before a new
 * component receives updates. Destroy only flags and queues; ProcessDestroyQueue later sends the
 * callbacks and frees memory. Callbacks can re-enter these methods, which is why many flags are
 * set before a callback and several lists are copied before they are walked.
 */
#include "engine/core/Scene.h"

#include "engine/core/Fields.h"
#include "engine/core/Log.h"
#include "engine/core/Transform.h"

#include <algorithm>

namespace engine {

Scene::Scene() {
    if (!s_current) {
        s_current = this;
    }
}

Scene::~Scene() {
    // OnDestroy may create objects; a few rounds give them their callbacks too.
    for (int round = 0; round < 8 && !m_roots.empty(); ++round) {
        std::vector<GameObject*> roots;
        for (auto& root : m_roots) {
            roots.push_back(root.get());
        }
        for (GameObject* root : roots) {
            Destroy(root);
        }
        ProcessDestroyQueue();
    }
    // Whatever OnDestroy still creates in the eighth round is freed here without the callbacks of
    // DestroyTree.
    m_roots.clear();
    if (s_current == this) {
        s_current = nullptr;
    }
}

// ---- Reference remapping -------------------------------------------------------------------

namespace {

/// Points the reference fields of a copied component at the copies of their targets.
class RemapVisitor final : public FieldVisitor {
public:
    explicit RemapVisitor(const CloneMap& map) : m_map(map) {}
    void Value(std::string_view, bool&) override {}
    void Value(std::string_view, std::int64_t&) override {}
    void Value(std::string_view, double&) override {}
    void Value(std::string_view, std::string&) override {}
    void Value(std::string_view, Vec2&) override {}
    void Value(std::string_view, Vec3&) override {}
    void Value(std::string_view, Color&) override {}
    void Value(std::string_view, AnimationCurve&) override {}
    // Only object and component references are rewritten; other values stay as the copy has them.
    void ObjectRef(std::string_view, GameObject*& v) override { v = m_map.Remap(v); }
    void ComponentRef(std::string_view, Component*& v, bool (*)(const Component*),
                      std::string_view) override {
        v = m_map.Remap(v);
    }
    void Asset(std::string_view, AssetSlot&) override {}
    bool BeginList(std::string_view, std::size_t&) override { return true; }
    void EndList() override {}
    bool BeginRecord(std::string_view) override { return true; }
    void EndRecord() override {}

private:
    const CloneMap& m_map;
};

} // namespace

void Component::RemapReferences(const CloneMap& map) {
    RemapVisitor visitor(map);
    VisitFields(visitor);
}

// ---- Adding objects --------------------------------------------------------------------------

void Scene::AttachTree(GameObject& root, GameObject* parent) {
    // Every node needs the scene pointer, since Activate keeps an object inactive unless m_scene
    // is this scene.
    root.m_scene = this;
    root.m_parent = parent;
    for (auto& child : root.m_children) {
        AttachTree(*child, &root);
    }
}

// Takes ownership of a detached tree and returns its root. On failure it returns null, and the
// tree is freed with the unique_ptr.
GameObject* Scene::Adopt(std::unique_ptr<GameObject> root, Transform* parent) {
    if (!root) {
        return nullptr;
    }
    GameObject* parentObject = parent ? &parent->gameObject() : nullptr;
    if (parentObject && parentObject->m_scene != this) {
        Log::Error("cannot add " + root->m_name + " under " + parentObject->m_name + " of another scene");
        return nullptr;
    }
    GameObject* raw = root.get();
    AttachTree(*raw, parentObject);
    if (parentObject) {
        parentObject->m_children.push_back(std::move(root));
    } else {
        m_roots.push_back(std::move(root));
    }
    raw->m_transform->MarkDirty();
    raw->m_transform->OnTransformChanged(); // a layout node follows its new parent
    bool parentActive = parentObject ? parentObject->m_activeInHierarchy : true;
    if (parentObject && parentObject->m_destroyRequested) {
        // A child added to a dying object dies with it.
        raw->m_destroyRequested = true;
    }
    // Comes last, so callbacks such as Awake find the tree fully linked to its scene and parent.
    Activate(*raw, parentActive);
    return raw;
}

// Copies src into a fresh dst recursively and records each copied pair in map. The name comes from
// the constructor, and AttachTree sets the scene pointers later.
void Scene::CloneInto(const GameObject& src, GameObject& dst, CloneMap& map) {
    dst.m_tag = src.m_tag;
    dst.m_layer = src.m_layer;
    dst.m_activeSelf = src.m_activeSelf;
    map.Add(&src, &dst);
    // The copy's transform replaces the default one so derived transforms keep their data.
    auto t = src.m_transform->Clone();
    auto* copyTransform = static_cast<Transform*>(t.get());
    copyTransform->m_gameObject = &dst;
    // Index 0 belongs to the transform, so the copy replaces it there and the loop below starts at
    // 1.
    dst.m_components.front() = std::move(t);
    dst.m_transform = copyTransform;
    map.Add(src.m_transform, copyTransform);
    for (std::size_t i = 1; i < src.m_components.size(); ++i) {
        const Component& c = *src.m_components[i];
        // Destroyed components, and further down children marked for destruction, are left out of
        // the copy.
        if (c.m_destroyed) {
            continue;
        }
        auto copy = c.Clone();
        copy->m_gameObject = &dst;
        map.Add(&c, copy.get());
        dst.m_components.push_back(std::move(copy));
    }
    for (const auto& child : src.m_children) {
        if (child->m_destroyRequested) {
            continue;
        }
        auto copy = std::unique_ptr<GameObject>(new GameObject(child->m_name));
        CloneInto(*child, *copy, map);
        copy->m_parent = &dst;
        dst.m_children.push_back(std::move(copy));
    }
}

std::unique_ptr<GameObject> Scene::CloneTree(const GameObject& src, CloneMap& map) {
    auto copy = std::unique_ptr<GameObject>(new GameObject(src.m_name));
    // Remapping waits until the whole tree is copied, because a reference may point to a node that
    // is copied later.
    CloneInto(src, *copy, map);
    // References between members of the tree now point at the copies.
    std::vector<GameObject*> stack{copy.get()};
    while (!stack.empty()) {
        GameObject* g = stack.back();
        stack.pop_back();
        for (auto& c : g->m_components) {
            c->RemapReferences(map);
        }
        for (auto& child : g->m_children) {
            stack.push_back(child.get());
        }
    }
    return copy;
}

// The copy belongs to the caller and gets no Awake from here, as no scene has adopted it.
std::unique_ptr<GameObject> Scene::CloneDetached(const GameObject& original) {
    CloneMap map;
    return CloneTree(original, map);
}

GameObject* Scene::Instantiate(const GameObject& original, Transform* parent) {
    CloneMap map;
    return Adopt(CloneTree(original, map), parent);
}

GameObject* Scene::Instantiate(const GameObject& original, Vec3 position, Quat rotation, Transform* parent) {
    CloneMap map;
    auto copy = CloneTree(original, map);
    // Placed before adoption so Awake already sees the final pose.
    Transform& t = *copy->m_transform;
    // position and rotation are world values. Under a parent they become local: a parent yaw of 30
    // and a wanted yaw of 90 leave a local yaw of 60.
    if (parent) {
        t.SetLocalPosition(parent->InverseTransformPoint(position));
        t.SetLocalRotation(parent->Rotation().Inverse() * rotation);
    } else {
        t.SetLocalPosition(position);
        t.SetLocalRotation(rotation);
    }
    return Adopt(std::move(copy), parent);
}

// ---- Activation ------------------------------------------------------------------------------

void Scene::RegisterComponent(Component& c) {
    // The stored index lets DestroyComponentNow clear the slot without a search, so
    // CompactComponents must keep it up to date.
    c.m_sceneIndex = m_components.size();
    m_components.push_back(&c);
    ++m_componentCount;
}

void Scene::AwakeComponent(Component& c) {
    if (c.m_awoken || c.m_destroyed) {
        return;
    }
    // Transforms count as awake and started without callbacks here and are not registered, so the
    // update passes skip them.
    if (&c == c.m_gameObject->m_transform) {
        c.m_awoken = true;
        c.m_enableCalled = true;
        c.m_started = true;
        return;
    }
    c.m_awoken = true;
    RegisterComponent(c);
    c.Awake();
    // Awake may have deactivated the object or disabled the component.
    if (c.m_enabled && c.m_gameObject->m_activeInHierarchy && !c.m_destroyed) {
        EnableComponent(c);
    }
}

void Scene::EnableComponent(Component& c) {
    // Repeated calls do nothing, and OnEnable waits until Awake has been called.
    if (c.m_enableCalled || !c.m_awoken) {
        return;
    }
    c.m_enableCalled = true;
    // Start happens once in a component's life; m_startQueued stops a quick disable and enable
    // from queueing it twice.
    if (!c.m_started && !c.m_startQueued) {
        c.m_startQueued = true;
        m_pendingStart.push_back(&c);
    }
    c.OnEnable();
}

void Scene::DisableComponent(Component& c) {
    if (!c.m_enableCalled) {
        return;
    }
    c.m_enableCalled = false;
    if (&c == c.m_gameObject->m_transform) {
        return;
    }
    c.OnDisable();
}

// Brings an object and its subtree in line with the active flags. A child is active only if it and
// its ancestors are, so a branch whose state does not change is left at once: a child with
// m_activeSelf false stays inactive when its parent wakes.
void Scene::Activate(GameObject& object, bool parentActive) {
    bool now = object.m_activeSelf && parentActive && object.m_scene == this;
    if (now == object.m_activeInHierarchy) {
        return;
    }
    object.m_activeInHierarchy = now;
    // Snapshots: callbacks may add or remove components and children.
    std::vector<Component*> comps;
    comps.reserve(object.m_components.size());
    for (auto& c : object.m_components) {
        comps.push_back(c.get());
    }
    if (now) {
        for (Component* c : comps) {
            // A callback switched the object off again; the nested Activate has already dealt with
            // its components.
            if (!object.m_activeInHierarchy) {
                break;
            }
            // Awake runs even on a disabled component, whereas OnEnable needs m_enabled.
            if (!c->m_awoken) {
                AwakeComponent(*c);
            } else if (c->m_enabled) {
                EnableComponent(*c);
            }
        }
    } else {
        for (Component* c : comps) {
            if (object.m_activeInHierarchy) {
                break;
            }
            DisableComponent(*c);
            // Comes after OnDisable, so routines started by that callback are stopped too.
            m_routines.StopAll(c);
        }
    }
    std::vector<GameObject*> children;
    children.reserve(object.m_children.size());
    for (auto& child : object.m_children) {
        children.push_back(child.get());
    }
    for (GameObject* child : children) {
        // A callback may have moved the child elsewhere; it was handled there.
        if (child->m_parent == &object) {
            // Passes the current state, not the one computed above, because a callback may have
            // changed it.
            Activate(*child, object.m_activeInHierarchy);
        }
    }
}

// ---- Frame phases ----------------------------------------------------------------------------

void Scene::RunPendingStarts() {
    // Starts may create components that must also start before the frame's updates.
    while (!m_pendingStart.empty()) {
        std::vector<Component*> batch;
        batch.swap(m_pendingStart);
        for (Component* c : batch) {
            // Cleared first so that a component skipped below can be queued again by
            // EnableComponent.
            c->m_startQueued = false;
            if (c->m_destroyed || c->m_started) {
                continue;
            }
            if (!c->m_enableCalled) {
                // Disabled before it ran: it starts when enabled again.
                continue;
            }
            c->m_started = true;
            c->Start();
        }
    }
}

void Scene::RunFixedUpdate() {
    // n is fixed up front, so components registered by a callback wait for the next pass. Indexing
    // survives growth of the vector, and null slots are destroyed components. CompactComponents
    // must not run during the pass, as n would then reach past the end.
    for (std::size_t i = 0, n = m_components.size(); i < n; ++i) {
        Component* c = m_components[i];
        if (c && c->m_enableCalled && c->m_started) {
            c->FixedUpdate();
        }
    }
}

void Scene::RunUpdate() {
    for (std::size_t i = 0, n = m_components.size(); i < n; ++i) {
        Component* c = m_components[i];
        if (c && c->m_enableCalled && c->m_started) {
            c->Update();
        }
    }
}

void Scene::RunLateUpdate() {
    for (std::size_t i = 0, n = m_components.size(); i < n; ++i) {
        Component* c = m_components[i];
        if (c && c->m_enableCalled && c->m_started) {
            c->LateUpdate();
        }
    }
}

template <class F>
void Scene::ForEachActive(F&& f) const {
    for (std::size_t i = 0, n = m_components.size(); i < n; ++i) {
        Component* c = m_components[i];
        // Asks only for an active object, so disabled components and those still waiting for Start
        // are called too.
        if (c && !c->m_destroyed && c->m_gameObject->m_activeInHierarchy) {
            f(*c);
        }
    }
}

void Scene::SendApplicationPause(bool paused) {
    ForEachActive([&](Component& c) { c.OnApplicationPause(paused); });
}

void Scene::SendApplicationFocus(bool focused) {
    ForEachActive([&](Component& c) { c.OnApplicationFocus(focused); });
}

void Scene::SendApplicationQuit() {
    ForEachActive([&](Component& c) { c.OnApplicationQuit(); });
}

// ---- Destruction -----------------------------------------------------------------------------

void Scene::Destroy(GameObject* object) {
    if (!object || object->m_destroyRequested || object->m_scene != this) {
        return;
    }
    // The whole subtree is marked but only its top is queued; a later Destroy of a descendant is
    // ignored, since it is freed with this object.
    std::vector<GameObject*> stack{object};
    while (!stack.empty()) {
        GameObject* g = stack.back();
        stack.pop_back();
        g->m_destroyRequested = true;
        for (auto& c : g->m_components) {
            c->m_destroyRequested = true;
        }
        for (auto& child : g->m_children) {
            stack.push_back(child.get());
        }
    }
    m_destroyObjects.emplace_back(object);
}

void Scene::Destroy(Component* component) {
    if (!component || component->m_destroyRequested) {
        return;
    }
    if (component == component->m_gameObject->m_transform) {
        Log::Error("a transform cannot be destroyed; destroy its object " + component->m_gameObject->m_name);
        return;
    }
    component->m_destroyRequested = true;
    m_destroyComponents.emplace_back(component);
}

// Runs the end-of-life steps without freeing the component; the caller still has to release it.
void Scene::DestroyComponentNow(Component& c) {
    if (c.m_destroyed) {
        return;
    }
    if (c.m_enableCalled) {
        DisableComponent(c);
    }
    m_routines.StopAll(&c);
    // OnDestroy goes only to components whose Awake was called.
    if (c.m_awoken && &c != c.m_gameObject->m_transform) {
        c.OnDestroy();
    }
    // OnDestroy may have started routines, so they are stopped a second time before the component
    // goes away.
    m_routines.StopAll(&c);
    c.m_destroyed = true;
    if (c.m_startQueued) {
        // The list holds raw pointers, so an entry left behind would dangle.
        std::erase(m_pendingStart, &c);
        c.m_startQueued = false;
    }
    // The comparison rejects components that were never registered. The slot becomes null rather
    // than being erased, so that indexes in a running pass stay valid.
    if (c.m_sceneIndex < m_components.size() && m_components[c.m_sceneIndex] == &c) {
        m_components[c.m_sceneIndex] = nullptr;
        --m_componentCount;
        ++m_holes;
    }
}

void Scene::DestroyTree(GameObject& object) {
    // Disable the whole tree first, then tell every component it is destroyed.
    std::vector<GameObject*> order;
    std::vector<GameObject*> stack{&object};
    while (!stack.empty()) {
        GameObject* g = stack.back();
        stack.pop_back();
        order.push_back(g);
        // Pushing children in reverse makes the stack yield them in hierarchy order, parents
        // first.
        for (auto it = g->m_children.rbegin(); it != g->m_children.rend(); ++it) {
            stack.push_back(it->get());
        }
    }
    for (GameObject* g : order) {
        g->m_activeInHierarchy = false;
        for (auto& c : g->m_components) {
            DisableComponent(*c);
            m_routines.StopAll(c.get());
        }
    }
    for (GameObject* g : order) {
        // The size is read again each time, so components that OnDestroy appends to this list are
        // destroyed as well.
        for (std::size_t i = 0; i < g->m_components.size(); ++i) {
            DestroyComponentNow(*g->m_components[i]);
        }
    }
}

void Scene::ProcessDestroyQueue() {
    // OnDestroy may destroy more: loop until nothing is left.
    while (!m_destroyObjects.empty() || !m_destroyComponents.empty()) {
        std::vector<Ref<Component>> comps;
        // Swapped out so that callbacks can append to the member queue while this batch is walked.
        comps.swap(m_destroyComponents);
        for (auto& ref : comps) {
            Component* c = ref.Get();
            if (!c || c->m_destroyed) {
                continue;
            }
            DestroyComponentNow(*c);
            auto& list = c->m_gameObject->m_components;
            std::erase_if(list, [c](const std::unique_ptr<Component>& p) { return p.get() == c; });
        }

        std::vector<Ref<GameObject>> objects;
        objects.swap(m_destroyObjects);
        for (auto& ref : objects) {
            GameObject* g = ref.Get();
            if (!g) {
                continue; // freed with a parent already
            }
            DestroyTree(*g);
            // Looked up after DestroyTree, since a callback may have moved the object to another
            // parent.
            auto& owner = g->m_parent ? g->m_parent->m_children : m_roots;
            auto it = std::find_if(owner.begin(), owner.end(), [g](const auto& p) { return p.get() == g; });
            if (it != owner.end()) {
                // Taken out of the list before it is freed, so its destructors do not run while
                // the list is being changed.
                std::unique_ptr<GameObject> dying = std::move(*it);
                owner.erase(it);
                dying.reset();
            }
        }
    }
    CompactComponents();
}

void Scene::CompactComponents() {
    // Compacts only when there are at least 64 holes and they make up a quarter of the slots or
    // more: 64 holes in 256 slots qualify, in 257 they do not. This spreads the cost over many
    // removals.
    if (m_holes < 64 || m_holes * 4 < m_components.size()) {
        return;
    }
    std::size_t w = 0;
    for (Component* c : m_components) {
        if (c) {
            // Order is kept, so components go on being updated in the order they were registered.
            c->m_sceneIndex = w;
            m_components[w++] = c;
        }
    }
    m_components.resize(w);
    m_holes = 0;
}

// ---- Queries ---------------------------------------------------------------------------------

GameObject* Scene::FindActive(const std::function<bool(GameObject&)>& match) const {
    // Depth first in hierarchy order, skipping inactive subtrees.
    std::vector<GameObject*> stack;
    for (auto it = m_roots.rbegin(); it != m_roots.rend(); ++it) {
        stack.push_back(it->get());
    }
    while (!stack.empty()) {
        GameObject* g = stack.back();
        stack.pop_back();
        if (!g->m_activeInHierarchy) {
            continue;
        }
        if (match(*g)) {
            return g;
        }
        for (auto it = g->m_children.rbegin(); it != g->m_children.rend(); ++it) {
            stack.push_back(it->get());
        }
    }
    return nullptr;
}

// A name without a slash is looked up at any depth. With one, the first part must be a root: A/B/C
// takes root A and asks its transform for B/C, trying the next root of that name if this fails.
GameObject* Scene::Find(std::string_view nameOrPath) const {
    std::size_t slash = nameOrPath.find('/');
    if (slash != std::string_view::npos) {
        std::string_view rootName = nameOrPath.substr(0, slash);
        for (const auto& root : m_roots) {
            if (root->m_activeInHierarchy && root->m_name == rootName) {
                Transform* t = root->m_transform->Find(nameOrPath.substr(slash + 1));
                if (t && t->gameObject().m_activeInHierarchy) {
                    return &t->gameObject();
                }
            }
        }
        return nullptr;
    }
    return FindActive([&](GameObject& g) { return g.m_name == nameOrPath; });
}

std::vector<GameObject*> Scene::FindGameObjectsWithTag(std::string_view tag) const {
    std::vector<GameObject*> out;
    // Returning false each time turns the search into a visit of all active objects.
    FindActive([&](GameObject& g) {
        if (g.m_tag == tag) {
            out.push_back(&g);
        }
        return false;
    });
    return out;
}

GameObject* Scene::FindWithTag(std::string_view tag) const {
    return FindActive([&](GameObject& g) { return g.m_tag == tag; });
}

// ---- Current-scene helpers -------------------------------------------------------------------

void Destroy(GameObject* object) {
    if (object && object->scene()) {
        object->scene()->Destroy(object);
    }
}

void Destroy(Component* component) {
    if (component && component->gameObject().scene()) {
        component->gameObject().scene()->Destroy(component);
    }
}

GameObject* Instantiate(const GameObject& original, Transform* parent) {
    // The parent's scene wins over the current one, as Adopt refuses a parent from another scene.
    Scene* scene = parent ? parent->gameObject().scene() : Scene::Current();
    if (!scene) {
        Log::Error("Instantiate of " + original.name() + " without a scene");
        return nullptr;
    }
    return scene->Instantiate(original, parent);
}

GameObject* Instantiate(const GameObject& original, Vec3 position, Quat rotation, Transform* parent) {
    Scene* scene = parent ? parent->gameObject().scene() : Scene::Current();
    if (!scene) {
        Log::Error("Instantiate of " + original.name() + " without a scene");
        return nullptr;
    }
    return scene->Instantiate(original, position, rotation, parent);
}

} // namespace engine
