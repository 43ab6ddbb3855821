#pragma once

#include "game/ads/view/AdPictureLoader.h"
#include "sdk/AdTypes.h"

#include "engine/core/Component.h"
#include "engine/core/Routine.h"

#include <memory>
#include <string>

namespace engine {
class Button;
class FieldVisitor;
class Image;
class Text;
} // namespace engine

namespace OrvelBasic::AD {

/// The window that shows a native ad: the root component of the template "MintegralNativeWindow".
/// SetData puts a campaign's texts into it and fetches its icon and cover; a press on the call to
/// action is reported to the SDK for the campaign shown.
class MintegralNativeWindow : public engine::Component {
    ENGINE_COMPONENT(MintegralNativeWindow)

public:
    /// The template the native unit instantiates.
    static constexpr std::string_view kTemplate = "MintegralNativeWindow";

    MintegralNativeWindow() = default;
    /// Copies the authored references.
    MintegralNativeWindow(const MintegralNativeWindow& other);

    /// Shows `campaign`: name, description and call to action at once, icon and cover when their
    /// downloads finish (a failed download leaves the picture as it was). A later call replaces
    /// the downloads of an earlier one. Call while the window is active.
    void SetData(const halvex::sdk::NativeCampaign& campaign);
    /// Presses the call to action: reports the click of the campaign shown to the SDK.
    void OnActionClick();

    /// img_cover, img_icon, txt_name, txt_des, txt_btn, btn_action.
    void VisitFields(engine::FieldVisitor& v) override;

    engine::Image* img_cover = nullptr;   ///< the ad's large image
    engine::Image* img_icon = nullptr;    ///< the app icon
    engine::Text* txt_name = nullptr;     ///< app name
    engine::Text* txt_des = nullptr;      ///< app description
    engine::Text* txt_btn = nullptr;      ///< call-to-action caption
    engine::Button* btn_action = nullptr; ///< the call to action (may be empty)

    std::string unitId;     ///< the native unit shown here, set by the unit
    int campaignIndex = -1; ///< the campaign shown, -1 before the first

protected:
    void Awake() override;
    void Update() override;
    void OnDisable() override;

private:
    /// Downloads `url` into `target`; nothing for an empty address.
    engine::Routine LoadPicture(std::string url, engine::Image* target, unsigned generation);

    std::unique_ptr<AdPictureLoader> m_pictures;
    unsigned m_generation = 0;
};

} // namespace OrvelBasic::AD
