#pragma once

#include <cstring>
#include <functional>
#include <memory>
#include <type_traits>
#include <utility>

class EventMessageArgs;

/// One handler of the event bus. Its identity is the pair (receiving object, operation):
/// two handlers made from the same object and the same member function (or from the same free
/// function) are equal, so the pair can be unregistered by naming it again. A handler made from a
/// callable gets an identity of its own; copies of it share that identity.
class EventHandler {
public:
    using Function = void (*)(EventMessageArgs*);
    using Callable = std::function<void(EventMessageArgs*)>;

    /// A handler that calls `function`; a null function makes an empty handler.
    EventHandler(Function function) : m_object(nullptr) {
        if (function) {
            m_invoke = &InvokeFunction;
            std::memcpy(m_operation, &function, sizeof function);
        }
    }

    /// A handler that calls `(object->*method)(args)`; a null object or method makes an empty handler.
    template <class C, class B>
    requires(std::is_base_of_v<B, C> && !std::is_const_v<C>)
        EventHandler(C* object, void (B::*method)(EventMessageArgs*))
        : m_object(object) {
        Bind<C>(static_cast<void (C::*)(EventMessageArgs*)>(method), &InvokeMember<C>);
    }

    /// The same for a const member function.
    template <class C, class B>
    requires std::is_base_of_v<B, C> EventHandler(C* object, void (B::*method)(EventMessageArgs*) const)
        : m_object(const_cast<std::remove_const_t<C>*>(object)) {
        using D = std::remove_const_t<C>;
        Bind<D>(static_cast<void (D::*)(EventMessageArgs*) const>(method), &InvokeConstMember<D>);
    }

    /// A handler around `callable` with a fresh identity (equal only to its own copies).
    static EventHandler FromCallable(Callable callable) {
        EventHandler handler;
        if (callable) {
            handler.m_callable = std::make_shared<const Callable>(std::move(callable));
            handler.m_object = const_cast<Callable*>(handler.m_callable.get());
            handler.m_invoke = &InvokeCallable;
        }
        return handler;
    }

    /// True when the handler calls nothing.
    bool IsEmpty() const { return m_invoke == nullptr; }

    /// Calls the handler with `args` (may be null). Must not be called on an empty handler.
    void operator()(EventMessageArgs* args) const { m_invoke(*this, args); }

    /// Same receiving object and same operation.
    bool operator==(const EventHandler& other) const {
        return m_invoke == other.m_invoke && m_object == other.m_object &&
               std::memcmp(m_operation, other.m_operation, sizeof m_operation) == 0;
    }

private:
    struct AnyClass;
    using AnyMethod = void (AnyClass::*)(EventMessageArgs*);
    using Invoker = void (*)(const EventHandler&, EventMessageArgs*);

    EventHandler() = default;

    // The member pointer is kept as bytes next to an invoker that knows its real type; the
    // bytes are only compared between handlers with the same invoker, that is the same type.
    template <class C, class M>
    void Bind(M method, Invoker invoke) {
        static_assert(sizeof(M) <= sizeof(m_operation), "member function pointer too large");
        if (m_object && method) {
            m_invoke = invoke;
            std::memcpy(m_operation, &method, sizeof method);
        } else {
            m_object = nullptr;
        }
    }

    template <class M>
    M Operation() const {
        M method;
        std::memcpy(&method, m_operation, sizeof method);
        return method;
    }

    static void InvokeFunction(const EventHandler& h, EventMessageArgs* args) {
        h.Operation<Function>()(args);
    }

    template <class C>
    static void InvokeMember(const EventHandler& h, EventMessageArgs* args) {
        auto method = h.Operation<void (C::*)(EventMessageArgs*)>();
        (static_cast<C*>(h.m_object)->*method)(args);
    }

    template <class C>
    static void InvokeConstMember(const EventHandler& h, EventMessageArgs* args) {
        auto method = h.Operation<void (C::*)(EventMessageArgs*) const>();
        (static_cast<const C*>(h.m_object)->*method)(args);
    }

    static void InvokeCallable(const EventHandler& h, EventMessageArgs* args) {
        (*static_cast<const Callable*>(h.m_object))(args);
    }

    Invoker m_invoke = nullptr;
    void* m_object = nullptr;
    alignas(AnyMethod) unsigned char m_operation[sizeof(AnyMethod)] = {};
    std::shared_ptr<const Callable> m_callable;
};

/// A lambda or other callable object (not a function pointer, not a handler) that can be a handler.
template <class F>
concept EventCallable =
    !std::is_same_v<std::decay_t<F>, EventHandler> && !std::is_pointer_v<std::decay_t<F>> &&
    std::is_invocable_v<std::decay_t<F>&, EventMessageArgs*>;
