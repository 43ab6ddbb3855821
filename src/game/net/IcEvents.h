#pragma once

#include "game/net/IcSdkEnum.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace InformationCollection {

/// The analytics events the game sends: names (with {n} holes where numbers go), their kind and
/// receivers, and the helpers that fill them in. Chapter and level numbers count from 1.
class IcEvents {
public:
    IcEvents() = delete;

    enum class Kind : std::uint8_t { Key, Map };
    struct Event {
        std::string_view name;
        Kind kind;
        IcSdkEnum receivers;
    };
    /// The receivers written "6" in the event table: AppsFlyer and Facebook Analytics.
    static constexpr IcSdkEnum kSix = IcSdkEnum::AppsFlyer | IcSdkEnum::FacebookAnalytics;

    static constexpr Event kTable[] = {
        {"gamelogin", Kind::Key, IcSdkEnum::All},
        {"skin1", Kind::Key, IcSdkEnum::All},
        {"level_{0}_{1}", Kind::Key, IcSdkEnum::All},
        {"play", Kind::Key, IcSdkEnum::All},
        {"skin{0}", Kind::Key, IcSdkEnum::All},
        {"ad_2time", Kind::Key, IcSdkEnum::All},
        {"ab_back_if", Kind::Key, IcSdkEnum::All},
        {"setting", Kind::Key, IcSdkEnum::All},
        {"name", Kind::Key, IcSdkEnum::All},
        {"level", Kind::Key, IcSdkEnum::All},
        {"ranking", Kind::Key, IcSdkEnum::All},
        {"shop", Kind::Key, IcSdkEnum::All},
        {"vedioRewardfree", Kind::Key, IcSdkEnum::All},
        {"vedioReward", Kind::Key, IcSdkEnum::All},
        {"ab_banner", Kind::Key, IcSdkEnum::All},
        {"ab_reward_rf", Kind::Key, IcSdkEnum::All},
        {"ab_rewardtwo_if", Kind::Key, IcSdkEnum::All},
        {"star", Kind::Key, IcSdkEnum::All},
        {"power", Kind::Key, IcSdkEnum::TESK},
        {"ab_power", Kind::Key, IcSdkEnum::TESK},
        {"ad_racepower", Kind::Key, IcSdkEnum::TESK},
        {"random", Kind::Key, IcSdkEnum::All},
        {"draw", Kind::Key, IcSdkEnum::All},
        {"time{0}", Kind::Key, IcSdkEnum::All},
        {"score{0}", Kind::Key, IcSdkEnum::All},
        {"endlessgameover", Kind::Map, IcSdkEnum::TESK},
        {"revive", Kind::Key, IcSdkEnum::All},
        {"ab_review_rf", Kind::Key, IcSdkEnum::All},
        {"tryagain", Kind::Key, IcSdkEnum::All},
        {"complete_{0}_{1}", Kind::Key, kSix},
        {"challengegameover", Kind::Map, IcSdkEnum::TESK},
        {"challengeFailgameover", Kind::Map, IcSdkEnum::TESK},
        {"review_challenge", Kind::Key, IcSdkEnum::TESK},
        {"button_challengeagain_{0}_{1}", Kind::Key, IcSdkEnum::TESK},
        {"button_challengereturn_{0}_{1}", Kind::Key, IcSdkEnum::TESK},
        {"button_challengecontinue_{0}_{1}", Kind::Key, IcSdkEnum::TESK},
        {"ab_review_course_{0}_{1}", Kind::Key, IcSdkEnum::TESK},
        {"button_race_{0}", Kind::Key, IcSdkEnum::TESK},
        {"button_raceranking_{0}", Kind::Key, IcSdkEnum::TESK},
        {"race_complete_{0}", Kind::Key, IcSdkEnum::TESK},
        {"racegameover", Kind::Map, IcSdkEnum::TESK},
        {"raceFailgameover", Kind::Map, IcSdkEnum::TESK},
        {"button_racetryagain_{0}", Kind::Key, IcSdkEnum::TESK},
        {"button_raceagain_{0}", Kind::Key, IcSdkEnum::TESK},
        {"button_racecontinue_{0}", Kind::Key, IcSdkEnum::TESK},
        {"button_raceclosereturn_{0}", Kind::Key, IcSdkEnum::TESK},
        {"button_racereturn_{0}", Kind::Key, IcSdkEnum::TESK},
        {"A--D--S+{0}+{1}+{2}+{3}", Kind::Key, IcSdkEnum::TESK},
    };

    /// The table entry of `name` (as written in the table, holes included), or null.
    static const Event* Find(std::string_view name) {
        for (const Event& e : kTable) {
            if (e.name == name) {
                return &e;
            }
        }
        return nullptr;
    }

    /// Duration class of an endless run: 1 below 60 s, 2 below 180 s, 3 below 300 s, 4 below
    /// 420 s, 5 from 420 s.
    static constexpr int TimeClass(double seconds) {
        return seconds < 60 ? 1 : seconds < 180 ? 2 : seconds < 300 ? 3 : seconds < 420 ? 4 : 5;
    }
    /// Score class of an endless run: 1 up to 30, 2 up to 60, 3 up to 100, 4 up to 500, 5 above.
    static constexpr int ScoreClass(std::int64_t score) {
        return score <= 30 ? 1 : score <= 60 ? 2 : score <= 100 ? 3 : score <= 500 ? 4 : 5;
    }

    /// "time{class}" of an endless run of `seconds`.
    static std::string Time(double seconds) { return "time" + std::to_string(TimeClass(seconds)); }
    /// "score{class}" of an endless run's score.
    static std::string Score(std::int64_t score) { return "score" + std::to_string(ScoreClass(score)); }
    /// `prefix` followed by "_{a}_{b}": Numbered("level", 1, 2) is "level_1_2".
    static std::string Numbered(std::string_view prefix, std::int64_t a, std::int64_t b) {
        return std::string(prefix) + "_" + std::to_string(a) + "_" + std::to_string(b);
    }
    /// `prefix` followed by "_{a}": Numbered("button_race", 3) is "button_race_3".
    static std::string Numbered(std::string_view prefix, std::int64_t a) {
        return std::string(prefix) + "_" + std::to_string(a);
    }
    /// "skin{cars}".
    static std::string Skin(std::int64_t cars) { return "skin" + std::to_string(cars); }
    /// "A--D--S+{network}+{kind}+{unitId}+{stage}", one step of an advertisement unit.
    static std::string AdStep(std::int64_t network, std::int64_t kind, std::string_view unitId,
                              std::int64_t stage) {
        return "A--D--S+" + std::to_string(network) + "+" + std::to_string(kind) + "+" + std::string(unitId) +
               "+" + std::to_string(stage);
    }
};

} // namespace InformationCollection
