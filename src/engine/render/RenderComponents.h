#pragma once

namespace engine {

/// Registers the render module's components (Camera, Bloom, MeshRenderer, PolygonRenderer,
/// LineRenderer, SpriteRenderer, TextMesh, ParticleBurst) for object templates. Call once at
/// start-up, before templates load; calling again is harmless.
void RegisterRenderComponents();

} // namespace engine
