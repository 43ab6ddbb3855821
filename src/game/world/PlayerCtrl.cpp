/*
 * Runs the player's car from creation to removal. CreatePlayer resets gravity and instantiates the
 * saved or random car; Awake then tunes the body from the car table, subscribes to the bus and
 * calls ResetPosition. FixedUpdate steers, samples and limits the body and watches for falls and
 * turns, while the collision callbacks use the contact count collNum to tell landings from
 * take-offs. The take-off x in fly and the body's unfolded rotation carry a flight's result to
 * ShowTip and JudgeTask. Every way out passes through Unregister, so the bus keeps no handler of a
 * destroyed car.
 */
#include "game/world/PlayerCtrl.h"

#include "game/base/CarSetting.h"
#include "game/base/EventManager.h"
#include "game/base/EventMessageArgs.h"
#include "game/base/GameSetting.h"
#include "game/base/RunState.h"
#include "game/base/Task.h"
#include "game/core/GameMain.h"
#include "game/data/SeveCtrl.h"
#include "game/data/TaskCtrl.h"
#include "game/world/CarComponents.h"
#include "game/world/LevelMapCtrl.h"
#include "game/world/MapCtrl.h"
#include "game/world/RacingMapCtrl.h"
#include "game/world/TimeWallCtrl.h"
#include "game/world/WheelCtrl.h"

#include "engine/assets/AssetLoader.h"
#include "engine/assets/Template.h"
#include "engine/core/Clock.h"
#include "engine/core/Fields.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/core/StringFormat.h"
#include "engine/core/Transform.h"
#include "engine/input/Input.h"
#include "engine/physics/Collision2D.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody2D.h"
#include "engine/render/Screen.h"

#include <algorithm>
#include <cmath>

PlayerCtrl::RunData& PlayerCtrl::Run() {
    return RunState::Current().Get<RunData>();
}

namespace {

// Layer masks hold one bit per layer, so layer 8 becomes 1 << 8 = 256.
constexpr int kGroundMask = 1 << PlayerCtrl::kGroundLayer;
/// Samples of a racing run kept without growing: ten minutes at one sample per 10 steps.
constexpr std::size_t kRecordReserve = 3000;

engine::Vec2 Flat(engine::Vec3 v) {
    return {v.x, v.y};
}

std::int32_t SavedLastCar() {
    return SeveCtrl::PlayerInfo()[GameInfo::LastCar];
}

// Any task type outside these four counts as no flight, which keeps JudgeTask silent for it.
bool CurrentTaskIsFlight() {
    switch (TaskCtrl::Run().CurrTask.TaskType) {
    case TaskType::Fly:
    case TaskType::Con_Fly:
    case TaskType::Add_Fly:
    case TaskType::Rng_Fly:
        return true;
    default:
        return false;
    }
}

} // namespace

// Runtime state is left at its defaults on purpose. A copied m_registered of true would make
// Register return early, and the new car would never hear the bus.
PlayerCtrl::PlayerCtrl(const PlayerCtrl& other)
    : engine::Component(other), m_Body(other.m_Body), ID(other.ID), PPS(other.PPS), speedMax(other.speedMax),
      rotateMax(other.rotateMax) {}

// Last guard for the bus, which was given `this`; after Die or OnDestroy the cleared flag makes
// this call do nothing.
PlayerCtrl::~PlayerCtrl() {
    Unregister();
}

// speedMax and rotateMax are not listed, so a template cannot set them and a loaded car keeps 150
// and 1000.
void PlayerCtrl::VisitFields(engine::FieldVisitor& v) {
    engine::Field(v, "m_Body", m_Body);
    engine::Field(v, "ID", ID);
    engine::Field(v, "PPS", PPS);
}

engine::GameObject* PlayerCtrl::CreatePlayer(bool isRange) {
    if (engine::PhysicsWorld* world = engine::PhysicsWorld::Current()) {
        // FixedUpdate makes the gravity of the whole world five times stronger during a fall, so
        // each new car has to start by putting it back.
        world->SetGravity({0, -kGravity});
        SetupCarLayers(*world);
    }
    GameMain* main = GameMain::Ins;
    if (!main || !main->Assets) {
        engine::Log::Error("PlayerCtrl.CreatePlayer: no game controller or asset loader");
        return nullptr;
    }
    const std::int32_t car = isRange && RangeACar ? RangeACar() : SavedLastCar();
    const std::string path = engine::Format(GameMain::PlayerPath, car);
    std::shared_ptr<engine::AssetHandle> handle = main->Assets->Load<engine::Template>(path);
    const engine::Template* tpl = handle ? handle->Asset().Get<engine::Template>() : nullptr;
    engine::GameObject* obj = tpl && tpl->root() ? engine::Instantiate(*tpl->root()) : nullptr;
    // The instance is a full copy: the template itself is not needed any more.
    main->Assets->Unload(handle);
    if (!obj) {
        engine::Log::Error("PlayerCtrl.CreatePlayer: no car template " + path);
    }
    return obj;
}

// The table pointer must be set before ResetPosition, which reads the start offset from it.
// Without a Rigidbody2D the car stays registered but unplaced, which is why the handlers and
// callbacks that use m_Rig test it first.
void PlayerCtrl::Awake() {
    set = GameMain::Ins ? GameMain::Ins->CarSetting : nullptr;
    Register();
    m_Rig = GetComponent<engine::Rigidbody2D>();
    if (!m_Rig) {
        engine::Log::Error("PlayerCtrl on " + name() + " needs a Rigidbody2D");
        return;
    }
    if (set && ID >= 0 && static_cast<std::size_t>(ID) < set->Players.size()) {
        const PlyerCar& car = set->Players[static_cast<std::size_t>(ID)];
        mf = car.MoveForce;
        zf = car.RotateForce;
        m_Rig->SetDrag(car.Drag);
        m_Rig->SetMass(car.mass);
    } else {
        engine::Log::Error(engine::Format("PlayerCtrl: car {0} is not in the car table", ID));
    }
    if (GameMain::Ins && GameMain::Ins->CurrMode == GameMain::GameMode::Racing) {
        // Reserves on top of the samples already held, so pushing a pose during a physics step
        // does not reallocate until 3000 more have been added.
        Run().CarRecord.reserve(Run().CarRecord.size() + kRecordReserve);
    }
    ResetPosition(nullptr);
}

void PlayerCtrl::Register() {
    if (m_registered) {
        return;
    }
    m_registered = true;
    EventManager::RegisterEvent(EventKey::GAMESTAR, this, &PlayerCtrl::ResetPosition);
    EventManager::RegisterEvent(EventKey::GAMEOVER, this, &PlayerCtrl::Die);
    EventManager::RegisterEvent(EventKey::SUCCESS, this, &PlayerCtrl::Pass);
    EventManager::RegisterEvent(EventKey::SPEED_UP, this, &PlayerCtrl::AddVelocity);
    EventManager::RegisterEvent(EventKey::SPEED, this, &PlayerCtrl::SetVelocity);
}

// May be called repeatedly: Die, OnDestroy and the destructor all come here, and only the first
// call after Register does anything. The list must mirror the one in Register, key for key.
void PlayerCtrl::Unregister() {
    if (!m_registered) {
        return;
    }
    m_registered = false;
    EventManager::UnRegisterEvent(EventKey::GAMESTAR, this, &PlayerCtrl::ResetPosition);
    EventManager::UnRegisterEvent(EventKey::GAMEOVER, this, &PlayerCtrl::Die);
    EventManager::UnRegisterEvent(EventKey::SUCCESS, this, &PlayerCtrl::Pass);
    EventManager::UnRegisterEvent(EventKey::SPEED_UP, this, &PlayerCtrl::AddVelocity);
    EventManager::UnRegisterEvent(EventKey::SPEED, this, &PlayerCtrl::SetVelocity);
}

void PlayerCtrl::OnDestroy() {
    Unregister();
}

// Serves both as the "GAMESTAR" handler and as a direct call from Awake, so the argument is unused
// and may be null.
void PlayerCtrl::ResetPosition(EventMessageArgs* a) {
    (void)a;
    if (!m_Rig) {
        return;
    }
    m_Rig->Sleep();
    float y0 = 0;
    if (GameMain::Ins) {
        switch (GameMain::Ins->CurrMode) {
        case GameMain::GameMode::Racing:
            y0 = RacingMapCtrl::Run().PlayerStartPosY;
            break;
        case GameMain::GameMode::Level:
            y0 = LevelMapCtrl::Run().PlayerStartPosY;
            break;
        case GameMain::GameMode::Endless:
            // An entry code of 3 gives a height of 3 × 10 + 5 = 35, to which the car's own offset
            // from the table is added below.
            y0 = static_cast<float>(MapCtrl::Run().StartIn * 10 + 5);
            break;
        case GameMain::GameMode::TeachVideo:
            y0 = 0;
            break;
        }
    }
    engine::Vec3 start;
    if (set && ID >= 0 && static_cast<std::size_t>(ID) < set->Players.size()) {
        start = set->Players[static_cast<std::size_t>(ID)].Position;
    }
    m_Rig->SetPosition({start.x, start.y + y0});
    m_Rig->SetRotation(0);
}

// Ground contact is read once at the top, so steering and turn counting agree within a step.
// Limits come after control, so a velocity set from outside since the last step is also cut here.
void PlayerCtrl::FixedUpdate() {
    // A removed car lives until the end of the frame; the later steps of that frame must not
    // report a second fall, more turns or more landings.
    if (!m_Rig || IsDestroying()) {
        return;
    }
    const bool onGround = m_Rig->IsTouchingLayers(kGroundMask);

    // 1. Control.
    if (engine::Input::touchCount() > 0) {
        // At 0.02 s per step and 60 frames per second this is 1.2; at 30 frames 0.6 is raised to
        // 1. The value stays after the touch ends, because AddVelocity scales its impulse with it.
        num = std::max(1.0f, engine::Time::FixedDeltaTime() *
                                 static_cast<float>(engine::Screen::TargetFrameRate()));
        if (onGround) {
            const engine::Vec2 right = Flat(transform().Right());
            const engine::Vec2 up = Flat(transform().Up());
            // The second term pushes the car down along its own up axis, harder the faster it
            // goes: at speed 20 it subtracts 20 units of force in that direction.
            m_Rig->AddForce(right * (mf * num) - up * m_Rig->velocity().Length());
        } else {
            // Spin is cleared and the angle set directly, so while touched the car turns by
            // exactly zf × num degrees per step, whatever spin it left the ground with.
            m_Rig->SetAngularVelocity(0);
            m_Rig->SetRotation(m_Rig->rotation() + zf * num);
        }
    }

    // 2. Racing sample.
    if (GameMain::Ins && GameMain::Ins->CurrMode == GameMain::GameMode::Racing) {
        // fram starts at 0, so the first racing step is sampled, then steps 10, 20 and so on.
        if (fram % 10 == 0) {
            const engine::Vec3 p = transform().Position();
            Run().CarRecord.push_back({p.x, p.y, transform().EulerAngles().z});
        }
        ++fram;
    }

    // 3, 4. Limits.
    LimitVelocity();

    // 5. Falling out.
    const float y = m_Rig->position().y;
    if (y < kHeavyFallY) {
        if (engine::PhysicsWorld* world = engine::PhysicsWorld::Current()) {
            // Applies to the whole physics world and lasts until gravity is set again, as
            // CreatePlayer does.
            world->SetGravity({0, -5 * kGravity});
        }
    }
    if (y < kFallOutY) {
        // Die is also the car's own "GAMEOVER" handler; the direct call removes the car even when
        // it is no longer registered. Destruction waits for the end of the frame, so the rest of
        // this step can still use the body.
        EventManager::PostEvent(EventKey::INITROTATE);
        EventManager::PostEvent(EventKey::GAMEOVER);
        Die(nullptr);
    }

    // 6. Turn counting, only while nearly upside down in the air.
    if (!onGround) {
        const engine::Quat q = transform().Rotation();
        // For a turn about z, q.z is the sine of half the angle, so 0.99 means within about 16
        // degrees of upside down.
        if (q.z > 0.99f || q.z < -0.99f) {
            // The body's angle keeps growing past 360, and a turn counts from its upside-down
            // point: 170 gives 0, 185 gives 1, 545 gives 2. Clockwise turns give zero or less and
            // are never reported. The comparison with rotateNum reports each count once per
            // flight.
            const auto g = static_cast<std::int32_t>(std::trunc((m_Rig->rotation() + 180.0f) / 360.0f));
            if (g > rotateNum) {
                rotateNum = static_cast<std::int16_t>(g);
                EventMessageArgs args;
                args.AddOrReplaceMessage("num", rotateNum);
                EventManager::PostEvent(EventKey::ROTATE, &args);
            }
        }
    }
}

// When one axis is too fast the other is divided by the same factor, which keeps the direction.
// With a limit of 150, (450, 300) becomes (225, 150) after the y check and (150, 100) after the x
// check.
void PlayerCtrl::LimitVelocity() {
    const engine::Vec2 before = m_Rig->velocity();
    engine::Vec2 v = before;
    if (v.y > speedMax) {
        v = {v.x / (v.y / speedMax), speedMax};
    } else if (v.y < -speedMax) {
        v = {v.x / (v.y / -speedMax), -speedMax};
    }
    if (v.x > speedMax) {
        v = {speedMax, v.y / (v.x / speedMax)};
    } else if (v.x < -speedMax) {
        v = {-speedMax, v.y / (v.x / -speedMax)};
    }
    // The body is written only when a limit really applied.
    if (!(v == before)) {
        m_Rig->SetVelocity(v);
    }
    const float spin = m_Rig->angularVelocity();
    const float limit = static_cast<float>(rotateMax);
    const float clamped = std::clamp(spin, -limit, limit);
    if (clamped != spin) {
        m_Rig->SetAngularVelocity(clamped);
    }
}

void PlayerCtrl::OnCollisionEnter2D(const engine::Collision2D& collision) {
    (void)collision;
    if (!m_Rig || IsDestroying()) {
        return;
    }
    // Zero contacts before this one means the car was in the air: the flight is closed and its
    // turn count starts afresh. Further contacts while touching only shake the body.
    if (collNum == 0) {
        rotateNum = 0;
        EventManager::PostEvent(EventKey::ROTATE_ADD);
    }
    ++collNum;
    if (m_Body) {
        m_Body->BodyShake();
    }
    // Runs before any fold of the rotation, which happens when a contact ends, so ShowTip still
    // sees the full turns of the flight.
    if (collNum == 1) {
        ShowTip();
        JudgeTask();
    }
}

void PlayerCtrl::OnCollisionExit2D(const engine::Collision2D& collision) {
    (void)collision;
    if (!m_Rig || IsDestroying()) {
        return;
    }
    --collNum;
    const float rotation = m_Rig->rotation();
    // Drops whole turns already counted, e.g. 725 becomes 5, so that the next landing's tip does
    // not count them again.
    if (rotation >= 360.0f) {
        m_Rig->SetRotation(std::fmod(rotation, 360.0f));
    }
    // Only the end of the last contact is a take-off; losing one of several contacts leaves the
    // start of the flight alone.
    if (collNum == 0) {
        fly = m_Rig->position().x;
    }
}

void PlayerCtrl::ShowTip() {
    const GameSetting* gs = GameMain::Ins ? GameMain::Ins->GameSetting : nullptr;
    if (!gs || !m_Rig) {
        return;
    }
    // Whole turns only: 719.8 is cut to 719 and gives 1. Flight is signed, so moving backwards
    // never earns the distance tip.
    const std::int32_t turns = static_cast<std::int32_t>(std::trunc(m_Rig->rotation())) / 360;
    const float flight = m_Rig->position().x - fly;
    const bool manyTurns = turns >= gs->RotateTipNum;
    const bool farFlight = flight >= static_cast<float>(gs->FlyTipNum);
    if (!manyTurns && !farFlight) {
        return;
    }
    EventMessageArgs args;
    if (manyTurns && farFlight) {
        args.AddOrReplaceMessage("type", "r&f");
    } else if (manyTurns) {
        args.AddOrReplaceMessage("type", "r");
        args.AddOrReplaceMessage("num", turns);
    } else {
        args.AddOrReplaceMessage("type", "f");
    }
    EventManager::PostEvent(EventKey::SHOW_TIP, &args);
}

void PlayerCtrl::JudgeTask() {
    if (!m_Rig) {
        return;
    }
    const float flight = m_Rig->position().x - fly;
    // A flight of exactly 5 is not reported; 7.9 is sent as 7.
    if (flight > 5.0f && CurrentTaskIsFlight()) {
        EventMessageArgs args;
        args.AddOrReplaceMessage("num", static_cast<std::int32_t>(std::trunc(flight)));
        args.AddOrReplaceMessage("over", false);
        EventManager::PostEvent(EventKey::TASK, &args);
    }
}

// Does nothing when "Speed" is absent. A speed of 10 with a step factor of 1.2 gives an impulse of
// 12 along the car's right axis.
void PlayerCtrl::AddVelocity(EventMessageArgs* a) {
    const float* speed = a ? a->GetMessage<float>("Speed") : nullptr;
    if (!speed || !m_Rig) {
        return;
    }
    m_Rig->AddForce(Flat(transform().Right()) * (*speed * num), engine::ForceMode2D::Impulse);
}

void PlayerCtrl::SetVelocity(EventMessageArgs* a) {
    const engine::Vec2* speed = a ? a->GetMessage<engine::Vec2>("Speed") : nullptr;
    if (!speed || !m_Rig) {
        return;
    }
    // Replaces the velocity outright; the next FixedUpdate still cuts it to speedMax.
    m_Rig->SetVelocity(*speed);
}

void PlayerCtrl::Pass(EventMessageArgs* a) {
    (void)a;
    if (PPS) {
        PPS->SetActive(true);
    }
}

// Unregistering comes first, so nothing posted from here on reaches a car that is being removed.
// The time wall takes the car's last x.
void PlayerCtrl::Die(EventMessageArgs* a) {
    (void)a;
    Unregister();
    if (GameMain::Ins && GameMain::Ins->TimeWallCtrl) {
        GameMain::Ins->TimeWallCtrl->Init(transform().Position().x);
    }
    engine::Destroy(&gameObject());
}
