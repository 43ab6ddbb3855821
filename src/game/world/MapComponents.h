#pragma once

/// Registers the map components for object templates: MapCtrl (endless pieces), LevelMapCtrl and
/// RacingMapCtrl (level and racing pieces) and SpaceCtrl (the backdrop). Call once at start-up,
/// before map templates load; calling again is harmless.
void RegisterMapComponents();
