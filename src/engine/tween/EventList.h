#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

namespace engine {

class FieldVisitor;

/// An authored event of a component ("on start", "on complete"): callbacks without arguments,
/// invoked in the order they were added. Lives with the tweens because they were its first users.
///
/// Listeners added or removed while the list is being invoked change the list only: a removed
/// listener that has not run yet is skipped, an added one runs from the next Invoke on.
class EventList {
public:
    using Listener = std::function<void()>;
    /// Names one added listener; 0 names none.
    using ListenerId = std::uint64_t;

    EventList() = default;
    /// A copy carries the authored listeners only. Runtime listeners belong to whoever added them
    /// (they usually capture that owner), so a copied component starts without them.
    EventList(const EventList& other);
    EventList& operator=(const EventList&) = delete;

    /// Adds `listener` at the end (an empty function is ignored and gets id 0).
    ListenerId AddListener(Listener listener);
    /// Removes the listener `id`; false when there is none.
    bool RemoveListener(ListenerId id);
    /// Removes every runtime listener.
    void RemoveAllListeners();
    /// Calls every listener in order.
    void Invoke();
    std::size_t ListenerCount() const;
    bool Empty() const { return ListenerCount() == 0; }

    /// The authored listeners, for templates (none can be authored yet).
    void VisitFields(FieldVisitor& visitor);

private:
    struct Entry {
        ListenerId id = 0;
        Listener call;
    };

    std::vector<Entry> m_listeners;
    ListenerId m_nextId = 1;
    int m_invoking = 0;
    bool m_holes = false;
};

} // namespace engine
