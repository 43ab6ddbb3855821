#pragma once

#include "engine/core/AnimationCurve.h"
#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/tween/Ease.h"
#include "engine/tween/EventList.h"
#include "engine/tween/Tween.h"

#include <cstdint>
#include <functional>

namespace engine {
class FieldVisitor;
}

/// Base of the authored tween components (DoMove, DoRotation, DoScale): the delay, easing,
/// looping and event settings of one tween that a kind makes in InitTweener. The tween is set up
/// when the component is enabled, plays at once unless `playOnAwake` is off, and is killed when
/// the component is disabled or destroyed. Needs the scene's engine::tween::TweenManager.
class GameTweenBase : public engine::Component {
    ENGINE_COMPONENT(GameTweenBase)

public:
    enum class Space : std::int32_t { World = 0, Local = 1 };
    enum class CurveType : std::int32_t { None = 0, TweenCurve = 1, AnimationCurve = 2 };

    GameTweenBase() = default;
    /// Copies the authored fields; the tween and runtime listeners stay with the original.
    GameTweenBase(const GameTweenBase& other);

    float time = 0;             ///< duration, seconds
    float delay = 0;            ///< start delay, seconds; 0 = none
    bool playOnAwake = true;    ///< run as soon as the component is enabled
    bool loop = false;          ///< repeat
    std::int32_t loopCount = 1; ///< repetitions; 0 = endless, stored back as -1 at set-up
    engine::tween::LoopType loopType = engine::tween::LoopType::Restart;
    Space space = Space::Local; ///< coordinate space
    bool itsLocation = true;    ///< true: start from the current state; false: from startValue
    engine::Vec3 startValue{};  ///< start state when itsLocation is false
    engine::Vec3 endValue{};    ///< target state
    CurveType curveType = CurveType::None;
    engine::tween::Ease tweenCurve = engine::tween::Ease::Unset; ///< easing for CurveType::TweenCurve
    engine::AnimationCurve animCurve;                            ///< easing for CurveType::AnimationCurve
    engine::tween::Tween anim;    ///< the tween made by the kind; empty when there is none
    engine::EventList onStart;    ///< when the tween is set up or played
    engine::EventList onUpdate;   ///< on every update of the tween
    engine::EventList onComplete; ///< when the tween completes (it is forgotten first)

    /// Plays the tween forward, setting it up first when there is none (onStart fires either way).
    void Play();
    /// Kills the tween when it is playing.
    void Stop();

    /// Every authored field above but `anim` (the event lists as records).
    void VisitFields(engine::FieldVisitor& visitor) override;

protected:
    /// Makes `anim`; the base makes nothing.
    virtual void InitTweener() {}

    void OnEnable() override;
    void OnDisable() override;

    /// For the kinds: `apply` becomes the onStart listener that puts the element into its start
    /// state, replacing the one of an earlier set-up.
    void SetStartState(std::function<void()> apply);

private:
    void SetTweener();

    engine::EventList::ListenerId m_startStateListener = 0;
};
