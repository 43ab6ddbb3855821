/*
 * Keeps a shared list of enabled cameras and converts points between world, screen and viewport
 * coordinates. OnEnable and OnDisable maintain the list, which Main searches by tag. The point
 * conversions that involve the world build a fresh CameraView from the transform and lens values,
 * so they follow the latest changes. CameraView counts pixels from the top, while Camera's public
 * points count from the bottom, and the flip happens in the methods that cross between them.
 */
#include "engine/render/Camera.h"

#include "engine/core/Fields.h"
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/core/Transform.h"
#include "engine/render/Screen.h"

#include <algorithm>
#include <cmath>

namespace engine {

namespace {
// Holds plain pointers without owning them, so a camera must take itself out before it dies.
// Enabling or disabling a camera while looping over the list invalidates the loop's iterators.
std::vector<Camera*>& Registry() {
    static std::vector<Camera*> cameras;
    return cameras;
}
} // namespace

// Undoes ToPixels: pixels become -1..1 across the viewport, then camera units. In perspective the
// offset grows with depth, hence the factor z. A viewport without width or height yields its
// centre instead of dividing by zero.
Vec3 CameraView::FromPixels(Vec2 px, float z) const {
    float nx = pixelRect.w > 0 ? ((px.x - pixelRect.x) / pixelRect.w - 0.5f) * 2.0f : 0.0f;
    float ny = pixelRect.h > 0 ? (0.5f - (px.y - pixelRect.y) / pixelRect.h) * 2.0f : 0.0f;
    float k = orthographic ? 1.0f : z;
    return {nx * k / scaleX, ny * k / scaleY, z};
}

// m_registered is deliberately left at false: the copy is not in the registry, and a copied true
// would make its OnEnable skip adding it.
Camera::Camera(const Camera& other)
    : Component(other), m_orthographic(other.m_orthographic), m_fieldOfView(other.m_fieldOfView),
      m_orthographicSize(other.m_orthographicSize), m_near(other.m_near), m_far(other.m_far),
      m_clearFlags(other.m_clearFlags), m_backgroundColor(other.m_backgroundColor), m_depth(other.m_depth),
      m_cullingMask(other.m_cullingMask), m_rect(other.m_rect) {}

// Covers destruction while still registered, which would leave a dangling pointer in the registry.
Camera::~Camera() {
    if (m_registered) {
        auto& r = Registry();
        r.erase(std::remove(r.begin(), r.end(), this), r.end());
    }
}

Camera* Camera::Main() {
    Scene* current = Scene::Current();
    Camera* any = nullptr;
    for (Camera* c : Registry()) {
        if (c->CompareTag(kMainCameraTag)) {
            if (c->gameObject().scene() == current) {
                return c;
            }
            // Remembers the first tagged camera of another scene, used only if the current scene
            // has none.
            any = any ? any : c;
        }
    }
    return any;
}

const std::vector<Camera*>& Camera::allCameras() {
    return Registry();
}

void Camera::OnEnable() {
    if (!m_registered) {
        Registry().push_back(this);
        m_registered = true;
    }
}

void Camera::OnDisable() {
    if (m_registered) {
        auto& r = Registry();
        r.erase(std::remove(r.begin(), r.end(), this), r.end());
        m_registered = false;
    }
}

void Camera::SetFieldOfView(float degrees) {
    m_fieldOfView = std::clamp(degrees, 1.0f, 179.0f);
}

void Camera::SetClipPlanes(float nearPlane, float farPlane) {
    m_near = std::max(1e-4f, nearPlane);
    // Uses the already limited near value, so far always ends up beyond it: planes 5 and 2 become
    // 5 and about 5.001.
    m_far = std::max(m_near + 1e-3f, farPlane);
}

// Clips the viewport to the surface and keeps the bottom-left origin, unlike the pixelRect that
// View fills in.
Rect Camera::pixelRect() const {
    float w = static_cast<float>(Screen::Width()), h = static_cast<float>(Screen::Height());
    Rect r = Rect::Intersect(m_rect, Rect{0, 0, 1, 1});
    return {r.x * w, r.y * h, r.w * w, r.h * h};
}

float Camera::aspect() const {
    Rect r = pixelRect();
    return r.h > 0 ? r.w / r.h : 1.0f;
}

CameraView Camera::View() const {
    return View(Screen::Width(), Screen::Height());
}

CameraView Camera::View(int width, int height) const {
    CameraView v;
    const Transform& t = transform();
    Quat rot = t.Rotation();
    Quat inv = rot.Inverse();
    v.position = t.Position();
    v.right = rot * Vec3::Right();
    v.up = rot * Vec3::Up();
    v.forward = rot * Vec3::Forward();
    // The inverse of a rotation and translation: a world point p becomes inv * (p - position). The
    // transform's scale is left out, so it does not distort the view.
    v.worldToCamera = Mat4::TRS(inv * (-v.position), inv, Vec3::One());
    float w = static_cast<float>(width), h = static_cast<float>(height);
    // For y 0 and height 0.5 on 960 pixels, the top edge lands at (1 - 0 - 0.5) * 960 = 480, the
    // lower half.
    Rect r = Rect::Intersect(m_rect, Rect{0, 0, 1, 1});
    // Normalised rect has its origin at the bottom; pixels at the top.
    v.pixelRect = {r.x * w, (1.0f - r.y - r.h) * h, r.w * w, r.h * h};
    float aspect = v.pixelRect.h > 0 ? v.pixelRect.w / v.pixelRect.h : 1.0f;
    v.orthographic = m_orthographic;
    // Values from templates may be out of range; the setters' limits hold here too.
    if (m_orthographic) {
        // A half height of 5 gives 0.2, so a point 5 units up reaches 1, the upper edge.
        v.scaleY = 1.0f / std::max(1e-4f, m_orthographicSize);
        v.scaleX = v.scaleY / aspect;
    } else {
        // A field of view of 60 degrees gives 1 / tan(30°), about 1.73. Dividing by the aspect for
        // scaleX keeps shapes undistorted.
        float f = 1.0f / std::tan(std::clamp(m_fieldOfView, 1.0f, 179.0f) * 0.5f * kDeg2Rad);
        v.scaleY = f;
        v.scaleX = f / aspect;
    }
    v.nearZ = std::max(1e-4f, m_near);
    v.farZ = std::max(v.nearZ + 1e-3f, m_far);
    return v;
}

Vec3 Camera::WorldToScreenPoint(Vec3 world) const {
    CameraView v = View();
    Vec3 c = v.ToCamera(world);
    // A point level with the camera would divide by zero in ToPixels, so its depth is nudged to a
    // tiny positive one. Points behind keep their negative z, by which callers can tell them
    // apart.
    if (!m_orthographic && std::fabs(c.z) < 1e-6f) {
        c.z = 1e-6f;
    }
    Vec2 px = v.ToPixels(c);
    return {px.x, static_cast<float>(Screen::Height()) - px.y, c.z};
}

Vec3 Camera::ScreenToWorldPoint(Vec3 screen) const {
    CameraView v = View();
    // Needs screen.z as the distance ahead; in perspective, z 0 gives the camera's own position
    // for every pixel.
    Vec3 c = v.FromPixels({screen.x, static_cast<float>(Screen::Height()) - screen.y}, screen.z);
    return v.position + v.right * c.x + v.up * c.y + v.forward * c.z;
}

Vec3 Camera::ScreenToViewportPoint(Vec3 screen) const {
    Rect r = pixelRect();
    return {r.w > 0 ? (screen.x - r.x) / r.w : 0, r.h > 0 ? (screen.y - r.y) / r.h : 0, screen.z};
}

Vec3 Camera::ViewportToScreenPoint(Vec3 viewport) const {
    Rect r = pixelRect();
    return {r.x + viewport.x * r.w, r.y + viewport.y * r.h, viewport.z};
}

Vec3 Camera::WorldToViewportPoint(Vec3 world) const {
    return ScreenToViewportPoint(WorldToScreenPoint(world));
}

Vec3 Camera::ViewportToWorldPoint(Vec3 viewport) const {
    return ScreenToWorldPoint(ViewportToScreenPoint(viewport));
}

// Hands over the members directly, past the setters, which is why View applies the limits again.
// m_registered stays out because it only mirrors the registry.
void Camera::VisitFields(FieldVisitor& v) {
    Field(v, "orthographic", m_orthographic);
    Field(v, "fieldOfView", m_fieldOfView);
    Field(v, "orthographicSize", m_orthographicSize);
    Field(v, "nearClipPlane", m_near);
    Field(v, "farClipPlane", m_far);
    Field(v, "clearFlags", m_clearFlags);
    Field(v, "backgroundColor", m_backgroundColor);
    Field(v, "depth", m_depth);
    Field(v, "cullingMask", m_cullingMask);
    Field(v, "rect", m_rect);
}

} // namespace engine
