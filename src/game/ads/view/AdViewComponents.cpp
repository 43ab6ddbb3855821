/*
 * Puts the engine's UI components and then the four ad components into the component registry. A
 * further ad component that templates are to use needs its own line here.
 */
#include "game/ads/view/AdViewComponents.h"

#include "game/ads/mintegral/MintegralNativeWindow.h"
#include "game/ads/view/AdRing.h"
#include "game/ads/view/AdRoundedRect.h"
#include "game/ads/view/FullScreenAdView.h"

#include "engine/assets/ComponentRegistry.h"
#include "engine/ui/UIComponents.h"

namespace OrvelBasic::AD {

void RegisterAdViewComponents() {
    engine::RegisterUIComponents();
    ENGINE_REGISTER_COMPONENT(AdRoundedRect);
    ENGINE_REGISTER_COMPONENT(AdRing);
    ENGINE_REGISTER_COMPONENT(FullScreenAdView);
    ENGINE_REGISTER_COMPONENT(MintegralNativeWindow);
}

} // namespace OrvelBasic::AD
