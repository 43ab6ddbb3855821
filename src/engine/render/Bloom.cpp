/*
 * Passes the three glow settings to a field visitor under their stable names.
 */
#include "engine/render/Bloom.h"

#include "engine/core/Fields.h"

namespace engine {

void Bloom::VisitFields(FieldVisitor& v) {
    Field(v, "threshold", m_settings.threshold);
    Field(v, "intensity", m_settings.intensity);
    Field(v, "radius", m_settings.radius);
}

} // namespace engine
