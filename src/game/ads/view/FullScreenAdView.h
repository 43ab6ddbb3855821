#pragma once

#include "game/ads/view/AdPictureLoader.h"
#include "sdk/AdTypes.h"

#include "engine/core/Component.h"
#include "engine/core/Math.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace engine {
class GameObject;
class Image;
class RectTransform;
class Scene;
class Text;
} // namespace engine

namespace OrvelBasic::AD {

class AdRing;
class AdRoundedRect;

/// Draws the stand-in ad network's full-screen ad over every screen: each frame it asks the SDK
/// for the ad on screen and shows it on a canvas above all others (kSortingOrder). A video shows
/// its picture with a progress bar and a count-down dial; a rewarded video can be closed at any
/// time but earns only when watched to the end; interstitials get their close button after the
/// SDK's delay. The close button and the call to action go to the SDK's Report calls. Times are
/// real (unscaled) seconds, so a paused game does not stop the ad. Main thread.
class FullScreenAdView : public engine::Component {
    ENGINE_COMPONENT(FullScreenAdView)

public:
    /// Above every screen layer of the game.
    static constexpr int kSortingOrder = 32000;
    /// The object the view lives on.
    static constexpr std::string_view kObjectName = "MintegralAdView";

    FullScreenAdView() = default;
    FullScreenAdView(const FullScreenAdView& other) : engine::Component(other) {}

    /// The view of `scene`, made (as a root object with its own canvas) when there is none.
    static FullScreenAdView& Ensure(engine::Scene& scene);

    /// True while an ad is on screen.
    bool Showing() const { return m_ad.has_value(); }
    /// The ad on screen, if any.
    const std::optional<halvex::sdk::ActiveAd>& Ad() const { return m_ad; }
    /// Real seconds the ad has been on screen.
    double Elapsed() const { return m_elapsed; }
    /// True when the close button can be pressed.
    bool CloseVisible() const;
    /// True once a video ad has played to its end (a close then pays a reward).
    bool VideoOver() const;
    /// The number on the count-down dial ("" while the dial is hidden).
    std::string CountdownText() const;
    /// Closes the ad as the close button does: watched to the end (rewarded) once the video is
    /// over, else closed after Elapsed() seconds; the view hides in its next update. False when
    /// no ad shows or it cannot be closed yet.
    bool PressClose();
    /// Presses the call to action. False when no ad shows.
    bool PressAction();

protected:
    void Awake() override;
    void Update() override;

private:
    void Build();
    void Show(const halvex::sdk::ActiveAd& ad);
    void Hide();
    void Refresh();
    void OnPicture(std::uint64_t showId, bool cover, std::shared_ptr<engine::Texture> texture);
    /// Seconds until the close button shows (0 when it shows now).
    double CloseDelayLeft() const;
    bool IsVideo() const;

    std::optional<halvex::sdk::ActiveAd> m_ad;
    double m_elapsed = 0;
    std::unique_ptr<AdPictureLoader> m_pictures;
    std::uint64_t m_iconFetch = 0, m_coverFetch = 0;

    // The view's parts, made by Build.
    engine::GameObject* m_panel = nullptr;
    engine::RectTransform* m_videoFrame = nullptr;
    engine::Image* m_cover = nullptr;
    engine::RectTransform* m_progress = nullptr;
    engine::GameObject* m_progressTrack = nullptr;
    engine::GameObject* m_timer = nullptr;
    AdRing* m_timerRing = nullptr;
    engine::Text* m_timerText = nullptr;
    engine::GameObject* m_close = nullptr;
    engine::Text* m_hint = nullptr;
    engine::Text* m_badge = nullptr;
    engine::Image* m_icon = nullptr;
    engine::GameObject* m_iconBack = nullptr;
    engine::Text* m_title = nullptr;
    engine::Text* m_description = nullptr;
    engine::Text* m_sponsored = nullptr;
    engine::Text* m_action = nullptr;
};

} // namespace OrvelBasic::AD
