/*
 * Counts named cooldowns down in real time and reports their end through OnCDOver. The static
 * calls forward to the instance and give 0 or false when there is none. Update polls the entries,
 * and an entry that ends queues its key for removal after the walk.
 */
#include "game/common/CDMgr.h"

#include "engine/core/Clock.h"

#include <vector>

namespace OrvelBasic::Common {

// With time 10 and a start at 100, a clock of 103 leaves 7 and a clock of 112 leaves -2.
float CD::LeftTime() const {
    return time - (engine::Time::RealtimeSinceStartup() - startTime);
}

float CD::Percent() const {
    return time == 0 ? 0.0f : LeftTime() / time;
}

void CD::SetDate(float t, float c) {
    time = t;
    cur = c;
    startTime = engine::Time::RealtimeSinceStartup();
    isOver = false;
}

void CD::Update() {
    if (!isOver && engine::Time::RealtimeSinceStartup() - startTime >= time) {
        // Set before the callback runs, so one SetDate reports at most one end.
        isOver = true;
        if (OnCDOver) {
            OnCDOver();
        }
    }
}

void CDMgr::SetCD(const std::string& key, float time, float cur) {
    if (CDMgr* m = Instance()) {
        m->_SetCD(key, time, cur);
    }
}

float CDMgr::LeftTime(const std::string& key) {
    CDMgr* m = Instance();
    return m ? m->_LeftTime(key) : 0.0f;
}

float CDMgr::Percent(const std::string& key) {
    CDMgr* m = Instance();
    return m ? m->_Percent(key) : 0.0f;
}

bool CDMgr::HaveCD(const std::string& key) {
    CDMgr* m = Instance();
    if (!m) {
        return false;
    }
    auto it = m->cdDic.find(key);
    // An ended entry still waiting for removal counts as no cooldown.
    return it != m->cdDic.end() && it->second.LeftTime() > 0;
}

void CDMgr::_SetCD(const std::string& key, float time, float cur) {
    auto it = cdDic.find(key);
    if (time != 0) {
        if (it == cdDic.end()) {
            it = cdDic.emplace(key, CD{}).first;
            // The callback only queues the key: erasing the entry here would destroy this function
            // while it runs. A restart keeps the callback the entry already has.
            it->second.OnCDOver = [this, key] {
                removeCD.push(key);
                if (OnCDOver) {
                    OnCDOver(key);
                }
            };
        }
        it->second.SetDate(time, cur);
        return;
    }
    if (it != cdDic.end()) {
        // Cancelling counts as ending.
        cdDic.erase(it);
        // The entry is already gone, so HaveCD gives false for this key inside the callback.
        if (OnCDOver) {
            OnCDOver(key);
        }
    }
}

float CDMgr::_LeftTime(const std::string& key) const {
    auto it = cdDic.find(key);
    return it == cdDic.end() ? 0.0f : it->second.LeftTime();
}

float CDMgr::_Percent(const std::string& key) const {
    auto it = cdDic.find(key);
    return it == cdDic.end() ? 0.0f : it->second.Percent();
}

void CDMgr::Update() {
    // Ended cooldowns queue their key; removal waits until the walk is over. The walk goes over
    // the keys of this moment, as an end callback may start or cancel cooldowns.
    std::vector<std::string> keys;
    keys.reserve(cdDic.size());
    for (const auto& entry : cdDic) {
        keys.push_back(entry.first);
    }
    for (const std::string& key : keys) {
        // Looked up again because an earlier callback may have cancelled this key.
        if (auto it = cdDic.find(key); it != cdDic.end()) {
            it->second.Update();
        }
    }
    while (!removeCD.empty()) {
        cdDic.erase(removeCD.front());
        removeCD.pop();
    }
}

} // namespace OrvelBasic::Common
