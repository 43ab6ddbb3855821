/*
 * These tests check the camera's point conversions and its global lookup without drawing anything.
 * The parameterized suite sends world points through screen and viewport space and back for four
 * camera setups. The fixed tests then pin the axes, the units and the meaning of z to numbers. A
 * round trip alone would still pass if both directions shared the same wrong convention, so the
 * two kinds of test complete each other.
 */
#include "RenderFixture.h"

#include "engine/render/Screen.h"

#include <cmath>

namespace {

using namespace engine;

class CameraMath : public test::RenderFixture {};

struct ProjectionCase {
    const char* name;
    bool orthographic;
    Vec3 position;
    Vec3 lookAt;
    Rect viewport;
};

class CameraRoundTrip : public test::RenderFixture, public ::testing::WithParamInterface<ProjectionCase> {};

TEST_P(CameraRoundTrip, ScreenAndViewportPointsMapBackToTheWorldPoint) {
    const ProjectionCase& c = GetParam();
    Camera* cam = AddCamera(c.position);
    cam->SetOrthographic(c.orthographic);
    cam->SetRect(c.viewport);
    cam->transform().LookAt(c.lookAt);
    for (Vec3 p : {Vec3{0, 0, 0}, Vec3{3, -2, 5}, Vec3{-4, 7, 1}, Vec3{0.5f, 0.25f, 30}}) {
        // The z of a screen point carries the distance from the camera, so the way back can tell
        // points on one ray apart.
        Vec3 s = cam->WorldToScreenPoint(p);
        Vec3 back = cam->ScreenToWorldPoint(s);
        EXPECT_NEAR(back.x, p.x, 1e-3f) << c.name;
        EXPECT_NEAR(back.y, p.y, 1e-3f) << c.name;
        EXPECT_NEAR(back.z, p.z, 1e-3f) << c.name;
        Vec3 v = cam->WorldToViewportPoint(p);
        Vec3 viaViewport = cam->ViewportToWorldPoint(v);
        EXPECT_NEAR(Vec3::Distance(viaViewport, p), 0.0f, 1e-3f) << c.name;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cameras, CameraRoundTrip,
    ::testing::Values(ProjectionCase{"perspective", false, {0, 0, -10}, {0, 0, 0}, {0, 0, 1, 1}},
                      ProjectionCase{"turned", false, {2, 3, -15}, {5, -1, 4}, {0, 0, 1, 1}},
                      ProjectionCase{"viewport", false, {0, 1, -8}, {0, 0, 0}, {0.25f, 0.5f, 0.5f, 0.5f}},
                      ProjectionCase{"orthographic", true, {1, 1, -10}, {1, 1, 0}, {0, 0, 1, 1}}),
    [](const auto& p) { return std::string(p.param.name); });

TEST_F(CameraMath, ScreenPointsHaveTheirOriginAtTheBottomLeftAndZIsTheDistance) {
    Camera* cam = AddCamera({0, 0, -10});
    Vec3 centre = cam->WorldToScreenPoint({0, 0, 0});
    // At 90 x 160 pixels the centre is (45, 80), and z is 10 because the camera stands at -10.
    EXPECT_NEAR(centre.x, kW / 2.0f, 1e-3f);
    EXPECT_NEAR(centre.y, kH / 2.0f, 1e-3f);
    EXPECT_NEAR(centre.z, 10.0f, 1e-4f);
    EXPECT_GT(cam->WorldToScreenPoint({0, 1, 0}).y, centre.y);
    EXPECT_GT(cam->WorldToScreenPoint({1, 0, 0}).x, centre.x);
    // The top edge of a 60 degree view at distance 10 is tan(30) * 10 above the axis.
    float top = std::tan(30.0f * kDeg2Rad) * 10.0f;
    EXPECT_NEAR(cam->WorldToScreenPoint({0, top, 0}).y, static_cast<float>(kH), 1e-2f);
    Vec3 corner = cam->ViewportToWorldPoint({1, 1, 10});
    EXPECT_NEAR(corner.y, top, 1e-3f);
    // The half width follows the aspect ratio: top is about 5.774, so x is 5.774 * 90 / 160, about
    // 3.248.
    EXPECT_NEAR(corner.x, top * kW / kH, 1e-3f);
    cam->SetOrthographic(true);
    cam->SetOrthographicSize(4);
    // The orthographic size is half the view's height, so y = 4 lands on the top edge at depth 50
    // as well.
    EXPECT_NEAR(cam->WorldToScreenPoint({0, 4, 50}).y, static_cast<float>(kH), 1e-3f);
}

TEST_F(CameraMath, MainIsTheEnabledCameraTaggedMainCameraAndAllCamerasListsEnabledOnes) {
    Camera* other = AddCamera({0, 0, -10}, "Untagged");
    EXPECT_EQ(Camera::Main(), nullptr);
    Camera* main = AddCamera({0, 0, -10});
    EXPECT_EQ(Camera::Main(), main);
    EXPECT_EQ(Camera::allCameras().size(), 2u);
    main->gameObject().SetActive(false);
    EXPECT_EQ(Camera::Main(), nullptr);
    EXPECT_EQ(Camera::allCameras(), (std::vector<Camera*>{other}));
    // Active again before it is destroyed, so the null below comes from the destruction and not
    // from the inactive state.
    main->gameObject().SetActive(true);
    scene->Destroy(&main->gameObject());
    scene->ProcessDestroyQueue();
    EXPECT_EQ(Camera::Main(), nullptr);
}

} // namespace
