#pragma once

#include <algorithm>
#include <functional>
#include <memory>
#include <type_traits>
#include <vector>

namespace OrvelBasic::Common {

/// A multicast callback list with identities, for the framework's events: `a += b` appends b's
/// calls, `a -= b` removes the last run of b's calls from a (nothing when b does not occur in
/// a), and calling runs a snapshot of the list in order, so handlers added or removed during a
/// call take effect from the next call. A delegate made from a callable has an identity of its
/// own that its copies share; keep the delegate to remove it again.
template <class... Args>
class Delegate {
public:
    using Function = std::function<void(Args...)>;

    Delegate() = default;
    Delegate(std::nullptr_t) {}
    /// One call with a fresh identity (nothing for an empty function).
    template <class F>
    requires(std::is_invocable_v<F&, Args...> && !std::is_same_v<std::decay_t<F>, Delegate> &&
             !std::is_same_v<std::decay_t<F>, std::nullptr_t>) Delegate(F f) {
        Function fn(std::move(f));
        if (fn) {
            m_calls.push_back(std::make_shared<const Function>(std::move(fn)));
        }
    }

    Delegate& operator+=(const Delegate& other) {
        auto calls = other.m_calls; // other may be *this
        m_calls.insert(m_calls.end(), calls.begin(), calls.end());
        return *this;
    }
    Delegate& operator-=(const Delegate& other) {
        const auto& sub = other.m_calls;
        if (sub.empty() || sub.size() > m_calls.size()) {
            return *this;
        }
        for (std::size_t start = m_calls.size() - sub.size() + 1; start-- > 0;) {
            if (std::equal(sub.begin(), sub.end(), m_calls.begin() + static_cast<std::ptrdiff_t>(start))) {
                auto first = m_calls.begin() + static_cast<std::ptrdiff_t>(start);
                m_calls.erase(first, first + static_cast<std::ptrdiff_t>(sub.size()));
                break;
            }
        }
        return *this;
    }
    /// Removes every call that belongs to `other`, wherever it stands.
    void RemoveAll(const Delegate& other) {
        std::erase_if(m_calls, [&](const auto& c) {
            return std::find(other.m_calls.begin(), other.m_calls.end(), c) != other.m_calls.end();
        });
    }

    /// Runs every call of a snapshot of the list, in order.
    void operator()(Args... args) const {
        if (m_calls.empty()) {
            return;
        }
        auto calls = m_calls;
        for (const auto& call : calls) {
            (*call)(args...);
        }
    }

    explicit operator bool() const { return !m_calls.empty(); }
    std::size_t Count() const { return m_calls.size(); }
    /// The same calls with the same identities, in the same order.
    bool operator==(const Delegate& other) const { return m_calls == other.m_calls; }

private:
    std::vector<std::shared_ptr<const Function>> m_calls;
};

} // namespace OrvelBasic::Common
