#pragma once

#include "engine/core/Component.h"
#include "engine/render/Graphics.h"

namespace engine {

class FieldVisitor;

/// Glow for the camera on the same object: after the camera has drawn, its bright parts
/// (brighter than `threshold`) bleed light over `radius` pixels. Switch it with SetEnabled;
/// a disabled (or absent) Bloom costs nothing.
class Bloom : public Component {
    ENGINE_COMPONENT(Bloom)

public:
    /// Brightness 0..1 from which a pixel glows.
    float threshold() const { return m_settings.threshold; }
    void SetThreshold(float t) { m_settings.threshold = t; }
    /// Strength of the glow (1: as bright as the source above the threshold).
    float intensity() const { return m_settings.intensity; }
    void SetIntensity(float i) { m_settings.intensity = i; }
    /// Reach of the glow in pixels of the drawing resolution.
    float radius() const { return m_settings.radius; }
    void SetRadius(float r) { m_settings.radius = r; }
    const BloomSettings& settings() const { return m_settings; }

    void VisitFields(FieldVisitor& v) override;

private:
    BloomSettings m_settings;
};

} // namespace engine
