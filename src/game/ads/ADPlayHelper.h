#pragma once

#include "game/ads/ADCenter.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace OrvelBasic::AD {

/// A link to an ad center that may be destroyed first (at shutdown): subscribes a load and a
/// play handler while listening, and never touches a center that is gone. Once stopped (or
/// destroyed) its handlers are not called again, even by a result the center is delivering at
/// that moment. Main thread only.
class ADCenterLink {
public:
    ADCenterLink() = default;
    /// A link to `center` (not owned; may be null), not listening yet.
    explicit ADCenterLink(ADCenter* center) { Attach(center); }
    ~ADCenterLink() { Stop(); }
    ADCenterLink(const ADCenterLink&) = delete;
    ADCenterLink& operator=(const ADCenterLink&) = delete;

    /// Stops listening and links to `center` (may be null).
    void Attach(ADCenter* center);
    /// The linked center while it exists, else null.
    ADCenter* Center() const;
    /// Subscribes the handlers to the center's OnLoadResult and OnResult; false (nothing done)
    /// when already listening or the center is gone.
    bool Listen(ADCenter::ResultEvent onLoad, ADCenter::ResultEvent onPlay);
    /// Unsubscribes; a center that is gone is not touched.
    void Stop();
    /// Subscribed to a center that still exists.
    bool Listening() const { return m_listening && Center(); }

private:
    ADCenter* m_center = nullptr;
    std::weak_ptr<ADCenter*> m_alive;
    ADCenter::ResultEvent m_onLoad;
    ADCenter::ResultEvent m_onPlay;
    /// Held weakly by the subscribed handlers: gone once stopped.
    std::shared_ptr<const bool> m_token;
    bool m_listening = false;
};

/// The screens' front end to the ad center: loads a list of rules, plays the first (the main
/// rule) and then the follow-up rules that OnCheck lets through, one after the other, and
/// reports the main rule's outcome once through OnPlay when the chain is over. It listens only
/// between Load and the end of a play sequence (or Release); callers Load again before the next
/// play. Main thread only. The center may be destroyed first: the helper then does nothing, and
/// the helper may be destroyed from inside its own callbacks or while the center is answering.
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
    /// A play sequence started by this helper is waiting for a result.
    bool Playing() const { return m_pos >= 0; }
    /// The center while it exists, else null.
    ADCenter* Center() const { return m_link.Center(); }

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

    ADCenterLink m_link;
    /// Index into m_ruleids of the rule whose result the running sequence waits for; -1 when no
    /// sequence started by this helper is running.
    int m_pos = -1;
};

} // namespace OrvelBasic::AD
