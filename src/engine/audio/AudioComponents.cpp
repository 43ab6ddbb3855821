/*
 * Makes AudioSource known to the component registry by its class name.
 */
#include "engine/audio/AudioComponents.h"

#include "engine/assets/ComponentRegistry.h"
#include "engine/audio/AudioSource.h"

namespace engine {

void RegisterAudioComponents() {
    ENGINE_REGISTER_COMPONENT(AudioSource);
}

} // namespace engine
