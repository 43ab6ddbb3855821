#pragma once

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/render/Rect.h"

#include <cstdint>
#include <vector>

namespace engine {

class FieldVisitor;

/// What a camera does to its viewport before drawing.
enum class CameraClearFlags { SolidColor, Depth, Nothing };

/// A camera's projection for one frame: world to camera space (x right, y up, z forward, in
/// world units) and camera space to drawing pixels (origin top-left).
struct CameraView {
    Mat4 worldToCamera;
    Vec3 position;
    Vec3 right, up, forward; ///< the camera's axes in the world
    bool orthographic = false;
    float scaleX = 1,
          scaleY = 1; ///< normalised device units per camera unit (per unit of depth in perspective)
    float nearZ = 0.3f, farZ = 1000.0f;
    Rect pixelRect; ///< the viewport in drawing pixels, top-left origin

    Vec3 ToCamera(Vec3 world) const { return worldToCamera.MultiplyPoint(world); }
    /// A camera-space point to drawing pixels (top-left origin); perspective needs z > 0.
    Vec2 ToPixels(Vec3 cam) const {
        float inv = orthographic ? 1.0f : 1.0f / cam.z;
        return {pixelRect.x + (cam.x * scaleX * inv * 0.5f + 0.5f) * pixelRect.w,
                pixelRect.y + (0.5f - cam.y * scaleY * inv * 0.5f) * pixelRect.h};
    }
    /// The camera-space point at drawing pixel `px` (top-left origin) and depth `z`.
    Vec3 FromPixels(Vec2 px, float z) const;
};

/// Sees the world through a perspective (vertical field of view in degrees) or orthographic
/// (half height in world units) projection, along its transform's forward (+z), and draws what it
/// sees into its viewport (normalised, origin bottom-left). Cameras draw by depth, lower first.
/// Screen points are in drawing pixels with the origin at the bottom-left, z the distance along
/// the camera's forward in world units.
class Camera : public Component {
    ENGINE_COMPONENT(Camera)

public:
    static constexpr const char* kMainCameraTag = "MainCamera";

    Camera() = default;
    Camera(const Camera& other);
    ~Camera() override;

    /// The first enabled camera tagged "MainCamera" (in the current scene if it has one); null if none.
    static Camera* Main();
    /// Every enabled camera of every scene, in the order they were enabled.
    static const std::vector<Camera*>& allCameras();

    bool orthographic() const { return m_orthographic; }
    void SetOrthographic(bool ortho) { m_orthographic = ortho; }
    /// Vertical field of view in degrees (clamped to 1..179).
    float fieldOfView() const { return m_fieldOfView; }
    void SetFieldOfView(float degrees);
    /// Half the viewport's height in world units (orthographic).
    float orthographicSize() const { return m_orthographicSize; }
    void SetOrthographicSize(float size) { m_orthographicSize = size > 1e-4f ? size : 1e-4f; }
    float nearClipPlane() const { return m_near; }
    float farClipPlane() const { return m_far; }
    /// Near and far distances in world units (0 < near < far).
    void SetClipPlanes(float nearPlane, float farPlane);

    CameraClearFlags clearFlags() const { return m_clearFlags; }
    void SetClearFlags(CameraClearFlags flags) { m_clearFlags = flags; }
    Color backgroundColor() const { return m_backgroundColor; }
    void SetBackgroundColor(Color c) { m_backgroundColor = c; }
    float depth() const { return m_depth; }
    void SetDepth(float d) { m_depth = d; }
    /// Bit n set: objects on layer n are seen.
    std::uint32_t cullingMask() const { return m_cullingMask; }
    void SetCullingMask(std::uint32_t mask) { m_cullingMask = mask; }
    /// The viewport, normalised (0..1), origin bottom-left.
    Rect rect() const { return m_rect; }
    void SetRect(Rect r) { m_rect = r; }

    /// The viewport in drawing pixels, origin bottom-left.
    Rect pixelRect() const;
    int pixelWidth() const { return static_cast<int>(pixelRect().w); }
    int pixelHeight() const { return static_cast<int>(pixelRect().h); }
    /// Width over height of the viewport.
    float aspect() const;

    /// World point to screen pixels (bottom-left origin), z = distance along the forward.
    Vec3 WorldToScreenPoint(Vec3 world) const;
    /// Screen pixels (bottom-left origin) and a distance z in front of the camera to a world point.
    Vec3 ScreenToWorldPoint(Vec3 screen) const;
    /// World point to viewport coordinates (0..1 across the viewport, bottom-left origin), z distance.
    Vec3 WorldToViewportPoint(Vec3 world) const;
    Vec3 ViewportToWorldPoint(Vec3 viewport) const;
    Vec3 ScreenToViewportPoint(Vec3 screen) const;
    Vec3 ViewportToScreenPoint(Vec3 viewport) const;

    /// The projection of this frame for a drawing surface of `width` x `height` pixels
    /// (the Screen's size by default).
    CameraView View() const;
    CameraView View(int width, int height) const;

    void VisitFields(FieldVisitor& v) override;

protected:
    void OnEnable() override;
    void OnDisable() override;

private:
    bool m_orthographic = false;
    float m_fieldOfView = 60.0f;
    float m_orthographicSize = 5.0f;
    float m_near = 0.3f;
    float m_far = 1000.0f;
    CameraClearFlags m_clearFlags = CameraClearFlags::SolidColor;
    Color m_backgroundColor{0.02f, 0.02f, 0.06f, 1.0f};
    float m_depth = 0;
    std::uint32_t m_cullingMask = 0xFFFFFFFFu;
    Rect m_rect{0, 0, 1, 1};
    bool m_registered = false;
};

} // namespace engine
