/*
 * Turns the car's overlap with a prop's trigger into the effect chosen by Type, mostly by posting
 * a bus event that other components act on. The overlap callback repeats while the car stays
 * inside, so the one-time kinds use isTrigger to act once per activation, and the others act on
 * every call. OnEnable clears that flag, which makes a prop usable again whenever its object is
 * reactivated. Stars and keys play a burst and are hidden by a delayed routine.
 */
#include "game/world/PropCtrl.h"

#include "game/base/EventManager.h"
#include "game/base/EventMessageArgs.h"
#include "game/core/GameMain.h"
#include "game/data/SeveCtrl.h"
#include "game/world/PropLook.h"

#include "engine/core/Fields.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/physics/Collider2D.h"
#include "engine/render/ParticleBurst.h"

#include <cstdint>

// isTrigger is not copied; OnEnable clears it before the copy is used.
PropCtrl::PropCtrl(const PropCtrl& other)
    : engine::Component(other), Type(other.Type), Num0(other.Num0), Num1(other.Num1),
      TipContent(other.TipContent), Star(other.Star) {}

void PropCtrl::VisitFields(engine::FieldVisitor& v) {
    engine::Field(v, "Type", Type);
    engine::Field(v, "Num0", Num0);
    engine::Field(v, "Num1", Num1);
    engine::Field(v, "TipContent", TipContent);
    engine::Field(v, "Star", Star);
}

void PropCtrl::Init() {
    isTrigger = false;
}

// A look that is already there is kept; only a bare prop is dressed.
void PropCtrl::Awake() {
    if (!PropLook::HasLook(gameObject())) {
        PropLook::DressProp(*this);
    }
}

void PropCtrl::OnEnable() {
    Init();
}

void PropCtrl::OnTriggerStay2D(engine::Collider2D& other) {
    if (!other.CompareTag("Player")) {
        return;
    }
    switch (Type) {
    case PropType::None:
        engine::Log::Warning("请选择道具类型");
        break;
    // Unguarded, so the boost adds up: three calls during one overlap post three impulses.
    case PropType::SpeedUp: {
        EventMessageArgs args;
        args.AddOrReplaceMessage("Speed", Num0);
        EventManager::PostEvent(EventKey::SPEED_UP, &args);
        break;
    }
    case PropType::Pass:
        // Other colliders of the car are tagged "Player" too, but only one on kPassLayer may
        // finish the run.
        if (other.gameObject().layer() == kPassLayer && !isTrigger) {
            EventManager::PostEvent(EventKey::INITROTATE);
            EventManager::PostEvent(EventKey::SUCCESS);
            isTrigger = true;
        }
        break;
    case PropType::Tip: {
        EventMessageArgs args;
        args.AddOrReplaceMessage("type", std::string("prop"));
        // For the "prop" tip "num" carries the text itself, whereas the car's "r" tip puts a turn
        // count there.
        args.AddOrReplaceMessage("num", TipContent);
        EventManager::PostEvent(EventKey::SHOW_TIP, &args);
        break;
    }
    case PropType::Star:
        if (!isTrigger) {
            // Fired before the listeners run, so a second collider of the car in the same step
            // (or a listener that comes back here) finds the star taken.
            isTrigger = true;
            EventManager::PostEvent(EventKey::LIGHTSTAR);
            PlayStar();
            if (GameMain::Ins) {
                GameMain::Ins->PlaySoundByName("TZGQCX");
            }
            // The object stays active meanwhile, since the routine and the burst belong to it.
            StartRoutine(HideLater(kStarHideDelay));
        }
        break;
    case PropType::AddTime:
        if (!isTrigger) {
            // Taken and hidden before the event goes out, so a listener already finds the prop
            // gone.
            isTrigger = true;
            gameObject().SetActive(false);
            EventMessageArgs args;
            args.AddOrReplaceMessage("time", Num0);
            args.AddOrReplaceMessage("type", std::int32_t{0});
            EventManager::PostEvent(EventKey::ADDTIME, &args);
        }
        break;
    case PropType::Die:
        EventManager::PostEvent(EventKey::INITROTATE);
        EventManager::PostEvent(EventKey::GAMEOVER);
        break;
    case PropType::AddKey:
        if (!isTrigger) {
            isTrigger = true;
            // The flag above matters here: without it the saved key count would rise on every call
            // of the overlap.
            SeveCtrl::SeveInfo(GameInfo::TheKey, SeveCtrl::PlayerInfo()[GameInfo::TheKey] + 1);
            PlayStar();
            StartRoutine(HideLater(kKeyHideDelay));
        }
        break;
    case PropType::Teaching:
        EventManager::PostEvent(EventKey::TEACHING);
        // Deactivation takes the place of the flag for this kind.
        gameObject().SetActive(false);
        break;
    case PropType::SetVelocity:
        if (!isTrigger) {
            isTrigger = true;
            EventMessageArgs args;
            // Num1 loses its z because PlayerCtrl::SetVelocity looks the message up as a Vec2.
            args.AddOrReplaceMessage("Speed", engine::Vec2{Num1.x, Num1.y});
            EventManager::PostEvent(EventKey::SPEED, &args);
        }
        break;
    default:
        engine::Log::Warning("尚未开发相关逻辑代码");
        break;
    }
}

// The burst is optional; a prop without one is still collected.
void PropCtrl::PlayStar() {
    if (engine::ParticleBurst* burst = Star.Get()) {
        burst->Play();
    }
}

engine::Routine PropCtrl::HideLater(float seconds) {
    co_await engine::WaitForSeconds(seconds);
    gameObject().SetActive(false);
}
