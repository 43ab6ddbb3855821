#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace OrvelBasic::AD {

class ADCenter;
class ADOuterwear;

/// One rule of the rule file: loads all of its units, keeps the first that becomes ready and
/// plays that one, resting `PlayDur` seconds of real time after each play starts. Results go out
/// as (rule id, error), nullopt meaning success. Main thread only; owned by the center through a
/// shared_ptr so that late unit answers can tell whether it still exists.
class ADRule : public std::enable_shared_from_this<ADRule> {
public:
    using ResultCallback = std::function<void(std::int32_t ruleid, const std::optional<std::string>& error)>;

    /// Subscribes to the answers of every unit in `Ads`.
    void Init();
    /// Opens a load cycle and asks every unit to load, in order; a unit that is already loaded
    /// answers before this returns.
    void Load();
    /// Plays the unit that won the last load cycle; refusals ("ADRule is playing",
    /// "ADRule In CD", "ADRule no load") answer through OnPlayResult before this returns.
    void Play();
    /// Closes the current unit (native and banner ads) and ends the play without a result.
    void Close();
    /// Unsubscribes from every unit and forgets them; the rule is idle and serves nothing.
    void Clear();

    /// A unit ended a load (empty error = success); only the first success of an open cycle counts.
    void OnLoadOverCall(ADOuterwear* wrapper, const std::string& error);
    /// A unit's final show result (empty error = success); only the current unit's counts.
    void OnResult(ADOuterwear* wrapper, const std::string& error);

    ResultCallback OnPlayResult;
    ResultCallback OnLoadResult;
    ADCenter* adcenter = nullptr;
    std::int32_t Id = 0;
    std::vector<std::shared_ptr<ADOuterwear>> Ads; ///< in the rule entry's order, each once
    float PlayDur = 0;                             ///< cool-down, seconds of real time
    double nextPlayTime = 0;                       ///< real time of the earliest next play
    bool isPlaying = false;                        ///< a play started and no final result came
    bool loaded = true;                            ///< no load cycle is open
    std::int32_t loadcount = 0;                    ///< units that answered in the open cycle
    std::shared_ptr<ADOuterwear> cur;              ///< the unit that won the last load cycle

private:
    double Now() const;
    void SendPlay(const std::string& error);
    void SendLoad(const std::string& error);
    std::vector<const ADOuterwear*> m_answered; ///< units that answered in the open cycle
};

} // namespace OrvelBasic::AD
