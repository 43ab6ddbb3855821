#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

namespace engine {

/// An event of a UI control that carries a value (a toggle's new state, a slider's value, an
/// input field's text): listeners called in the order they were added. The argument-less form
/// is engine::EventList (Button::onClick).
///
/// Listeners added during Invoke run from the next Invoke on; one removed during Invoke that has
/// not run yet is skipped. A copy (instantiation) starts without listeners: runtime listeners
/// belong to whoever added them.
template <class T>
class UIEvent {
public:
    using Listener = std::function<void(const T&)>;
    using ListenerId = std::uint64_t;

    UIEvent() = default;
    UIEvent(const UIEvent&) {}
    UIEvent& operator=(const UIEvent&) = delete;

    /// Adds `listener` at the end; returns its id (0 for an empty function, which is ignored).
    ListenerId AddListener(Listener listener) {
        if (!listener) {
            return 0;
        }
        m_listeners.push_back({m_nextId, std::move(listener)});
        return m_nextId++;
    }
    /// Removes one listener; false when there is none with that id.
    bool RemoveListener(ListenerId id) {
        for (auto& e : m_listeners) {
            if (e.id == id && id != 0) {
                e.id = 0;
                e.call = nullptr;
                Sweep();
                return true;
            }
        }
        return false;
    }
    void RemoveAllListeners() {
        for (auto& e : m_listeners) {
            e.id = 0;
            e.call = nullptr;
        }
        Sweep();
    }
    /// Calls every listener with `value`.
    void Invoke(const T& value) {
        ++m_invoking;
        for (std::size_t i = 0, n = m_listeners.size(); i < n; ++i) {
            if (m_listeners[i].id != 0) {
                Listener call = m_listeners[i].call; // the listener may remove itself
                call(value);
            }
        }
        --m_invoking;
        Sweep();
    }
    std::size_t ListenerCount() const {
        std::size_t n = 0;
        for (const auto& e : m_listeners) {
            n += e.id != 0 ? 1 : 0;
        }
        return n;
    }

private:
    struct Entry {
        ListenerId id;
        Listener call;
    };
    void Sweep() {
        if (m_invoking == 0) {
            std::erase_if(m_listeners, [](const Entry& e) { return e.id == 0; });
        }
    }

    std::vector<Entry> m_listeners;
    ListenerId m_nextId = 1;
    int m_invoking = 0;
};

} // namespace engine
