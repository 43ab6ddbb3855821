#pragma once

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Object.h"
#include "engine/core/Scene.h"

#include <string>

namespace OrvelBasic::Common {

/// Gives the component type T (which derives from ComponentSingletion<T>) one scene-wide
/// instance: the first one found in the scene, or a new object named after T made on first use.
template <class T>
class ComponentSingletion : public engine::Component {
public:
    /// The instance; found or created on first use (and again after its object was destroyed).
    /// Null only when there is no current scene.
    static T* Instance() {
        if (T* existing = m_instance.Get()) {
            return existing;
        }
        engine::Scene* scene = engine::Scene::Current();
        if (!scene) {
            return nullptr;
        }
        if (T* found = scene->FindObjectOfType<T>()) {
            m_instance = found;
            return found;
        }
        engine::GameObject* host = engine::GameObject::Create(std::string(T::StaticTypeName()));
        T* created = host->AddComponent<T>();
        m_instance = created;
        created->Init();
        return created;
    }

    /// Runs once for an instance created by Instance(), never for one that was found.
    virtual void Init() {}

protected:
    static inline engine::Ref<T> m_instance;
};

} // namespace OrvelBasic::Common
