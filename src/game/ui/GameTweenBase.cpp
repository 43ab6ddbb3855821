/*
 * Runs one tween through its life, from enabling to completion or kill. Enabling builds it through
 * the derived InitTweener, applies the authored settings and fires onStart, which also carries the
 * start state. `anim` is the shared state: while it is empty, Play builds a new tween, otherwise
 * Play reuses the present one.
 */
#include "game/ui/GameTweenBase.h"

#include "engine/core/Fields.h"
#include "engine/core/GameObject.h"

GameTweenBase::GameTweenBase(const GameTweenBase& other)
    : Component(other), time(other.time), delay(other.delay), playOnAwake(other.playOnAwake),
      loop(other.loop), loopCount(other.loopCount), loopType(other.loopType), space(other.space),
      itsLocation(other.itsLocation), startValue(other.startValue), endValue(other.endValue),
      curveType(other.curveType), tweenCurve(other.tweenCurve), animCurve(other.animCurve),
      onStart(other.onStart), onUpdate(other.onUpdate), onComplete(other.onComplete) {}

void GameTweenBase::SetTweener() {
    InitTweener();
    if (!anim) {
        return;
    }
    if (delay != 0) {
        anim.SetDelay(delay);
    }
    switch (curveType) {
    case CurveType::TweenCurve:
        anim.SetEase(tweenCurve);
        break;
    case CurveType::AnimationCurve:
        anim.SetEase(animCurve);
        break;
    default:
        break;
    }
    if (loop) {
        // Endless looping is stored as -1, so a rebuilt tween finds -1 here and passes it on
        // unchanged.
        if (loopCount == 0) {
            loopCount = -1;
        }
        anim.SetLoops(loopCount, loopType);
    }
    // The callbacks below reach this component: the tween must not outlive it.
    anim.SetLink(this);
    onStart.Invoke();
    if (!anim) {
        return; // a listener stopped it
    }
    // The completion callback compares against this handle, so it clears `anim` only if no other
    // tween has taken its place meanwhile.
    engine::tween::Tween made = anim;
    anim.OnUpdate([this] { onUpdate.Invoke(); });
    anim.OnComplete([this, made] {
        // Forgotten before the listeners run, so a listener's Play builds a new tween.
        if (anim == made) {
            anim = {};
        }
        onComplete.Invoke();
    });
}

void GameTweenBase::SetStartState(std::function<void()> apply) {
    // Each rebuild comes through here again; without the removal, start-state listeners would pile
    // up on onStart.
    onStart.RemoveListener(m_startStateListener);
    m_startStateListener = onStart.AddListener(std::move(apply));
}

void GameTweenBase::OnEnable() {
    // Built even when playOnAwake is off, so onStart fires now and again at the later Play.
    SetTweener();
    if (anim && !playOnAwake) {
        anim.Pause();
    }
}

void GameTweenBase::OnDisable() {
    if (anim) {
        anim.Kill();
    }
}

void GameTweenBase::Play() {
    // A completed or killed tween no longer exists: it is built anew.
    if (anim) {
        onStart.Invoke();
    } else {
        SetTweener();
    }
    // Checked again because an onStart listener may have stopped the tween, or InitTweener may
    // have made none.
    if (anim) {
        anim.PlayForward();
    }
}

void GameTweenBase::Stop() {
    if (anim && anim.IsPlaying()) {
        anim.Kill();
    }
}

void GameTweenBase::VisitFields(engine::FieldVisitor& v) {
    using engine::Field;
    Field(v, "time", time);
    Field(v, "delay", delay);
    Field(v, "playOnAwake", playOnAwake);
    Field(v, "loop", loop);
    Field(v, "loopCount", loopCount);
    Field(v, "loopType", loopType);
    Field(v, "space", space);
    Field(v, "itsLocation", itsLocation);
    Field(v, "startValue", startValue);
    Field(v, "endValue", endValue);
    Field(v, "curveType", curveType);
    Field(v, "tweenCurve", tweenCurve);
    Field(v, "animCurve", animCurve);
    Field(v, "onStart", onStart);
    Field(v, "onUpdate", onUpdate);
    Field(v, "onComplete", onComplete);
}
