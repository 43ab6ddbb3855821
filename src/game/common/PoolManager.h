#pragma once

#include "game/common/ObjectPool.h"

#include <concepts>
#include <cstdint>
#include <functional>
#include <limits>
#include <map>
#include <utility>

namespace OrvelBasic::Common {

/// Object pools by key, each created on first use with the manager's factory and destructor.
/// TValue is a handle such as a pointer: TValue{} stands for "nothing". Idle objects are only
/// destroyed by Clear/ClearAll/AddPool, never by the manager's own destruction. Main thread only.
template <class TKey, class TValue>
requires std::default_initializable<TValue> && std::movable<TValue>
class PoolManager {
public:
    using Pool = ObjectPool<TValue>;
    using Callback = typename Pool::Callback;
    /// Makes one object for `key` and hands it to the callback.
    using CreatObjectFun = std::function<void(const TKey& key, Callback callback)>;
    /// Disposes of an object of `key` that its pool does not keep.
    using DestroyObjectFun = std::function<void(const TKey& key, TValue value)>;

    PoolManager(CreatObjectFun creatFun, DestroyObjectFun destroyFun)
        : creatFun(std::move(creatFun)), destroyFun(std::move(destroyFun)) {}
    PoolManager(const PoolManager&) = delete;
    PoolManager& operator=(const PoolManager&) = delete;

    /// The limit given to pools created from now on (the largest int32 unless set).
    void SetMaxLimit(std::int32_t v) { maxLimit = v; }

    /// An object for `key`: idle or new. Without a pool and without a factory, TValue{} and no pool is made.
    TValue Get(const TKey& key) {
        Pool* pool = PoolFor(key);
        return pool ? pool->Get() : TValue{};
    }

    /// As Get, through the callback; without a pool and without a factory the callback gets TValue{}.
    void GetAsync(const TKey& key, Callback callback) {
        Pool* pool = PoolFor(key);
        if (!pool) {
            callback(TValue{});
            return;
        }
        pool->GetAsync(std::move(callback));
    }

    /// Gives `value` back to the pool of `key` (made if needed).
    void Add(const TKey& key, TValue value) {
        auto it = pools.find(key);
        Pool& pool = it != pools.end() ? it->second : AddPool(key);
        pool.Add(std::move(value));
    }

    /// Makes a fresh pool for `key` with the current limit. A pool already there is cleared
    /// first, so its idle objects reach the destructor instead of being lost.
    Pool& AddPool(const TKey& key) {
        typename Pool::CreatObjectFun create;
        if (creatFun) {
            create = [factory = creatFun, key](Callback callback) { factory(key, std::move(callback)); };
        }
        typename Pool::DestroyObjectFun destroy;
        if (destroyFun) {
            destroy = [destroyer = destroyFun, key](TValue value) { destroyer(key, std::move(value)); };
        }
        Pool pool(std::move(create), std::move(destroy));
        pool.SetMaxLimit(maxLimit);
        auto it = pools.find(key);
        if (it != pools.end()) {
            Pool old = std::exchange(it->second, std::move(pool));
            old.Clear();
            return it->second;
        }
        return pools.emplace(key, std::move(pool)).first->second;
    }

    /// Destroys the idle objects of `key` and removes its pool.
    void Clear(const TKey& key) {
        auto node = pools.extract(key);
        if (node) {
            node.mapped().Clear();
        }
    }

    /// Clears every pool, then forgets them.
    void ClearAll() {
        auto all = std::exchange(pools, {});
        for (auto& [key, pool] : all) {
            pool.Clear();
        }
    }

    /// The pool of `key`, or null.
    Pool* FindPool(const TKey& key) {
        auto it = pools.find(key);
        return it != pools.end() ? &it->second : nullptr;
    }

private:
    Pool* PoolFor(const TKey& key) {
        if (Pool* pool = FindPool(key)) {
            return pool;
        }
        return creatFun ? &AddPool(key) : nullptr;
    }

    std::int32_t maxLimit = std::numeric_limits<std::int32_t>::max();
    std::map<TKey, Pool> pools;
    CreatObjectFun creatFun;
    DestroyObjectFun destroyFun;
};

} // namespace OrvelBasic::Common
