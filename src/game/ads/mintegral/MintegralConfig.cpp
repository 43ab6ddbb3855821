/*
 * Turns the JSON unit configuration into typed lists and checks it before anyone can use it. Load
 * reads and parses the asset, FromJson fills the fields through VisitFields, and Finish validates
 * the texts and builds the pointer lists that GetADInfo hands out. Any failure along the way
 * yields null with a reason, so a half-checked configuration is never returned.
 */
#include "game/ads/mintegral/MintegralConfig.h"

#include "engine/assets/Assets.h"
#include "engine/assets/JsonAsset.h"
#include "engine/assets/JsonFieldReader.h"
#include "engine/assets/TextAsset.h"
#include "engine/core/Log.h"

#include <algorithm>
#include <set>

namespace OrvelBasic::AD {

namespace {

// Ids travel to the SDK and into log lines: visible ASCII only.
bool ValidText(const std::string& text) {
    // Space (32) and DEL (127) fail. Bytes above 127 fail too, whether char is signed (negative)
    // or unsigned. An empty text passes, so callers that need one must check for it.
    return text.size() <= MintegralConfig::kMaxTextLength &&
           std::all_of(text.begin(), text.end(), [](char c) { return c > 32 && c < 127; });
}

// Validates one kind's list and collects pointers to its entries. The pointers aim at the vector's
// own elements, so the list must not grow, shrink or be reassigned afterwards. `seen` is shared by
// the calls for all kinds, which makes a unit id unique across the whole configuration.
template <class Entry>
bool CheckList(std::vector<Entry>& list, std::string_view name, std::string_view source,
               std::vector<ADConfig::ADStruct*>& pointers, std::set<std::string>& seen, std::string& error) {
    pointers.clear();
    for (std::size_t i = 0; i < list.size(); ++i) {
        const std::string label =
            std::string(source) + ": " + std::string(name) + "[" + std::to_string(i) + "]";
        if (list[i].adUnitId.empty() || !ValidText(list[i].adUnitId)) {
            error = label + ".adUnitId must be 1 to " + std::to_string(MintegralConfig::kMaxTextLength) +
                    " visible ASCII characters";
            return false;
        }
        // insert reports false in `second` when the id is already in the set, from this list or an
        // earlier one.
        if (!seen.insert(list[i].adUnitId).second) {
            error = label + ".adUnitId \"" + list[i].adUnitId + "\" is listed twice";
            return false;
        }
        pointers.push_back(&list[i]);
    }
    return true;
}

} // namespace

std::unique_ptr<MintegralConfig> MintegralConfig::Load(std::string_view path, std::string& error) {
    std::string why;
    auto text = engine::Assets::TryLoad<engine::TextAsset>(path, why);
    if (!text) {
        error = std::string(path) + ": " + why;
        return nullptr;
    }
    engine::JsonLimits limits;
    // 1u << 20 is 1,048,576 bytes, the largest text accepted.
    limits.maxBytes = 1u << 20;
    limits.maxDepth = 16;
    auto json = engine::JsonAsset::Parse(text->text(), path, limits, error);
    if (!json) {
        return nullptr;
    }
    return FromJson(*json, path, error);
}

std::unique_ptr<MintegralConfig> MintegralConfig::FromJson(const nlohmann::json& json,
                                                           std::string_view source, std::string& error) {
    // Made on the heap and filled in place, so the entry pointers built by Finish stay valid when
    // ownership passes to the caller.
    auto cfg = std::make_unique<MintegralConfig>();
    engine::JsonReadOptions options;
    options.loadAssets = false;
    options.maxListLength = kMaxUnitsPerKind;
    if (!json.is_object()) {
        error = std::string(source) + ": expected a JSON object";
        return nullptr;
    }
    engine::JsonFieldReader reader(json, std::string(source), options);
    cfg->VisitFields(reader);
    if (reader.Failed()) {
        error = reader.Error();
        return nullptr;
    }
    // An unknown member only earns a warning, so a misspelt name leaves its field at the default
    // without failing the load.
    for (const auto& field : reader.UnreadFields()) {
        engine::Log::Warning(std::string(source) + ": unknown member \"" + field + "\" ignored");
    }
    if (!cfg->Finish(source, error)) {
        return nullptr;
    }
    return cfg;
}

bool MintegralConfig::Finish(std::string_view source, std::string& error) {
    // Iterating over addresses lets the message tell which of the two failed. Empty values are
    // accepted here.
    for (const auto* text : {&AppID, &AppKey}) {
        if (!ValidText(*text)) {
            error = std::string(source) + ": " + (text == &AppID ? "AppID" : "AppKey") + " must be at most " +
                    std::to_string(kMaxTextLength) + " visible ASCII characters";
            return false;
        }
    }
    for (const auto& e : RewardedVideoInfo) {
        if (!ValidText(e.awardId)) {
            error =
                std::string(source) + ": RewardedVideoInfo awardId of \"" + e.adUnitId + "\" is not valid";
            return false;
        }
    }
    for (const auto& e : NativeInfo) {
        if (!ValidText(e.fbId)) {
            error = std::string(source) + ": NativeInfo fbId of \"" + e.adUnitId + "\" is not valid";
            return false;
        }
    }
    // A unit id names one unit of one kind: the kind lookup could not tell two apart.
    std::set<std::string> seen;
    // && stops at the first failing list, so `error` keeps that list's reason. With "x" in both
    // RewardedVideoInfo[0] and NativeInfo[2], the error names NativeInfo[2], the later one.
    return CheckList(RewardedVideoInfo, "RewardedVideoInfo", source, m_rewarded, seen, error) &&
           CheckList(InterstitialVideoInfo, "InterstitialVideoInfo", source, m_interstitialVideo, seen,
                     error) &&
           CheckList(InterstitialInfo, "InterstitialInfo", source, m_interstitial, seen, error) &&
           CheckList(NativeInfo, "NativeInfo", source, m_native, seen, error);
}

std::vector<ADConfig::ADStruct*>* MintegralConfig::GetADInfo(ADType type) {
    switch (type) {
    case ADType::RewardedVideo:
        return &m_rewarded;
    case ADType::InterstitialVideo:
        return &m_interstitialVideo;
    case ADType::Interstitial:
        return &m_interstitial;
    case ADType::Native:
        return &m_native;
    default:
        return nullptr;
    }
}

// These names are the JSON member names. FromJson warns about a member not visited here as
// unknown, and its field stays empty.
void MintegralConfig::VisitFields(engine::FieldVisitor& v) {
    engine::Field(v, "AppID", AppID);
    engine::Field(v, "AppKey", AppKey);
    engine::Field(v, "RewardedVideoInfo", RewardedVideoInfo);
    engine::Field(v, "InterstitialVideoInfo", InterstitialVideoInfo);
    engine::Field(v, "InterstitialInfo", InterstitialInfo);
    engine::Field(v, "NativeInfo", NativeInfo);
}

} // namespace OrvelBasic::AD
