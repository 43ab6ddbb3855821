/*
 * Limits the settings to usable ranges and derives from them the number of screen pixels per
 * canvas unit. ScaleFactorFor changes nothing, so it can be asked about any screen size.
 */
#include "engine/ui/CanvasScaler.h"

#include "engine/core/Fields.h"

#include <algorithm>
#include <cmath>

namespace engine {

void CanvasScaler::SetScaleFactor(float factor) {
    m_scaleFactor = std::max(factor, 1e-4f);
}

void CanvasScaler::SetReferenceResolution(Vec2 resolution) {
    m_referenceResolution = {std::max(resolution.x, 1e-4f), std::max(resolution.y, 1e-4f)};
}

void CanvasScaler::SetMatchWidthOrHeight(float match) {
    m_match = std::clamp(match, 0.0f, 1.0f);
}

void CanvasScaler::SetReferencePixelsPerUnit(float ppu) {
    m_referencePixelsPerUnit = std::max(ppu, 1e-4f);
}

float CanvasScaler::ScaleFactorFor(Vec2 screen) const {
    if (m_scaleMode == ScaleMode::ConstantPixelSize) {
        return std::max(m_scaleFactor, 1e-4f);
    }
    // The setters' limits are repeated because VisitFields hands the members over without going
    // through the setters.
    Vec2 ref{std::max(m_referenceResolution.x, 1e-4f), std::max(m_referenceResolution.y, 1e-4f)};
    float w = std::max(screen.x, 1.0f) / ref.x, h = std::max(screen.y, 1.0f) / ref.y;
    float scale = 1;
    switch (m_matchMode) {
    case ScreenMatchMode::MatchWidthOrHeight: {
        // Blending in log space treats doubling and halving alike.
        float match = std::clamp(m_match, 0.0f, 1.0f);
        // With a 1080 x 1920 reference, a 2160 x 1920 screen gives w 2 and h 1; match 0.5 averages
        // the logarithms 1 and 0 and yields 2^0.5, about 1.41.
        scale = std::exp2(std::log2(w) + (std::log2(h) - std::log2(w)) * match);
        break;
    }
    case ScreenMatchMode::Expand:
        // For that same screen Expand gives 1 and Shrink 2.
        scale = std::min(w, h);
        break;
    case ScreenMatchMode::Shrink:
        scale = std::max(w, h);
        break;
    }
    return std::max(scale, 1e-4f);
}

void CanvasScaler::VisitFields(FieldVisitor& visitor) {
    Field(visitor, "uiScaleMode", m_scaleMode);
    Field(visitor, "scaleFactor", m_scaleFactor);
    Field(visitor, "referenceResolution", m_referenceResolution);
    Field(visitor, "screenMatchMode", m_matchMode);
    Field(visitor, "matchWidthOrHeight", m_match);
    Field(visitor, "referencePixelsPerUnit", m_referencePixelsPerUnit);
}

} // namespace engine
