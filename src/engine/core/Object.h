#pragma once

#include <memory>

namespace engine {

/// Base of everything that lives in a scene (game objects and components). It carries a life
/// token so that `Ref` handles know when the object is gone.
class Object {
public:
    virtual ~Object() = default;

protected:
    Object() : m_life(std::make_shared<char>(0)) {}
    /// A copy is a new object with a life of its own.
    Object(const Object&) : m_life(std::make_shared<char>(0)) {}
    Object& operator=(const Object&) { return *this; }

private:
    template <class T>
    friend class Ref;
    std::shared_ptr<char> m_life;
};

/// A non-owning handle to a game object or component that reads as null once the object has
/// been destroyed (at the end of the frame in which Destroy was called).
template <class T>
class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* object) : m_ptr(object) {
        if (object) {
            m_life = static_cast<const Object*>(object)->m_life;
        }
    }
    template <class U>
    requires std::is_convertible_v<U*, T*> Ref(const Ref<U>& other) : Ref(other.Get()) {}

    /// The object, or null when there is none or it has been destroyed.
    T* Get() const { return m_life.expired() ? nullptr : m_ptr; }
    T* operator->() const { return Get(); }
    T& operator*() const { return *Get(); }
    explicit operator bool() const { return Get() != nullptr; }
    bool operator==(const Ref& o) const { return Get() == o.Get(); }
    bool operator==(const T* p) const { return Get() == p; }
    void Reset() { *this = Ref(); }

private:
    T* m_ptr = nullptr;
    std::weak_ptr<char> m_life;
};

} // namespace engine
