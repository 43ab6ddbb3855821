/*
 * Links a component to its object and scene: SetEnabled passes a change on to the scene, and the
 * routine calls go to the scene's routine list with the component as owner. A component may be
 * unattached, so the methods that need a scene check for an object first.
 */
#include "engine/core/Component.h"

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/core/Transform.h"

namespace engine {

Component::~Component() {
    // A component freed without passing through the scene (a detached tree) has no routines;
    // one freed by the scene had them stopped in its destruction.
}

// Needs an attached component; unlike CompareTag, it does not test for null.
Transform& Component::transform() const {
    return m_gameObject->transform();
}

const std::string& Component::name() const {
    return m_gameObject->name();
}

bool Component::CompareTag(std::string_view tag) const {
    return m_gameObject && m_gameObject->CompareTag(tag);
}

void Component::SetEnabled(bool enabled) {
    if (m_enabled == enabled) {
        return;
    }
    m_enabled = enabled;
    Scene* scene = m_gameObject ? m_gameObject->scene() : nullptr;
    // Before Awake, after destruction or on an inactive object only the flag changes and no
    // callback is triggered.
    if (!scene || !m_awoken || m_destroyed || !m_gameObject->activeInHierarchy()) {
        return;
    }
    if (enabled) {
        scene->EnableComponent(*this);
    } else {
        scene->DisableComponent(*this);
    }
}

RoutineHandle Component::StartRoutine(Routine routine) {
    Scene* scene = m_gameObject ? m_gameObject->scene() : nullptr;
    // The enabled flag is not tested, so a disabled component on an active object can start
    // routines.
    if (!scene || !m_gameObject->activeInHierarchy() || m_destroyed) {
        Log::Error("routine not started: the object " +
                   (m_gameObject ? m_gameObject->name() : std::string("?")) + " is inactive");
        return {};
    }
    return scene->routines().Start(this, std::move(routine));
}

void Component::StopRoutine(RoutineHandle handle) {
    if (Scene* scene = m_gameObject ? m_gameObject->scene() : nullptr; scene && handle) {
        scene->routines().Stop(handle);
    }
}

void Component::StopAllRoutines() {
    if (Scene* scene = m_gameObject ? m_gameObject->scene() : nullptr) {
        scene->routines().StopAll(this);
    }
}

} // namespace engine
