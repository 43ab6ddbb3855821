#pragma once

/// Registers every component class of the game (and of the platform modules it uses) by name, so
/// templates can create them: call once at start-up, before any template is loaded.
void RegisterGameComponents();
