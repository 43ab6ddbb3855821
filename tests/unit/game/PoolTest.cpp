/*
 * Checks a pool that hands idle objects out again and a manager that keeps one such pool per key.
 * Objects come from a factory that answers through a callback, at once or later, and leave through
 * a destroy function. The tests use rising ids to tell a new object from a reused one, and lists
 * of destroyed ids to see what left the pool and in which order.
 */
#include "game/common/ObjectPool.h"
#include "game/common/PoolManager.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

using OrvelBasic::Common::ObjectPool;
using OrvelBasic::Common::PoolManager;

struct Piece {
    int id;
};

// Makes pieces with rising ids and records which ones were destroyed; owns them all.
class Workshop {
public:
    // The id is worked out before the piece is stored, so the first one gets 1. Each piece has its
    // own allocation, so earlier pointers stay valid as the vector grows.
    Piece* Make() {
        m_pieces.push_back(std::make_unique<Piece>(Piece{static_cast<int>(m_pieces.size()) + 1}));
        return m_pieces.back().get();
    }
    // Answers before it returns, which Get depends on. The function holds a pointer to the
    // workshop, so the workshop must outlive the pool.
    ObjectPool<Piece*>::CreatObjectFun Factory() {
        return [this](ObjectPool<Piece*>::Callback done) { done(Make()); };
    }
    // Notes the id and frees nothing, so a test may still use a pointer the pool has given up.
    ObjectPool<Piece*>::DestroyObjectFun Destroyer() {
        return [this](Piece* p) { destroyed.push_back(p->id); };
    }

    std::vector<int> destroyed;

private:
    std::vector<std::unique_ptr<Piece>> m_pieces;
};

TEST(ObjectPoolTest, GetReturnsIdleObjectsOldestFirstThenNewOnes) {
    Workshop w;
    ObjectPool<Piece*> pool(w.Factory(), w.Destroyer());
    Piece* a = pool.Get();
    Piece* b = pool.Get();
    ASSERT_NE(a, nullptr);
    EXPECT_NE(a, b);
    // Returned as b then a, and handed out again in that order: first in, first out.
    pool.Add(b);
    pool.Add(a);
    EXPECT_EQ(pool.Get(), b);
    EXPECT_EQ(pool.Get(), a);
    EXPECT_EQ(pool.Get()->id, 3);

    Piece* got = nullptr;
    pool.Add(a);
    pool.GetAsync([&](Piece* p) { got = p; });
    EXPECT_EQ(got, a);
    pool.GetAsync([&](Piece* p) { got = p; });
    // The idle `a` was used up by the call before, so this one has to create piece 4.
    EXPECT_EQ(got->id, 4);
}

TEST(ObjectPoolTest, ObjectsBeyondTheLimitAndClearedOnesGoToTheDestructor) {
    Workshop w;
    ObjectPool<Piece*> pool(w.Factory(), w.Destroyer());
    pool.SetMaxLimit(2);
    Piece* p[3] = {pool.Get(), pool.Get(), pool.Get()};
    for (Piece* piece : p) {
        pool.Add(piece);
    }
    // Pieces 1 and 2 fill the limit of 2, so piece 3 is destroyed on being added.
    EXPECT_EQ(w.destroyed, std::vector<int>{3});
    EXPECT_EQ(pool.IdleCount(), 2u);
    pool.Clear();
    // Clear adds 1 and then 2 to the list, oldest first.
    EXPECT_EQ(w.destroyed, (std::vector<int>{3, 1, 2}));
    EXPECT_EQ(pool.IdleCount(), 0u);
}

TEST(ObjectPoolTest, WithoutFactoryNothingIsCreated) {
    ObjectPool<Piece*> pool(nullptr, nullptr);
    EXPECT_EQ(pool.Get(), nullptr);
    bool called = false;
    pool.GetAsync([&](Piece* p) {
        called = true;
        EXPECT_EQ(p, nullptr);
    });
    // The callback must run even when there is nothing to give, or a caller would wait for ever.
    EXPECT_TRUE(called);
    Piece kept{9};
    pool.SetMaxLimit(0);
    pool.Add(&kept); // dropped: no destructor to hand it to
    EXPECT_EQ(pool.IdleCount(), 0u);
}

TEST(ObjectPoolTest, FactoryAnsweringLaterYieldsNothingAndItsLateObjectIsDestroyed) {
    Workshop w;
    std::vector<ObjectPool<Piece*>::Callback> pending;
    // Stores the callback instead of calling it, to play a factory that answers later.
    ObjectPool<Piece*> pool([&](ObjectPool<Piece*>::Callback done) { pending.push_back(std::move(done)); },
                            w.Destroyer());
    EXPECT_EQ(pool.Get(), nullptr);
    ASSERT_EQ(pending.size(), 1u);
    pending[0](w.Make()); // answers after Create has returned
    // Get has already returned null, so nobody can take this piece; the pool destroys it instead
    // of losing track of it.
    EXPECT_EQ(w.destroyed, std::vector<int>{1});

    Piece* got = nullptr;
    pool.CreateAsync([&](Piece* p) { got = p; });
    // CreateAsync, unlike Get, can wait: the late piece 2 reaches its callback.
    pending[1](w.Make());
    EXPECT_EQ(got->id, 2);
}

TEST(ObjectPoolTest, HoldsMoveOnlyObjects) {
    // A unique_ptr cannot be copied, so a copy anywhere in the pool code used here would stop this
    // from compiling.
    ObjectPool<std::unique_ptr<Piece>> pool([](auto done) { done(std::make_unique<Piece>(Piece{1})); },
                                            nullptr);
    std::unique_ptr<Piece> piece = pool.Get();
    ASSERT_NE(piece, nullptr);
    Piece* raw = piece.get();
    pool.Add(std::move(piece));
    EXPECT_EQ(pool.Get().get(), raw);
}

class PoolManagerTest : public ::testing::Test {
protected:
    using Manager = PoolManager<std::string, Piece*>;

    // The functions capture the fixture and not the manager, so returning the manager by value is
    // fine.
    Manager MakeManager() {
        return Manager(
            [this](const std::string& key, Manager::Callback done) {
                made.push_back(key);
                done(w.Make());
            },
            [this](const std::string& key, Piece* p) {
                destroyed.push_back(key + ":" + std::to_string(p->id));
            });
    }

    Workshop w;
    std::vector<std::string> made;
    std::vector<std::string> destroyed;
};

TEST_F(PoolManagerTest, PoolsAreMadePerKeyAndPassTheKeyOn) {
    Manager m = MakeManager();
    Piece* a = m.Get("Map0");
    Piece* b = m.Get("Map1");
    m.Add("Map0", a);
    m.Add("Map1", b);
    EXPECT_EQ(m.Get("Map0"), a);
    EXPECT_EQ(m.Get("Map0")->id, 3); // Map0 is empty again: a new piece
    Piece* got = nullptr;
    m.GetAsync("Map1", [&](Piece* p) { got = p; });
    EXPECT_EQ(got, b);
    m.GetAsync("Map2", [&](Piece* p) { got = p; });
    EXPECT_EQ(got->id, 4);
    // Lists creations only: the reuse of `a` and `b` adds no entry, and the four keys match ids 1
    // to 4.
    EXPECT_EQ(made, (std::vector<std::string>{"Map0", "Map1", "Map0", "Map2"}));
}

TEST_F(PoolManagerTest, LimitAppliesToPoolsMadeAfterIt) {
    Manager m = MakeManager();
    Piece* early[2] = {m.Get("early"), m.Get("early")};
    m.SetMaxLimit(1);
    Piece* late[2] = {m.Get("late"), m.Get("late")};
    for (int i = 0; i < 2; ++i) {
        m.Add("early", early[i]);
        m.Add("late", late[i]);
    }
    // The early pool was made without the limit and keeps pieces 1 and 2. The late pool keeps 3
    // and has no room for 4.
    EXPECT_EQ(destroyed, std::vector<std::string>{"late:4"});
    EXPECT_EQ(m.FindPool("early")->IdleCount(), 2u);
}

TEST_F(PoolManagerTest, WithoutFactoryGetMakesNoPool) {
    std::vector<std::string> gone;
    Manager m(nullptr, [&](const std::string& key, Piece*) { gone.push_back(key); });
    EXPECT_EQ(m.Get("none"), nullptr);
    EXPECT_EQ(m.FindPool("none"), nullptr);
    // Starts as non-null so that the null below proves the callback was called.
    Piece sentinel{-1};
    Piece* got = &sentinel;
    m.GetAsync("none", [&](Piece* p) { got = p; });
    EXPECT_EQ(got, nullptr);
    EXPECT_EQ(m.FindPool("none"), nullptr);

    // Giving an object back still makes a pool for it, whose empty factory answers nothing.
    Piece piece{7};
    m.Add("given", &piece);
    EXPECT_EQ(m.Get("given"), &piece);
    EXPECT_EQ(m.Get("given"), nullptr);
}

TEST_F(PoolManagerTest, ClearingDestroysIdleObjectsWithTheirKey) {
    Manager m = MakeManager();
    m.Add("a", m.Get("a"));
    m.Add("b", m.Get("b"));
    m.Add("c", m.Get("c"));
    m.Clear("a");
    // Clearing a key removes its pool as well, not just the objects in it.
    EXPECT_EQ(m.FindPool("a"), nullptr);
    EXPECT_EQ(destroyed, std::vector<std::string>{"a:1"});
    // An unknown key is ignored; the list below shows nothing extra was destroyed.
    m.Clear("missing");
    m.ClearAll();
    EXPECT_EQ(destroyed, (std::vector<std::string>{"a:1", "b:2", "c:3"}));
    EXPECT_EQ(m.FindPool("b"), nullptr);
}

TEST_F(PoolManagerTest, ReplacingAPoolDestroysItsIdleObjects) {
    Manager m = MakeManager();
    m.Add("a", m.Get("a"));
    m.SetMaxLimit(0);
    // Adding a pool for a key in use replaces the old one, whose idle piece 1 is destroyed with
    // its key.
    m.AddPool("a");
    EXPECT_EQ(destroyed, std::vector<std::string>{"a:1"});
    m.Add("a", m.Get("a")); // the new pool has the new limit
    // With a limit of 0 the new pool keeps nothing, so piece 2 is destroyed as soon as it is given
    // back.
    EXPECT_EQ(destroyed, (std::vector<std::string>{"a:1", "a:2"}));
}

} // namespace
