#include "RunState.h"

#include <utility>

namespace {

RunState* s_current = nullptr;

} // namespace

RunState::RunState() = default;

RunState::~RunState() {
    Reset();
    if (s_current == this) {
        s_current = nullptr;
    }
}

RunState& RunState::Current() {
    if (s_current) {
        return *s_current;
    }
    static RunState standalone;
    return standalone;
}

void RunState::MakeCurrent(RunState* state) {
    s_current = state;
}

void RunState::Reset() {
    // Taken out before they go: a part's destructor may still use the run state (a closing channel
    // logs), which then makes fresh parts instead of reaching into the ones being destroyed.
    std::vector<std::unique_ptr<Part>> parts = std::exchange(m_parts, {});
    std::vector<std::size_t> made = std::exchange(m_made, {});
    // Newest first: a part made later may refer to an older one.
    while (!made.empty()) {
        parts[made.back()].reset();
        made.pop_back();
    }
}

std::size_t RunState::NextSlot() {
    static std::size_t next = 0;
    return next++;
}
