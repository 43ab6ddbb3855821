#pragma once

#include "game/ads/ADTypes.h"

#include "engine/core/Fields.h"

#include <nlohmann/json.hpp>

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace OrvelBasic::AD {

/// The Mintegral network's unit configuration: the application's id and key and the ad units of
/// each kind, read from the built-in JSON asset "MintegralConfig_Android":
///
///     { "AppID": "...", "AppKey": "...",
///       "RewardedVideoInfo": [ { "adUnitId": "halvex_rv_1", "awardId": "revive" } ],
///       "InterstitialVideoInfo": [ { "adUnitId": "..." } ], "InterstitialInfo": [ ... ],
///       "NativeInfo": [ { "adUnitId": "...", "fbId": "..." } ] }
///
/// Absent members keep their defaults (empty). Not copyable: GetADInfo hands out pointers into it.
class MintegralConfig : public ADConfig {
public:
    /// The built-in asset the manager reads.
    static constexpr std::string_view kAssetName = "MintegralConfig_Android";
    /// Units accepted per kind, and the longest id, key, unit id or extra text.
    static constexpr std::size_t kMaxUnitsPerKind = 64;
    static constexpr std::size_t kMaxTextLength = 128;

    /// A unit entry without extras (interstitial video and interstitial units).
    struct Unit : ADStruct {
        void VisitFields(engine::FieldVisitor& v) { engine::Field(v, "adUnitId", adUnitId); }
    };
    /// A rewarded video unit: the reward id passed when showing it.
    struct RewardedVideo : ADStruct {
        std::string awardId;
        void VisitFields(engine::FieldVisitor& v) {
            engine::Field(v, "adUnitId", adUnitId);
            engine::Field(v, "awardId", awardId);
        }
    };
    /// A native unit: the partner placement id passed with its requests.
    struct Native : ADStruct {
        std::string fbId;
        void VisitFields(engine::FieldVisitor& v) {
            engine::Field(v, "adUnitId", adUnitId);
            engine::Field(v, "fbId", fbId);
        }
    };

    MintegralConfig() = default;
    MintegralConfig(const MintegralConfig&) = delete;
    MintegralConfig& operator=(const MintegralConfig&) = delete;

    /// Reads the asset `path` (a JSON text asset); null with the reason in `error` when it is
    /// missing, malformed, has a member of the wrong type or breaks the limits above.
    static std::unique_ptr<MintegralConfig> Load(std::string_view path, std::string& error);
    /// The same from parsed JSON; `source` starts every error.
    static std::unique_ptr<MintegralConfig> FromJson(const nlohmann::json& json, std::string_view source,
                                                     std::string& error);

    /// RewardedVideoInfo, InterstitialVideoInfo, InterstitialInfo or NativeInfo by kind; null otherwise.
    std::vector<ADStruct*>* GetADInfo(ADType type) override;

    /// AppID, AppKey and the four unit lists.
    void VisitFields(engine::FieldVisitor& v);

    std::string AppID;
    std::string AppKey;
    std::vector<RewardedVideo> RewardedVideoInfo;
    std::vector<Unit> InterstitialVideoInfo;
    std::vector<Unit> InterstitialInfo;
    std::vector<Native> NativeInfo;

private:
    /// Checks the limits and builds the pointer lists; false with the reason in `error`.
    bool Finish(std::string_view source, std::string& error);

    std::vector<ADStruct*> m_rewarded, m_interstitialVideo, m_interstitial, m_native;
};

} // namespace OrvelBasic::AD
