#pragma once

#include "game/net/RankConnect.h"
#include "game/ui/Language.h"

#include "engine/core/Component.h"
#include "engine/core/DateTime.h"
#include "engine/core/Math.h"
#include "engine/core/Object.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {
class AssetLoader;
class FieldVisitor;
class GameObject;
class Material;
class Texture;
class Transform;
} // namespace engine
namespace OrvelBasic::UI {
class UIMgr;
}
namespace OrvelBasic::Common {
class NetMgr;
class ConfigMgr;
} // namespace OrvelBasic::Common
namespace OrvelBasic::AD {
class ADCenter;
}
namespace InformationCollection {
class ICMgr;
}
namespace Tumbrax {
struct AFrameDate;
}
class AudioMgr;
class RacNetCtrl;
class TimeWallCtrl;
class EventMessageArgs;
struct CarSetting;
struct GameSetting;
struct Task;
struct LanguageSetting;
struct EndlessSetting;
struct LevelSetting;
struct RacingSetting;

/// The one controller of the game: creates every manager at start-up, owns the run flow (start,
/// continue, reset, end, teaching replay), keeps the endless score, and runs the key, gift and
/// interstitial clocks. Reached everywhere through GameMain::Ins. Main thread only.
class GameMain : public engine::Component {
    ENGINE_COMPONENT(GameMain)

public:
    enum class GameMode : std::int32_t { Endless = 0, Level = 1, TeachVideo = 2, Racing = 3 };
    enum class GameState : std::int32_t { Stop = 0, Play = 1, Pause = 2 };
    /// Which interstitial is on screen.
    enum class ADType : std::int32_t { None = 0, Award = 1, MinuCha = 2, PauseCha = 3 };

    static constexpr std::string_view PlayerPath = "Player/Player{0}";
    static constexpr std::string_view GhostPlayerPath = "PlayerGhost/Player{0}";
    static constexpr std::string_view UIPath = "UI/UI_{0}";
    static constexpr std::string_view ChallengeMapPath = "AllMaps/Level/Units{0}/Level{1}";
    static constexpr std::string_view RacingMapPath = "AllMaps/Racing/Units{0}/Level{1}";
    static constexpr std::string_view EndLessMapPath = "AllMaps/Endless/Map{0}";
    static constexpr std::string_view AMapPath = "/Map{0}";
    static constexpr std::string_view AudioPath = "Assets/Zandor/Resources/Sound/{0}";
    static constexpr std::string_view MusicPath = "Assets/Zandor/Resources/Music/{0}";

    GameMain();
    /// A copy takes the authored (editor) fields only.
    GameMain(const GameMain& other);
    ~GameMain() override;

    /// The single instance; set first thing at creation, cleared when it is destroyed.
    static inline GameMain* Ins = nullptr;

    std::int32_t CurrGrade = 0;
    std::int32_t LastGrade = 0;
    std::int32_t RotateGrade = 0;
    std::int32_t CurrUnits = 0;
    std::uint8_t CurrLevel = 0;
    GameMode CurrMode = GameMode::Endless;
    bool IsRangeCar = false;
    GameState CurrState = GameState::Stop;
    engine::AssetLoader* Assets = nullptr; ///< owned by m_assets
    engine::Ref<engine::GameObject> CurrPlayer;
    engine::Ref<engine::GameObject> CurrGhostPlayer;
    std::string MapPath;
    bool IsKeep = false;
    bool CurrTaskIsOver = false;
    std::int32_t GetStarNum = 0;
    std::int32_t LastNum = 0;
    std::int32_t AwardADNum = 0;
    InformationCollection::ICMgr* ICMgr = nullptr;
    std::vector<::RankConnect::GameRankListInfo> ScoreList;
    std::vector<::RankConnect::GameRankListInfo> StarList;
    std::vector<::RankConnect::GameRankListInfo> AllRacingList;
    ADType CurrADType = ADType::None;
    float ScreenSclaeRate = 1;
    ::AudioMgr* AudioMgr = nullptr;
    const ::CarSetting* CarSetting = nullptr;
    const ::GameSetting* GameSetting = nullptr;
    const ::Task* Tasks = nullptr;
    Language SelectLanguage = Language::Chinese;
    const ::LanguageSetting* LanguageSetting = nullptr;
    const ::EndlessSetting* EndlessSetting = nullptr;
    const ::LevelSetting* LevelSetting = nullptr;
    const ::RacingSetting* RacingSetting = nullptr;
    engine::Material* MapMat = nullptr;
    engine::Ref<engine::GameObject> MapParent;
    ::TimeWallCtrl* TimeWallCtrl = nullptr;
    OrvelBasic::UI::UIMgr* UIMgr = nullptr;
    OrvelBasic::Common::NetMgr* NetMgr = nullptr;
    OrvelBasic::AD::ADCenter* ADCenter = nullptr;
    OrvelBasic::Common::ConfigMgr* ConfigMgr = nullptr;
    ::RacNetCtrl* RacNetCtrl = nullptr;
    ::RankConnect* RankConnect = nullptr;
    engine::DateTime LastTime;
    engine::DateTime LastRankTime;
    engine::Texture* Texture = nullptr;

    /// Re-seeds the shared random generator with `seed` and returns a uniform integer in [min, max).
    static std::int32_t RangeInt(std::int32_t min, std::int32_t max, std::int32_t seed);
    /// `a` as text with a leading "0" below 10 (negative values too).
    static std::string JudgeSingle(std::int32_t a);
    /// A racing time in hundredths of a second as "mm:ss.hh" (12345 gives "02:03.45").
    static std::string ChangeTime(std::int64_t score);
    /// A recorded run as positions (x, y, rotation degrees): X / 100, Y / 100, R / 10.
    static std::vector<engine::Vec3> GetRecord(const std::vector<Tumbrax::AFrameDate>& af);
    /// The car's recording list PlayerCtrl::CarRecord as frame records (the argument is not read).
    static std::vector<Tumbrax::AFrameDate> GetArray(const std::vector<engine::Vec3>& list);

    void VisitFields(engine::FieldVisitor& v) override;

    std::int32_t lastGrade = 0; ///< score carried over from the previous life of this endless run
    std::uint32_t disGrade = 0; ///< distance units per score point
    bool isLoad = false;        ///< the timed interstitial is loaded
    float MaxDis = 0;           ///< largest x of the car in this endless life
    engine::Ref<engine::GameObject> hall;

private:
    // Owned managers, created at start-up; the public pointers above name them.
    std::unique_ptr<engine::AssetLoader> m_assets;
    std::unique_ptr<OrvelBasic::UI::UIMgr> m_uiMgr;
    std::unique_ptr<OrvelBasic::Common::NetMgr> m_netMgr;
    std::unique_ptr<OrvelBasic::Common::ConfigMgr> m_configMgr;
    std::unique_ptr<::RacNetCtrl> m_racNetCtrl;
    std::unique_ptr<::RankConnect> m_rankConnect;
};
