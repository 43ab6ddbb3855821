#pragma once

/// Registers the UI framework's components for object templates: the screen base, the loading
/// window, the digit numbers, progress bar and HUD manager, the list and layout helpers, the
/// localisation, the tween components and the sample screen (UI_Sample, its list and pages).
/// Call once at start-up, after engine::RegisterUIComponents and before templates load; calling
/// again is harmless.
void RegisterGameUIComponents();
