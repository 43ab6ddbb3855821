/*
 * Plays one level or race in the headless game and reports how it went. A drive clears the last
 * track and car, installs a new driver, subscribes to the game's events and posts the start event,
 * then steps frames until an event or a limit ends the loop. The event handlers write straight
 * into the result while frames run, and the loop reads the same flags to know when to stop.
 * Everything goes through the GameMain singleton and the static run data of PlayerCtrl, so drives
 * must follow one another and never overlap.
 */
#include "RunDrive.h"

#include "GameApp.h"
#include "HeadlessGame.h"
#include "RunSampler.h"
#include "game/base/EventKey.h"
#include "game/base/EventManager.h"
#include "game/base/EventMessageArgs.h"
#include "game/base/LevelSetting.h"
#include "game/world/AutoDriver.h"
#include "game/world/LevelMapCtrl.h"
#include "game/world/PlayerCtrl.h"
#include "game/world/RacingMapCtrl.h"
#include "game/world/Teaching.h"

#include "engine/core/Clock.h"
#include "engine/core/GameObject.h"
#include "engine/core/Loop.h"
#include "engine/core/Scene.h"
#include "engine/core/StringFormat.h"
#include "engine/core/Transform.h"
#include "engine/platform/App.h"

#include <cmath>
#include <functional>
#include <limits>

namespace halvex {

namespace {

/// A bus handler for the life of one drive.
class Listener {
public:
    // Wraps the callback to drop the event's arguments and keeps the handler the bus returns,
    // which the destructor needs to unregister it. The callbacks in DriveRun hold references to
    // its locals, so a listener left on the bus would write to a dead stack frame.
    Listener(EventKey key, std::function<void()> act)
        : m_key(key), m_handler(EventManager::RegisterEvent(key, [act](EventMessageArgs*) { act(); })) {}
    ~Listener() { EventManager::UnRegisterEvent(m_key, m_handler); }
    Listener(const Listener&) = delete;
    Listener& operator=(const Listener&) = delete;

private:
    EventKey m_key;
    EventHandler m_handler;
};

// The level travels as one byte, so its index must lie between 0 and 255.
void PostStart(const RunId& id) {
    EventMessageArgs args;
    args.AddOrReplaceMessage("mode", id.mode);
    args.AddOrReplaceMessage("units", id.units);
    args.AddOrReplaceMessage("level", static_cast<std::uint8_t>(id.level));
    EventManager::PostEvent(EventKey::GAMESTAR, &args);
}

/// What the play screens do before another run: the track and the car of the last one go.
void ClearLastRun(HeadlessGame& game) {
    LevelMapCtrl::DestoryMaps();
    RacingMapCtrl::DestoryMaps();
    if (engine::GameObject* old = GameMain::Ins->CurrPlayer.Get()) {
        if (auto* car = old->GetComponent<PlayerCtrl>()) {
            car->Die(nullptr);
        }
    }
    // Destruction takes effect at the end of a frame: the next run must not meet the old track.
    game.Step();
}

} // namespace

std::string RunId::Text() const {
    return engine::Format("{0} {1}_{2}", mode == GameMain::GameMode::Racing ? "racing" : "level", units,
                          level);
}

std::vector<RunId> ShippedLevels(const LevelSetting& levels) {
    std::vector<RunId> runs;
    for (std::size_t u = 0; u < levels.Units.size(); ++u) {
        for (std::size_t l = 0; l < levels.Units[u].Levels.size(); ++l) {
            runs.push_back(
                {GameMain::GameMode::Level, static_cast<std::int32_t>(u), static_cast<std::int32_t>(l)});
        }
    }
    return runs;
}

std::vector<RunId> ShippedRaces(const RacingSetting& racing) {
    std::vector<RunId> runs;
    for (std::size_t u = 0; u < racing.Racing.size(); ++u) {
        for (std::size_t l = 0; l < racing.Racing[u].Levels.size(); ++l) {
            runs.push_back(
                {GameMain::GameMode::Racing, static_cast<std::int32_t>(u), static_cast<std::int32_t>(l)});
        }
    }
    return runs;
}

// The failures before the loop return early with the default counts, and carId stays -1 until a
// car exists.
DriveResult DriveRun(HeadlessGame& game, const RunId& id, const DriveOptions& options) {
    DriveResult r;
    if (!game.running() || !GameMain::Ins) {
        r.failure = "the game is not running";
        return r;
    }
    GameMain& main = *GameMain::Ins;
    ClearLastRun(game);

    GameRun& run = game.run();
    // A fresh driver: nothing of the last car's flight carries over. The old one lets go of its
    // touch and its frame hook does nothing from now on.
    run.driver = std::make_unique<AutoDriver>();
    run.driver->Attach(game.app().loop(), false);

    // The listeners are registered after the last run is cleared, so events from removing the old
    // car are not counted, and before the start is posted, so none of the new run's are missed.
    // The poses are converted inside the handler, before later steps can add samples, and a
    // repeated event does not replace them.
    const Listener onSuccess(EventKey::SUCCESS, [&r, &options] {
        r.success = true;
        if (options.record && r.frames.empty()) {
            r.frames = GameMain::GetArray(PlayerCtrl::Run().CarRecord);
        }
    });
    const Listener onOver(EventKey::GAMEOVER, [&r] { r.gameOver = true; });
    const Listener onTeaching(EventKey::TEACHING, [&r] { ++r.tutorialSteps; });
    const Listener onStar(EventKey::LIGHTSTAR, [&r] { ++r.stars; });

    PostStart(id);
    // Read straight after the post, so this relies on the start event having created the car
    // before PostEvent returns.
    engine::GameObject* car = main.CurrPlayer.Get();
    const PlayerCtrl* ctrl = car ? car->GetComponent<PlayerCtrl>() : nullptr;
    if (!ctrl) {
        r.failure = "no car was created";
        return r;
    }
    r.carId = ctrl->ID;
    if (options.record && id.mode != GameMain::GameMode::Racing) {
        // Added after the car's own components, so it samples after the step's control.
        car->AddComponent<RunSampler>();
    }
    // The car may be destroyed during the run. The reference then yields null and carX keeps its
    // last value, where a raw pointer would dangle.
    const engine::Ref<engine::GameObject> carRef(car);

    const float step = engine::Time::FixedDeltaTime();
    // Limits are counted in physics steps: with a step of 0.02 s, 120 s become 6000 steps and 20 s
    // become 1000.
    const auto maxSteps = static_cast<std::int32_t>(options.maxSeconds / step);
    const auto stuckSteps = static_cast<std::int32_t>(options.stuckSeconds / step);
    // Starts at the lowest float so that the first position read counts as progress.
    float bestX = -std::numeric_limits<float>::max();
    std::int32_t bestAt = 0;
    while (!r.success && !r.gameOver) {
        if (r.steps >= maxSteps) {
            r.failure = engine::Format("no finish within {0} s", options.maxSeconds);
            break;
        }
        if (r.steps - bestAt > stuckSteps) {
            r.failure = engine::Format("no progress for {0} s", options.stuckSeconds);
            break;
        }
        if (!game.Step()) {
            r.failure = "the program stopped";
            break;
        }
        // A frame can run no physics step or several, so the loop's own count is added instead of
        // 1.
        r.steps += game.app().loop().LastFixedSteps();
        if (const engine::GameObject* c = carRef.Get()) {
            r.carX = c->transform().Position().x;
            // Progress counts only in gains of more than one unit: after a best of 10 the car must
            // pass 11. Rocking on the spot therefore does not restart the stuck timer.
            if (r.carX > bestX + 1) {
                bestX = r.carX;
                bestAt = r.steps;
            }
        }
        if (main.CurrState == GameMain::GameState::Pause || engine::Time::TimeScale() == 0) {
            Teaching* tutorial = game.app().scene().FindObjectOfType<Teaching>();
            // A frame without physics steps brings neither limit closer, so a pause that nothing
            // can close has to end the run here.
            if (!tutorial) {
                r.failure = "the game paused with no tutorial step to close";
                break;
            }
            tutorial->Click();
            ++r.pausesClosed;
        }
    }
    r.seconds = static_cast<float>(r.steps) * step;
    // Reached without a reason only when an event ended the loop. Both events can arrive within
    // one frame, since the flags are tested between frames; that case gets its own text.
    if (!r.Finished() && r.failure.empty()) {
        r.failure = r.success ? "a crash came with the finish" : "crashed";
    }
    return r;
}

} // namespace halvex
