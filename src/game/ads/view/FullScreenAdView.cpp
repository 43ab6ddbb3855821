/*
 * Polls the SDK once per frame for the ad that should be up and mirrors it on a canvas of its own.
 * Ensure finds or makes the root object; Awake builds all widgets once and leaves them hidden.
 * Update starts a show when a new showId appears, advances m_elapsed while it stays the same, and
 * hides when the ad is gone. Refresh then derives dial, close button, progress, zoom and hint from
 * m_ad and m_elapsed alone. Presses go to the SDK and leave the view's state untouched, so every
 * visible change comes through Update.
 */
#include "game/ads/view/FullScreenAdView.h"

#include "game/ads/mintegral/MintegralBridge.h"
#include "game/ads/view/AdRing.h"
#include "game/ads/view/AdRoundedRect.h"
#include "game/ui/LanguageCtrl.h"

#include "engine/core/Clock.h"
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/core/StringFormat.h"
#include "engine/render/Sprite.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasScaler.h"
#include "engine/ui/GraphicRaycaster.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectMask2D.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace OrvelBasic::AD {

namespace {

using engine::Color;
using engine::RectTransform;
using engine::Vec2;

// The layout is authored for a 1080 x 1920 portrait screen.
constexpr Vec2 kReference{1080, 1920};
constexpr float kVideoTop = 200;    // from the top of the screen
// 1080 * 9 / 16 = 607.5, rounded up to 608.
constexpr float kVideoHeight = 608; // 16:9 over the full width
// With kMargin below it the card covers 48..808 from the bottom, so on a 1920 high canvas its top
// edge lies 1112 below the top. The icon plate sticks out 122 above that, to 990, which still
// clears the hint line ending at 882.
constexpr float kCardHeight = 760;
constexpr float kMargin = 48;

// Palette.
constexpr Color kNight{0.043f, 0.063f, 0.125f};
constexpr Color kAmber{1.0f, 0.784f, 0.239f};
constexpr Color kInk{0.063f, 0.094f, 0.157f};
constexpr Color kSlate{0.357f, 0.392f, 0.459f};
constexpr Color kMist{0.784f, 0.820f, 0.902f};
constexpr Color kMint{0.239f, 0.863f, 0.518f};
constexpr Color kBlue{0.122f, 0.435f, 0.922f};

// Unpacks 0xRRGGBB into 0..1 channels; alpha comes separately. 0x1E2A4A gives 30, 42 and 74 over
// 255, about 0.118, 0.165, 0.290.
Color Hex(unsigned rgb, float a = 1) {
    return {((rgb >> 16) & 255) / 255.0f, ((rgb >> 8) & 255) / 255.0f, (rgb & 255) / 255.0f, a};
}

// `size` is a size delta, added to the span between the anchors: with equal anchors it is the
// plain size, with anchors 0..1 it is a difference from the parent. {-96, 760} on a 1080 wide
// parent stretched across gives 984 x 760.
RectTransform& Child(engine::Transform& parent, std::string name, Vec2 anchorMin, Vec2 anchorMax, Vec2 pivot,
                     Vec2 position, Vec2 size) {
    RectTransform& rt = RectTransform::CreateUIChild(parent, std::move(name));
    rt.SetAnchors(anchorMin, anchorMax);
    rt.SetPivot(pivot);
    rt.SetSizeDelta(size);
    rt.SetAnchoredPosition(position);
    return rt;
}

RectTransform& Stretch(engine::Transform& parent, std::string name) {
    return Child(parent, std::move(name), {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0});
}

// `color` is the bottom colour once `top` is given. Boxes ignore taps by default so that
// decoration does not swallow them; the backdrop and the two buttons turn raycasts back on
// themselves.
AdRoundedRect* Box(RectTransform& rt, Color color, float radius, std::optional<Color> top = std::nullopt,
                   float softness = 0) {
    auto* box = rt.gameObject().AddComponent<AdRoundedRect>();
    box->SetColor(color);
    box->SetRadius(radius);
    if (top) {
        box->SetGradient(*top);
    }
    box->SetSoftness(softness);
    box->SetRaycastTarget(false);
    return box;
}

// Takes no taps, so a press on a caption reaches the button box beneath it.
engine::Text* Label(RectTransform& rt, int size, Color color,
                    engine::TextAnchor anchor = engine::TextAnchor::MiddleCenter) {
    auto* text = rt.gameObject().AddComponent<engine::Text>();
    text->SetFontSize(size);
    text->SetColor(color);
    text->SetAlignment(anchor);
    text->SetRaycastTarget(false);
    return text;
}

// Asked anew at each use: the hint, set every frame, follows a language change during an ad, while
// the texts set in Show keep the language the ad started with.
bool Chinese() {
    return LanguageCtrl::Run().CurrLanguage == Language::Chinese;
}

} // namespace

FullScreenAdView& FullScreenAdView::Ensure(engine::Scene& scene) {
    if (auto* view = scene.FindObjectOfType<FullScreenAdView>()) {
        return *view;
    }
    auto root = RectTransform::CreateUIObject(std::string(kObjectName));
    auto* canvas = root->AddComponent<engine::Canvas>();
    canvas->SetSortingOrder(kSortingOrder);
    auto* scaler = root->AddComponent<engine::CanvasScaler>();
    scaler->SetReferenceResolution(kReference);
    scaler->SetScreenMatchMode(engine::CanvasScaler::ScreenMatchMode::Expand);
    root->AddComponent<engine::GraphicRaycaster>();
    auto* view = root->AddComponent<FullScreenAdView>();
    // Hands the object over, so `root` must not be used after this line; the view is returned
    // through the pointer taken before.
    scene.Adopt(std::move(root));
    return *view;
}

// The order matters: Hide cancels through m_pictures and switches off m_panel, so both must exist.
// The fetch ids are still 0 here, below the loader's first id of 1.
void FullScreenAdView::Awake() {
    m_pictures = std::make_unique<AdPictureLoader>();
    Build();
    Hide();
}

// Makes the whole widget tree and keeps pointers to the parts that change later. Show, Hide and
// Refresh use those without null checks, so a part dropped here must be dropped there too.
void FullScreenAdView::Build() {
    auto& root = transform();
    RectTransform& panel = Stretch(root, "Panel");
    m_panel = &panel.gameObject();

    // Night-blue backdrop that also takes every tap meant for the screens below.
    auto* backdrop = Box(Stretch(panel, "Backdrop"), kNight, 0, Hex(0x1E2A4A));
    backdrop->SetRaycastTarget(true);

    // The "video": the campaign's cover, slowly zooming, under a shade with the progress bar.
    RectTransform& video =
        Child(panel, "Video", {0, 1}, {1, 1}, {0.5f, 1}, {0, -kVideoTop}, {0, kVideoHeight});
    // Needed because the cover is usually larger than the frame: OnPicture sizes it to overflow on
    // one axis and Refresh scales it up by as much as 6 %.
    video.gameObject().AddComponent<engine::RectMask2D>();
    m_videoFrame = &video;
    Box(Stretch(video, "Placeholder"), Hex(0x141E30), 0, Hex(0x243B55));
    RectTransform& cover =
        Child(video, "Cover", {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {kReference.x, kVideoHeight});
    m_cover = cover.gameObject().AddComponent<engine::Image>();
    m_cover->SetRaycastTarget(false);
    Box(Child(video, "Shade", {0, 0}, {1, 0}, {0.5f, 0}, {0, 0}, {0, 220}), Color{0, 0, 0, 0.6f}, 0,
        Color{0, 0, 0, 0});
    RectTransform& track = Child(video, "ProgressTrack", {0, 0}, {1, 0}, {0.5f, 0}, {0, 0}, {0, 10});
    Box(track, Color{1, 1, 1, 0.22f}, 0);
    m_progressTrack = &track.gameObject();
    // Has no width of its own: the size delta is 0 and both anchors start at the left edge.
    // Refresh moves the right anchor, so 0.25 makes the bar a quarter of the track.
    m_progress = &Child(track, "Progress", {0, 0}, {0, 1}, {0, 0.5f}, {0, 0}, {0, 0});
    Box(*m_progress, kAmber, 0);

    // Top bar: the "Ad" badge, the count-down dial and the close button.
    RectTransform& badge = Child(panel, "Badge", {0, 1}, {0, 1}, {0, 0.5f}, {kMargin, -100}, {118, 60});
    Box(badge, kAmber, 30);
    m_badge = Label(Stretch(badge, "txt_Badge"), 32, kInk);

    // -214 puts the dial at 268..160 from the right edge, 4 units clear of the close button at
    // 156..48.
    RectTransform& timer = Child(panel, "Timer", {1, 1}, {1, 1}, {0.5f, 0.5f}, {-214, -100}, {108, 108});
    m_timer = &timer.gameObject();
    Box(Stretch(timer, "Disc"), Color{0, 0, 0, 0.45f}, 54);
    // The faint full ring stays at its default fill of 1 and shows where the amber ring above it
    // has already emptied.
    auto* trackRing = Stretch(timer, "Track").gameObject().AddComponent<AdRing>();
    trackRing->SetColor(Color{1, 1, 1, 0.22f});
    trackRing->SetThickness(8);
    trackRing->SetRaycastTarget(false);
    m_timerRing = Stretch(timer, "Ring").gameObject().AddComponent<AdRing>();
    m_timerRing->SetColor(kAmber);
    m_timerRing->SetThickness(8);
    m_timerRing->SetRaycastTarget(false);
    m_timerText = Label(Stretch(timer, "txt_Countdown"), 40, Color::White());

    RectTransform& close =
        Child(panel, "btn_Close", {1, 1}, {1, 1}, {0.5f, 0.5f}, {-(kMargin + 54), -100}, {108, 108});
    m_close = &close.gameObject();
    auto* closeDisc = Box(close, Color{0, 0, 0, 0.45f}, 54);
    closeDisc->SetRaycastTarget(true);
    auto* closeButton = close.gameObject().AddComponent<engine::Button>();
    closeButton->onClick.AddListener([this] { PressClose(); });
    // Two bars turned 45 degrees either way make the cross; a radius of 3.5 on a height of 7
    // rounds their ends fully.
    for (float angle : {45.0f, -45.0f}) {
        RectTransform& bar = Child(close, "Bar", {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {50, 7});
        bar.SetLocalRotation(engine::Quat::Euler(0, 0, angle));
        Box(bar, Color::White(), 3.5f);
    }

    RectTransform& hint = Child(panel, "txt_Hint", {0.5f, 1}, {0.5f, 1}, {0.5f, 0.5f},
                                {0, -(kVideoTop + kVideoHeight + 44)}, {980, 60});
    m_hint = Label(hint, 36, kMist);

    // The app card: icon on its upper edge, name, description, call to action.
    Box(Child(panel, "CardShadow", {0, 0}, {1, 0}, {0.5f, 0}, {0, kMargin - 24},
              {-kMargin * 2 + 48, kCardHeight + 48}),
        Color{0, 0, 0, 0.55f}, 68, std::nullopt, 56);
    // The shadow made just before reaches 24 units further on each side, and its radius of 68 is
    // this card's 44 plus those 24.
    RectTransform& card =
        Child(panel, "Card", {0, 0}, {1, 0}, {0.5f, 0}, {0, kMargin}, {-kMargin * 2, kCardHeight});
    Box(card, Color::White(), 44, Hex(0xF2F5FA));

    // Centred on the card's top edge, so half of its 244 units stands above the card.
    RectTransform& iconBack = Child(card, "IconBack", {0.5f, 1}, {0.5f, 1}, {0.5f, 0.5f}, {0, 0}, {244, 244});
    m_iconBack = &iconBack.gameObject();
    // Made after the plate but moved to the plate's place among the siblings, so that the shadow
    // lies beneath it.
    Box(Child(card, "IconShadow", {0.5f, 1}, {0.5f, 1}, {0.5f, 0.5f}, {0, -10}, {260, 260}),
        Color{0, 0, 0, 0.35f}, 64, std::nullopt, 28)
        ->transform()
        .SetSiblingIndex(iconBack.GetSiblingIndex());
    Box(iconBack, Hex(0xE4E9F2), 54);
    RectTransform& icon =
        Child(iconBack, "Icon", {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {232, 232});
    m_icon = icon.gameObject().AddComponent<engine::Image>();
    m_icon->SetRaycastTarget(false);
    m_icon->SetPreserveAspect(true);

    m_title =
        Label(Child(card, "txt_Title", {0.5f, 1}, {0.5f, 1}, {0.5f, 0.5f}, {0, -196}, {900, 84}), 60, kInk);
    m_description = Label(Child(card, "txt_Desc", {0.5f, 1}, {0.5f, 1}, {0.5f, 1}, {0, -262}, {860, 150}), 38,
                          kSlate, engine::TextAnchor::UpperCenter);
    m_description->SetLineSpacing(1.15f);
    m_sponsored = Label(Child(card, "txt_Sponsored", {0.5f, 0}, {0.5f, 0}, {0.5f, 0.5f}, {0, 250}, {860, 50}),
                        30, kSlate);

    Box(Child(card, "ActionShadow", {0, 0}, {1, 0}, {0.5f, 0}, {0, 44}, {-88, 164}),
        Color{0.12f, 0.43f, 0.92f, 0.45f}, 82, std::nullopt, 30);
    RectTransform& action = Child(card, "btn_Action", {0, 0}, {1, 0}, {0.5f, 0}, {0, 56}, {-112, 150});
    // A radius of 75 on a height of 150 makes the ends half circles.
    auto* actionBox = Box(action, kBlue, 75, Hex(0x3B8CFF));
    actionBox->SetRaycastTarget(true);
    auto* actionButton = action.gameObject().AddComponent<engine::Button>();
    actionButton->onClick.AddListener([this] { PressAction(); });
    m_action = Label(Stretch(action, "txt_Action"), 54, Color::White());
}

void FullScreenAdView::Update() {
    // Runs even with no ad up, and before the SDK is asked: a picture delivered here may belong to
    // a show that ends later in this same call, and one fetched by Show arrives in a later frame
    // at the earliest.
    m_pictures->Update();
    std::optional<halvex::sdk::ActiveAd> ad;
    if (MintegralBridge::HasSDK()) {
        ad = MintegralBridge::SDK().GetActiveAd();
    }
    if (!ad) {
        if (m_ad) {
            Hide();
        }
        return;
    }
    // Compares the show, not the campaign, so the same campaign shown again starts over. While the
    // id stays the same, the copy taken in Show remains in use and later changes in the SDK's data
    // are not picked up.
    if (!m_ad || ad->showId != m_ad->showId) {
        Show(*ad);
    } else {
        m_elapsed += engine::Time::UnscaledDeltaTime();
    }
    Refresh();
}

void FullScreenAdView::Show(const halvex::sdk::ActiveAd& ad) {
    // Must come before the rest: IsVideo below reads m_ad, and OnPicture checks it.
    m_ad = ad;
    m_elapsed = 0;
    m_pictures->Cancel(m_iconFetch);
    m_pictures->Cancel(m_coverFetch);
    // The images are emptied and disabled so that the placeholder shows until the new pictures
    // arrive, instead of those of the previous ad.
    m_cover->SetSprite(nullptr);
    m_cover->SetEnabled(false);
    m_icon->SetSprite(nullptr);
    m_icon->SetEnabled(false);
    // Captured by value because `ad` refers to a local of Update that is gone when the callbacks
    // run.
    const std::uint64_t showId = ad.showId;
    m_iconFetch =
        m_pictures->Fetch(ad.iconUrl, [this, showId](auto t) { OnPicture(showId, false, std::move(t)); });
    m_coverFetch =
        m_pictures->Fetch(ad.imageUrl, [this, showId](auto t) { OnPicture(showId, true, std::move(t)); });

    m_badge->SetText(Chinese() ? "广告" : "AD");
    m_title->SetText(ad.title);
    m_description->SetText(ad.description);
    m_sponsored->SetText(Chinese() ? "赞助内容" : "Sponsored");
    m_action->SetText(ad.callToAction.empty() ? (Chinese() ? "了解更多" : "Learn more") : ad.callToAction);
    m_progressTrack->SetActive(IsVideo());
    m_panel->SetActive(true);
}

// Switches off the panel and not the root object, which carries this component and must keep
// updating to notice the next ad.
void FullScreenAdView::Hide() {
    m_ad.reset();
    m_elapsed = 0;
    m_pictures->Cancel(m_iconFetch);
    m_pictures->Cancel(m_coverFetch);
    m_panel->SetActive(false);
}

void FullScreenAdView::OnPicture(std::uint64_t showId, bool cover, std::shared_ptr<engine::Texture> texture) {
    if (!m_ad || m_ad->showId != showId || !texture) {
        return; // another ad by now, or the download failed: the placeholder stays
    }
    auto sprite = engine::Sprite::Create(texture);
    if (!cover) {
        m_icon->SetSprite(sprite);
        m_icon->SetEnabled(true);
        return;
    }
    // Fill the frame, keeping the picture's shape: the frame's mask cuts what overflows.
    const float aspect =
        static_cast<float>(texture->Width()) / static_cast<float>(std::max(1, texture->Height()));
    const Vec2 frame{kReference.x, kVideoHeight};
    // The frame's aspect is 1080 / 608, about 1.78. A square picture is narrower, so it becomes
    // 1080 x 1080 and loses 236 units at top and bottom; a 2:1 picture becomes 1216 x 608 and
    // loses 68 at each side.
    Vec2 size =
        frame.x / frame.y > aspect ? Vec2{frame.x, frame.x / aspect} : Vec2{frame.y * aspect, frame.y};
    static_cast<RectTransform&>(m_cover->transform()).SetSizeDelta(size);
    m_cover->SetSprite(sprite);
    m_cover->SetEnabled(true);
}

// The duration decides, not the ad's kind: 0 seconds means a still picture.
bool FullScreenAdView::IsVideo() const {
    return m_ad && m_ad->durationSeconds > 0;
}

// Stays false for a still picture however long it is up, so closing one is reported through
// ReportClosed.
bool FullScreenAdView::VideoOver() const {
    return IsVideo() && m_elapsed >= m_ad->durationSeconds;
}

double FullScreenAdView::CloseDelayLeft() const {
    return m_ad ? std::max(0.0, m_ad->closableAfterSeconds - m_elapsed) : 0.0;
}

bool FullScreenAdView::CloseVisible() const {
    return m_ad && CloseDelayLeft() <= 0;
}

// Hide turns off the panel but leaves the dial's own flag and last text as they were, hence the
// check of m_ad as well.
std::string FullScreenAdView::CountdownText() const {
    return m_ad && m_timer->activeSelf() ? m_timerText->text() : std::string();
}

// Needs m_ad to be set; Update calls it after making sure of that.
void FullScreenAdView::Refresh() {
    const bool rewarded = m_ad->kind == halvex::sdk::AdKind::RewardedVideo;
    // The dial counts the video (or, for a still picture, the wait for the close button).
    double left = 0, total = 0;
    if (IsVideo()) {
        left = std::max(0.0, m_ad->durationSeconds - m_elapsed);
        total = m_ad->durationSeconds;
    } else {
        left = CloseDelayLeft();
        total = m_ad->closableAfterSeconds;
    }
    // Also keeps the division below away from a total of 0.
    const bool counting = left > 0 && total > 0;
    m_timer->SetActive(counting);
    if (counting) {
        // Rounded up, so the last second reads 1 and 0 does not appear. A 30 s video at 12.4 s has
        // 17.6 left: the dial reads 18 and the ring is about 0.59 full.
        m_timerText->SetText(std::to_string(static_cast<int>(std::ceil(left))));
        m_timerRing->SetFillAmount(static_cast<float>(left / total));
    }
    // Set before the dial is placed, since the placement reads this flag.
    m_close->SetActive(CloseVisible());
    // With both on screen the dial stands left of the close button, alone it takes its place.
    static_cast<RectTransform&>(m_timer->transform())
        .SetAnchoredPosition({m_close->activeSelf() ? -214.0f : -(kMargin + 54), -100});

    if (IsVideo()) {
        // Capped because m_elapsed runs on after the video's end until the ad is taken off.
        const float done = static_cast<float>(std::min(1.0, m_elapsed / m_ad->durationSeconds));
        m_progress->SetAnchorMax({done, 1});
    }
    // A slow zoom keeps the still picture alive.
    const float zoomTime = static_cast<float>(IsVideo() ? m_ad->durationSeconds : 8.0);
    // Grows evenly from 1 to 1.06 and stays there: a 30 s video is at 1.03 after 15 s. The lower
    // bound of 1 spreads the zoom of a very short video over a full second.
    const float zoom =
        1.0f + 0.06f * std::min(1.0f, static_cast<float>(m_elapsed) / std::max(1.0f, zoomTime));
    m_cover->transform().SetLocalScale({zoom, zoom, 1});

    if (rewarded) {
        if (VideoOver()) {
            m_hint->SetText(Chinese() ? "✓ 已获得奖励" : "✓ Reward earned");
            m_hint->SetColor(kMint);
        } else {
            // Taken from the same `left` as the dial, so for a video both show the same number.
            const int seconds = static_cast<int>(std::ceil(left));
            m_hint->SetText(Chinese() ? engine::Format("看完视频即可获得奖励 ({0} 秒)", seconds)
                                      : engine::Format("Watch to the end for your reward ({0} s)", seconds));
            m_hint->SetColor(kMist);
        }
    } else {
        // The label outlives the ad, so a rewarded ad's hint would otherwise still stand under the
        // next interstitial.
        m_hint->SetText({});
    }
}

// Repeats the CloseVisible check because callers can press without the button being on screen. A
// 30 s video closed at 12 s is reported with about 12 elapsed seconds; from 30 s on it counts as
// watched to the end. The result is the SDK's own answer.
bool FullScreenAdView::PressClose() {
    if (!m_ad || !CloseVisible() || !MintegralBridge::HasSDK()) {
        return false;
    }
    auto& sdk = MintegralBridge::SDK();
    // The SDK takes the ad off at once; the view follows in its next update, so the button that
    // was pressed stays in place until the press has been handled.
    return VideoOver() ? sdk.ReportWatchedToEnd() : sdk.ReportClosed(m_elapsed);
}

// Does not wait for the close delay or the video's end, and leaves the ad up until the SDK stops
// returning it.
bool FullScreenAdView::PressAction() {
    if (!m_ad || !MintegralBridge::HasSDK()) {
        return false;
    }
    return MintegralBridge::SDK().ReportClicked();
}

} // namespace OrvelBasic::AD
