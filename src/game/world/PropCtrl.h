#pragma once

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Object.h"
#include "engine/core/Routine.h"

#include <cstdint>
#include <string>

namespace engine {
class Collider2D;
class FieldVisitor;
class ParticleBurst;
} // namespace engine

/// A prop of a map piece: a trigger area that acts in every physics step in which a collider
/// tagged "Player" stays inside it (any other collider is ignored). `Type` picks the act: a speed
/// boost, the finish line, a tip, a star, extra countdown time, a deadly area, a key, a tutorial
/// step or a fixed velocity. Almost everything is reported as a bus event; the listeners decide
/// the consequences. One-shot kinds fire once per activation. A prop that comes without a drawing
/// of its own gets the standard neon look of its kind (and a pickup burst for stars and keys).
class PropCtrl : public engine::Component {
    ENGINE_COMPONENT(PropCtrl)

public:
    enum class PropType : std::int32_t {
        None = 0,
        SpeedUp = 1,
        Pass = 2,
        Tip = 3,
        Star = 4,
        AddTime = 5,
        Die = 6,
        AddKey = 7,
        Teaching = 8,
        SetVelocity = 9,
    };

    /// The layer of the car part that can pass the finish line.
    static constexpr int kPassLayer = 12;
    /// Seconds between the pickup of a star or a key and the prop's hiding.
    static constexpr float kStarHideDelay = 0.25f;
    static constexpr float kKeyHideDelay = 0.5f;

    PropCtrl() = default;
    /// A copy takes the authored fields only.
    PropCtrl(const PropCtrl& other);

    PropType Type = PropType::None;
    float Num0 = 0;    ///< impulse of a SpeedUp; seconds of an AddTime
    engine::Vec3 Num1; ///< the velocity (x, y) of a SetVelocity, units per second
    std::string TipContent;
    engine::Ref<engine::ParticleBurst> Star; ///< played by Star and AddKey props; may be empty
    bool isTrigger = false;                  ///< a one-shot kind has fired

    /// Arms the prop again: `isTrigger` = false. Called by the level and racing map reset.
    void Init();

    /// Lists Type, Num0, Num1, TipContent and Star.
    void VisitFields(engine::FieldVisitor& v) override;

protected:
    /// Dresses an undrawn prop.
    void Awake() override;
    /// Activation re-arms the prop.
    void OnEnable() override;
    void OnTriggerStay2D(engine::Collider2D& other) override;

private:
    /// Deactivates the prop after `seconds` of game time (never while the time scale is 0).
    engine::Routine HideLater(float seconds);
    void PlayStar();
};
