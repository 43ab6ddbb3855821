#pragma once

#include "game/common/ComponentSingletion.h"

#include <functional>
#include <map>
#include <queue>
#include <string>

namespace OrvelBasic::Common {

/// One cooldown, measured in real time (unaffected by pausing).
class CD {
public:
    std::function<void()> OnCDOver; ///< called once when the cooldown ends
    float time = 0;                 ///< length in seconds
    float startTime = 0;            ///< real time since start-up when it was started
    float cur = 0;                  ///< kept, not read
    bool isOver = false;

    /// Seconds left; negative once past the end.
    float LeftTime() const;
    /// LeftTime / time, or 0 for a cooldown of length 0.
    float Percent() const;
    /// Restarts it now with the length `time`.
    void SetDate(float time, float cur);
    /// Ends it (once) when its time has passed.
    void Update();
};

/// The scene-wide registry of named cooldowns. Use the static operations; the instance does the
/// work and updates the cooldowns each frame.
class CDMgr : public ComponentSingletion<CDMgr> {
    ENGINE_COMPONENT(CDMgr)

public:
    CDMgr() = default;
    CDMgr(const CDMgr&) : ComponentSingletion<CDMgr>() {}

    /// Called with the key of a cooldown that ended or was cancelled.
    std::function<void(const std::string&)> OnCDOver;

    /// Starts or restarts the cooldown `key` with `time` seconds; time 0 cancels it (and reports it).
    static void SetCD(const std::string& key, float time, float cur = 0);
    static float LeftTime(const std::string& key);
    static float Percent(const std::string& key);
    static bool HaveCD(const std::string& key);

    void _SetCD(const std::string& key, float time, float cur);
    float _LeftTime(const std::string& key) const;
    float _Percent(const std::string& key) const;

protected:
    void Update() override;

private:
    std::map<std::string, CD> cdDic;
    std::queue<std::string> removeCD;
};

} // namespace OrvelBasic::Common
