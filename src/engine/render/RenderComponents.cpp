/*
 * Hands each of the render module's component types to the component registry, one macro call per
 * type. A new component type needs its include and its own line here before object templates can
 * use it by way of this function.
 */
#include "engine/render/RenderComponents.h"

#include "engine/assets/ComponentRegistry.h"
#include "engine/render/Bloom.h"
#include "engine/render/Camera.h"
#include "engine/render/LineRenderer.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/ParticleBurst.h"
#include "engine/render/PolygonRenderer.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/render/TextMesh.h"

namespace engine {

void RegisterRenderComponents() {
    ENGINE_REGISTER_COMPONENT(Camera);
    ENGINE_REGISTER_COMPONENT(Bloom);
    ENGINE_REGISTER_COMPONENT(MeshRenderer);
    ENGINE_REGISTER_COMPONENT(PolygonRenderer);
    ENGINE_REGISTER_COMPONENT(LineRenderer);
    ENGINE_REGISTER_COMPONENT(SpriteRenderer);
    ENGINE_REGISTER_COMPONENT(TextMesh);
    ENGINE_REGISTER_COMPONENT(ParticleBurst);
}

} // namespace engine
