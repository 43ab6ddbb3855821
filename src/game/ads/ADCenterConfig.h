#pragma once

#include "game/ads/ADTypes.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace OrvelBasic::AD {

/// The advertising rule file: every ad unit the game may use and every rule. Read from UTF-8
/// JSON of one object; absent members keep the defaults below, unknown members are ignored.
struct ADCenterConfig {
    /// One ad unit (member "ADInfo").
    struct ADStruct {
        std::int32_t Id = 0; ///< the entry's number; rules list these numbers
        OrvelBasic::AD::ADMgrType ADMgrType = OrvelBasic::AD::ADMgrType::ADMOB; ///< the network
        std::string ADId; ///< the network's unit id; its own unit configuration decides the kind
    };
    /// One rule (member "RuleInfo").
    struct RuleStruct {
        std::int32_t Id = 0;           ///< the rule number callers use
        std::vector<std::int32_t> Ads; ///< entry numbers that may serve it; the first ready one listed wins
        float PlayDur = 0;             ///< cool-down in seconds of real time after a play starts
    };

    /// Bounds on outside input: a file beyond them is refused rather than half read.
    static constexpr std::size_t kMaxBytes = 1u << 20;
    static constexpr std::size_t kMaxEntries = 1024;
    static constexpr std::size_t kMaxAdsPerRule = 64;
    static constexpr std::size_t kMaxIdLength = 256;
    static constexpr float kMaxPlayDur = 86400.0f * 365.0f;

    /// Parses a rule file; nullopt with "<source>: <what and where>" in `error` when the text is
    /// not JSON, the root is not an object, or a member has the wrong type or is out of bounds.
    static std::optional<ADCenterConfig> Parse(std::string_view text, std::string_view source,
                                               std::string& error);

    std::vector<ADStruct> ADInfo;
    std::vector<RuleStruct> RuleInfo;
};

} // namespace OrvelBasic::AD
