/*
 * Counts timers down against game time and calls their handlers. The constructor puts each timer
 * in one static list of raw pointers, and Dispose or ClearAll takes it off. SetTime arms a timer,
 * and Update then reaches it through UpdateSelf, which reports the seconds left before the end. A
 * finished timer stays idle until SetTime is called again.
 */
#include "game/common/Timer.h"

#include "engine/core/Clock.h"

#include <algorithm>
#include <cmath>

namespace OrvelBasic::Common {

std::vector<Timer*>& Timer::list() {
    static std::vector<Timer*> timers;
    return timers;
}

Timer::Timer(std::string key) : m_key(std::move(key)) {
    list().push_back(this);
    m_listed = true;
}

Timer::~Timer() {
    Dispose();
}

void Timer::SetTime(float t) {
    targetTime = engine::Time::GameTime() + t;
    isOver = false;
}

void Timer::Dispose() {
    if (m_listed) {
        std::erase(list(), this);
        m_listed = false;
    }
}

void Timer::ClearAll() {
    for (Timer* t : list()) {
        t->m_listed = false;
    }
    list().clear();
}

void Timer::Update() {
    // A handler may dispose or create timers: walk a copy and skip the ones that left.
    std::vector<Timer*> timers = list();
    for (Timer* t : timers) {
        if (std::find(list().begin(), list().end(), t) != list().end()) {
            t->UpdateSelf();
        }
    }
}

void Timer::UpdateSelf() {
    if (isOver) {
        return;
    }
    float now = engine::Time::GameTime();
    float left = targetTime - now;
    // Rounding up turns 2.1 seconds left into 3, so 0 is reported only once the target time is
    // reached.
    std::int32_t s = left < 0 ? 0 : static_cast<std::int32_t>(std::ceil(left));
    if (s != curSecond) {
        curSecond = s;
        // Iterating over a copy lets a handler change OnSecond without invalidating this loop.
        auto handlers = OnSecond;
        for (auto& h : handlers) {
            if (h.target && h.call) {
                h.call(s);
            }
        }
    }
    if (now >= targetTime) {
        isOver = true;
        auto handlers = OnOver;
        for (auto& h : handlers) {
            if (h.target && h.call) {
                h.call();
            }
        }
    }
}

} // namespace OrvelBasic::Common
