/*
 * Checks the transform hierarchy: world poses derived from parents, re-parenting, cycles, Euler
 * conversion, aiming, lookup by path and sibling order. Most tests create objects in the fixture's
 * scene, link them with SetParent and compare world and local values within a small tolerance,
 * since rotations go through floating-point maths.
 */
#include "engine/core/Transform.h"

#include "engine/core/Scene.h"

#include <gtest/gtest.h>

using engine::GameObject;
using engine::Quat;
using engine::Scene;
using engine::Vec3;

namespace {

void ExpectNear(Vec3 a, Vec3 b, float eps = 1e-4f) {
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
    EXPECT_NEAR(a.z, b.z, eps);
}

class TransformTest : public ::testing::Test {
protected:
    // Create takes no scene argument, so the scene has to be current before a test creates
    // objects.
    void SetUp() override { scene.MakeCurrent(); }
    Scene scene;
};

TEST_F(TransformTest, WorldFollowsParentPositionRotationAndScale) {
    auto& parent = GameObject::Create("p")->transform();
    auto& child = GameObject::Create("c")->transform();
    child.SetParent(&parent, false);
    parent.SetPosition({10, 0, 0});
    parent.SetEulerAngles({0, 0, 90});
    parent.SetLocalScale({2, 2, 2});
    child.SetLocalPosition({1, 0, 0});

    // Scale, then rotate, then translate: (1,0,0) becomes (2,0,0), turns 90 degrees about z to
    // (0,2,0), and the parent's position makes it (10,2,0).
    ExpectNear(child.Position(), {10, 2, 0});
    ExpectNear(child.LossyScale(), {2, 2, 2});
    ExpectNear(child.Right(), {0, 1, 0});
    ExpectNear(child.Up(), {-1, 0, 0});
    ExpectNear(parent.InverseTransformPoint(child.Position()), {1, 0, 0});

    child.SetPosition({10, 4, 0});
    // The inverse path: (10,4,0) less the parent's position is (0,4,0), turned back it is (4,0,0),
    // and divided by scale 2 it is (2,0,0).
    ExpectNear(child.LocalPosition(), {2, 0, 0});
}

TEST_F(TransformTest, SetParentKeepsWorldPoseOrLocalValues) {
    auto& parent = GameObject::Create("p")->transform();
    parent.SetPosition({5, 5, 0});
    parent.SetEulerAngles({0, 0, 45});
    auto& a = GameObject::Create("a")->transform();
    auto& b = GameObject::Create("b")->transform();
    a.SetPosition({1, 2, 3});
    b.SetPosition({1, 2, 3});

    a.SetParent(&parent, true);
    ExpectNear(a.Position(), {1, 2, 3});
    b.SetParent(&parent, false);
    ExpectNear(b.LocalPosition(), {1, 2, 3});

    // Without the second argument the world pose is kept, and the detached object goes to the end
    // of the scene's roots.
    a.SetParent(nullptr);
    ExpectNear(a.Position(), {1, 2, 3});
    EXPECT_EQ(a.Parent(), nullptr);
    EXPECT_EQ(scene.roots().back().get(), &a.gameObject());
}

TEST_F(TransformTest, RefusesCycles) {
    auto& p = GameObject::Create("p")->transform();
    auto& c = GameObject::Create("c")->transform();
    c.SetParent(&p);
    // c is already below p, so this call must leave both links as they were.
    p.SetParent(&c);
    EXPECT_EQ(p.Parent(), nullptr);
    EXPECT_EQ(c.Parent(), &p);
}

TEST(Euler, RoundTripsThroughQuaternions) {
    const Vec3 cases[] = {{0, 0, 0},  {0, 0, 90},   {0, 0, 270},    {30, 0, 0},
                          {0, 45, 0}, {10, 20, 30}, {350, 10, 200}, {80, 100, 5}};
    for (Vec3 e : cases) {
        Vec3 back = Quat::Euler(e).EulerAngles();
        // Compare rotations, not angle triples (several triples name one rotation).
        EXPECT_LT(Quat::Angle(Quat::Euler(back), Quat::Euler(e)), 0.01f) << e.x << "," << e.y << "," << e.z;
    }
    // Angles come back in the positive range, so -90 reads as 270.
    Vec3 z = Quat::Euler(0, 0, -90).EulerAngles();
    EXPECT_NEAR(z.z, 270.0f, 1e-3f);
}

TEST_F(TransformTest, LookAtTurnsForwardToTheTarget) {
    auto& cam = GameObject::Create("cam")->transform();
    cam.SetPosition({0, 0, -10});
    cam.LookAt({5, 0, 0});
    // The target less the camera position is (5,0,10). Both are at height 0, so the up axis stays
    // vertical.
    ExpectNear(cam.Forward(), Vec3{5, 0, 10}.Normalized());
    ExpectNear(cam.Up(), Vec3{0, 1, 0});
}

TEST_F(TransformTest, FindWalksNamePaths) {
    auto& root = GameObject::Create("Canvas")->transform();
    auto* main = GameObject::Create("Main");
    auto* btn = GameObject::Create("btn_Back");
    main->transform().SetParent(&root);
    btn->transform().SetParent(&main->transform());
    btn->SetActive(false);
    // A path starts below the transform it is called on, so "Canvas" is left out here, while
    // scene.Find starts at the root's own name. This lookup also reaches inactive objects.
    EXPECT_EQ(root.Find("Main/btn_Back"), &btn->transform());
    EXPECT_EQ(root.Find("Main/none"), nullptr);
    EXPECT_EQ(scene.Find("Canvas/Main"), main);
    EXPECT_EQ(scene.Find("btn_Back"), nullptr); // inactive objects are not found by name
}

TEST_F(TransformTest, SiblingOrder) {
    auto& p = GameObject::Create("p")->transform();
    std::vector<GameObject*> kids;
    for (const char* n : {"a", "b", "c"}) {
        kids.push_back(GameObject::Create(n));
        kids.back()->transform().SetParent(&p);
    }
    // The order goes from a b c to c a b, and the next call makes it c b a.
    kids[2]->transform().SetAsFirstSibling();
    kids[0]->transform().SetAsLastSibling();
    EXPECT_EQ(p.GetChild(0)->gameObject().name(), "c");
    EXPECT_EQ(p.GetChild(1)->gameObject().name(), "b");
    EXPECT_EQ(p.GetChild(2)->gameObject().name(), "a");
    EXPECT_EQ(kids[1]->transform().GetSiblingIndex(), 1);
}

} // namespace
