#pragma once

/// Registers the run recording components (GhostPlayerCtrl, Teaching) for object templates.
/// Call once at start-up, before a ghost or tutorial template is loaded.
void RegisterRecordComponents();
