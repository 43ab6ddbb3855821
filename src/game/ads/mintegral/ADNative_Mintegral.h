#pragma once

#include "game/ads/ADBase.h"
#include "game/ads/mintegral/MintegralEvents.h"
#include "game/ads/mintegral/MintegralNativeWindow.h"
#include "sdk/AdTypes.h"

#include "engine/core/Object.h"

#include <memory>
#include <optional>
#include <string>

namespace OrvelBasic::AD {

/// A native unit of the Mintegral network: loads campaigns through the SDK and shows the first of
/// the last fill in its own window (the template "MintegralNativeWindow"), registering the
/// campaign's view with the SDK. While shown it refreshes itself (see ADNative).
class ADNative_Mintegral : public ADNative {
public:
    /// Clears the entry's used mark, unsubscribes from the SDK and destroys the window.
    void __OnUnLoad() override;
    /// Not playing and a reload after 0.5 s; the campaign's view is unregistered and the window
    /// goes back to the top level of the scene, switched off.
    void OnClose() override;

    /// The SDK's loaded event, on the main thread: the first campaign is held and the load
    /// succeeds; a fill without campaigns fails with "no file".
    void OnCampaigns(const std::vector<halvex::sdk::NativeCampaign>& campaigns);

    std::string fbId;                                    ///< the entry's partner placement id
    std::optional<halvex::sdk::NativeCampaign> campaign; ///< the first campaign of the last fill
    engine::Ref<MintegralNativeWindow> window;           ///< null without a scene or template

protected:
    /// Takes fbId, makes the window (switched off), pre-requests the unit and subscribes.
    void __OnLoadBefore() override;
    /// Requests a native fill for the unit id.
    void __LoadInner() override;
    /// Shows the held campaign in the window under windowParent and registers its view.
    void __PlayInner() override;

private:
    void UnregisterView();

    std::optional<int> m_viewIndex; ///< the campaign whose view is registered now
    std::unique_ptr<MintegralNativeEvents> m_events;
};

} // namespace OrvelBasic::AD
