#pragma once

#include "engine/core/Math.h"

#include <box2d/box2d.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory_resource>
#include <unordered_map>
#include <vector>

namespace engine {
class Collider2D;
class PhysicsWorld;
} // namespace engine

namespace engine::detail {

/// Keeps which collider pairs touch. Box2D reports contacts per shape piece (a chain has one per
/// segment, a concave polygon one per convex part); a pair of colliders counts its touching pieces
/// and changes state only when the count crosses zero, judged once per step, so a wheel rolling
/// from segment to segment never ends its contact. Box2D's callbacks only record; events come out
/// of Collect after the step. It is also the world's contact filter (the layer matrix).
class ContactTracker final : public b2ContactListener, public b2ContactFilter {
public:
    struct Pair {
        Collider2D* a = nullptr; ///< the first collider of the pair's first contact
        Collider2D* b = nullptr;
        int touching = 0;      ///< touching Box2D contacts between the two
        bool reported = false; ///< touching as far as callbacks have told
        bool dirty = false;    ///< in the list of pairs to judge after the step
        bool sensor = false;   ///< one of the two is a trigger
        bool alive = false;
        bool beginning = false;  ///< judged as beginning in the current Collect
        std::int64_t rank = -1;  ///< how old its oldest touching contact is (while beginning)
        std::uint64_t order = 0; ///< when it began, counted over all pairs
        Vec2 relativeVelocity;   ///< b's velocity minus a's when the pair started touching
    };

    enum class Change : std::uint8_t { Begin, End, Stay };

    struct Event {
        Change change;
        bool sensor;
        Collider2D* a;
        Collider2D* b;
        Vec2 relativeVelocity; ///< b's minus a's
    };

    /// Starts with room for the pairs of a busy scene, so steps do not allocate to grow the lists.
    explicit ContactTracker(const PhysicsWorld& world);

    void BeginContact(b2Contact* contact) override;
    void EndContact(b2Contact* contact) override;
    bool ShouldCollide(b2Fixture* fixtureA, b2Fixture* fixtureB) override;

    /// Appends the changes since the last call: pairs that began (in the order Box2D made their
    /// contacts), then pairs that ended (in the order they began), then a stay for every touching
    /// trigger pair (in the order they began).
    void Collect(b2World& world, std::vector<Event>& out);
    /// Forgets every pair of `collider` without events.
    void Forget(Collider2D& collider);
    const Pair& pair(std::uint32_t id) const { return m_pairs[id]; }
    /// Pairs that callbacks have reported touching.
    std::size_t reportedCount() const { return m_reported; }

private:
    struct Key {
        const Collider2D* lo;
        const Collider2D* hi;
        bool operator==(const Key&) const = default;
    };
    struct KeyHash {
        std::size_t operator()(const Key& k) const {
            auto a = std::hash<const void*>()(k.lo);
            auto b = std::hash<const void*>()(k.hi);
            return a ^ (b + 0x9e3779b97f4a7c15ull + (a << 6) + (a >> 2));
        }
    };

    static Key MakeKey(const Collider2D* x, const Collider2D* y) { return x < y ? Key{x, y} : Key{y, x}; }
    std::uint32_t Find(const Collider2D* x, const Collider2D* y) const;
    std::uint32_t Create(Collider2D* a, Collider2D* b);
    void Free(std::uint32_t id);
    void MarkDirty(std::uint32_t id);
    void RankByCreation(b2World& world, std::vector<std::uint32_t>& begun);
    static void Unlink(Collider2D& collider, std::uint32_t id);

    static constexpr std::uint32_t kNone = 0xffffffffu;

    const PhysicsWorld& m_world;
    std::vector<Pair> m_pairs;
    std::vector<std::uint32_t> m_free;
    std::vector<std::uint32_t> m_freeLater; ///< reused only after the next Collect
    // Pairs come and go as wheels bounce and props are passed: the index's nodes go back to a pool
    // of their own and are reused, so a step allocates only when more pairs touch than ever before.
    std::pmr::unsynchronized_pool_resource m_indexNodes;
    std::pmr::unordered_map<Key, std::uint32_t, KeyHash> m_index{&m_indexNodes};
    std::vector<std::uint32_t> m_dirty;
    std::vector<std::uint32_t> m_triggers; ///< reported trigger pairs, in the order they began
    std::vector<std::uint32_t> m_begun, m_ended;
    std::uint64_t m_sequence = 0;
    std::size_t m_reported = 0;
};

} // namespace engine::detail
