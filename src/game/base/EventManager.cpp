/*
 * Keeps one process-wide table from event name to an immutable list of handlers. Registering and
 * unregistering build a new list and swap it into the table, while posting takes a shared
 * reference to the current list and walks that. This lets a handler register, unregister or post
 * again while a post is running.
 */
#include "game/base/EventManager.h"

#include "engine/core/Log.h"
#include "engine/core/StringFormat.h"

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

// Each stored list is immutable: a change stores a new list, so a post keeps iterating the list
// it took without copying it.
using HandlerList = std::vector<EventHandler>;
using EventTable =
    std::unordered_map<std::string, std::shared_ptr<const HandlerList>, EventStringHash, std::equal_to<>>;

// Created on first use, so registrations made while other statics are built find it ready.
EventTable& eventTask() {
    static EventTable table;
    return table;
}

} // namespace

void EventManager::RegisterEvent(EventKey eventKey, const EventHandler& actionValue) {
    if (actionValue.IsEmpty()) {
        engine::Log::Error(
            engine::Format("EventManager: empty handler for \"{0}\" ignored", eventKey.Text()));
        return;
    }
    EventTable& table = eventTask();
    auto it = table.find(eventKey.Text());
    if (it == table.end()) {
        table.emplace(std::string(eventKey.Text()), std::make_shared<const HandlerList>(1, actionValue));
        return;
    }
    // Refers into the list the table still owns, so it must not be used after it->second is
    // replaced below.
    const HandlerList& current = *it->second;
    if (std::find(current.begin(), current.end(), actionValue) != current.end()) {
        // Registering an equal handler again keeps its first place in the order, and one
        // unregister is enough to remove it.
        return;
    }
    auto next = std::make_shared<HandlerList>();
    next->reserve(current.size() + 1);
    next->assign(current.begin(), current.end());
    next->push_back(actionValue);
    it->second = std::move(next);
}

void EventManager::UnRegisterEvent(EventKey eventKey, const EventHandler& actionValue) {
    EventTable& table = eventTask();
    auto it = table.find(eventKey.Text());
    if (it == table.end()) {
        return;
    }
    const HandlerList& current = *it->second;
    auto found = std::find(current.begin(), current.end(), actionValue);
    if (found == current.end()) {
        if (current.empty()) {
            table.erase(it);
        }
        return;
    }
    // Dropping the key with its last handler keeps HasEvent in step with HandlerCount. A post
    // still walking this list holds its own reference, so erasing the entry does not free it.
    if (current.size() == 1) {
        table.erase(it);
        return;
    }
    auto next = std::make_shared<HandlerList>();
    next->reserve(current.size() - 1);
    // Copies what lies before and after the match, so order is kept: removing B from A, B, C
    // copies A, then C.
    next->insert(next->end(), current.begin(), found);
    next->insert(next->end(), found + 1, current.end());
    it->second = std::move(next);
}

void EventManager::PostEvent(EventKey eventKey, EventMessageArgs* args) {
    EventTable& table = eventTask();
    auto it = table.find(eventKey.Text());
    if (it != table.end()) {
        // Holding the list keeps it alive and unchanged while handlers edit the table.
        std::shared_ptr<const HandlerList> handlers = it->second;
        for (const EventHandler& handler : *handlers) {
            handler(args);
        }
    }
    // Runs even when nobody listens, so the payload is spent after each post that returns
    // normally. A handler that posts the same args again empties them for the handlers after it.
    if (args) {
        args->Dispose();
    }
}

bool EventManager::HasEvent(EventKey eventKey) {
    return eventTask().contains(eventKey.Text());
}

std::size_t EventManager::HandlerCount(EventKey eventKey) {
    const EventTable& table = eventTask();
    auto it = table.find(eventKey.Text());
    return it != table.end() ? it->second->size() : 0;
}
