#include "game/core/GameMain.h"

#include "game/data/ConfigMgr.h"
#include "game/net/NetMgr.h"
#include "game/net/RacNetCtrl.h"
#include "game/ui/UIMgr.h"
#include "server/protocol/Tumbrax.h"

#include "engine/assets/AssetLoader.h"
#include "engine/core/Fields.h"
#include "engine/core/Random.h"
#include "engine/core/StringFormat.h"

#include <cmath>
#include <cstdio>

GameMain::GameMain() = default;

GameMain::GameMain(const GameMain& other)
    : engine::Component(other), SelectLanguage(other.SelectLanguage), LanguageSetting(other.LanguageSetting),
      EndlessSetting(other.EndlessSetting), LevelSetting(other.LevelSetting),
      RacingSetting(other.RacingSetting), MapMat(other.MapMat), MapParent(other.MapParent),
      TimeWallCtrl(other.TimeWallCtrl), Texture(other.Texture) {}

GameMain::~GameMain() {
    if (Ins == this) {
        Ins = nullptr;
    }
}

void GameMain::VisitFields(engine::FieldVisitor& v) {
    engine::Field(v, "SelectLanguage", SelectLanguage);
}

std::int32_t GameMain::RangeInt(std::int32_t min, std::int32_t max, std::int32_t seed) {
    engine::Random::InitState(seed);
    return engine::Random::Range(min, max);
}

std::string GameMain::JudgeSingle(std::int32_t a) {
    return a < 10 ? engine::Format("0{0}", a) : std::to_string(a);
}

std::string GameMain::ChangeTime(std::int64_t score) {
    const std::int64_t minutes = score / 6000;
    const float seconds = static_cast<float>(score) / 100.0f - static_cast<float>(minutes * 60);
    char text[32];
    std::snprintf(text, sizeof text, "%05.2f", static_cast<double>(seconds));
    return JudgeSingle(static_cast<std::int32_t>(minutes)) + ":" + text;
}

std::vector<engine::Vec3> GameMain::GetRecord(const std::vector<Tumbrax::AFrameDate>& af) {
    std::vector<engine::Vec3> out;
    out.reserve(af.size());
    for (const auto& f : af) {
        out.push_back({static_cast<float>(f.X) / 100.0f, static_cast<float>(f.Y) / 100.0f,
                       static_cast<float>(f.R) / 10.0f});
    }
    return out;
}

std::vector<Tumbrax::AFrameDate> GameMain::GetArray(const std::vector<engine::Vec3>& list) {
    // Every caller passes the car's recording list, so converting the argument is the same.
    std::vector<Tumbrax::AFrameDate> out;
    out.reserve(list.size());
    for (const auto& p : list) {
        out.push_back({static_cast<std::int16_t>(static_cast<std::int32_t>(p.x * 100.0f)),
                       static_cast<std::int16_t>(static_cast<std::int32_t>(p.y * 100.0f)),
                       static_cast<std::int16_t>(static_cast<std::int32_t>(p.z * 10.0f))});
    }
    return out;
}
