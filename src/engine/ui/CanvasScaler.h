#pragma once

#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace engine {

class FieldVisitor;

/// Sets the scale of the root canvas on its object from the screen size, so a layout authored
/// for one resolution fits every window. With ScaleWithScreenSize and MatchWidthOrHeight the
/// factor is 2^lerp(log2(w / refW), log2(h / refH), match): match 0 keeps the reference width
/// across the screen, 1 the reference height, values between blend in log space. Expand takes the
/// smaller of the two ratios (the whole reference area stays visible), Shrink the larger.
/// ConstantPixelSize uses scaleFactor as it stands. The canvas applies it every frame.
class CanvasScaler : public Component {
    ENGINE_COMPONENT(CanvasScaler)

public:
    enum class ScaleMode { ConstantPixelSize = 0, ScaleWithScreenSize = 1 };
    enum class ScreenMatchMode { MatchWidthOrHeight = 0, Expand = 1, Shrink = 2 };

    CanvasScaler() = default;
    CanvasScaler(const CanvasScaler& other) = default;

    ScaleMode uiScaleMode() const { return m_scaleMode; }
    void SetUiScaleMode(ScaleMode mode) { m_scaleMode = mode; }
    /// The factor of ConstantPixelSize (clamped to at least 1e-4).
    float scaleFactor() const { return m_scaleFactor; }
    void SetScaleFactor(float factor);
    /// The resolution the layout was authored for, in pixels (each at least 1e-4).
    Vec2 referenceResolution() const { return m_referenceResolution; }
    void SetReferenceResolution(Vec2 resolution);
    ScreenMatchMode screenMatchMode() const { return m_matchMode; }
    void SetScreenMatchMode(ScreenMatchMode mode) { m_matchMode = mode; }
    /// 0: match the width, 1: match the height (clamped to 0..1).
    float matchWidthOrHeight() const { return m_match; }
    void SetMatchWidthOrHeight(float match);
    /// Sprite pixels per canvas unit at scale 1 (100).
    float referencePixelsPerUnit() const { return m_referencePixelsPerUnit; }
    void SetReferencePixelsPerUnit(float ppu);

    /// The canvas scale factor for a screen of `screenSize` pixels.
    float ScaleFactorFor(Vec2 screenSize) const;

    /// Lists every setting above.
    void VisitFields(FieldVisitor& visitor) override;

private:
    ScaleMode m_scaleMode = ScaleMode::ScaleWithScreenSize;
    float m_scaleFactor = 1.0f;
    Vec2 m_referenceResolution{1080, 1920};
    ScreenMatchMode m_matchMode = ScreenMatchMode::MatchWidthOrHeight;
    float m_match = 0.0f;
    float m_referencePixelsPerUnit = 100.0f;
};

} // namespace engine
