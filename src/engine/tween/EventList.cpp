#include "engine/tween/EventList.h"

#include <algorithm>

namespace engine {

EventList::EventList(const EventList& other) {
    (void)other;
}

EventList::ListenerId EventList::AddListener(Listener listener) {
    if (!listener) {
        return 0;
    }
    ListenerId id = m_nextId++;
    m_listeners.push_back({id, std::move(listener)});
    return id;
}

bool EventList::RemoveListener(ListenerId id) {
    if (id == 0) {
        return false;
    }
    for (auto it = m_listeners.begin(); it != m_listeners.end(); ++it) {
        if (it->id != id) {
            continue;
        }
        if (m_invoking > 0) {
            // The running Invoke walks the vector: leave a hole, swept when it ends.
            it->id = 0;
            it->call = nullptr;
            m_holes = true;
        } else {
            m_listeners.erase(it);
        }
        return true;
    }
    return false;
}

void EventList::RemoveAllListeners() {
    if (m_invoking > 0) {
        for (auto& e : m_listeners) {
            e.id = 0;
            e.call = nullptr;
        }
        m_holes = true;
    } else {
        m_listeners.clear();
    }
}

void EventList::Invoke() {
    ++m_invoking;
    // Listeners added during this call lie beyond `count` and wait for the next one.
    for (std::size_t i = 0, count = m_listeners.size(); i < count; ++i) {
        if (m_listeners[i].id == 0) {
            continue;
        }
        // A local copy: the listener may remove itself (and its captures) while it runs.
        Listener call = m_listeners[i].call;
        call();
    }
    if (--m_invoking == 0 && m_holes) {
        std::erase_if(m_listeners, [](const Entry& e) { return e.id == 0; });
        m_holes = false;
    }
}

std::size_t EventList::ListenerCount() const {
    return static_cast<std::size_t>(
        std::count_if(m_listeners.begin(), m_listeners.end(), [](const Entry& e) { return e.id != 0; }));
}

void EventList::VisitFields(FieldVisitor& visitor) {
    // Authored (persistent) listeners will be listed here once templates can name their targets.
    (void)visitor;
}

} // namespace engine
