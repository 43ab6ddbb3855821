#pragma once

namespace engine {

/// Registers the sound module's components (AudioSource) for object templates.
void RegisterAudioComponents();

} // namespace engine
