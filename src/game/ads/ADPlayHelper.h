#pragma once

#include "game/ads/ADCenter.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace OrvelBasic::AD {

/// The screens' front end to the ad center: loads a list of rules, plays the first (the main
/// rule) and then the follow-up rules that OnCheck lets through, one after the other, and
/// reports the main rule's outcome once through OnPlay when the chain is over. It listens only
/// between Load and the end of a play sequence (or Release); callers Load again before the next
/// play. Main thread only; the center must outlive it.
class ADPlayHelper {
public:
    using ErrorCallback = std::function<void(const std::optional<std::string>& error)>;

    /// A helper for `adcenter` (not owned) and the rules `ruleids`: main rule first.
    ADPlayHelper(ADCenter* adcenter, std::vector<std::int32_t> ruleids);
    /// Releases it.
    ~ADPlayHelper();
    ADPlayHelper(const ADPlayHelper&) = delete;
    ADPlayHelper& operator=(const ADPlayHelper&) = delete;

    /// Subscribes to the center and loads every rule in order; nothing while already subscribed.
    void Load();
    /// Plays the main rule; the sequence is reported through OnPlay only while subscribed.
    void Play();
    /// Unsubscribes; no callback runs until the next Load.
    void Release();

    ADCenter* m_adcenter = nullptr;
    std::vector<std::int32_t> m_ruleids;
    bool useing = false;  ///< subscribed to the center's results
    ErrorCallback OnLoad; ///< load result of the main rule; nullopt = loaded
    ErrorCallback OnPlay; ///< final result of a play sequence; nullopt = the main rule succeeded
    std::function<bool(std::int32_t index)>
        OnCheck; ///< whether the follow-up rule at `index` plays; empty = yes

private:
    void LoadBack(std::int32_t ruleid, const std::optional<std::string>& error);
    void PlayBack(std::int32_t ruleid, const std::optional<std::string>& error);
    void Finish(const std::optional<std::string>& error);

    ADCenter::ResultEvent m_loadHandler;
    ADCenter::ResultEvent m_playHandler;
    /// Index into m_ruleids of the rule whose result the running sequence waits for; -1 when no
    /// sequence started by this helper is running.
    int m_pos = -1;
};

} // namespace OrvelBasic::AD
