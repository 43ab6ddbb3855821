#include "game/world/MapCtrl.h"

#include "game/base/EndlessSetting.h"
#include "game/base/EventManager.h"
#include "game/base/RunState.h"
#include "game/core/GameMain.h"
#include "game/world/MapPieceLoader.h"

#include "engine/assets/Assets.h"
#include "engine/assets/Template.h"
#include "engine/core/Clock.h"
#include "engine/core/DateTime.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/Scene.h"
#include "engine/core/StringFormat.h"
#include "engine/core/Transform.h"
#include "engine/physics/Collider2D.h"
#include "engine/physics/Collision2D.h"

#include <charconv>
#include <cmath>
#include <optional>
#include <string_view>
#include <utility>

MapCtrl::RunData& MapCtrl::Run() {
    return RunState::Current().Get<RunData>();
}

namespace {

/// Seeds are 32-bit in the shared generator; wider products wrap as they do in 32-bit arithmetic.
std::int32_t Wrap32(std::int64_t v) {
    // Keeps the low 32 bits, going through unsigned types so that the narrowing is well defined:
    // 4294967301 (2^32 + 5) becomes 5.
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<std::uint64_t>(v)));
}

// Accepts a name only if the whole of it is a number that fits 32 bits: "10003" gives 10003, while
// an empty name, "10003a" or an overflowing number gives nullopt.
std::optional<std::int32_t> KeyOfName(std::string_view name) {
    std::int32_t key = 0;
    auto [end, ec] = std::from_chars(name.data(), name.data() + name.size(), key);
    if (ec != std::errc() || end != name.data() + name.size()) {
        return std::nullopt;
    }
    return key;
}

} // namespace

MapCtrl::MapCtrl(const MapCtrl& other)
    : engine::Component(other), In(other.In), Out(other.Out), Long(other.Long), Prop(other.Prop) {}

void MapCtrl::VisitFields(engine::FieldVisitor& v) {
    engine::Field(v, "In", In);
    engine::Field(v, "Out", Out);
    engine::Field(v, "Long", Long);
    engine::Field(v, "Prop", Prop);
}

const ::Endless* MapCtrl::CurrentStep() {
    RunData& run = Run();
    if (!GameMain::Ins || !GameMain::Ins->EndlessSetting) {
        return nullptr;
    }
    const auto& steps = GameMain::Ins->EndlessSetting->Endless;
    if (run.CurrDiff < 0 || static_cast<std::size_t>(run.CurrDiff) >= steps.size()) {
        return nullptr;
    }
    return &steps[static_cast<std::size_t>(run.CurrDiff)];
}

// Splits the key again: 20007 / 10000 gives step 2 and 20007 % 10000 gives piece 7. Piece numbers
// must stay below MapAdj, or they would run into the next step.
std::string MapCtrl::PiecePath(std::int32_t key) {
    return engine::Format(GameMain::EndLessMapPath, key / MapAdj) +
           engine::Format(GameMain::AMapPath, key % MapAdj);
}

void MapCtrl::CreateFun(const std::int32_t& key,
                        std::function<void(engine::Ref<engine::GameObject>)> callback) {
    // The path comes from the key itself, so a piece is always built from its own step's folder.
    const std::string path = PiecePath(key);
    std::string error;
    std::shared_ptr<engine::Template> tmpl = MapPieceLoader::Load(path, error);
    if (!tmpl) {
        engine::Log::Error(error + " " + path);
        return;
    }
    if (!tmpl->root()->GetComponent<MapCtrl>()) {
        engine::Log::Error("map piece without MapCtrl: " + path);
        return;
    }
    // The key becomes the object's name because ReleaseJetton reads it back from there to find the
    // right pool.
    engine::GameObject* piece = MapPieceLoader::CreateInactive(*tmpl, std::to_string(key));
    if (piece) {
        callback(engine::Ref<engine::GameObject>(piece));
    }
}

void MapCtrl::DestoryFun(const std::int32_t& key, engine::Ref<engine::GameObject> value) {
    (void)key;
    engine::Destroy(value.Get());
}

MapCtrl* MapCtrl::TakePiece(std::int32_t key) {
    // Pieces of a scene that has gone (tests, a reloaded scene) read as null: skip them.
    for (;;) {
        auto* idle = Run().pool.FindPool(key);
        const bool hadIdle = idle && idle->IdleCount() > 0;
        engine::Ref<engine::GameObject> piece = Run().pool.Get(key);
        if (piece) {
            if (auto* map = piece->GetComponent<MapCtrl>()) {
                return map;
            }
            engine::Destroy(piece.Get());
            return nullptr;
        }
        if (!hadIdle) {
            return nullptr;
        }
    }
}

void MapCtrl::ReleaseJetton(engine::GameObject* go) {
    if (!go) {
        return;
    }
    const auto key = KeyOfName(go->name());
    if (!key) {
        engine::Log::Error("map piece name is not a key: " + go->name());
        engine::Destroy(go);
        return;
    }
    if (!KeepsPooled(*key)) {
        engine::Destroy(go);
        return;
    }
    go->SetActive(false);
    Run().pool.Add(*key, engine::Ref<engine::GameObject>(go));
}

bool MapCtrl::KeepsPooled(std::int32_t key) {
    // Every run starts on the first step, and the current one is still being laid; the steps
    // in between are over for this run, and pooling them would grow the run's memory step by step.
    const std::int32_t step = key / MapAdj;
    return step == 0 || step >= Run().CurrDiff;
}

void MapCtrl::TrimPool() {
    if (!GameMain::Ins || !GameMain::Ins->EndlessSetting) {
        return;
    }
    const auto& steps = GameMain::Ins->EndlessSetting->Endless;
    for (std::int32_t step = 1; step < Run().CurrDiff && static_cast<std::size_t>(step) < steps.size();
         ++step) {
        for (std::int32_t n = 0; n < steps[static_cast<std::size_t>(step)].MapNum; ++n) {
            Run().pool.Clear(step * MapAdj + n);
            engine::Assets::ReleaseUnused(PiecePath(step * MapAdj + n)); // its template too
        }
    }
}

void MapCtrl::LoadStartMap(std::int32_t num) {
    RunData& run = Run();
    const ::Endless* step = CurrentStep();
    const std::int32_t mapNum = step ? step->MapNum : 0;
    const std::int32_t key = (num >= 0 && num < mapNum) ? num + run.CurrDiff * MapAdj : run.CurrDiff * MapAdj;
    MapCtrl* piece = TakePiece(key);
    if (!piece) {
        engine::Log::Error(engine::Format("no endless start piece {0}", key));
        return;
    }
    run.CurrOut = piece->Out;
    // The car is placed from StartIn: make it the piece it starts on. After a continue on a later
    // step (piece 0 instead of the touched one) or a new run, the last touched piece is another.
    run.StartIn = piece->In;
    piece->MyInt = run.CurrInt;
    piece->transform().SetPosition({0, 0, 0});
    piece->gameObject().SetActive(true);
    run.CurrMaps.emplace_back(piece);
    run.CurrInt += 1;
    run.Position += piece->Long;
    run.CurrMap = piece;
    GoNext(5);
}

void MapCtrl::GoNext(std::int32_t num) {
    RunData& run = Run();
    if (const ::Endless* step = CurrentStep();
        step && GameMain::Ins && step->Grade < GameMain::Ins->CurrGrade) {
        // The last step is meant never to end; stay on it rather than run past the table.
        if (static_cast<std::size_t>(run.CurrDiff) + 1 < GameMain::Ins->EndlessSetting->Endless.size()) {
            run.CurrDiff += 1;
            TrimPool();
            GameMain::Ins->MapPath =
                engine::Format(GameMain::EndLessMapPath, run.CurrDiff) + std::string(GameMain::AMapPath);
            GetMaps();
        }
    }
    for (std::int32_t i = 0; i < num; ++i) {
        if (run.Maps.empty()) {
            GetMaps();
            if (run.Maps.empty()) {
                break; // nothing can be placed: the step has no usable piece (logged)
            }
        }
        const std::int32_t key = run.Maps.front();
        run.Maps.pop_front();
        MapCtrl* piece = TakePiece(key);
        if (!piece) {
            continue;
        }
        piece->transform().SetPosition({run.Position, 0, 0});
        run.Position += piece->Long;
        piece->MyInt = run.CurrInt;
        run.CurrInt += 1;
        piece->gameObject().SetActive(true);
        run.CurrMaps.emplace_back(piece);
    }
    if (run.CurrMaps.size() >= 19) {
        for (int i = 0; i < 5 && !run.CurrMaps.empty(); ++i) {
            engine::Ref<MapCtrl> oldest = run.CurrMaps.front();
            run.CurrMaps.pop_front();
            if (oldest) {
                ReleaseJetton(&oldest->gameObject());
            }
        }
    }
}

void MapCtrl::GetMaps() {
    RunData& run = Run();
    run.maps.clear();
    run.Maps.clear();
    const ::Endless* step = CurrentStep();
    if (!step) {
        engine::Log::Error(engine::Format("no endless step {0}", run.CurrDiff));
        return;
    }
    for (std::int32_t i = 0; i < step->MapLength; ++i) {
        run.maps.push_back(step->MapNum == 0 ? i : i % step->MapNum);
    }
    // Chain from what the car will actually drive off: the newest placed piece. Chaining every
    // sequence from the start piece's exit could put a piece entering above the one before it.
    std::int32_t theOut = run.CurrOut;
    if (!run.CurrMaps.empty() && run.CurrMaps.back()) {
        theOut = run.CurrMaps.back()->Out;
    }
    while (!run.maps.empty() && run.Maps.size() < step->MapLength) {
        const std::size_t before = run.Maps.size();
        theOut = GetATrueMap(theOut, 1);
        if (run.Maps.size() == before) {
            break; // not even a piece for this exit code: end the sequence instead of retrying
        }
    }
}

std::int32_t MapCtrl::GetATrueMap(std::int32_t theOut, std::int32_t seed) {
    RunData& run = Run();
    const ::Endless* step = CurrentStep();
    const std::int32_t base = run.CurrDiff * MapAdj;
    // Reads a candidate's codes from a pooled piece and gives it straight back.
    auto look = [&run](std::int32_t key, std::int32_t& in, std::int32_t& out) {
        MapCtrl* piece = TakePiece(key);
        if (!piece) {
            return false;
        }
        in = piece->In;
        out = piece->Out;
        run.pool.Add(key, engine::Ref<engine::GameObject>(&piece->gameObject()));
        return true;
    };
    const auto timeHundredths = static_cast<std::int64_t>(std::trunc(engine::Time::GameTime() * 100.0));
    for (std::int32_t s = seed; s < 100 && !run.maps.empty(); ++s) {
        engine::Random::InitState(Wrap32(static_cast<std::int64_t>(s) * timeHundredths));
        const std::int32_t index = engine::Random::Range(0, static_cast<std::int32_t>(run.maps.size()));
        const std::int32_t key = run.maps[static_cast<std::size_t>(index)] + base;
        std::int32_t in = 0;
        std::int32_t out = 0;
        if (look(key, in, out) && theOut >= in) {
            run.Maps.push_back(key);
            run.maps.erase(run.maps.begin() + index);
            return out;
        }
    }
    const std::int32_t mapNum = step ? step->MapNum : 0;
    for (std::int32_t n = 0; n < mapNum; ++n) {
        std::int32_t in = 0;
        std::int32_t out = 0;
        if (look(n + base, in, out) && theOut >= in) {
            run.Maps.push_back(n + base);
            return out;
        }
    }
    engine::Log::Error(engine::Format("没有满足该出口条件的地图{0}", theOut));
    return 0;
}

void MapCtrl::Recycle() {
    RunData& run = Run();
    while (!run.CurrMaps.empty()) {
        engine::Ref<MapCtrl> piece = run.CurrMaps.front();
        run.CurrMaps.pop_front();
        if (piece) {
            ReleaseJetton(&piece->gameObject());
        }
    }
    run.Maps.clear();
    run.maps.clear();
    run.CurrInt = 0;
    run.Position = 0;
}

void MapCtrl::OnEnable() {
    const std::int64_t ticks = NowTicks ? NowTicks() : engine::DateTime::Now().ticks;
    for (std::size_t i = 0; i < Prop.size(); ++i) {
        engine::Random::InitState(Wrap32(static_cast<std::int64_t>(i) + ticks));
        const std::int32_t r = engine::Random::Range(1, 101);
        if (engine::GameObject* prop = Prop[i].Prop.Get()) {
            // r runs from 1 to 100, so Odds 30 shows the prop for draws 1 to 30.
            prop->SetActive(Prop[i].Odds >= r);
        }
    }
}

void MapCtrl::OnCollisionEnter2D(const engine::Collision2D& collision) {
    RunData& run = Run();
    if (collision.collider().CompareTag("Die") && gameObject().CompareTag("Map")) {
        EventManager::PostEvent(EventKey::INITROTATE);
        EventManager::PostEvent(EventKey::GAMEOVER);
    } else if (GameMain::Ins && GameMain::Ins->CurrMode == GameMain::GameMode::Endless) {
        GoNext(MyInt - run.CurrInt + 10);
    }
    run.StartIn = In;
    run.CurrMap = this;
}
