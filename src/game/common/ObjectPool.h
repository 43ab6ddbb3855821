#pragma once

#include <concepts>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <queue>
#include <utility>

namespace OrvelBasic::Common {

/// A pool of idle objects of one kind, handed out oldest first; when it is empty a caller-given
/// factory makes a new one. T is a handle such as a pointer: T{} stands for "nothing".
/// Main thread only.
template <class T>
requires std::default_initializable<T> && std::movable<T>
class ObjectPool {
public:
    /// Receives an object from the factory.
    using Callback = std::function<void(T)>;
    /// Makes one object and hands it to the callback, at once or later.
    using CreatObjectFun = std::function<void(Callback)>;
    /// Disposes of an object the pool does not keep.
    using DestroyObjectFun = std::function<void(T)>;

    /// Either function may be empty: no factory means nothing is created, no destructor means
    /// objects not kept are simply dropped.
    ObjectPool(CreatObjectFun creatFun, DestroyObjectFun destroyFun)
        : creatFun(std::move(creatFun)), destroyFun(std::move(destroyFun)) {}

    /// Most idle objects kept (the largest int32 unless set); a limit below 0 keeps none.
    void SetMaxLimit(std::int32_t v) { maxLimit = v; }
    std::int32_t MaxLimit() const { return maxLimit; }
    /// The number of idle objects.
    std::size_t IdleCount() const { return pool.size(); }

    /// The oldest idle object, else Create().
    T Get() {
        if (pool.empty()) {
            return Create();
        }
        return TakeOldest();
    }

    /// Calls `callback` with the oldest idle object, else CreateAsync(callback).
    void GetAsync(Callback callback) {
        if (pool.empty()) {
            CreateAsync(std::move(callback));
            return;
        }
        callback(TakeOldest());
    }

    /// A new object from the factory when it answers before returning; otherwise T{}.
    /// An answer that comes after Create has returned goes to the destructor.
    T Create() {
        if (!creatFun) {
            return T{};
        }
        struct Slot {
            bool waiting = true;
            T value{};
        };
        auto slot = std::make_shared<Slot>();
        creatFun([slot, destroy = destroyFun](T created) {
            if (slot->waiting) {
                slot->waiting = false;
                slot->value = std::move(created);
            } else if (destroy) {
                destroy(std::move(created));
            }
        });
        slot->waiting = false;
        return std::move(slot->value);
    }

    /// Hands `callback` to the factory; without a factory calls it with T{}.
    void CreateAsync(Callback callback) {
        if (!creatFun) {
            callback(T{});
            return;
        }
        creatFun(std::move(callback));
    }

    /// Keeps `value` as idle when fewer than the limit are idle; otherwise hands it to the destructor.
    void Add(T value) {
        if (static_cast<std::int64_t>(pool.size()) < maxLimit) {
            pool.push(std::move(value));
        } else if (destroyFun) {
            destroyFun(std::move(value));
        }
    }

    /// Hands every idle object to the destructor (if any) and empties the pool.
    void Clear() {
        std::queue<T> idle = std::exchange(pool, {});
        while (!idle.empty()) {
            T value = std::move(idle.front());
            idle.pop();
            if (destroyFun) {
                destroyFun(std::move(value));
            }
        }
    }

private:
    T TakeOldest() {
        T value = std::move(pool.front());
        pool.pop();
        return value;
    }

    std::int32_t maxLimit = std::numeric_limits<std::int32_t>::max();
    std::queue<T> pool;
    CreatObjectFun creatFun;
    DestroyObjectFun destroyFun;
};

} // namespace OrvelBasic::Common
