#pragma once

#include "game/ads/ADTypes.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace OrvelBasic::AD {

class ADBase;
class ADCenter;
class ADMgr;
class ADRule;

/// The center's wrapper of one configured unit (one per ad entry). It binds the unit's load and
/// show answers once and hands them, on the main thread, to every rule that lists the unit, so a
/// unit shared by several rules answers all of them. Once unloaded it forwards nothing, and the
/// callbacks it gave the unit only hold it weakly, so a late SDK answer finds nothing to call.
/// Main thread only, except the unit's answers, which may come from any thread.
class ADOuterwear : public std::enable_shared_from_this<ADOuterwear> {
public:
    virtual ~ADOuterwear() = default;

    /// The unit's ad unit id (kept after the unit is unloaded).
    const std::string& ADId() const { return m_adId; }
    /// The kind the manager assigns to the unit id; None once unloaded.
    ADType GetADType() const;
    /// The unit's play state is Playing.
    bool IsPlaying() const;
    /// The unit's load state is LoadOver.
    bool CanPlay() const;

    /// Stores the unit and binds its load and show answers to this wrapper. Call once, on the
    /// main thread, on a wrapper owned by a shared_ptr.
    virtual void Init(ADBase* ad);
    /// Plays the unit (nothing once unloaded).
    virtual void Play();
    /// Closes what the game can close; full-screen ads cannot be closed: nothing.
    virtual void Close() {}
    /// Marks the unit for unloading on its manager's next frame and forgets it.
    virtual void OnUnload();

    /// Adds a rule that receives this unit's answers (once, in the order added).
    void AddRule(const std::shared_ptr<ADRule>& rule);
    /// Removes the rule; it receives nothing from then on.
    void RemoveRule(const ADRule* rule);

    std::int32_t Id = -1; ///< the ad entry number; -1 while a reload has not confirmed it
    ADCenter* adcenter = nullptr;
    ADMgr* admgr = nullptr;     ///< the manager that made the unit; null once unloaded
    ADBase* ADPlayer = nullptr; ///< the wrapped unit, owned by its manager; null once unloaded

private:
    void DispatchLoad(const std::string& error);
    void DispatchResult(const std::string& error);
    std::vector<std::shared_ptr<ADRule>> Listeners() const;

    std::string m_adId;
    std::vector<std::weak_ptr<ADRule>> m_rules;
};

/// A rewarded video: nothing to add (a full-screen ad cannot be closed by the game).
class ADOuterwear_RewardedVideo : public ADOuterwear {};

/// An interstitial video: nothing to add.
class ADOuterwear_InterstitialVideo : public ADOuterwear {};

/// An interstitial: nothing to add.
class ADOuterwear_Interstitial : public ADOuterwear {};

/// A native ad: its window goes under the center's DataParent; the game may close it.
class ADOuterwear_Native : public ADOuterwear {
public:
    /// Sets the unit's window parent to the center's DataParent, then plays it.
    void Play() override;
    /// Closes the shown ad (the unit's OnClose).
    void Close() override;
};

/// A banner: the game may close it.
class ADOuterwear_Banner : public ADOuterwear {
public:
    /// Closes the shown ad (the unit's OnClose).
    void Close() override;
};

/// A new wrapper of the kind that serves `type`, or null for None and unknown kinds.
std::shared_ptr<ADOuterwear> MakeADOuterwear(ADType type);

} // namespace OrvelBasic::AD
