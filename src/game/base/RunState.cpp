#include "RunState.h"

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
    // Newest first: a part made later may refer to an older one.
    while (!m_made.empty()) {
        m_parts[m_made.back()].reset();
        m_made.pop_back();
    }
}

std::size_t RunState::NextSlot() {
    static std::size_t next = 0;
    return next++;
}
