/*
 * Moves an obstacle of a map piece by giving its kinematic body a new position or angle in each
 * physics step. OnEnable records the start pose and works out the step sizes, FixedUpdate picks
 * the motion by `type`, and OnDisable restores the pose. Triggered motions wait for `isShow`,
 * which a collision with the player sets and the step methods clear when the goal is reached.
 * Swings and spins need no touch.
 */
#include "game/world/DynamicMapCtrl.h"

#include "game/base/EventManager.h"
#include "game/base/GameSetting.h"
#include "game/core/GameMain.h"
#include "game/world/MapCtrl.h"
#include "game/world/PropLook.h"

#include "engine/core/Clock.h"
#include "engine/core/Fields.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Transform.h"
#include "engine/physics/Collider2D.h"
#include "engine/physics/Collision2D.h"
#include "engine/physics/Rigidbody2D.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Texture.h"

#include <cmath>
#include <memory>

// `Rig` stays null in the copy until its own Awake finds its own body; a copied pointer would move
// the source's obstacle.
DynamicMapCtrl::DynamicMapCtrl(const DynamicMapCtrl& other)
    : engine::Component(other), type(other.type), Dir(other.Dir), MoveSpeed(other.MoveSpeed),
      RotateSpeed(other.RotateSpeed), Angle(other.Angle), WaitTime(other.WaitTime), Target(other.Target),
      Target1(other.Target1), IsSpeedUp(other.IsSpeedUp) {}

void DynamicMapCtrl::VisitFields(engine::FieldVisitor& v) {
    engine::Field(v, "type", type);
    engine::Field(v, "Dir", Dir);
    engine::Field(v, "MoveSpeed", MoveSpeed);
    engine::Field(v, "RotateSpeed", RotateSpeed);
    engine::Field(v, "Angle", Angle);
    engine::Field(v, "WaitTime", WaitTime);
    engine::Field(v, "Target", Target);
    engine::Field(v, "Target1", Target1);
    engine::Field(v, "IsSpeedUp", IsSpeedUp);
}

void DynamicMapCtrl::Awake() {
    Rig = GetComponent<engine::Rigidbody2D>();
    if (!Rig) {
        engine::Log::Error("DynamicMapCtrl on " + name() + " has no Rigidbody2D; it stays where it is");
    }
    if (gameObject().CompareTag(engine::GameObject::kUntagged) && GameMain::Ins && GameMain::Ins->Texture) {
        if (auto* mesh = GetComponent<engine::MeshRenderer>()) {
            // The controller keeps the texture for the life of the process; the material only borrows it.
            std::shared_ptr<engine::Texture> borrowed(std::shared_ptr<engine::Texture>(),
                                                      GameMain::Ins->Texture);
            // The pointer shares ownership with an empty shared_ptr, so releasing it never deletes
            // the texture.
            mesh->material().SetTexture(engine::Material::kMainTex, std::move(borrowed));
        }
    }
    if (!PropLook::HasLook(gameObject())) {
        PropLook::DressObstacle(gameObject());
    }
}

// Everything a run changes is reset here, because a pooled obstacle is enabled again with its old
// values. A dropped one is still dynamic and has to become kinematic again.
void DynamicMapCtrl::OnEnable() {
    t = timer = rotate = 0;
    moveDirection = true;
    isShow = false;
    if (Rig) {
        Rig->SetIsKinematic(true);
    }
    startPosition = transform().LocalPosition();
    startRotation = transform().LocalEulerAngles();
    const engine::Vec2 parent = ParentPosition();
    // Only the parent's position is added, not its rotation or scale: a parent at (100, 0) and
    // Target (5, 2) give (105, 2).
    worldTarget = Target + parent;
    worldTarget1 = Target1 + parent;

    const float fdt = engine::Time::FixedDeltaTime();
    const float bodyAngle = Rig ? Rig->rotation() : LocalAngle();
    switch (type) {
    case State::EMove:
        // A fixed share of the whole path: 10 units at MoveSpeed 0.5 and a 0.02 s step give 0.1
        // per step, so the slide takes 1 / MoveSpeed = 2 s.
        deltaMove = (worldTarget - BodyPosition()) * MoveSpeed * fdt;
        break;
    case State::ERotate:
        // A size without sign; `Dir` decides later whether it is added or subtracted. 30 degrees
        // at RotateSpeed 0.5 and 0.02 s give 0.3 per step.
        rotate = std::fabs(Angle - bodyAngle) * RotateSpeed * fdt;
        break;
    case State::PingPong:
        // Points from Target1 to Target. The parent's position would cancel out, so the relative
        // targets are enough.
        deltaMove = (Target - Target1) * MoveSpeed * fdt;
        break;
    case State::EMoveAndRotate:
        deltaMove = (worldTarget - BodyPosition()) * MoveSpeed * fdt;
        rotate = std::fabs(Angle - bodyAngle) * RotateSpeed * fdt;
        break;
    default:
        break;
    }
    PropLook::Retint(gameObject());
}

void DynamicMapCtrl::Start() {
    const engine::Vec2 parent = ParentPosition();
    worldTarget = Target + parent;
}

void DynamicMapCtrl::OnDisable() {
    transform().SetLocalPosition(startPosition);
    transform().SetLocalEulerAngles(startRotation);
}

// Triggered types return inside the first branch; what follows handles the motions that run
// unprompted.
void DynamicMapCtrl::FixedUpdate() {
    if (!Rig) {
        return;
    }
    const float fdt = engine::Time::FixedDeltaTime();
    if (IsTriggered()) {
        if (!isShow) {
            return;
        }
        // `t` grows only while `isShow` is set and goes back to 0 only in OnEnable, so a later
        // touch in the same run does not wait again.
        t += fdt;
        if (t < WaitTime) {
            return;
        }
        switch (type) {
        case State::EMove:
            MoveStep();
            break;
        case State::ERotate:
            RotateStep();
            break;
        case State::EDrop:
            // Stays dynamic until the obstacle is armed again.
            Rig->SetIsKinematic(false);
            break;
        case State::EMoveAndRotate:
            MoveAndRotateStep();
            break;
        default:
            break;
        }
        return;
    }
    if (type == State::PingPong) {
        SwingStep(moveDirection ? worldTarget : worldTarget1);
    } else if (type == State::Rotate) {
        // RotateSpeed 90 at a 0.02 s step turns 1.8 degrees.
        const float step = RotateSpeed * fdt;
        Rig->MoveRotation(Rig->rotation() + (Dir == RotateDirection::Positive ? step : -step));
    }
}

void DynamicMapCtrl::OnCollisionEnter2D(const engine::Collision2D& collision) {
    const engine::Collider2D& other = collision.collider();
    if (other.CompareTag("Player")) {
        // Stays false for swings and spins, which do not depend on it.
        isShow = IsTriggered();
        if (GameMain::Ins && GameMain::Ins->CurrMode == GameMain::GameMode::Endless) {
            // Streams as a touch of the piece would, so ten pieces lie beyond it.
            const engine::Transform* parent = transform().Parent();
            // Only the direct parent is searched; without a MapCtrl there, nothing is streamed.
            if (const MapCtrl* piece = parent ? parent->gameObject().GetComponent<MapCtrl>() : nullptr) {
                MapCtrl::GoNext(piece->MyInt - MapCtrl::Run().CurrInt + 10);
            }
        }
    } else if (other.CompareTag("Die") && gameObject().CompareTag("Map")) {
        EventManager::PostEvent(EventKey::INITROTATE);
        EventManager::PostEvent(EventKey::GAMEOVER);
    }
}

bool DynamicMapCtrl::IsTriggered() const {
    return type == State::EMove || type == State::ERotate || type == State::EDrop ||
           type == State::EMoveAndRotate;
}

engine::Vec2 DynamicMapCtrl::ParentPosition() const {
    const engine::Transform* parent = transform().Parent();
    return parent ? parent->Position().xy() : engine::Vec2{};
}

engine::Vec2 DynamicMapCtrl::BodyPosition() const {
    return transform().Position().xy();
}

float DynamicMapCtrl::LocalAngle() const {
    return transform().LocalEulerAngles().z;
}

float DynamicMapCtrl::Ease(float seconds) {
    if (GameMain::Ins && GameMain::Ins->GameSetting) {
        return GameMain::Ins->GameSetting->RotateMode.Evaluate(seconds);
    }
    return 1.0f;
}

// Compares directions, not distances: the cosine between the way to the target and the step must
// exceed 0.1. With the target at x 10 and a step of 0.1, a body at 9.95 still moves to 10.05;
// there the cosine is -1 and the slide ends.
bool DynamicMapCtrl::TargetAhead() const {
    const engine::Vec2 toTarget = (worldTarget - BodyPosition()).Normalized();
    return engine::Vec2::Dot(toTarget, deltaMove.Normalized()) > distance;
}

void DynamicMapCtrl::MoveStep() {
    if (IsSpeedUp) {
        timer += engine::Time::FixedDeltaTime();
        // Eased steps take a share of the remaining path and leave out the step time: 10 units
        // left, MoveSpeed 0.1 and ease 0.5 move 0.5 in this step.
        deltaMove = (worldTarget - BodyPosition()) * MoveSpeed * Ease(timer);
    }
    if (TargetAhead()) {
        Rig->MovePosition(BodyPosition() + deltaMove);
    } else {
        isShow = false;
    }
}

void DynamicMapCtrl::RotateStep() {
    if (IsSpeedUp) {
        timer += engine::Time::FixedDeltaTime();
        // Unlike the eased slide, this uses the whole turn from the start pose, not what is left
        // of it.
        rotate = std::fabs(Angle - startRotation.z) * RotateSpeed * Ease(timer);
    }
    if (Dir == RotateDirection::Reverse) {
        // Turns down until the angle is at least 0.1 below the goal: for Angle 10 it goes on at 40
        // and stops at 9.8.
        if (distance > Angle - LocalAngle()) {
            Rig->MoveRotation(Rig->rotation() - rotate);
        } else {
            isShow = false;
        }
    } else if (distance < Angle - Rig->rotation()) {
        // Turns up while more than 0.1 degrees remain: for Angle 30 it stops at 29.95.
        Rig->MoveRotation(Rig->rotation() + rotate);
    } else {
        isShow = false;
    }
}

void DynamicMapCtrl::MoveAndRotateStep() {
    if (IsSpeedUp) {
        timer += engine::Time::FixedDeltaTime();
        // One sample drives both parts, and the timer advances once per step, so slide and tilt
        // stay on the same point of the curve.
        const float ease = Ease(timer);
        deltaMove = (worldTarget - BodyPosition()) * MoveSpeed * ease;
        rotate = std::fabs(Angle - startRotation.z) * RotateSpeed * ease;
    }
    bool moved = false;
    if (TargetAhead()) {
        Rig->MovePosition(BodyPosition() + deltaMove);
        moved = true;
    }
    if (Dir == RotateDirection::Reverse) {
        if (distance > Angle - LocalAngle()) {
            Rig->MoveRotation(Rig->rotation() - rotate);
        } else {
            // A finished tilt ends the motion only if the slide did not move in this step either.
            // While the tilt still turns, `isShow` is left set, so whichever part takes longer can
            // finish.
            isShow = moved;
        }
    } else if (distance < Angle - LocalAngle()) {
        Rig->MoveRotation(Rig->rotation() + rotate);
    } else {
        isShow = moved;
    }
}

// `p` is the end being approached. The test looks at `next`, the place just commanded: with p at x
// 5, heading +x and next at 5.05, the way to p points backwards, the dot product is 1 and the
// heading flips. The following step then gets the other end from FixedUpdate.
void DynamicMapCtrl::SwingStep(engine::Vec2 p) {
    const engine::Vec2 heading = deltaMove.Normalized();
    if (moveDirection) {
        const engine::Vec2 next = BodyPosition() + deltaMove;
        Rig->MovePosition(next);
        if (engine::Vec2::Dot((p - next).Normalized(), -heading) > distance) {
            moveDirection = false;
        }
    } else {
        // `deltaMove` keeps its direction towards Target for the whole swing, so the way back
        // subtracts it and the test's sign is reversed.
        const engine::Vec2 next = BodyPosition() - deltaMove;
        Rig->MovePosition(next);
        if (engine::Vec2::Dot((p - next).Normalized(), heading) > distance) {
            moveDirection = true;
        }
    }
}
