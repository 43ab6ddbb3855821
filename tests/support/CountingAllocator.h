#pragma once

// Replaces the global allocation functions with ones that count, for tests and benchmarks that
// check a hot path allocates nothing. Include it in exactly one source file of a program. The
// sanitizer build keeps its own allocator, so there nothing is counted (kCountsAllocations).

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <new>

namespace halvex_test {

/// Allocations are counted only while this is set.
inline std::atomic<bool> countAllocations{false};
/// Allocations counted so far.
inline std::atomic<std::int64_t> allocations{0};

#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kCountsAllocations = false;
#else
inline constexpr bool kCountsAllocations = true;
#endif

/// Counts the allocations of its lifetime.
class AllocationScope {
public:
    AllocationScope() : m_before(allocations.load()), m_was(countAllocations.exchange(true)) {}
    ~AllocationScope() { countAllocations = m_was; }
    AllocationScope(const AllocationScope&) = delete;
    AllocationScope& operator=(const AllocationScope&) = delete;
    /// Allocations since the scope began.
    std::int64_t count() const { return allocations.load() - m_before; }

private:
    std::int64_t m_before;
    bool m_was;
};

} // namespace halvex_test

#if !defined(__SANITIZE_ADDRESS__)
// Out of line, so the compiler does not pair a visible free() with a new expression it inlined.
[[gnu::noinline]] void* operator new(std::size_t size) {
    if (halvex_test::countAllocations.load(std::memory_order_relaxed)) {
        halvex_test::allocations.fetch_add(1, std::memory_order_relaxed);
    }
    if (void* p = std::malloc(size ? size : 1)) {
        return p;
    }
    throw std::bad_alloc();
}
[[gnu::noinline]] void* operator new[](std::size_t size) {
    return operator new(size);
}
[[gnu::noinline]] void operator delete(void* p) noexcept {
    std::free(p);
}
[[gnu::noinline]] void operator delete[](void* p) noexcept {
    std::free(p);
}
[[gnu::noinline]] void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
[[gnu::noinline]] void operator delete[](void* p, std::size_t) noexcept {
    std::free(p);
}
#endif
