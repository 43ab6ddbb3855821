#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace OrvelBasic::Common {

/// A countdown to a moment of game time that reports each whole second left and its end.
/// Nothing drives the timers by itself: an owner that uses them calls Timer::Update() each frame.
class Timer {
public:
    /// A handler with the object it belongs to; handlers without one are skipped when called.
    template <class Signature>
    struct Handler {
        const void* target = nullptr;
        std::function<Signature> call;
    };

    std::vector<Handler<void()>> OnOver;
    std::vector<Handler<void(std::int32_t)>> OnSecond;

    /// A stopped timer named `key`; it joins the list of live timers.
    explicit Timer(std::string key);
    /// Leaves the list.
    ~Timer();
    Timer(const Timer&) = delete;
    Timer& operator=(const Timer&) = delete;

    /// Ends `t` seconds of game time from now.
    void SetTime(float t);
    /// Leaves the list of live timers.
    void Dispose();

    /// Updates every live timer, in the order they were made.
    static void Update();
    /// Empties the list of live timers.
    static void ClearAll();

    const std::string& Key() const { return m_key; }
    bool IsOver() const { return isOver; }
    std::int32_t CurSecond() const { return curSecond; }

private:
    void UpdateSelf();

    std::string m_key;
    float targetTime = 0;
    bool isOver = true;
    std::int32_t curSecond = -1;
    bool m_listed = false;

    static std::vector<Timer*>& list();
};

} // namespace OrvelBasic::Common
