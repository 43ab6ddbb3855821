#pragma once

/// Registers the props, obstacles and flip-scoring components for object templates: PropCtrl,
/// TimeWallCtrl, DynamicMapCtrl, the decorative animators PingPong, Rotate and RotateCtrl, and
/// StarCtrl, RotateAdd and RetateReduce. Call once at start-up, before templates load; calling
/// again is harmless.
void RegisterPropComponents();
