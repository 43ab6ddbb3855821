/*
 * Sets up one game inside an engine App and can start a run straight from the command line.
 * SetupGame parses the start request, registers components, installs physics, audio and tweens,
 * then opens the stored values and online endpoints. Only after that does it clone the scene,
 * write settings into its GameMain and hand the tree to the App. A start request waits in an input
 * hook until the second frame, when PostStart clears what start-up opened and begins the run.
 * GameRun owns what must outlive the scene, and its destructor clears static pointers that
 * SetupGame left behind.
 */
#include "GameApp.h"

#include "OnlineEndpoints.h"
#include "game/ads/mintegral/MintegralBridge.h"
#include "game/base/EventKey.h"
#include "game/base/EventManager.h"
#include "game/base/EventMessageArgs.h"
#include "game/base/RunState.h"
#include "game/core/GameComponents.h"
#include "game/core/GameMain.h"
#include "game/data/CommonTool.h"
#include "game/data/SeveCtrl.h"
#include "game/net/WebChannel.h"
#include "game/ui/UIMgr.h"
#include "game/world/AutoDriver.h"
#include "game/world/CarComponents.h"
#include "game/world/GhostPlayerCtrl.h"
#include "game/world/LevelMapCtrl.h"
#include "game/world/MapCtrl.h"
#include "game/world/PlayerCtrl.h"
#include "game/world/RacingMapCtrl.h"
#include "game/world/RecordCtrl.h"
#include "protocol/Tumbrax.h"

#include "engine/assets/Assets.h"
#include "engine/assets/Template.h"
#include "engine/audio/AudioDevice.h"
#include "engine/core/Clock.h"
#include "engine/core/DateTime.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Loop.h"
#include "engine/core/Scene.h"
#include "engine/core/StringFormat.h"
#include "engine/input/Input.h"
#include "engine/input/ScriptedInput.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/platform/App.h"
#include "engine/platform/AppSettings.h"
#include "engine/store/SettingsStore.h"
#include "engine/tween/TweenManager.h"

#include <array>
#include <charconv>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace halvex {

// The state becomes current here, so a GameRun has to exist before SetupGame runs or any component
// asks for the current RunState.
GameRun::GameRun() : state(std::make_unique<RunState>()) {
    RunState::MakeCurrent(state.get());
}

// A destructor's body runs before its members are destroyed, so the shared pointer is cleared
// while the store it points to still exists. Nobody can then reach a closed store through
// SettingsStore.
GameRun::~GameRun() {
    MapCtrl::NowTicks = nullptr;
    engine::SettingsStore::SetShared(nullptr);
}

namespace {

constexpr std::array kOwnFlags = {
    engine::ExtraFlag{"--autopilot", false,
                      "an automatic driver plays the runs (hold on the ground, flip in the air)"},
    engine::ExtraFlag{"--script", true, "a scripted input file (touch, mouse, key steps by frame or time)"},
    engine::ExtraFlag{
        "--start", true,
        "start a run at once: endless, level:CHAPTER_LEVEL, racing:CHAPTER_LEVEL or teach:CHAPTER_LEVEL "
        "(indexes from 0), or open the shop: shop"},
    engine::ExtraFlag{"--shop", true,
                      "the hall's shop button: on opens the shop, off (default) shows the waiting text"},
};

// The match is exact: "On" or an empty value is refused. `why` is written only on refusal.
bool ValidateOnOff(std::string_view value, std::string& why) {
    if (value == "on" || value == "off") {
        return true;
    }
    why = engine::Format("\"{0}\" is neither on nor off", std::string(value));
    return false;
}

/// The game's settings: the standard ones and "shop".
std::span<const engine::SettingDef> GameSettingKeys() {
    // Built on the first call and kept for the life of the process, because the returned span only
    // points into this vector.
    static const std::vector<engine::SettingDef> keys = [] {
        std::vector<engine::SettingDef> all(engine::AppSettings::StandardKeys().begin(),
                                            engine::AppSettings::StandardKeys().end());
        all.push_back(
            {"shop", "off", &ValidateOnOff, "the hall's shop button opens the shop (on) or not (off)"});
        return all;
    }();
    return keys;
}

/// A run start asked for on the command line: mode, chapter and level.
struct StartRequest {
    bool shop = false; ///< open the shop instead of starting a run
    GameMain::GameMode mode = GameMain::GameMode::Endless;
    std::int32_t units = 0;
    std::int32_t level = 0;
};

// Turns the text of --start into a request; on false, `why` holds the reason and `out` may be
// partly filled, so the caller must drop it. Without a colon, substr(0, npos) takes the whole text
// as the kind.
bool ParseStart(const std::string& text, StartRequest& out, std::string& why) {
    const auto colon = text.find(':');
    const std::string kind = text.substr(0, colon);
    if (kind == "shop") {
        out.shop = true;
        // The comma expression sets `why` and then yields false, so "shop" is accepted while
        // "shop:1" is refused with a reason. The endless case below works the same way.
        return colon == std::string::npos || (why = "shop takes no level", false);
    }
    if (kind == "endless") {
        out.mode = GameMain::GameMode::Endless;
        return colon == std::string::npos || (why = "endless takes no level", false);
    }
    if (kind == "level") {
        out.mode = GameMain::GameMode::Level;
    } else if (kind == "racing") {
        out.mode = GameMain::GameMode::Racing;
    } else if (kind == "teach") {
        out.mode = GameMain::GameMode::TeachVideo;
    } else {
        why = "unknown mode \"" + kind + "\"";
        return false;
    }
    if (colon == std::string::npos) {
        why = kind + " needs CHAPTER_LEVEL";
        return false;
    }
    // For "level:2_13" the rest is "2_13" and the separator is at index 1, so units becomes 2 and
    // level becomes 13.
    const std::string rest = text.substr(colon + 1);
    const auto sep = rest.find('_');
    // The level is held to 255 because it is later narrowed to std::uint8_t, where 256 would wrap
    // to 0 and start another level.
    if (sep == std::string::npos ||
        std::from_chars(rest.data(), rest.data() + sep, out.units).ec != std::errc() ||
        std::from_chars(rest.data() + sep + 1, rest.data() + rest.size(), out.level).ec != std::errc() ||
        out.units < 0 || out.level < 0 || out.level > 255) {
        why = "\"" + rest + "\" is not CHAPTER_LEVEL";
        return false;
    }
    return true;
}

void PostGameStart(const StartRequest& start) {
    EventMessageArgs args;
    args.AddOrReplaceMessage("mode", start.mode);
    args.AddOrReplaceMessage("units", start.units);
    // ParseStart's upper limit of 255 makes this cast lossless.
    args.AddOrReplaceMessage("level", static_cast<std::uint8_t>(start.level));
    EventManager::PostEvent(EventKey::GAMESTAR, &args);
}

/// The screen that stands over a run of `mode`, as the selections open it.
std::string_view PlayScreenOf(GameMain::GameMode mode) {
    switch (mode) {
    case GameMain::GameMode::Endless:
        return "Play";
    case GameMain::GameMode::Level:
        return "LevelPlay";
    case GameMain::GameMode::Racing:
        return "RacPlay";
    // TeachVideo, the remaining mode that ParseStart can produce, ends up here.
    default:
        return "Look";
    }
}

// Does nothing when there is no GameMain or it has no UIMgr, so a run can be posted without a
// screen.
void OpenPlayScreen(GameMain::GameMode mode) {
    if (GameMain::Ins && GameMain::Ins->UIMgr) {
        GameMain::Ins->UIMgr->CreateUIByPath(engine::Format(GameMain::UIPath, PlayScreenOf(mode)), true);
    }
}

/// Starts the asked run as the screens would: whatever the start-up opened (the hall, or the first
/// play's level) gives way, the run starts and its screen opens; a teaching replay first loads its
/// level's record.
void PostStart(const StartRequest& start) {
    // Dereferenced unchecked: the caller must have seen that GameMain::Ins is set, as the input
    // hook in SetupGame does.
    GameMain& main = *GameMain::Ins;
    if (main.UIMgr) {
        main.UIMgr->CloseAll(true);
    }
    LevelMapCtrl::DestoryMaps();
    if (start.shop) {
        // A first launch's level run has lost its map: its car goes too, and nothing runs.
        if (engine::GameObject* car = main.CurrPlayer.Get()) {
            if (auto* ctrl = car->GetComponent<PlayerCtrl>()) {
                ctrl->Die(nullptr);
            }
        }
        main.CurrState = GameMain::GameState::Stop;
        if (main.UIMgr) {
            main.UIMgr->CreateUIByPath(engine::Format(GameMain::UIPath, "Shop"), true);
        }
        return;
    }
    // The other modes need no record, so their run is posted at once, within this call.
    if (start.mode != GameMain::GameMode::TeachVideo) {
        PostGameStart(start);
        OpenPlayScreen(start.mode);
        return;
    }
    // The teaching path fills in the chapter, level and map path itself before the record is
    // requested; the GAMESTAR event follows only from the callback below, once the frames are
    // there.
    main.CurrUnits = start.units;
    main.CurrLevel = static_cast<std::uint8_t>(start.level);
    main.MapPath = engine::Format(GameMain::ChallengeMapPath, start.units, start.level) +
                   std::string(GameMain::AMapPath);
    // The callback may run after PostStart has returned, so it captures the request by value
    // instead of keeping the reference.
    main.StartRoutine(RecordCtrl::LoadTeachVideo(
        start.units, start.level, [start](std::optional<std::vector<Tumbrax::AFrameDate>> frames) {
            if (!frames || frames->empty()) {
                engine::Log::Error(engine::Format("halvex: the teaching record of {0}_{1} holds no run",
                                                  start.units, start.level));
                return;
            }
            // The record has to be in place before the event is posted, since the run that the
            // event starts is a replay of it.
            GhostPlayerCtrl::Run().Record = GameMain::GetRecord(*frames);
            PostGameStart(start);
            OpenPlayScreen(start.mode);
        }));
}

} // namespace

// NowTicks is also cleared by ~GameRun; doing it again changes nothing and covers a caller that
// gets here by another way.
void ForgetProcessState() {
    MapCtrl::NowTicks = nullptr;
    GameMain::NowSource = nullptr;
    engine::Input::Reset();
}

std::span<const engine::ExtraFlag> GameFlags() {
    // Kept static for the same reason as the setting keys: the span needs storage that outlives
    // the call. The game's own flags come first, then those of the settings.
    static const std::vector<engine::ExtraFlag> flags = [] {
        std::vector<engine::ExtraFlag> all(kOwnFlags.begin(), kOwnFlags.end());
        for (const auto& f : engine::AppSettings::Flags()) {
            all.push_back(f);
        }
        return all;
    }();
    return flags;
}

// The order of the steps matters, and a false return can leave earlier steps done: services
// attached, the store shared, endpoints running. The caller then has to destroy the App and the
// GameRun, as GameSession::Stop does.
bool SetupGame(engine::App& app, GameRun& run) {
    const auto& extra = app.options().extra;

    std::optional<StartRequest> start;
    // Parsed before anything is installed or opened, so a mistyped request ends the set-up without
    // touching the data folder.
    if (auto it = extra.find("--start"); it != extra.end()) {
        StartRequest req;
        std::string why;
        if (!ParseStart(it->second, req, why)) {
            engine::Log::Error("halvex: --start " + it->second + ": " + why);
            return false;
        }
        start = req;
    }

    // Has to come before the scene template is loaded and cloned, because GameMain is looked up
    // among the clone's components.
    RegisterGameComponents();

    engine::PhysicsWorld& world = engine::PhysicsWorld::For(app.scene());
    world.Attach(app.loop());
    SetupCarLayers(world);
    engine::AudioDeviceDef audio;
    audio.silent = app.options().headless; // headless runs play by time only
    engine::AudioDevice::Install(app.loop(), audio);
    engine::tween::TweenManager::Install(app.loop());

    if (app.options().seed) {
        // A seeded run is repeatable: the pieces' prop draw takes its clock from game time.
        const std::int64_t base =
            engine::DateTime::FromParts(2026, 1, 1)->ticks +
            static_cast<std::int64_t>(*app.options().seed) * engine::TimeSpan::kTicksPerSecond;
        MapCtrl::NowTicks = [base] {
            return base +
                   static_cast<std::int64_t>(engine::Time::GameTime() * engine::TimeSpan::kTicksPerSecond);
        };
    }

    const engine::AppSettings settings =
        engine::AppSettings::Load(app.options(), app.dataDir(), GameSettingKeys());
    run.store = engine::SettingsStore::Open((app.dataDir() / "settings.db").string());
    if (!run.store) {
        engine::Log::Error("halvex: the player's stored values cannot be opened in " +
                           app.dataDir().string());
        return false;
    }
    // Only a raw pointer is shared; `run` keeps the ownership and ~GameRun takes the pointer back.
    engine::SettingsStore::SetShared(run.store.get());
    // Before anything can reach the server: the player's identity on the game server (rankings,
    // racing runs) is this installation's device id, or every launch would be a new player. A
    // folder that cannot keep it is logged and this launch plays under an id of its own.
    OrvelBasic::Common::CommonTool::InitMachineID(app.dataDir());
    RecordCtrl::SetDataDir(app.dataDir());
    OrvelBasic::AD::MintegralBridge::ApplySettings(settings);
    run.endpoints = OnlineEndpoints::Start(settings, app.dataDir());
    // Applied before the scene exists, so GameConst already holds the chosen addresses when
    // GameMain and the other components first run.
    run.endpoints->Apply();

    auto scene = engine::Assets::Load<engine::Template>("Scenes/Game");
    if (!scene || !scene->root()) {
        engine::Log::Error("halvex: the scene template Scenes/Game could not be loaded");
        return false;
    }
    // The clone stays outside the scene until Adopt, which leaves room to set the shop switch and
    // the language before its components take part in the scene.
    std::unique_ptr<engine::GameObject> tree = engine::Scene::CloneDetached(*scene->root());
    if (GameMain* main = tree->GetComponentInChildren<GameMain>(true)) {
        main->ShopEnabled = settings.Get("shop") == "on";
        const std::string& language = settings.Get("language");
        // Names must match exactly. An empty setting keeps the template's language silently, while
        // any other text keeps it with a warning.
        if (language == "English") {
            main->SelectLanguage = Language::English;
        } else if (language == "Chinese") {
            main->SelectLanguage = Language::Chinese;
        } else if (!language.empty()) {
            engine::Log::Warning("halvex: unknown language \"" + language + "\"; using the scene's");
        }
    } else {
        engine::Log::Error("halvex: the scene has no game controller");
        return false;
    }
    app.scene().Adopt(std::move(tree));

    if (auto it = extra.find("--script"); it != extra.end()) {
        std::string error;
        run.script = engine::ScriptedInput::LoadFile(it->second, error);
        if (!run.script) {
            engine::Log::Error("halvex: " + error);
            return false;
        }
        // The window layer starts each input frame itself.
        run.script->Attach(app.loop(), false);
    }
    if (extra.contains("--autopilot")) {
        run.driver = std::make_unique<AutoDriver>();
        run.driver->Attach(app.loop(), false);
    }
    if (start) {
        // In the second frame, once every component has had its first step, as a button would.
        auto frames = std::make_shared<int>(0);
        app.loop().AddInputHook([frames, req = *start] {
            if (++*frames == 2 && GameMain::Ins) {
                PostStart(req);
            }
        });
    }
    return true;
}

} // namespace halvex
