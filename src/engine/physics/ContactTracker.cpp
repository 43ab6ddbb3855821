#include "engine/physics/ContactTracker.h"

#include "engine/physics/Collider2D.h"
#include "engine/physics/PhysicsWorld.h"

#include <algorithm>

namespace engine::detail {

namespace {

Collider2D* ColliderOf(b2Fixture* fixture) {
    return reinterpret_cast<Collider2D*>(fixture->GetUserData().pointer);
}

Vec2 VelocityOf(b2Fixture* fixture) {
    b2Vec2 v = fixture->GetBody()->GetLinearVelocity();
    return {v.x, v.y};
}

/// Pairs the lists have room for from the start.
constexpr std::size_t kRoom = 64;

} // namespace

ContactTracker::ContactTracker(const PhysicsWorld& world) : m_world(world) {
    for (auto* list : {&m_free, &m_freeLater, &m_dirty, &m_triggers, &m_begun, &m_ended}) {
        list->reserve(kRoom);
    }
    m_pairs.reserve(kRoom);
    m_index.reserve(kRoom);
}

bool ContactTracker::ShouldCollide(b2Fixture* fixtureA, b2Fixture* fixtureB) {
    const Collider2D* a = ColliderOf(fixtureA);
    const Collider2D* b = ColliderOf(fixtureB);
    if (!a || !b) {
        return false;
    }
    return m_world.ShouldCollide(m_world.WatchOf(*a).layer, m_world.WatchOf(*b).layer);
}

std::uint32_t ContactTracker::Find(const Collider2D* x, const Collider2D* y) const {
    auto it = m_index.find(MakeKey(x, y));
    return it == m_index.end() ? kNone : it->second;
}

std::uint32_t ContactTracker::Create(Collider2D* a, Collider2D* b) {
    std::uint32_t id;
    if (!m_free.empty()) {
        id = m_free.back();
        m_free.pop_back();
    } else {
        id = static_cast<std::uint32_t>(m_pairs.size());
        m_pairs.emplace_back();
    }
    Pair& p = m_pairs[id];
    p = Pair{};
    p.a = a;
    p.b = b;
    p.alive = true;
    p.sensor = a->isTrigger() || b->isTrigger();
    m_index.emplace(MakeKey(a, b), id);
    a->m_state.pairs.push_back(id);
    b->m_state.pairs.push_back(id);
    return id;
}

void ContactTracker::Unlink(Collider2D& collider, std::uint32_t id) {
    auto& list = collider.m_state.pairs;
    auto it = std::find(list.begin(), list.end(), id);
    if (it != list.end()) {
        *it = list.back();
        list.pop_back();
    }
}

void ContactTracker::Free(std::uint32_t id) {
    Pair& p = m_pairs[id];
    if (!p.alive) {
        return;
    }
    if (p.reported) {
        --m_reported;
        if (p.sensor) {
            std::erase(m_triggers, id);
        }
    }
    m_index.erase(MakeKey(p.a, p.b));
    Unlink(*p.a, id);
    Unlink(*p.b, id);
    p.alive = false;
    p.reported = false;
    m_freeLater.push_back(id);
}

void ContactTracker::MarkDirty(std::uint32_t id) {
    Pair& p = m_pairs[id];
    if (!p.dirty) {
        p.dirty = true;
        m_dirty.push_back(id);
    }
}

void ContactTracker::BeginContact(b2Contact* contact) {
    Collider2D* a = ColliderOf(contact->GetFixtureA());
    Collider2D* b = ColliderOf(contact->GetFixtureB());
    if (!a || !b || a == b) {
        return;
    }
    std::uint32_t id = Find(a, b);
    if (id == kNone) {
        id = Create(a, b);
    }
    Pair& p = m_pairs[id];
    if (p.touching++ == 0 && !p.reported) {
        // Taken before the solver answers the contact: what hit what, and how fast.
        Vec2 va = VelocityOf(contact->GetFixtureA());
        Vec2 vb = VelocityOf(contact->GetFixtureB());
        p.relativeVelocity = p.a == a ? vb - va : va - vb;
    }
    MarkDirty(id);
}

void ContactTracker::EndContact(b2Contact* contact) {
    Collider2D* a = ColliderOf(contact->GetFixtureA());
    Collider2D* b = ColliderOf(contact->GetFixtureB());
    if (!a || !b) {
        return;
    }
    std::uint32_t id = Find(a, b);
    if (id == kNone) {
        return;
    }
    Pair& p = m_pairs[id];
    p.touching = std::max(0, p.touching - 1);
    MarkDirty(id);
}

void ContactTracker::RankByCreation(b2World& world, std::vector<std::uint32_t>& begun) {
    // Box2D keeps its contacts newest first: the farther down the list, the older the contact.
    std::int64_t position = 0;
    for (b2Contact* c = world.GetContactList(); c; c = c->GetNext(), ++position) {
        if (!c->IsTouching()) {
            continue;
        }
        std::uint32_t id = Find(ColliderOf(c->GetFixtureA()), ColliderOf(c->GetFixtureB()));
        if (id != kNone && m_pairs[id].beginning) {
            m_pairs[id].rank = std::max(m_pairs[id].rank, position);
        }
    }
    // Oldest first, ties in their order; an insertion sort, as std::stable_sort takes a buffer from
    // the heap and a step begins only a few pairs.
    for (std::size_t i = 1; i < begun.size(); ++i) {
        const std::uint32_t id = begun[i];
        std::size_t j = i;
        for (; j > 0 && m_pairs[begun[j - 1]].rank < m_pairs[id].rank; --j) {
            begun[j] = begun[j - 1];
        }
        begun[j] = id;
    }
}

void ContactTracker::Collect(b2World& world, std::vector<Event>& out) {
    // Judged by state, not by callback: a pair whose pieces ended and began within the step
    // (a wheel passing a seam, a body changing type) changes nothing.
    m_begun.clear();
    m_ended.clear();
    for (std::uint32_t id : m_dirty) {
        Pair& p = m_pairs[id];
        if (!p.alive || !p.dirty) {
            continue;
        }
        p.dirty = false;
        bool now = p.touching > 0;
        if (now && !p.reported) {
            p.beginning = true;
            p.rank = -1;
            m_begun.push_back(id);
        } else if (!now && p.reported) {
            m_ended.push_back(id);
        } else if (!now) {
            Free(id);
        }
    }
    m_dirty.clear();

    // Beginnings first, so a contact handed over from one piece to another in the same step never
    // reads as leaving everything; in the order the contacts were made.
    if (m_begun.size() > 1) {
        RankByCreation(world, m_begun);
    }
    for (std::uint32_t id : m_begun) {
        Pair& p = m_pairs[id];
        p.beginning = false;
        p.reported = true;
        p.order = ++m_sequence;
        ++m_reported;
        if (p.sensor) {
            m_triggers.push_back(id);
        }
        out.push_back({Change::Begin, p.sensor, p.a, p.b, p.relativeVelocity});
    }
    // Then the endings, in the order those contacts began.
    std::sort(m_ended.begin(), m_ended.end(),
              [&](std::uint32_t x, std::uint32_t y) { return m_pairs[x].order < m_pairs[y].order; });
    for (std::uint32_t id : m_ended) {
        const Pair& p = m_pairs[id];
        out.push_back({Change::End, p.sensor, p.a, p.b, {}});
        Free(id);
    }
    for (std::uint32_t id : m_triggers) {
        const Pair& p = m_pairs[id];
        out.push_back({Change::Stay, true, p.a, p.b, {}});
    }
    m_free.insert(m_free.end(), m_freeLater.begin(), m_freeLater.end());
    m_freeLater.clear();
}

void ContactTracker::Forget(Collider2D& collider) {
    // Taken off the list one by one rather than from a copy of it (Free finds it gone here and
    // unlinks the other side).
    auto& ids = collider.m_state.pairs;
    while (!ids.empty()) {
        const std::uint32_t id = ids.back();
        ids.pop_back();
        Free(id);
    }
}

} // namespace engine::detail
