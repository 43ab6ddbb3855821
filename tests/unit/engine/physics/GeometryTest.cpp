/*
 * Checks how outlines become collision shapes, first on the bare decomposition function and then
 * through live colliders. The two Geometry2D tests cut outlines with DecomposeConvex and judge the
 * pieces with the small helpers for area and convexity. The ColliderGeometryTest cases build
 * objects in the fixture's scene, where a Rigidbody2D, if wanted, goes on before the collider, and
 * then read shape counts, bounds or the resting place after some frames. Resting heights are
 * compared with a tolerance of 0.03, since a settled body need not sit exactly on the surface.
 */
#include "PhysicsKit.h"

#include "engine/physics/Geometry2D.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

using engine::BoxCollider2D;
using engine::CircleCollider2D;
using engine::EdgeCollider2D;
using engine::GameObject;
using engine::PolygonCollider2D;
using engine::Rigidbody2D;
using engine::Vec2;
using Outline = std::vector<Vec2>;

namespace {

// SignedArea2 gives twice the area, hence the half. The sign carries the winding: a
// counterclockwise outline is positive, a clockwise one negative.
float Area(const Outline& o) {
    return engine::detail::SignedArea2(o) * 0.5f;
}

// Takes the cross product of the two edges meeting at each corner and fails on a right turn, so
// only counterclockwise outlines pass. The small negative tolerance lets straight corners through
// despite rounding.
bool Convex(const Outline& o) {
    for (std::size_t i = 0; i < o.size(); ++i) {
        // Adding o.size() before subtracting 1 keeps the unsigned index from wrapping at i = 0,
        // where the previous corner is the last one.
        Vec2 a = o[(i + o.size() - 1) % o.size()], b = o[i], c = o[(i + 1) % o.size()];
        if ((b.x - a.x) * (c.y - b.y) - (b.y - a.y) * (c.x - b.x) < -1e-6f) {
            return false;
        }
    }
    return true;
}

Outline Regular(int n, float r) {
    Outline o;
    for (int i = 0; i < n; ++i) {
        float a = 2.0f * engine::kPi * static_cast<float>(i) / static_cast<float>(n);
        o.push_back({r * std::cos(a), r * std::sin(a)});
    }
    return o;
}

// Alternates the two radii over 2 * tips corners, starting with a tip on the positive x axis.
// Star(5, 2, 0.8f) has 10 corners, 36 degrees apart, and the five inner ones are reflex.
Outline Star(int tips, float outer, float inner) {
    Outline o;
    for (int i = 0; i < 2 * tips; ++i) {
        float a = engine::kPi * static_cast<float>(i) / static_cast<float>(tips);
        float r = i % 2 ? inner : outer;
        o.push_back({r * std::cos(a), r * std::sin(a)});
    }
    return o;
}

TEST(Geometry2D, OutlinesSplitIntoConvexPiecesThatCoverThemExactly) {
    struct Case {
        const char* name;
        Outline outline;
        // An upper bound, not the exact count, so a better split still passes.
        std::size_t maxPieces;
    };
    // The clockwise L has the corners of the first one in reverse, so it passes only if the
    // winding is normalised. The 12-gon is already convex but has more than 8 corners, so it must
    // be cut all the same. The last outline is a 2x2 square with two extra corners on its sides,
    // which must not cause a cut.
    const Case cases[] = {
        {"L", {{0, 0}, {2, 0}, {2, 1}, {1, 1}, {1, 3}, {0, 3}}, 2},
        {"L clockwise", {{0, 3}, {1, 3}, {1, 1}, {2, 1}, {2, 0}, {0, 0}}, 2},
        {"U", {{0, 0}, {3, 0}, {3, 2}, {2, 2}, {2, 1}, {1, 1}, {1, 2}, {0, 2}}, 3},
        {"star", Star(5, 2, 0.8f), 6},
        {"12-gon", Regular(12, 1), 3},
        {"comb", {{0, 0}, {5, 0}, {5, 2}, {4, 1}, {3, 2}, {2, 1}, {1, 2}, {0, 1}}, 5},
        {"collinear corners", {{0, 0}, {1, 0}, {2, 0}, {2, 1}, {2, 2}, {0, 2}}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<Outline> pieces;
        ASSERT_TRUE(engine::detail::DecomposeConvex(c.outline, 8, 0.0025f, pieces));
        EXPECT_LE(pieces.size(), c.maxPieces);
        float sum = 0;
        for (const Outline& p : pieces) {
            EXPECT_LE(p.size(), 8u);
            EXPECT_GE(p.size(), 3u);
            EXPECT_TRUE(Convex(p));
            EXPECT_GT(Area(p), 0);
            sum += Area(p);
        }
        // A gap would make the sum too small and an overlap too large. Both L outlines must add up
        // to 2 * 1 + 1 * 2 = 4; the clockwise one has a signed area of -4, hence the fabs.
        EXPECT_NEAR(sum, std::fabs(Area(c.outline)), 1e-4f);
    }
}

TEST(Geometry2D, ACrossingOutlineIsReportedAndKeepsWhatCouldBeCut) {
    std::vector<Outline> pieces;
    // The edges (0,0)-(2,2) and (2,0)-(0,2) cross at (1,1). The two halves wind in opposite
    // directions, so the signed area is 0. How many pieces come out is left open; those that do
    // must be convex.
    Outline bowTie{{0, 0}, {2, 2}, {2, 0}, {0, 2}};
    EXPECT_FALSE(engine::detail::DecomposeConvex(bowTie, 8, 0.0025f, pieces));
    for (const Outline& p : pieces) {
        EXPECT_TRUE(Convex(p));
    }
}

class ColliderGeometryTest : public test::PhysicsTest {};

TEST_F(ColliderGeometryTest, UnusableGeometryIsLeftOutWithAWarningInsteadOfAborting) {
    // Each of these would trip an assertion inside Box2D if it got through.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        const char* name;
        // Adds the collider and gives it the bad geometry in one go, so that the loop can run the
        // whole step under a log capture.
        std::function<engine::Collider2D*(GameObject*)> make;
    };
    const Case cases[] = {
        {"box without area",
         [](GameObject* g) {
             auto* c = g->AddComponent<BoxCollider2D>();
             c->SetSize({0, 1});
             return c;
         }},
        {"collinear polygon",
         [](GameObject* g) {
             auto* c = g->AddComponent<PolygonCollider2D>();
             c->SetPoints({{0, 0}, {1, 0}, {2, 0}});
             return c;
         }},
        {"polygon of one repeated point",
         [](GameObject* g) {
             auto* c = g->AddComponent<PolygonCollider2D>();
             c->SetPoints({{1, 1}, {1, 1}, {1, 1}, {1, 1}});
             return c;
         }},
        {"polygon with a NaN",
         [nan](GameObject* g) {
             auto* c = g->AddComponent<PolygonCollider2D>();
             c->SetPoints({{0, 0}, {1, 0}, {nan, 1}});
             return c;
         }},
        {"edge of one point",
         [](GameObject* g) {
             auto* c = g->AddComponent<EdgeCollider2D>();
             c->SetPoints({{0, 0}});
             return c;
         }},
        {"edge of points closer than the slop",
         [](GameObject* g) {
             auto* c = g->AddComponent<EdgeCollider2D>();
             // Even the two points farthest apart are only about 0.0022 from each other, so no
             // usable edge is left.
             c->SetPoints({{0, 0}, {0.001f, 0}, {0.002f, 0.001f}});
             return c;
         }},
        {"circle scaled to nothing",
         [](GameObject* g) {
             // The scale is set before the collider is added, so the circle never exists at its
             // normal size.
             g->transform().SetLocalScale({1e-6f, 1e-6f, 1});
             return g->AddComponent<CircleCollider2D>();
         }},
    };
    // Each case runs once as a static collider and once on an object that already has a
    // Rigidbody2D.
    for (bool onBody : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (onBody ? " on a body" : " static"));
            GameObject* g = Make(c.name, {0, 0});
            if (onBody) {
                g->AddComponent<Rigidbody2D>();
            }
            // A fresh capture for each case, opened before the collider is made, so every case has
            // to log a warning of its own.
            test::LogCapture log;
            engine::Collider2D* collider = c.make(g);
            EXPECT_EQ(collider->shapeCount(), 0);
            EXPECT_FALSE(log.lines.empty());
            engine::Destroy(g);
        }
    }
    // Steps the world after all the bad colliders have been through it; getting here and past it
    // without an abort is part of the test.
    Frames(2);
}

TEST_F(ColliderGeometryTest, NearDuplicateChainPointsAreMergedAndTheChainWorks) {
    GameObject* g = Make("track", {0, 0});
    auto* edge = g->AddComponent<EdgeCollider2D>();
    // The gaps of 0.001 and 0.0001 are to be merged, which leaves about three points: -5, 0 and 5.
    // The ball drops at x = 0, right on one of the merged spots.
    edge->SetPoints({{-5, 0}, {-4.999f, 0}, {0, 0}, {0.0001f, 0}, {5, 0}});
    EXPECT_EQ(edge->shapeCount(), 2) << "one chain per direction";
    GameObject* ball = Make("ball", {0, 1});
    ball->AddComponent<Rigidbody2D>();
    ball->AddComponent<CircleCollider2D>()->SetRadius(0.25f);
    Frames(60);
    EXPECT_NEAR(ball->transform().Position().y, 0.25f, 0.03f);
}

TEST_F(ColliderGeometryTest, EdgesCollideFromBothSides) {
    // Twenty edges of length 0.5 put a joint at x = 0, exactly where the balls hit.
    Track("track", -5, 5, 20);
    struct Case {
        const char* name;
        float startY;
        float gravityScale;
        float restY;
    };
    // A gravity scale of -1 makes the second ball fall upwards from y = -1, so it stops with its
    // centre one radius below the track.
    const Case cases[] = {{"from above", 1, 1, 0.25f}, {"from below", -1, -1, -0.25f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GameObject* ball = Make(c.name, {0, c.startY});
        auto* rb = ball->AddComponent<Rigidbody2D>();
        rb->SetGravityScale(c.gravityScale);
        ball->AddComponent<CircleCollider2D>()->SetRadius(0.25f);
        Frames(60);
        EXPECT_NEAR(rb->position().y, c.restY, 0.03f);
        engine::Destroy(ball);
        Frames(1);
    }
}

TEST_F(ColliderGeometryTest, AConcaveBodyLandsAsOneContact) {
    GameObject* ground = Make("ground", {0, -0.5f});
    ground->AddComponent<BoxCollider2D>()->SetSize({20, 1});
    GameObject* cup = Make("cup", {0, 1});
    auto* rb = cup->AddComponent<Rigidbody2D>();
    auto* shape = cup->AddComponent<PolygonCollider2D>();
    // A cup 3 wide and 2 high with walls and floor 0.5 thick. Its bottom is at local y = 0 and the
    // top of the ground is at -0.5 + 0.5 = 0, so the body comes to rest at y = 0.
    shape->SetPoints({{-1.5f, 0}, {1.5f, 0}, {1.5f, 2}, {1, 2}, {1, 0.5f}, {-1, 0.5f}, {-1, 2}, {-1.5f, 2}});
    EXPECT_GE(shape->shapeCount(), 2);
    auto* probe = cup->AddComponent<test::ContactProbe>(&journal);
    Frames(60);
    // The cup consists of several shapes, yet the probe must hear of one contact for the pair of
    // colliders, not one for each piece.
    EXPECT_EQ(probe->enters, 1);
    EXPECT_NEAR(rb->position().y, 0, 0.03f);
    EXPECT_NEAR(shape->bounds().size().x, 3, 0.05f);
}

TEST_F(ColliderGeometryTest, ScaleAndTurnOfTheObjectAreBakedIntoTheShape) {
    GameObject* body = Make("body", {0, 0});
    auto* rb = body->AddComponent<Rigidbody2D>();
    rb->SetGravityScale(0);
    GameObject* child = Make("plate", {2, 0}, body);
    child->transform().SetLocalScale({2, 0.5f, 1});
    child->transform().SetLocalEulerAngles({0, 0, 90});
    auto* box = child->AddComponent<BoxCollider2D>(); // 1x1 scaled to 2x0.5, then turned upright
    // Read without running a frame, so the bounds must already reflect the transform. The order
    // matters too: turning first and scaling afterwards would give 2 by 0.5 instead of 0.5 by 2.
    Vec2 size = box->bounds().size();
    EXPECT_NEAR(size.x, 0.5f, 0.03f);
    EXPECT_NEAR(size.y, 2.0f, 0.03f);
    EXPECT_NEAR(box->bounds().center().x, 2, 1e-4f);
}

} // namespace
