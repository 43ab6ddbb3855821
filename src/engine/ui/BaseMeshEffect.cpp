/*
 * Marks the vertices of the Graphic beside the effect dirty when the effect is switched on or off,
 * if there is one.
 */
#include "engine/ui/BaseMeshEffect.h"

#include "engine/core/GameObject.h"

namespace engine {

Graphic* BaseMeshEffect::graphic() const {
    return GetComponent<Graphic>();
}

void BaseMeshEffect::SetGraphicDirty() {
    if (Graphic* g = graphic()) {
        g->SetVerticesDirty();
    }
}

void BaseMeshEffect::OnEnable() {
    SetGraphicDirty();
}

void BaseMeshEffect::OnDisable() {
    SetGraphicDirty();
}

} // namespace engine
