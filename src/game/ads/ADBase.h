#pragma once

#include "game/ads/ADTypes.h"
#include "game/ads/DalayDo.h"

#include <functional>
#include <limits>
#include <memory>
#include <string>

namespace OrvelBasic::AD {

class ADMgr;

/// One ad unit: its load and play state, load time-out, reload after a close, results.
/// Network subclasses implement __LoadInner/__PlayInner and call the protected hooks.
class ADBase {
public:
    enum class LoadStateTypt : std::int32_t { NoFile = 0, Loading = 1, LoadOver = 2 };
    enum class PlayStateTypt : std::int32_t { NoPlay = 0, Playing = 1 };
    static constexpr float LoadOutTime = 600; ///< seconds of real time a load may stay Loading

    virtual ~ADBase() = default;

    bool CanPlay() const { return loadstate == LoadStateTypt::LoadOver; }
    bool IsPlaying() const { return playstate == PlayStateTypt::Playing; }
    /// The configured unit id.
    const std::string& Id() const;
    ADType GetADType() const { return m_adType; }

    /// Sets the unit's kind.
    void Init(ADType type) { m_adType = type; }
    /// NoFile: starts a load; LoadOver: answers success at once; Loading: nothing.
    void Load();
    /// LoadOver only: shows the ad, which uses it up; otherwise nothing and no result.
    void Play();
    /// Marks the unit for unloading on its manager's next frame.
    void Unload() { __clear = true; }

    /// Called once right after creation.
    virtual void __OnLoad();
    /// Called every frame by the manager.
    virtual void __OnUpdate();
    /// Called when the manager unloads the unit; clears the entry's used mark.
    virtual void __OnUnLoad();

    std::function<void(const std::string&)> OnResult; ///< final result of a show; empty = success
    std::function<void(ADBase*, const std::string&)> OnLoadOverCall; ///< end of a load
    ADMgr* m_mgr = nullptr;
    ADConfig::ADStruct* m_cfg = nullptr;
    LoadStateTypt loadstate = LoadStateTypt::NoFile;
    PlayStateTypt playstate = PlayStateTypt::NoPlay;
    float loadTimer = 0;
    bool __clear = false;
    std::unique_ptr<DalayDo> dalaydo;

    // The network's hooks; public so SDK event translators and tests reach them.
    /// The SDK finished a load; empty error = success.
    virtual void OnLoadOver(const std::string& error);
    /// The shown ad was closed.
    virtual void OnClose();
    /// The ad became visible.
    virtual void OnShow() {}
    /// The ad failed to show; empty error reports "ShowFail".
    virtual void OnShowFail(const std::string& error);

protected:
    virtual void __OnLoadBefore() {}
    virtual void __LoadInner() = 0;
    virtual void __PlayInner() = 0;
    /// Reports stage 3 on success, then hands OnResult(error) to the main thread.
    void __SendResult(const std::string& error);
    void Report(int stage);

private:
    ADType m_adType = ADType::None;
};

/// A rewarded video: success only when watched to the end.
class ADRewardedVideo : public ADBase {
public:
    /// Records whether the viewer earned the reward.
    void PlayResult(bool complete) { _complete = complete; }
    void OnClose() override;
    bool _complete = false;
};

/// An interstitial video: every close is a success.
class ADInterstitialVideo : public ADBase {
public:
    void OnClose() override;
};

/// An interstitial: every close is a success.
class ADInterstitial : public ADBase {
public:
    void OnClose() override;
};

/// Shared refresh behaviour of native and banner ads while shown.
class ADRefreshing : public ADBase {
public:
    void __OnUpdate() override;
    void OnShow() override;
    void OnLoadOver(const std::string& error) override;
    /// Shows the fresh creative in place of the old one.
    virtual void RefreshAD() { Play(); }
    /// Closes the shown ad.
    void Close() { OnClose(); }
    float minSwithDur = 10; ///< seconds of real time between refreshes
    float swithTimer = 0;   ///< real-time deadline of the next refresh
};

/// A native ad shown in a window of the screen.
class ADNative : public ADRefreshing {
public:
    /// Layout node of the ad window, set before each play: an engine::Transform (the networks
    /// cast it so), null for the top level of the scene.
    void* windowParent = nullptr;
};

/// A banner ad.
class ADBanner : public ADRefreshing {};

} // namespace OrvelBasic::AD
