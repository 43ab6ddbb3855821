#include "game/ads/ADPlayHelper.h"

#include "engine/core/Log.h"

#include <utility>

namespace OrvelBasic::AD {

ADPlayHelper::ADPlayHelper(ADCenter* adcenter, std::vector<std::int32_t> ruleids)
    : m_adcenter(adcenter), m_ruleids(std::move(ruleids)) {
    m_loadHandler = ADCenter::ResultEvent(
        [this](std::int32_t ruleid, const std::optional<std::string>& error) { LoadBack(ruleid, error); });
    m_playHandler = ADCenter::ResultEvent(
        [this](std::int32_t ruleid, const std::optional<std::string>& error) { PlayBack(ruleid, error); });
}

ADPlayHelper::~ADPlayHelper() {
    Release();
}

void ADPlayHelper::Load() {
    if (useing || !m_adcenter)
        return;
    m_adcenter->OnLoadResult += m_loadHandler;
    m_adcenter->OnResult += m_playHandler;
    useing = true;
    // A copy: an answer inside a load may release this helper and make the caller reset it.
    ADCenter* center = m_adcenter;
    const auto ids = m_ruleids;
    for (auto id : ids)
        center->Load(id);
}

void ADPlayHelper::Play() {
    if (!m_adcenter)
        return;
    if (m_ruleids.empty()) {
        engine::Log::Error("ADPlayHelper: no rule to play");
        return;
    }
    m_pos = useing ? 0 : -1;
    m_adcenter->Play(m_ruleids[0]);
}

void ADPlayHelper::Release() {
    m_pos = -1;
    if (!useing)
        return;
    useing = false;
    if (m_adcenter) {
        m_adcenter->OnLoadResult -= m_loadHandler;
        m_adcenter->OnResult -= m_playHandler;
    }
}

void ADPlayHelper::LoadBack(std::int32_t ruleid, const std::optional<std::string>& error) {
    if (!useing || m_ruleids.empty() || ruleid != m_ruleids[0])
        return;
    if (error)
        Release();
    auto cb = OnLoad;
    if (cb)
        cb(error);
}

void ADPlayHelper::Finish(const std::optional<std::string>& error) {
    Release();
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
            m_pos = static_cast<int>(next);
            // A refusal comes back inside this call and moves the chain on.
            m_adcenter->Play(m_ruleids[next]);
            return;
        }
    }
    Finish(std::nullopt);
}

} // namespace OrvelBasic::AD
