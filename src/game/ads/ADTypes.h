#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace OrvelBasic::AD {

/// Advertising network; stored as a number in the rule file.
enum class ADMgrType : std::int32_t { ADMOB = 0, AudienceNetwork = 1, Mintegral = 2, Union = 3, ADOrvel = 4 };

/// Kind of ad unit.
enum class ADType : std::int32_t {
    None = 0,
    RewardedVideo = 1,
    InterstitialVideo = 2,
    Interstitial = 3,
    Native = 4,
    Banner = 5
};

/// Enumerator name of a network ("Mintegral"), empty for an unknown value.
std::string ADMgrTypeName(ADMgrType type);

/// One network's unit configuration; networks add fields per entry.
class ADConfig {
public:
    struct ADStruct {
        std::string adUnitId;
        bool used = false; ///< a unit object exists for this entry
        virtual ~ADStruct() = default;
    };
    virtual ~ADConfig() = default;
    /// The entries of kind `type`, or null when the network has none.
    virtual std::vector<ADStruct*>* GetADInfo(ADType type) = 0;
};

} // namespace OrvelBasic::AD
