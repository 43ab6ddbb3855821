#pragma once

#include "game/base/EventHandler.h"
#include "game/base/EventKey.h"
#include "game/base/EventMessageArgs.h"

#include <cstddef>
#include <type_traits>
#include <utility>

/// The process-wide event bus: handlers registered under an `EventKey` receive the events posted
/// under that key, in registration order. Main thread only; no locking.
class EventManager {
public:
    EventManager() = delete;

    /// Appends `actionValue` to the handlers of `eventKey` unless an equal handler is there already.
    /// An empty handler is refused (logged).
    static void RegisterEvent(EventKey eventKey, const EventHandler& actionValue);

    /// Registers the pair (object, member function); registering the same pair again changes nothing.
    template <class C, class M>
    requires std::is_constructible_v<EventHandler, C*, M>
    static void RegisterEvent(EventKey eventKey, C* object, M method) {
        RegisterEvent(eventKey, EventHandler(object, method));
    }

    /// Registers a free or static function.
    static void RegisterEvent(EventKey eventKey, EventHandler::Function function) {
        RegisterEvent(eventKey, EventHandler(function));
    }

    /// Registers a lambda or other callable under a fresh identity and returns the handler:
    /// keep it to unregister, since re-creating the callable makes a different handler.
    template <EventCallable F>
    static EventHandler RegisterEvent(EventKey eventKey, F&& callable) {
        EventHandler handler = EventHandler::FromCallable(EventHandler::Callable(std::forward<F>(callable)));
        RegisterEvent(eventKey, handler);
        return handler;
    }

    /// Removes the handler equal to `actionValue`; drops the key once it has no handler left.
    /// Nothing happens when the key or the handler is not registered.
    static void UnRegisterEvent(EventKey eventKey, const EventHandler& actionValue);

    /// Removes the pair (object, member function).
    template <class C, class M>
    requires std::is_constructible_v<EventHandler, C*, M>
    static void UnRegisterEvent(EventKey eventKey, C* object, M method) {
        UnRegisterEvent(eventKey, EventHandler(object, method));
    }

    /// Removes a free or static function.
    static void UnRegisterEvent(EventKey eventKey, EventHandler::Function function) {
        UnRegisterEvent(eventKey, EventHandler(function));
    }

    /// A callable cannot be found again by value: unregister the handler RegisterEvent returned.
    template <EventCallable F>
    static void UnRegisterEvent(EventKey eventKey, F&& callable) = delete;

    /// Calls the handlers of `eventKey` as registered when the post begins, in order, each with
    /// `args` (may be null), then disposes `args`. Handlers added during the post are first called
    /// on the next post; handlers removed during it are still called in it. An exception thrown by
    /// a handler reaches the caller: later handlers are skipped and `args` is left as it is.
    static void PostEvent(EventKey eventKey, EventMessageArgs* args = nullptr);

    /// True when the key has an entry in the table.
    static bool HasEvent(EventKey eventKey);
    /// The number of handlers registered for the key (0 without an entry).
    static std::size_t HandlerCount(EventKey eventKey);
};
