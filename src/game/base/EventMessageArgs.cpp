/*
 * Holds an event's values in a map behind a shared pointer, which may be null after Dispose. Reads
 * and removals treat a null map as an empty one, and Store creates a new map when needed.
 */
#include "game/base/EventMessageArgs.h"

EventMessageArgs::EventMessageArgs() : messages(std::make_shared<MessageMap>()) {}

void EventMessageArgs::Store(std::string_view key, std::any value) {
    if (!messages) {
        messages = std::make_shared<MessageMap>();
    }
    auto it = messages->find(key);
    if (it != messages->end()) {
        it->second = std::move(value);
    } else {
        messages->emplace(std::string(key), std::move(value));
    }
}

const std::any* EventMessageArgs::GetMessage(std::string_view key) const {
    if (!messages) {
        return nullptr;
    }
    auto it = messages->find(key);
    // The pointer leads into the map itself, so it is valid only until the entry is removed or the
    // map is cleared.
    return it != messages->end() ? &it->second : nullptr;
}

bool EventMessageArgs::CheckMessage(std::string_view key) const {
    return GetMessage(key) != nullptr;
}

void EventMessageArgs::RemoveMessage(std::string_view key) {
    if (!messages) {
        return;
    }
    auto it = messages->find(key);
    if (it != messages->end()) {
        messages->erase(it);
    }
}

void EventMessageArgs::CopyMessage(const EventMessageArgs& msg) {
    messages = msg.messages;
}

void EventMessageArgs::Dispose() {
    if (messages) {
        // Clearing comes before the reset so that other objects sharing the map lose the values
        // too; the reset alone would only drop this reference.
        messages->clear();
        messages.reset();
    }
}
