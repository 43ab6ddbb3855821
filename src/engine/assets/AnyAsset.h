#pragma once

#include <memory>
#include <typeindex>

namespace engine {

/// A loaded asset whose type is known at run time only: the shared object and its C++ type.
class AnyAsset {
public:
    AnyAsset() = default;
    AnyAsset(std::shared_ptr<void> object, std::type_index type) : m_object(std::move(object)), m_type(type) {
        if (!m_object) {
            m_type = typeid(void);
        }
    }
    template <class T>
    AnyAsset(std::shared_ptr<T> object) : AnyAsset(std::shared_ptr<void>(std::move(object)), typeid(T)) {}

    /// The object as a T; null when empty or of another type (the exact type, not a base).
    template <class T>
    std::shared_ptr<T> As() const {
        return m_type == typeid(T) ? std::static_pointer_cast<T>(m_object) : nullptr;
    }
    template <class T>
    T* Get() const {
        return As<T>().get();
    }
    std::type_index type() const { return m_type; }
    const std::shared_ptr<void>& object() const { return m_object; }
    explicit operator bool() const { return m_object != nullptr; }
    void Reset() {
        m_object.reset();
        m_type = typeid(void);
    }

private:
    std::shared_ptr<void> m_object;
    std::type_index m_type = typeid(void);
};

} // namespace engine
