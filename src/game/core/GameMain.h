#pragma once

#include "game/base/EndlessSetting.h"
#include "game/base/GameControl.h"
#include "game/base/Language.h"
#include "game/base/LanguageSetting.h"
#include "game/base/LevelSetting.h"
#include "game/net/RankConnect.h"

#include "engine/assets/Assets.h"
#include "engine/core/Component.h"
#include "engine/core/DateTime.h"
#include "engine/core/Math.h"
#include "engine/core/Object.h"
#include "engine/render/Material.h"
#include "engine/render/Texture.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {
class AssetLoader;
class FieldVisitor;
class GameObject;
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
struct GameShadowRequestList;
struct GameUserChapterRankInfo;
} // namespace Tumbrax
class AudioMgr;
class RacNetCtrl;
class TimeWallCtrl;
class EventMessageArgs;
class GameMain;

/// The pointer GameMain::Ins: assigning it also makes GameControl::Current() the same controller,
/// so the parts below the controller see the one the game (or a test) put in place.
class GameMainPointer {
public:
    GameMainPointer& operator=(GameMain* main);
    GameMain* operator->() const { return m_main; }
    GameMain& operator*() const { return *m_main; }
    operator GameMain*() const { return m_main; }

private:
    GameMain* m_main = nullptr;
};

/// The one controller of the game: creates every manager at start-up, owns the run flow (start,
/// continue, reset, end, teaching replay), keeps the endless score, and runs the key, gift and
/// interstitial clocks. Reached everywhere through GameMain::Ins (and from the stores and rules
/// below it through GameControl, which holds its tuning pointers). Main thread only.
class GameMain : public engine::Component, public GameControl {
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
    static inline GameMainPointer Ins;

    std::int32_t CurrGrade = 0;
    std::int32_t LastGrade = 0;
    std::int32_t RotateGrade = 0;
    std::int32_t CurrUnits = 0;
    std::uint8_t CurrLevel = 0;
    GameMode CurrMode = GameMode::Endless;
    bool IsRangeCar = false;
    /// The hall's shop button opens the shop (the program's "shop" setting); else it shows WaitTip.
    bool ShopEnabled = false;
    GameState CurrState = GameState::Stop;
    engine::AssetLoader* Assets = nullptr; ///< owned by m_assets
    engine::Ref<engine::GameObject> CurrPlayer;
    engine::Ref<engine::GameObject> CurrGhostPlayer;
    std::string MapPath;
    bool IsKeep = false;
    std::int32_t GetStarNum = 0;
    std::int32_t LastNum = 0;
    std::int32_t AwardADNum = 0;
    InformationCollection::ICMgr* ICMgr = nullptr;
    /// The cached world rankings with the player's own standing; empty until the first reply.
    std::optional<::RankConnect::GameRankList> ScoreList;
    std::optional<::RankConnect::GameRankList> StarList;
    std::optional<::RankConnect::GameRankList> AllRacingList;
    ADType CurrADType = ADType::None;
    float ScreenSclaeRate = 1;
    ::AudioMgr* AudioMgr = nullptr;
    Language SelectLanguage = Language::Chinese;
    const ::LanguageSetting* LanguageSetting = nullptr;
    const ::EndlessSetting* EndlessSetting = nullptr;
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

    /// The resolution factor for a screen `width` pixels wide: 0.6 above 800, 0.8 above 600, else 1.
    static float ScreenRateFor(int width);
    /// Re-seeds the shared random generator with `seed` and returns a uniform integer in [min, max).
    static std::int32_t RangeInt(std::int32_t min, std::int32_t max, std::int32_t seed);
    /// `a` as text with a leading "0" below 10 (negative values too).
    static std::string JudgeSingle(std::int32_t a);
    /// A racing time in hundredths of a second as "mm:ss.hh" (12345 gives "02:03.45").
    static std::string ChangeTime(std::int64_t score);
    /// A recorded run as positions (x, y, rotation degrees): X / 100, Y / 100, R / 10, with x and y
    /// followed across the 16-bit wrap (a run longer than 327.67 units keeps going, never jumps back).
    static std::vector<engine::Vec3> GetRecord(const std::vector<Tumbrax::AFrameDate>& af);
    /// The car's recording list PlayerCtrl::Run().CarRecord as frame records (the argument is not read).
    static std::vector<Tumbrax::AFrameDate> GetArray(const std::vector<engine::Vec3>& list);

    // --- Run flow (bus handlers, registered at the first step) --------------------------------

    /// "GAMESTAR": reads "mode", "units", "level", loads the mode's map and car, state Play.
    void GameStart(EventMessageArgs* a);
    /// "GAMEOVER" and "SUCCESS": state Stop, bloom off.
    void GameOver(EventMessageArgs* a);
    /// "RESETGAME": reloads the level map and replaces the car; state and score stay.
    void ResetGame(EventMessageArgs* a);
    /// "REVIVE": the run continues with its score from where the map allows.
    void Revive(EventMessageArgs* a);
    /// "LOOKVIDEOBACK" (and a GAMESTAR of mode TeachVideo): replays the teaching ghost.
    void LookVideoBack(EventMessageArgs* a);

    /// Opens the hall (one instance) with its music; the argument is ignored.
    void OpenHall(EventMessageArgs* a = nullptr);
    /// Destroys the hall screen if one is open.
    void CloseHall();
    /// The map material takes theme colour `i` of GameSetting.MapColor (ignored when out of range).
    void ChangeColor(std::int32_t i);
    /// Plays the sound effect `name` once (restarting it), when the audio manager exists.
    void PlaySoundByName(const std::string& name);
    /// The racing ghost from the target run, else the own best run; none without frames.
    void CreateGhostPlayer();
    /// Switches the main camera's bloom on or off (per run; the permanent switch is CameraCtrl::ClosePost).
    static void SetBloom(bool on);

    // --- Keys, gift timer, interstitials, service callbacks ------------------------------------

    /// Regenerates keys by the wall clock, up to 5.
    void GetKey();
    /// Restores the gift timer from the stored remaining wait.
    void GetLastGiftTime();
    /// Stores the gift timer's remaining wait (at quit, and when the box is opened).
    void SeveGiftTime();
    /// The focus handler: losing focus checkpoints the stored values; regaining it shows the
    /// return interstitial (rule 2).
    void OnApplicationFocus(bool focus) override;
    /// The pause handler: pausing checkpoints the stored values (a paused app may be killed).
    void OnApplicationPause(bool paused) override;
    /// Moves everything stored so far from the settings journal into its main file; done at the
    /// quiet moments (a run's end and the hall opening, in the next frame; pause; focus loss).
    static void CheckpointStore();
    /// The quit handler: stores the gift timer.
    void OnApplicationQuit() override;
    /// Shows the timed interstitial when 3 minutes have passed (rule 2).
    void ADLoad();
    /// The ad center's load results: rule 2 sets isLoad.
    void LoadBack(std::int32_t a, const std::optional<std::string>& b);
    /// The ad center's play results: rule 2 ends the interstitial and loads the next.
    void PlayADBack(std::int32_t a, const std::optional<std::string>& b);
    /// Requests the three world rankings one after another (score, stars, racing).
    void GetRank(EventMessageArgs* a = nullptr);
    /// A ranking list arrived.
    void ReceiveScore(const ::RankConnect::GameRankList& GR);
    /// The server confirmed a new country / nickname.
    void ChangeCountry(std::int32_t id);
    void ChangeNickName(const std::string& nick);
    /// The player's standing on the current racing level; stores it and fetches a ghost.
    void MyLevelBack(const Tumbrax::GameUserChapterRankInfo& data);
    /// A downloaded ghost run.
    void RecordBack(const Tumbrax::GameShadowRequestList& data);
    /// A random owned car (re-seeded by the game time in seconds), saved as LastCar.
    static std::int32_t RangeACar();
    /// Reports the number of owned cars ("skin{n}") and sets IsShopOpen.
    void SendCarSkin() override;
    /// Sends `nick` through RankConnect; false (nothing sent) without one.
    bool SendNickname(const std::string& nick) override;

    /// The wall clock of keys, gifts and interstitials (settable by tests).
    static inline std::function<engine::DateTime()> NowSource;
    static engine::DateTime Now();

    void VisitFields(engine::FieldVisitor& v) override;

    std::int32_t lastGrade = 0; ///< score carried over from the previous life of this endless run
    std::uint32_t disGrade = 0; ///< distance units per score point
    bool isLoad = false;        ///< the timed interstitial is loaded
    float MaxDis = 0;           ///< largest x of the car in this endless life
    engine::Ref<engine::GameObject> hall;

protected:
    void Awake() override;
    void Start() override;
    void Update() override;
    void OnDestroy() override;

private:
    void EndlessStart();
    void LevelStart();
    void RacingStart();
    void ReplaceCar(bool isRange);
    bool ClosePostSaved() const;

    // Editor references: the tuning assets and the map material and obstacle texture.
    engine::AssetRef<::LanguageSetting> m_languageAsset;
    engine::AssetRef<::EndlessSetting> m_endlessAsset;
    engine::AssetRef<::LevelSetting> m_levelAsset;
    engine::AssetRef<::RacingSetting> m_racingAsset;
    engine::AssetRef<engine::Material> m_mapMatAsset;
    engine::AssetRef<engine::Texture> m_textureAsset;
    bool m_registered = false;
    bool m_checkpointDue = false; ///< checkpoint the store in the next frame

    // Owned managers, created at start-up; the public pointers above name them.
    std::unique_ptr<engine::AssetLoader> m_assets;
    std::unique_ptr<OrvelBasic::UI::UIMgr> m_uiMgr;
    std::unique_ptr<OrvelBasic::Common::NetMgr> m_netMgr;
    std::unique_ptr<OrvelBasic::Common::ConfigMgr> m_configMgr;
    std::unique_ptr<OrvelBasic::AD::ADCenter> m_adCenter;
    std::unique_ptr<::RacNetCtrl> m_racNetCtrl;
    std::unique_ptr<::RankConnect> m_rankConnect;
};

inline GameMainPointer& GameMainPointer::operator=(GameMain* main) {
    m_main = main;
    GameControl::SetCurrent(main);
    return *this;
}
