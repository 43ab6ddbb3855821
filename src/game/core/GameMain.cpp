/*
 * Runs a game session from one component: it builds the services, turns game events into maps and
 * cars, and keeps saved progress, ads and rankings moving. Awake builds the services in dependency
 * order, Start connects the handlers and opens the hall or a first level, Update pumps the
 * clients, and OnDestroy takes it down again. A run begins with GAMESTAR, whose arguments set
 * CurrMode, CurrUnits and CurrLevel; the matching start method then loads the map, replaces the
 * car and posts PLAYERISLOAD. Answers from the ad, ranking and racing clients come back through
 * callbacks that update the save and often send the next request.
 */
#include "game/core/GameMain.h"

#include "game/ads/ADCenter.h"
#include "game/ads/mintegral/ADMgr_Mintegral.h"
#include "game/ads/mintegral/MintegralBridge.h"
#include "game/base/EventKey.h"
#include "game/base/EventManager.h"
#include "game/base/EventMessageArgs.h"
#include "game/common/AudioMgr.h"
#include "game/data/ConfigMgr.h"
#include "game/data/GameConst.h"
#include "game/data/RangeNick.h"
#include "game/data/SeveCtrl.h"
#include "game/data/TaskCtrl.h"
#include "game/net/ICMgr.h"
#include "game/net/NetMgr.h"
#include "game/net/RacNetCtrl.h"
#include "game/ui/LanguageCtrl.h"
#include "game/ui/UIBase.h"
#include "game/ui/UIMain.h"
#include "game/ui/UIMgr.h"
#include "game/world/CameraCtrl.h"
#include "game/world/GhostPlayerCtrl.h"
#include "game/world/LevelMapCtrl.h"
#include "game/world/MapCtrl.h"
#include "game/world/PlayerCtrl.h"
#include "game/world/RacingMapCtrl.h"
#include "game/world/RecordCtrl.h"
#include "game/world/TimeWallCtrl.h"
#include "protocol/Tumbrax.h"

#include "engine/assets/AssetLoader.h"
#include "engine/core/Clock.h"
#include "engine/core/Fields.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/Scene.h"
#include "engine/core/StringFormat.h"
#include "engine/core/Transform.h"
#include "engine/render/Bloom.h"
#include "engine/render/Camera.h"
#include "engine/render/Screen.h"
#include "engine/store/SettingsStore.h"

#include <charconv>
#include <cmath>
#include <cstdio>

namespace {

std::int32_t Info(GameInfo key) {
    return SeveCtrl::PlayerInfo()[key];
}

const std::string& InfoStr(GameInfoStr key) {
    return SeveCtrl::PlayerInfoStr()[key];
}

/// Parses a stored ticks text; nullopt for anything that is not a whole number.
std::optional<std::int64_t> ParseTicks(const std::string& text) {
    std::int64_t v = 0;
    const auto* end = text.data() + text.size();
    auto [p, ec] = std::from_chars(text.data(), end, v);
    // The second test rejects trailing text: "12ab" parses as 12 without an error but stops before
    // the end. Empty text already fails in from_chars.
    if (ec != std::errc() || p != end) {
        return std::nullopt;
    }
    return v;
}

// A null `ic` is skipped, so callers pass ICMgr without checking it.
void SendKeyEvent(InformationCollection::ICMgr* ic, const std::string& key) {
    if (ic) {
        ic->SendEvent(key);
    }
}

} // namespace

GameMain::GameMain() = default;

// Copies just the references set in the editor. Run state and services start out fresh, so a copy
// builds its own set in its own Awake.
GameMain::GameMain(const GameMain& other)
    : engine::Component(other), GameControl(), SelectLanguage(other.SelectLanguage),
      MapParent(other.MapParent), TimeWallCtrl(other.TimeWallCtrl), m_languageAsset(other.m_languageAsset),
      m_endlessAsset(other.m_endlessAsset), m_levelAsset(other.m_levelAsset),
      m_racingAsset(other.m_racingAsset), m_mapMatAsset(other.m_mapMatAsset),
      m_textureAsset(other.m_textureAsset) {}

// Ins may already belong to a later GameMain whose Awake took it over, so it is cleared only while
// it still points here.
GameMain::~GameMain() {
    if (Ins == this) {
        Ins = nullptr;
    }
}

// The texts are the field names the visitor sees and differ from the members: "MapMat" stands for
// m_mapMatAsset, which Awake resolves into the MapMat pointer.
void GameMain::VisitFields(engine::FieldVisitor& v) {
    engine::Field(v, "SelectLanguage", SelectLanguage);
    engine::Field(v, "LanguageSetting", m_languageAsset);
    engine::Field(v, "EndlessSetting", m_endlessAsset);
    engine::Field(v, "LevelSetting", m_levelAsset);
    engine::Field(v, "RacingSetting", m_racingAsset);
    engine::Field(v, "MapMat", m_mapMatAsset);
    engine::Field(v, "MapParent", MapParent);
    engine::Field(v, "TimeWallCtrl", TimeWallCtrl);
    engine::Field(v, "Texture", m_textureAsset);
}

// The clock behind the key refill, the gift timer and the spacing of interstitials. Setting
// NowSource moves them together.
engine::DateTime GameMain::Now() {
    return NowSource ? NowSource() : engine::DateTime::Now();
}

// --- Creation and the first step -----------------------------------------------------------------

void GameMain::Awake() {
    // The latest GameMain to wake wins. The font and screen callbacks installed below read Ins
    // when they are called, not when they are installed.
    Ins = this;
    // Every screen takes the controller when it is created.
    OrvelBasic::UI::UIMain::s_gameMainSource = []() -> GameMain* { return GameMain::Ins; };

    // Large screens draw at a lower resolution.
    const int width = engine::Screen::Width();
    ScreenSclaeRate = ScreenRateFor(width);
    if (ScreenSclaeRate != 1.0f) {
        // Both sides use the same rate, so the aspect ratio holds apart from truncation: 1080 x
        // 1920 at 0.6 becomes 648 x 1152.
        engine::Screen::SetResolution(
            static_cast<int>(static_cast<float>(width) * ScreenSclaeRate),
            static_cast<int>(static_cast<float>(engine::Screen::Height()) * ScreenSclaeRate), true);
    }
    engine::Screen::SetOrientation(engine::ScreenOrientation::Portrait);
    engine::Screen::SetTargetFrameRate(60);

    // Editor references; a test may have set the pointers itself.
    if (!LanguageSetting) {
        // The tuning pointers below refer into assets held by the m_...Asset members and own
        // nothing themselves.
        LanguageSetting = m_languageAsset.Get();
    }
    if (!EndlessSetting) {
        EndlessSetting = m_endlessAsset.Get();
    }
    if (!LevelSetting) {
        LevelSetting = m_levelAsset.Get();
    }
    if (!RacingSetting) {
        RacingSetting = m_racingAsset.Get();
    }
    if (!MapMat) {
        MapMat = m_mapMatAsset.Get();
    }
    if (!Texture) {
        Texture = m_textureAsset.Get();
    }

    LanguageCtrl::Run().CurrLanguage = SelectLanguage;
    // Without a set for the language, CarSetting, GameSetting and Tasks keep their earlier values.
    // Code further down therefore checks GameSetting for null and falls back to 0.
    if (const AllLanguage* set = LanguageSetting ? LanguageSetting->Of(SelectLanguage) : nullptr) {
        CarSetting = &set->CarSetting;
        GameSetting = &set->GameSetting;
        Tasks = &set->Tasks;
    } else {
        engine::Log::Error("GameMain: no tuning set for the selected language");
    }
    // Captures nothing and looks the tuning up on each call, so it gives null once Ins is gone or
    // the language has no entry.
    LanguageCtrl::DefaultFont = [](Language l) -> std::shared_ptr<engine::Font> {
        const AllLanguage* e = Ins && Ins->LanguageSetting ? Ins->LanguageSetting->Of(l) : nullptr;
        return e ? e->DefaultFont.asset : nullptr;
    };

    // The loader comes first because the screen manager and the config manager take it by
    // reference and the audio manager by pointer. The unique_ptr members own the services, while
    // the plain pointers beside them are what other code uses.
    m_assets = std::make_unique<engine::AssetLoader>();
    Assets = m_assets.get();
    m_uiMgr = std::make_unique<OrvelBasic::UI::UIMgr>(*m_assets);
    UIMgr = m_uiMgr.get();
    m_netMgr = std::make_unique<OrvelBasic::Common::NetMgr>(GameConst::GameDataUrl);
    NetMgr = m_netMgr.get();
    // Has to exist before the ad center, which receives it in its constructor.
    ICMgr = InformationCollection::ICMgr::Creat();
    m_configMgr = std::make_unique<OrvelBasic::Common::ConfigMgr>(*m_assets);
    ConfigMgr = m_configMgr.get();
    OrvelBasic::AD::RegisterMintegralClasses();
    m_adCenter = std::make_unique<OrvelBasic::AD::ADCenter>(std::vector<std::string>{}, ICMgr);
    ADCenter = m_adCenter.get();
    AudioMgr = ::AudioMgr::Create(m_assets.get());

    m_racNetCtrl = std::make_unique<::RacNetCtrl>(GameConst::GameDataUrl);
    RacNetCtrl = m_racNetCtrl.get();
    // Both handlers capture this component, which is why OnDestroy releases the client rather than
    // leaving it to outlive the handlers' target.
    RacNetCtrl->SendInfoBack += [this](const Tumbrax::GameUserChapterRankInfo& d) { MyLevelBack(d); };
    RacNetCtrl->RecordBack += [this](const Tumbrax::GameShadowRequestList& d) { RecordBack(d); };

    PlayerCtrl::RangeACar = &GameMain::RangeACar;

    // Starting from now means ADLoad shows no interstitial in the first three minutes after
    // creation.
    LastTime = LastRankTime = Now();
}

void GameMain::Start() {
    // Built on the channel made in Awake, so Start relies on Awake having run.
    m_rankConnect = std::make_unique<::RankConnect>(*NetMgr);
    RankConnect = m_rankConnect.get();
    RankConnect->afterGetResult += [this](const ::RankConnect::GameRankList& gr) { ReceiveScore(gr); };
    RankConnect->changeCountry += [this](std::int32_t id) { ChangeCountry(id); };
    RankConnect->changeNickName += [this](const std::string& nick) { ChangeNickName(nick); };
    // The save controller's first use: it needs the tuning and the ranking client set above.
    RankConnect->CountryID = Info(GameInfo::Country);
    RankConnect->NickName = InfoStr(GameInfoStr::MyNickName);

    // Registration comes before the GAMESTAR posted at the end of Start, which this object must
    // receive itself. GAMEOVER and SUCCESS share one handler because both end the run in the same
    // way.
    EventManager::RegisterEvent(EventKey::GAMESTAR, this, &GameMain::GameStart);
    EventManager::RegisterEvent(EventKey::GAMEOVER, this, &GameMain::GameOver);
    EventManager::RegisterEvent(EventKey::RESETGAME, this, &GameMain::ResetGame);
    EventManager::RegisterEvent(EventKey::SUCCESS, this, &GameMain::GameOver);
    EventManager::RegisterEvent(EventKey::REVIVE, this, &GameMain::Revive);
    EventManager::RegisterEvent(EventKey::LOOKVIDEOBACK, this, &GameMain::LookVideoBack);
    // Tells OnDestroy that there is something to unregister; an object destroyed before its Start
    // has nothing.
    m_registered = true;

    // Connected before Load(2) below, so that the answer to the first load reaches LoadBack and
    // sets isLoad.
    ADCenter->OnLoadResult += [this](std::int32_t a, const std::optional<std::string>& b) { LoadBack(a, b); };
    ADCenter->OnResult += [this](std::int32_t a, const std::optional<std::string>& b) { PlayADBack(a, b); };

    SendKeyEvent(ICMgr, "gamelogin");

    // The player's sound switches (saved by the hall's settings) hold from the first note on.
    AudioMgr->SetMute(::AudioMgr::AudioType::back, Info(GameInfo::Music) == 1);
    // A saved 1 mutes the channel; other values leave it audible.
    AudioMgr->SetMute(::AudioMgr::AudioType::effect, Info(GameInfo::Sound) == 1);

    if (ClosePostSaved()) {
        if (engine::Camera* cam = engine::Camera::Main()) {
            if (auto* ctrl = cam->gameObject().GetComponent<CameraCtrl>()) {
                ctrl->ClosePost();
            }
        }
        SetBloom(false);
    } else {
        // Bloom is off outside runs; GameStart switches it on unless the saved setting closes the
        // effects.
        SetBloom(false);
    }

    TaskCtrl::GetTask(Info(GameInfo::TaskId));

    // Stays 0 without tuning, in which case Update leaves distance out of the grade instead of
    // dividing by zero.
    disGrade = GameSetting ? GameSetting->DistanceToGrade : 0;
    LastGrade = Info(GameInfo::MaxGrade);

    // Both read the tuning and the save, so they come after the save's first use above.
    GetLastGiftTime();
    GetKey();

    ADCenter->Load(2);

    // Nonzero leads to the hall. Zero skips it and goes straight into a level run.
    if (Info(GameInfo::IsAgainGame) != 0) {
        GetRank();
        OpenHall();
        return;
    }

    SendKeyEvent(ICMgr, "skin1");
    RecordCtrl::GreateFolder();
    std::int32_t units = 0;
    std::int32_t level = 0;
    const std::string& pass = InfoStr(GameInfoStr::MaxLevelPass);
    // The text is "units_level": "1_12" gives units 1 and level 12. The level may not exceed 255
    // because it travels as a uint8 in the event below.
    const auto sep = pass.find('_');
    if (sep == std::string::npos ||
        std::from_chars(pass.data(), pass.data() + sep, units).ec != std::errc() ||
        std::from_chars(pass.data() + sep + 1, pass.data() + pass.size(), level).ec != std::errc() ||
        units < 0 || level < 0 || level > 255) {
        engine::Log::Error("GameMain: the saved MaxLevelPass \"" + pass +
                           "\" is not a level text; starting 0_0");
        // In a text such as "3_x" units has already been parsed when the level fails, so both are
        // set back to start from a consistent pair.
        units = 0;
        level = 0;
    }
    UIMgr->CreateUIByPath(engine::Format(UIPath, "LevelPlay"), true);
    SendKeyEvent(ICMgr, engine::Format("level_{0}_{1}", 1, level + 1));
    // The value types are the ones GameStart asks for: GameMode, int32 and uint8. That is the
    // reason for the cast of the level.
    EventMessageArgs args;
    args.AddOrReplaceMessage("mode", GameMode::Level);
    args.AddOrReplaceMessage("units", units);
    args.AddOrReplaceMessage("level", static_cast<std::uint8_t>(level));
    EventManager::PostEvent(EventKey::GAMESTAR, &args);
}

void GameMain::Update() {
    // Raised by GameOver and OpenHall. Several raises before the next Update lead to one save.
    if (m_checkpointDue) {
        // A frame after the moment, so what the screens saved on it is included.
        m_checkpointDue = false;
        CheckpointStore();
    }
    if (NetMgr) {
        NetMgr->OnUpdate();
    }
    if (ADCenter) {
        ADCenter->OnUpdate();
    }
    if (RacNetCtrl) {
        RacNetCtrl->OnUpdate();
    }
    if (CurrMode == GameMode::Endless && CurrState == GameState::Play) {
        if (engine::GameObject* car = CurrPlayer.Get()) {
            // Keeps the furthest x reached, so driving back does not lower the grade.
            MaxDis = std::max(MaxDis, car->transform().Position().x);
        }
        const float grade = disGrade ? MaxDis / static_cast<float>(disGrade) + static_cast<float>(RotateGrade)
                                     : static_cast<float>(RotateGrade);
        // lastGrade is the grade carried over a revive. With disGrade 10, MaxDis 57, RotateGrade 2
        // and lastGrade 30, the sum 5.7 + 2 = 7.7 is cut to 7 and CurrGrade becomes 37.
        CurrGrade = lastGrade + static_cast<std::int32_t>(std::trunc(grade));
    }
}

void GameMain::OnDestroy() {
    // Events are cut off before any service goes, so that a handler does not run against pointers
    // that are already null.
    if (m_registered) {
        EventManager::UnRegisterEvent(EventKey::GAMESTAR, this, &GameMain::GameStart);
        EventManager::UnRegisterEvent(EventKey::GAMEOVER, this, &GameMain::GameOver);
        EventManager::UnRegisterEvent(EventKey::RESETGAME, this, &GameMain::ResetGame);
        EventManager::UnRegisterEvent(EventKey::SUCCESS, this, &GameMain::GameOver);
        EventManager::UnRegisterEvent(EventKey::REVIVE, this, &GameMain::Revive);
        EventManager::UnRegisterEvent(EventKey::LOOKVIDEOBACK, this, &GameMain::LookVideoBack);
        m_registered = false;
    }
    // Cleared only if it is still this class's function; one installed by other code stays.
    if (PlayerCtrl::RangeACar == &GameMain::RangeACar) {
        PlayerCtrl::RangeACar = nullptr;
    }
    LanguageCtrl::DefaultFont = nullptr;
    // Clients before the channel they use; the ad center before the analytics it reports to.
    m_rankConnect.reset();
    RankConnect = nullptr;
    m_racNetCtrl.reset();
    RacNetCtrl = nullptr;
    m_adCenter.reset();
    ADCenter = nullptr;
    // No SDK thread outlives the units it talks to.
    OrvelBasic::AD::MintegralBridge::Shutdown();
    m_configMgr.reset();
    ConfigMgr = nullptr;
    m_netMgr.reset();
    NetMgr = nullptr;
    // The asset loader is not released here. It goes with the component's members, after the
    // screen and config managers that refer to it.
    m_uiMgr.reset();
    UIMgr = nullptr;
    if (Ins == this) {
        Ins = nullptr;
    }
}

bool GameMain::ClosePostSaved() const {
    return Info(GameInfo::IsClosePost) == 1;
}

// Switches each Bloom component on the main camera's object. Without a main camera nothing
// happens.
void GameMain::SetBloom(bool on) {
    if (engine::Camera* cam = engine::Camera::Main()) {
        for (engine::Bloom* bloom : cam->gameObject().GetComponents<engine::Bloom>()) {
            bloom->SetEnabled(on);
        }
    }
}

// --- Run flow --------------------------------------------------------------------------------------

void GameMain::GameStart(EventMessageArgs* a) {
    if (!ClosePostSaved()) {
        SetBloom(true);
    }
    ChangeColor(Info(GameInfo::LastTheme));
    // The counters are reset before the mode starts, lastGrade included, so a grade kept by an
    // earlier revive does not leak into a new run.
    GetStarNum = 0;
    MaxDis = 0;
    RotateGrade = 0;
    CurrGrade = 0;
    lastGrade = 0;
    TaskCtrl::SetCurrStageTaskIsOver(false);

    // A missing message leaves its field alone, so GAMESTAR with a null argument repeats the last
    // mode and level.
    if (a) {
        if (const auto* mode = a->GetMessage<GameMode>("mode")) {
            CurrMode = *mode;
        }
        if (const auto* units = a->GetMessage<std::int32_t>("units")) {
            CurrUnits = *units;
        }
        if (const auto* level = a->GetMessage<std::uint8_t>("level")) {
            CurrLevel = *level;
        }
    }
    switch (CurrMode) {
    case GameMode::Racing:
        RacingStart();
        break;
    case GameMode::Level:
        LevelStart();
        break;
    case GameMode::TeachVideo:
        // This mode shares the LOOKVIDEOBACK handler, which ignores its argument; null is
        // therefore enough.
        LookVideoBack(nullptr);
        break;
    case GameMode::Endless:
        EndlessStart();
        IsKeep = false;
        break;
    }
    CurrState = GameState::Play;
    // Comes after the mode's start code, so whatever was recorded before the new car existed is
    // dropped.
    PlayerCtrl::Run().CarRecord.clear();
    if (TimeWallCtrl) {
        TimeWallCtrl->Init(0);
    }
    SendKeyEvent(ICMgr, "play");
}

// The old car dies before the new one is created. An old object without a PlayerCtrl is not told
// to die; CurrPlayer simply moves on to the new car.
void GameMain::ReplaceCar(bool isRange) {
    if (engine::GameObject* old = CurrPlayer.Get()) {
        if (auto* car = old->GetComponent<PlayerCtrl>()) {
            car->Die(nullptr);
        }
    }
    CurrPlayer = engine::Ref<engine::GameObject>(PlayerCtrl::CreatePlayer(isRange));
}

void GameMain::EndlessStart() {
    MapCtrl::Run().CurrDiff = 0;
    MapPath = engine::Format(EndLessMapPath, 0) + std::string(AMapPath);
    MapCtrl::LoadStartMap(0);
    if (TimeWallCtrl) {
        TimeWallCtrl->Init(0);
    }
    ReplaceCar(IsRangeCar);
    // Posted last in each start method, so listeners find CurrPlayer already pointing at the new
    // car.
    EventManager::PostEvent(EventKey::PLAYERISLOAD);
}

namespace {

// Indices count from 0. Missing tuning or an index outside it gives null, and the result points
// into the tuning, so it must not outlive that asset.
const ALevelMap* LevelOf(const std::vector<AUnits>* units, std::int32_t u, std::uint8_t l) {
    if (!units || u < 0 || static_cast<std::size_t>(u) >= units->size() || l >= (*units)[u].Levels.size()) {
        return nullptr;
    }
    return &(*units)[u].Levels[l];
}

// The same lookup in the racing tuning, with the same null result for a missing asset or index.
const ALevelMap* RacingOf(const ::RacingSetting* set, std::int32_t u, std::uint8_t l) {
    if (!set || u < 0 || static_cast<std::size_t>(u) >= set->Racing.size() ||
        l >= set->Racing[u].Levels.size()) {
        return nullptr;
    }
    return &set->Racing[u].Levels[l];
}

} // namespace

void GameMain::LevelStart() {
    // LoadMap takes no arguments, so the path and the level numbers have to be settled before it
    // is called.
    MapPath = engine::Format(ChallengeMapPath, CurrUnits, CurrLevel) + std::string(AMapPath);
    LevelMapCtrl::LoadMap();
    if (const ALevelMap* lv = LevelOf(LevelSetting ? &LevelSetting->Units : nullptr, CurrUnits, CurrLevel)) {
        LevelMapCtrl::Run().PlayerStartPosY = lv->StarPosY;
    } else {
        // A level without tuning does not stop the run: it goes on with the start height the map
        // controller already has.
        engine::Log::Error(
            engine::Format("GameMain: no level {0}_{1} in the level tuning", CurrUnits, CurrLevel));
    }
    ReplaceCar(IsRangeCar);
    EventManager::PostEvent(EventKey::PLAYERISLOAD);
}

void GameMain::RacingStart() {
    MapPath = engine::Format(RacingMapPath, CurrUnits, CurrLevel) + std::string(AMapPath);
    RacingMapCtrl::LoadMap();
    if (const ALevelMap* lv = RacingOf(RacingSetting, CurrUnits, CurrLevel)) {
        RacingMapCtrl::Run().PlayerStartPosY = lv->StarPosY;
    } else {
        engine::Log::Error(
            engine::Format("GameMain: no racing level {0}_{1} in the racing tuning", CurrUnits, CurrLevel));
    }
    ReplaceCar(IsRangeCar);
    // The ghost follows the player's car and is optional; a level without any stored run is raced
    // alone.
    CreateGhostPlayer();
    EventManager::PostEvent(EventKey::PLAYERISLOAD);
}

// Prefers the Target record and falls back to MyMax. A record with no frames counts as absent, and
// when both are absent no ghost is created.
void GameMain::CreateGhostPlayer() {
    LocalSeve run = RecordCtrl::GetRecord(RecordType::Target, CurrUnits, CurrLevel);
    if (!run.af || run.af->empty()) {
        run = RecordCtrl::GetRecord(RecordType::MyMax, CurrUnits, CurrLevel);
        if (!run.af || run.af->empty()) {
            return;
        }
    }
    // The stored 16-bit frames are turned back into positions before the ghost itself is created.
    GhostPlayerCtrl::Run().Record = GetRecord(*run.af);
    CurrGhostPlayer = engine::Ref<engine::GameObject>(GhostPlayerCtrl::CreatePlayer(run.carId, 10));
}

void GameMain::GameOver(EventMessageArgs*) {
    // Stops the grade counting in Update, so CurrGrade holds its final value for the result and
    // for a possible Revive.
    CurrState = GameState::Stop;
    m_checkpointDue = true;
    if (!ClosePostSaved()) {
        SetBloom(false);
    }
}

void GameMain::Revive(EventMessageArgs*) {
    // The grade so far becomes the base because distance and rotation start again from 0. After
    // reviving at 37, Update computes 37 + 0 and counts up from there.
    lastGrade = CurrGrade;
    RotateGrade = 0;
    MaxDis = 0;
    CurrState = GameState::Play;
    if (!ClosePostSaved()) {
        SetBloom(true);
    }
    switch (CurrMode) {
    case GameMode::Racing:
        RacingMapCtrl::DestoryMaps();
        RacingMapCtrl::LoadMap();
        CreateGhostPlayer();
        if (const ALevelMap* lv = RacingOf(RacingSetting, CurrUnits, CurrLevel)) {
            RacingMapCtrl::Run().PlayerStartPosY = lv->StarPosY;
        }
        break;
    case GameMode::Level:
        LevelMapCtrl::DestoryMaps();
        LevelMapCtrl::LoadMap();
        if (const ALevelMap* lv =
                LevelOf(LevelSetting ? &LevelSetting->Units : nullptr, CurrUnits, CurrLevel)) {
            LevelMapCtrl::Run().PlayerStartPosY = lv->StarPosY;
        }
        break;
    case GameMode::Endless: {
        std::int32_t num = 0;
        if (MapCtrl* piece = MapCtrl::Run().CurrMap.Get()) {
            const std::string& name = piece->gameObject().name();
            // Takes the leading digits of the piece's name: "12(Clone)" gives 12. A name without
            // leading digits, or no current piece, leaves 0. It is read before Recycle, while the
            // current piece can still be asked.
            std::from_chars(name.data(), name.data() + name.size(), num);
        }
        MapCtrl::Recycle();
        MapCtrl::LoadStartMap(num);
        break;
    }
    case GameMode::TeachVideo:
        break;
    }
    // Passes false whatever IsRangeCar holds, unlike the start methods and ResetGame.
    ReplaceCar(false);
    PlayerCtrl::Run().CarRecord.clear();
    EventManager::PostEvent(EventKey::PLAYERISLOAD);
    IsKeep = true;
}

// Rebuilds the level map and the car only. The mode, the level numbers and the grade counters keep
// their values.
void GameMain::ResetGame(EventMessageArgs*) {
    if (!ClosePostSaved()) {
        SetBloom(true);
    }
    LevelMapCtrl::DestoryMaps();
    LevelMapCtrl::LoadMap();
    ReplaceCar(IsRangeCar);
    EventManager::PostEvent(EventKey::PLAYERISLOAD);
}

// Runs for the LOOKVIDEOBACK event and from GameStart with a null argument, so the argument must
// stay unused. CurrPlayer then refers to an object made by GhostPlayerCtrl instead of PlayerCtrl.
void GameMain::LookVideoBack(EventMessageArgs*) {
    if (!ClosePostSaved()) {
        SetBloom(true);
    }
    engine::Time::SetTimeScale(1);
    LevelMapCtrl::DestoryMaps();
    LevelMapCtrl::LoadMap();
    CurrPlayer = engine::Ref<engine::GameObject>(GhostPlayerCtrl::CreatePlayer(255, 0));
    EventManager::PostEvent(EventKey::PLAYERISLOAD);
}

// --- Helpers used everywhere -----------------------------------------------------------------------

void GameMain::OpenHall(EventMessageArgs*) {
    // The save is left to the next Update rather than written here.
    m_checkpointDue = true;
    if (UIMgr) {
        hall = engine::Ref<engine::GameObject>(UIMgr->CreateUIByPath(engine::Format(UIPath, "Hall"), true));
    }
    if (AudioMgr) {
        AudioMgr->Play(engine::Format(MusicPath, "DaTing"), true, ::AudioMgr::PlayType::OnlyOne,
                       ::AudioMgr::AudioType::back, false);
    }
}

// Can be called repeatedly: an empty reference, or one whose screen is already destroyed, gives
// null and is merely reset.
void GameMain::CloseHall() {
    if (engine::GameObject* h = hall.Get()) {
        if (engine::Scene* scene = h->scene()) {
            scene->Destroy(h);
        }
    }
    hall = {};
}

void GameMain::ChangeColor(std::int32_t i) {
    // An index outside the tuned colours, or a missing material or tuning, leaves the current
    // colours in place.
    if (!MapMat || !GameSetting || i < 0 || static_cast<std::size_t>(i) >= GameSetting->MapColor.size()) {
        return;
    }
    MapMat->SetColor("_GlowColor", GameSetting->MapColor[static_cast<std::size_t>(i)]);
    MapMat->SetColor("_Color", GameSetting->MapColor[static_cast<std::size_t>(i)]);
}

void GameMain::PlaySoundByName(const std::string& name) {
    if (AudioMgr) {
        AudioMgr->Play(engine::Format(AudioPath, name), false, ::AudioMgr::PlayType::OnlyOne,
                       ::AudioMgr::AudioType::effect, true);
    }
}

// The bounds are exclusive: 800 gives 0.8 and 600 gives 1, while 801 gives 0.6. Awake skips the
// resolution change at exactly 1.
float GameMain::ScreenRateFor(int width) {
    if (width > 800) {
        return 0.6f;
    }
    return width > 600 ? 0.8f : 1.0f;
}

std::int32_t GameMain::RangeInt(std::int32_t min, std::int32_t max, std::int32_t seed) {
    return RangeNick::RangeInt(min, max, seed);
}

// Pads to two digits for the minutes of ChangeTime: 7 gives "07" and 12 stays "12".
std::string GameMain::JudgeSingle(std::int32_t a) {
    return a < 10 ? engine::Format("0{0}", a) : std::to_string(a);
}

// The score is in hundredths of a second, so 6000 make a minute. 7534 gives 1 minute and 75.34 -
// 60 = 15.34 seconds, shown as "01:15.34".
std::string GameMain::ChangeTime(std::int64_t score) {
    const std::int64_t minutes = score / 6000;
    const float seconds = static_cast<float>(score) / 100.0f - static_cast<float>(minutes * 60);
    char text[32];
    // The width of 5 counts the point and both decimals, so 5.2 seconds become "05.20".
    std::snprintf(text, sizeof text, "%05.2f", static_cast<double>(seconds));
    return JudgeSingle(static_cast<std::int32_t>(minutes)) + ":" + text;
}

std::vector<engine::Vec3> GameMain::GetRecord(const std::vector<Tumbrax::AFrameDate>& af) {
    // A frame keeps the low 16 bits of a position in hundredths, so a run past 327.67 units wraps
    // around. Frames are 10 steps apart and Box2D moves a body at most 2 units a step, so the
    // position nearest to the last frame's is the true one: follow the run by its differences.
    std::vector<engine::Vec3> out;
    out.reserve(af.size());
    std::int64_t x = 0;
    std::int64_t y = 0;
    for (std::size_t i = 0; i < af.size(); ++i) {
        const auto& f = af[i];
        if (i == 0) {
            // The first frame has no predecessor and is taken as it stands, so a run has to begin
            // within the range of 16 bits.
            x = f.X;
            y = f.Y;
        } else {
            // Example: 32700 is followed by 32800, stored as -32736. The difference -65436 becomes
            // 100 as a uint16 and stays 100 as an int16, so x goes on to 32800.
            x += static_cast<std::int16_t>(static_cast<std::uint16_t>(f.X - af[i - 1].X));
            y += static_cast<std::int16_t>(static_cast<std::uint16_t>(f.Y - af[i - 1].Y));
        }
        // Positions are stored in hundredths and the rotation in tenths; the rotation travels in z
        // and is not unwrapped.
        out.push_back({static_cast<float>(x) / 100.0f, static_cast<float>(y) / 100.0f,
                       static_cast<float>(f.R) / 10.0f});
    }
    return out;
}

std::vector<Tumbrax::AFrameDate> GameMain::GetArray(const std::vector<engine::Vec3>& list) {
    // Every caller passes the car's recording list, so converting the argument is the same.
    std::vector<Tumbrax::AFrameDate> out;
    out.reserve(list.size());
    for (const auto& p : list) {
        // Goes through int32 because converting a float beyond the int16 range directly is
        // undefined. The second cast wraps: 328.0 becomes 32800 and is stored as -32736, which
        // GetRecord undoes. Fractions are cut toward zero.
        out.push_back({static_cast<std::int16_t>(static_cast<std::int32_t>(p.x * 100.0f)),
                       static_cast<std::int16_t>(static_cast<std::int32_t>(p.y * 100.0f)),
                       static_cast<std::int16_t>(static_cast<std::int32_t>(p.z * 10.0f))});
    }
    return out;
}

// --- Keys, gift timer, interstitials ---------------------------------------------------------------

void GameMain::GetKey() {
    const std::int32_t keys = Info(GameInfo::TheKey);
    // Five keys are a full set, so nothing is added and the saved time is not touched.
    if (keys > 4) {
        return;
    }
    const std::uint16_t keyTime = GameSetting ? GameSetting->KeyTime : 0;
    const engine::DateTime now = Now();
    const auto lastTicks = ParseTicks(InfoStr(GameInfoStr::LastKeyTime));
    // An unreadable time counts as now, which makes elapsed 0 and grants nothing.
    const engine::DateTime last = engine::DateTime::FromTicks(lastTicks.value_or(now.ticks));
    const double elapsed = (now - last).TotalMinutes();
    // Whole refill periods only. A period of 0 means no refill and avoids the division, and a
    // clock set back gives no positive count, so the method returns below.
    const std::int64_t n = keyTime == 0 ? 0 : static_cast<std::int64_t>(elapsed) / keyTime;
    if (n < 1) {
        return;
    }
    const std::int64_t k = keys + n;
    std::int32_t newKeys = 0;
    engine::DateTime from = now;
    if (k >= 5) {
        newKeys = 5;
    } else {
        newKeys = static_cast<std::int32_t>(k);
        // The unfinished part of a period is kept. With a period of 10 minutes, 2 keys and 25
        // minutes elapsed, n is 2, the player has 4 keys, and the new time lies 5 minutes back. On
        // reaching five the remainder is dropped instead.
        from = now - engine::TimeSpan::FromSeconds((elapsed - static_cast<double>(n * keyTime)) * 60.0);
    }
    SeveCtrl::SeveInfoStr(GameInfoStr::LastKeyTime, std::to_string(from.ticks));
    SeveCtrl::SeveInfo(GameInfo::TheKey, newKeys);
}

// The saved text is the wait still left, in ticks, not a moment in time, so time spent with the
// game closed does not shorten it. Empty text leaves the last gift time as it is.
void GameMain::GetLastGiftTime() {
    const std::string& text = InfoStr(GameInfoStr::LastGiftTime);
    if (text.empty()) {
        return;
    }
    const auto remaining = ParseTicks(text);
    if (!remaining) {
        engine::Log::Warning("GameMain: the saved LastGiftTime \"" + text +
                             "\" is not a time span; the gift is ready");
    }
    const std::uint16_t giftTime = GameSetting ? GameSetting->GiftTime : 0;
    // With a gift time of 30 minutes and 10 left, 20 have been served, so the last gift is placed
    // 20 minutes before now.
    const engine::TimeSpan wait =
        engine::TimeSpan::FromSeconds(giftTime * 60.0) - engine::TimeSpan::FromTicks(remaining.value_or(0));
    SeveCtrl::LastGetGiftTime() = Now() - wait;
}

void GameMain::SeveGiftTime() {
    // Without a loaded save there is no gift time to measure from, and writing would store a
    // meaningless wait.
    if (!SeveCtrl::IsLoaded()) {
        return;
    }
    const std::uint16_t giftTime = GameSetting ? GameSetting->GiftTime : 0;
    const engine::TimeSpan e = Now() - SeveCtrl::LastGetGiftTime();
    if (e.Minutes() >= giftTime) {
        SeveCtrl::SeveInfoStr(GameInfoStr::LastGiftTime, "0");
    } else {
        // The counterpart of GetLastGiftTime: 20 minutes into a 30 minute wait, the ticks of the
        // remaining 10 minutes are stored.
        const engine::TimeSpan left = engine::TimeSpan::FromSeconds(giftTime * 60.0) - e;
        SeveCtrl::SeveInfoStr(GameInfoStr::LastGiftTime, std::to_string(left.ticks));
    }
}

void GameMain::OnApplicationQuit() {
    SeveGiftTime();
}

void GameMain::ADLoad() {
    // Needs three minutes since LastTime and no interstitial in progress. LastTime moves on when a
    // timed interstitial finishes without an error.
    if ((Now() - LastTime).TotalMinutes() < 3 || CurrADType != ADType::None || !ADCenter) {
        return;
    }
    if (isLoad) {
        // Set before Play, so that PlayADBack can tell which kind of showing it is answering and
        // further requests are held off meanwhile.
        CurrADType = ADType::MinuCha;
        ADCenter->Play(2);
    } else {
        // Nothing is ready yet, so this call only asks for a load; a later call can show it.
        ADCenter->Load(2);
    }
}

void GameMain::CheckpointStore() {
    if (engine::SettingsStore* store = engine::SettingsStore::Shared()) {
        store->Save();
    }
}

void GameMain::OnApplicationPause(bool paused) {
    // The system may end a paused app without any further call, so the store is written now.
    if (paused) {
        CheckpointStore();
    }
}

void GameMain::OnApplicationFocus(bool focus) {
    if (!focus) {
        CheckpointStore();
    }
    // An interstitial can itself take and return the focus. The CurrADType test keeps its return
    // from starting another one.
    if (!focus || CurrADType != ADType::None || !ADCenter) {
        return;
    }
    if (isLoad) {
        CurrADType = ADType::PauseCha;
        ADCenter->Play(2);
    } else {
        ADCenter->Load(2);
    }
}

void GameMain::LoadBack(std::int32_t a, const std::optional<std::string>& b) {
    if (a == 2) {
        // The optional text reports a failure, so its absence means an interstitial is ready.
        isLoad = !b.has_value();
    }
}

void GameMain::PlayADBack(std::int32_t a, const std::optional<std::string>& b) {
    if (a != 2) {
        return;
    }
    if (!b) {
        if (CurrADType == ADType::MinuCha) {
            // Only a timed showing restarts the three minutes; one shown on regaining focus leaves
            // them running.
            LastTime = Now();
            SendKeyEvent(ICMgr, "ad_2time");
        } else if (CurrADType == ADType::PauseCha) {
            SendKeyEvent(ICMgr, "ab_back_if");
        }
    }
    // Cleared after failures too, since otherwise ADLoad and OnApplicationFocus would hold back
    // from then on. The next interstitial is requested right away.
    CurrADType = ADType::None;
    if (ADCenter) {
        ADCenter->Load(2);
    }
}

// --- Rankings, identity, racing records ------------------------------------------------------------

void GameMain::GetRank(EventMessageArgs*) {
    if (RankConnect) {
        RankConnect->SendQuest(::RankType::Score);
    }
}

// The rankings are fetched as a chain: GetRank asks for Score, its answer asks for Star, and that
// answer asks for Racing. LastRankTime is stamped at the end of the chain, so it does not move if
// a step goes unanswered.
void GameMain::ReceiveScore(const ::RankConnect::GameRankList& GR) {
    switch (static_cast<::RankType>(GR.RankType)) {
    case ::RankType::Score:
        ScoreList = GR;
        if (RankConnect) {
            RankConnect->SendQuest(::RankType::Star);
        }
        break;
    case ::RankType::Star:
        StarList = GR;
        if (RankConnect) {
            RankConnect->SendAllLevelRank(::RankType::Racing);
        }
        break;
    case ::RankType::Racing:
        AllRacingList = GR;
        LastRankTime = Now();
        break;
    }
}

void GameMain::ChangeCountry(std::int32_t id) {
    // Saved before CHANGEINFO is posted, so listeners that read the save see the new country.
    SeveCtrl::SeveInfo(GameInfo::Country, id);
    EventManager::PostEvent(EventKey::CHANGEINFO);
    // The cached rankings carry the old flag until they are fetched again.
    GetRank();
}

void GameMain::ChangeNickName(const std::string& nick) {
    SeveCtrl::SeveInfoStr(GameInfoStr::MyNickName, nick);
    EventManager::PostEvent(EventKey::CHANGEINFO);
    GetRank();
}

void GameMain::MyLevelBack(const Tumbrax::GameUserChapterRankInfo& data) {
    // The server counts chapters and levels from 1 and the game from 0: units 0 and level 4 match
    // chapter 1, level 5. An answer for a level that is no longer the current one is dropped.
    if (data.Chapter != CurrUnits + 1 || data.Level != CurrLevel + 1) {
        return;
    }
    EventMessageArgs args;
    args.AddOrReplaceMessage("rank", data.UserRank);
    args.AddOrReplaceMessage("time", data.GameScore);
    auto& table = SeveCtrl::RacingRecord();
    if (CurrUnits >= 0 && static_cast<std::size_t>(CurrUnits) < table.size() &&
        CurrLevel < table[static_cast<std::size_t>(CurrUnits)].size()) {
        auto& result = table[static_cast<std::size_t>(CurrUnits)][CurrLevel];
        result.Rank = data.UserRank;
        // The car stored for the level is passed back unchanged; rank and time are the new values.
        SeveCtrl::SeveRacingRecord(CurrUnits, CurrLevel, data.UserRank, result.CarID, data.GameScore);
    }
    if (RacNetCtrl) {
        // Asks for the run to race against next; its answer arrives in RecordBack.
        RacNetCtrl->GetRacRecord(CurrUnits + 1, CurrLevel + 1);
    }
    // Posted even when the level has no place in the racing table, so waiting screens still get
    // the rank and time.
    EventManager::PostEvent(EventKey::GRADEBACK, &args);
}

void GameMain::RecordBack(const Tumbrax::GameShadowRequestList& data) {
    // While this flag is 0, answers walk through a chapter: each one is stored and asks for the
    // next level. Otherwise just the record of the current level is accepted.
    if (Info(GameInfo::IsRacingToo) == 0) {
        RecordCtrl::SeveRecord(RecordType::Target, data.Chapter - 1, data.Level - 1, data.CarID, data.by);
        const std::int32_t chapter = data.Chapter - 1;
        // data.Level counts from 1, so it is also the 0-based index of the next level. In a
        // chapter of five levels, the answer for level 4 still asks for level 5, and the answer
        // for level 5 ends the walk.
        if (RacingSetting && chapter >= 0 &&
            static_cast<std::size_t>(chapter) < RacingSetting->Racing.size() &&
            data.Level < static_cast<std::int32_t>(
                             RacingSetting->Racing[static_cast<std::size_t>(chapter)].Levels.size()) &&
            RacNetCtrl) {
            RacNetCtrl->GetRacRecord(data.Chapter, data.Level + 1);
        }
        return;
    }
    if (!data.by || data.by->empty()) {
        engine::Log::Warning("data.by is null");
        return;
    }
    if (data.Chapter == CurrUnits + 1 && data.Level == CurrLevel + 1) {
        RecordCtrl::SeveRecord(RecordType::Target, CurrUnits, data.Level - 1, data.CarID, data.by);
    } else {
        engine::Log::Warning(engine::Format("关卡不对啊:{0}_{1}", data.Chapter, data.Level));
    }
}

std::int32_t GameMain::RangeACar() {
    std::vector<std::int32_t> owned;
    const auto& cars = SeveCtrl::PlayerCar();
    for (std::size_t i = 0; i < cars.size(); ++i) {
        if (cars[i]) {
            owned.push_back(static_cast<std::int32_t>(i));
        }
    }
    if (owned.empty()) {
        // Car 0 is always available, even before anything granted it.
        owned.push_back(0);
    }
    // The seed is the whole second of game time, so two draws within one second over the same cars
    // give the same car.
    engine::Random::InitState(static_cast<std::int32_t>(engine::Time::GameTime()));
    const std::int32_t car =
        owned[static_cast<std::size_t>(engine::Random::Range(0, static_cast<std::int32_t>(owned.size())))];
    // The drawn car is saved as the last one used, so a draw also changes the stored choice.
    SeveCtrl::SeveInfo(GameInfo::LastCar, car);
    return car;
}

// True means the request was handed over, not that the name was accepted. The name is saved when
// the answer reaches ChangeNickName.
bool GameMain::SendNickname(const std::string& nick) {
    if (!RankConnect) {
        return false;
    }
    RankConnect->SendNickname(nick);
    return true;
}

void GameMain::SendCarSkin() {
    std::int32_t count = 0;
    for (bool owned : SeveCtrl::PlayerCar()) {
        count += owned ? 1 : 0;
    }
    SeveCtrl::SeveInfo(GameInfo::IsShopOpen, 1);
    // The event name carries the number of owned cars: three of them send "skin3".
    SendKeyEvent(ICMgr, engine::Format("skin{0}", count));
}
