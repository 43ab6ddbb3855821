#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace halvex::sdk {

/// The four kinds of ad unit the network serves; events are global per kind.
enum class AdKind { RewardedVideo, InterstitialVideo, Interstitial, Native };

/// The layout a native request asks for: a kind of creative and how many campaigns one fill holds.
struct NativeTemplate {
    static constexpr int kBigImage = 2;
    int type = kBigImage;
    int adsNum = 3; ///< campaigns per fill, 1 to 10
};

/// A native unit's registration: its id and the partner placement id sent with its requests.
struct NativeUnitDef {
    std::string unitId;
    std::string partnerPlacementId;
    bool autoCacheImages = false; ///< the game fetches the pictures itself
    int category = 0;             ///< 0: every category
    std::vector<NativeTemplate> templates{NativeTemplate{}};
};

/// One native campaign as a loaded event delivers it; `index` is passed back to register its view.
struct NativeCampaign {
    int index = 0;
    std::string appName;
    std::string appDesc;
    std::string adCall;
    std::string iconUrl; ///< absolute address: the campaign base URL plus the picture's relative path
    std::string imageUrl;
};

/// What a renderer needs to draw the full-screen ad that is showing now.
struct ActiveAd {
    std::uint64_t showId = 0; ///< different for every show, so a renderer tells two shows of one unit apart
    AdKind kind = AdKind::RewardedVideo;
    std::string unitId;
    std::string rewardId;
    std::string userId;
    std::string title;
    std::string description;
    std::string callToAction;
    std::string iconUrl;
    std::string imageUrl;
    double durationSeconds = 0.0;      ///< length of the video (0 for a still interstitial)
    double closableAfterSeconds = 0.0; ///< seconds after the start before the close button appears
};

/// Behaviour of the network; every field may be changed at run time through the test API.
struct NetworkSettings {
    int latencyMs = 300;               ///< delay of every request's answer, 0 allowed
    double fillRate = 1.0;             ///< chance in [0, 1] that a request is filled
    bool failShows = false;            ///< every show answers "show failed"
    bool instantCompletion = false;    ///< a show is followed at once by a rewarded close
    std::uint64_t seed = 1;            ///< seed of the fill decisions and campaign choice
    std::string campaignBaseUrl;       ///< prefix of native pictures, e.g. "http://127.0.0.1:8610/static/"
    double videoSeconds = 15.0;        ///< duration of video ads
    double closableAfterSeconds = 5.0; ///< close button delay of interstitials
    std::function<void(const std::string&)> log; ///< optional sink of the network's messages
};

} // namespace halvex::sdk
