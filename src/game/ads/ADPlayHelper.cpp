#include "game/ads/ADPlayHelper.h"

#include "engine/core/Log.h"

#include <utility>

namespace OrvelBasic::AD {

// --- ADCenterLink ----------------------------------------------------------------------------------

void ADCenterLink::Attach(ADCenter* center) {
    Stop();
    m_center = center;
    m_alive = center ? center->AliveHandle() : std::weak_ptr<ADCenter*>();
}

ADCenter* ADCenterLink::Center() const {
    return m_alive.expired() ? nullptr : m_center;
}

bool ADCenterLink::Listen(ADCenter::ResultEvent onLoad, ADCenter::ResultEvent onPlay) {
    ADCenter* center = Center();
    if (m_listening || !center) {
        return false;
    }
    // The center calls a snapshot of its listeners: a link stopped during a call (its owner
    // destroyed) must not be reached by the rest of it.
    m_token = std::make_shared<const bool>(true);
    auto guard = [token = std::weak_ptr<const bool>(m_token)](ADCenter::ResultEvent handler) {
        return ADCenter::ResultEvent([token, handler = std::move(handler)](
                                         std::int32_t ruleid, const std::optional<std::string>& error) {
            if (!token.expired()) {
                handler(ruleid, error);
            }
        });
    };
    m_onLoad = guard(std::move(onLoad));
    m_onPlay = guard(std::move(onPlay));
    center->OnLoadResult += m_onLoad;
    center->OnResult += m_onPlay;
    m_listening = true;
    return true;
}

void ADCenterLink::Stop() {
    if (!m_listening) {
        return;
    }
    m_listening = false;
    m_token.reset();
    // At shutdown the center may be gone, and its lists with it.
    if (ADCenter* center = Center()) {
        center->OnLoadResult -= m_onLoad;
        center->OnResult -= m_onPlay;
    }
    m_onLoad = nullptr;
    m_onPlay = nullptr;
}

// --- ADPlayHelper ----------------------------------------------------------------------------------

ADPlayHelper::ADPlayHelper(ADCenter* adcenter, std::vector<std::int32_t> ruleids)
    : m_ruleids(std::move(ruleids)), m_link(adcenter) {}

ADPlayHelper::~ADPlayHelper() {
    Release();
}

void ADPlayHelper::Load() {
    ADCenter* center = Center();
    if (useing || !center)
        return;
    m_link.Listen(
        [this](std::int32_t ruleid, const std::optional<std::string>& error) { LoadBack(ruleid, error); },
        [this](std::int32_t ruleid, const std::optional<std::string>& error) { PlayBack(ruleid, error); });
    useing = true;
    // A copy: an answer inside a load may release this helper and make the caller reset it.
    const auto ids = m_ruleids;
    for (auto id : ids)
        center->Load(id);
}

void ADPlayHelper::Play() {
    ADCenter* center = Center();
    if (!center)
        return;
    if (m_ruleids.empty()) {
        engine::Log::Error("ADPlayHelper: no rule to play");
        return;
    }
    m_pos = useing ? 0 : -1;
    center->Play(m_ruleids[0]);
}

void ADPlayHelper::Release() {
    m_pos = -1;
    if (!useing)
        return;
    useing = false;
    m_link.Stop();
}

void ADPlayHelper::LoadBack(std::int32_t ruleid, const std::optional<std::string>& error) {
    if (!useing || m_ruleids.empty() || ruleid != m_ruleids[0])
        return;
    if (error)
        Release();
    // The callback may destroy this helper: nothing here touches it afterwards.
    auto cb = OnLoad;
    if (cb)
        cb(error);
}

void ADPlayHelper::Finish(const std::optional<std::string>& error) {
    Release();
    // The callback may destroy this helper: nothing here or in the callers touches it afterwards.
    auto cb = OnPlay;
    if (cb)
        cb(error);
}

void ADPlayHelper::PlayBack(std::int32_t ruleid, const std::optional<std::string>& error) {
    // Only the sequence this helper started counts, and in it only the rule it waits for:
    // another screen's play of the same rules is none of its business.
    if (!useing || m_pos < 0 || static_cast<std::size_t>(m_pos) >= m_ruleids.size() ||
        m_ruleids[static_cast<std::size_t>(m_pos)] != ruleid)
        return;
    const std::size_t i = static_cast<std::size_t>(m_pos);
    const std::size_t last = m_ruleids.size() - 1;
    if (i == 0 && error) {
        Finish(error);
        return;
    }
    if (i == last) {
        Finish(std::nullopt);
        return;
    }
    for (std::size_t next = i + 1; next <= last; ++next) {
        if (!OnCheck || OnCheck(static_cast<std::int32_t>(next))) {
            ADCenter* center = Center();
            if (!center)
                return;
            m_pos = static_cast<int>(next);
            // A refusal comes back inside this call and moves the chain on.
            center->Play(m_ruleids[next]);
            return;
        }
    }
    Finish(std::nullopt);
}

} // namespace OrvelBasic::AD
