#pragma once

namespace OrvelBasic::AD {

/// Registers the components of the ad windows for templates (the UI module's own, the shapes,
/// the native ad window and the full-screen view). Idempotent; main thread.
void RegisterAdViewComponents();

} // namespace OrvelBasic::AD
