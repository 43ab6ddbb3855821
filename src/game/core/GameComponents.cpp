/*
 * Fills the component registry in one pass: the engine's physics and audio classes first, then
 * each game area through its own function, then three classes registered directly. A new component
 * must be added here or in one of those functions before a template can create it by name.
 */
#include "game/core/GameComponents.h"

#include "game/ads/view/AdViewComponents.h"
#include "game/common/AudioMgr.h"
#include "game/core/GameMain.h"
#include "game/net/ICMgr.h"
#include "game/screens/ScreenComponents.h"
#include "game/ui/GameUIComponents.h"
#include "game/world/CarComponents.h"
#include "game/world/MapComponents.h"
#include "game/world/PropComponents.h"
#include "game/world/RecordComponents.h"

#include "engine/assets/ComponentRegistry.h"
#include "engine/audio/AudioComponents.h"
#include "engine/physics/PhysicsComponents.h"

void RegisterGameComponents() {
    engine::RegisterPhysicsComponents();
    engine::RegisterAudioComponents();
    RegisterGameUIComponents();
    RegisterScreenComponents();
    RegisterCarComponents();
    RegisterMapComponents();
    RegisterPropComponents();
    RegisterRecordComponents();
    OrvelBasic::AD::RegisterAdViewComponents();
    ENGINE_REGISTER_COMPONENT(GameMain);
    ENGINE_REGISTER_COMPONENT(AudioMgr);
    ENGINE_REGISTER_COMPONENT(InformationCollection::ICMgr);
}
