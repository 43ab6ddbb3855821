/*
 * Moves two screen labels frame by frame, steered by three flags. Start registers the event
 * handlers, measures the drift and gives T1 and T2 the callbacks that raise IsStat and go; Update
 * then handles drift, banking flight and merge in that order. BankOnLanding swaps the drift for
 * the flight, and Init returns everything to rest, on an event or on arrival. Init relies on the
 * StartPos that Start measures.
 */
#include "game/world/FlipLabels.h"

#include "game/base/EventManager.h"
#include "game/base/EventMessageArgs.h"
#include "game/core/GameMain.h"
#include "game/world/StarCtrl.h"

#include "engine/core/Fields.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"

namespace {

float Distance(engine::Vec3 a, engine::Vec3 b) {
    return (a - b).Length();
}

} // namespace

// The flags, StartPos, Speed1 and m_registered keep their defaults, so a copy registers and
// measures for itself in its own Start.
FlipLabels::FlipLabels(const FlipLabels& other)
    : engine::Component(other), Add1(other.Add1), Add2(other.Add2), Text1(other.Text1), Text2(other.Text2),
      Target(other.Target), T0(other.T0), T1(other.T1), T2(other.T2), gameMain(other.gameMain),
      m_bankSpeed(other.m_bankSpeed), m_bankArrive(other.m_bankArrive) {}

void FlipLabels::VisitFields(engine::FieldVisitor& v) {
    engine::Field(v, "Add1", Add1);
    engine::Field(v, "Add2", Add2);
    engine::Field(v, "Text1", Text1);
    engine::Field(v, "Text2", Text2);
    engine::Field(v, "Target", Target);
    engine::Field(v, "T0", T0);
    engine::Field(v, "T1", T1);
    engine::Field(v, "T2", T2);
    engine::Field(v, "gameMain", gameMain);
}

void FlipLabels::Start() {
    EventManager::RegisterEvent(EventKey::ROTATE, this, &FlipLabels::RotateTip);
    EventManager::RegisterEvent(EventKey::ROTATE_ADD, this, &FlipLabels::AddRotateGrade);
    EventManager::RegisterEvent(EventKey::INITROTATE, this, &FlipLabels::Init);
    m_registered = true;
    if (Text1 && Target) {
        // One step is 1/500 of the way: a target 1000 units off gives 2 units per frame, and the
        // drift comes within 10 units after about 495 frames. This must precede Init() below,
        // which moves both labels to StartPos.
        Speed1 = (Target->LocalPosition() - Text1->LocalPosition()) / kDriftSteps;
        StartPos = Text1->LocalPosition();
    }
    if (T0) {
        T0->Act = [] {};
    }
    if (T1) {
        T1->Act = [this] { IsStat = true; };
    }
    if (T2) {
        T2->Act = [this] { go = true; };
    }
    Init();
}

void FlipLabels::OnDestroy() {
    if (m_registered) {
        EventManager::UnRegisterEvent(EventKey::ROTATE, this, &FlipLabels::RotateTip);
        EventManager::UnRegisterEvent(EventKey::ROTATE_ADD, this, &FlipLabels::AddRotateGrade);
        EventManager::UnRegisterEvent(EventKey::INITROTATE, this, &FlipLabels::Init);
        m_registered = false;
    }
    // The pulses may outlive this component; their callbacks must not reach it afterwards.
    for (StarCtrl* star : {T0.Get(), T1.Get(), T2.Get()}) {
        if (star) {
            star->Act = nullptr;
        }
    }
}

void FlipLabels::Init(EventMessageArgs*) {
    ClearScore();
    IsStat = go = luo = false;
    if (Add1) {
        Add1->SetText("");
    }
    if (Add2) {
        Add2->SetText("");
    }
    if (Text1) {
        Text1->SetLocalPosition(StartPos);
    }
    if (Text2) {
        Text2->SetLocalPosition(StartPos);
    }
    for (StarCtrl* star : {T0.Get(), T1.Get(), T2.Get()}) {
        if (star) {
            star->Close();
        }
    }
}

void FlipLabels::Update() {
    if (!Text1 || !Target) {
        return;
    }
    // The banking flight owns the label: a drift that a late pulse restarted must not reach the
    // target first and clear it halfway.
    if (IsStat && !luo) {
        if (Distance(Text1->LocalPosition(), Target->LocalPosition()) > kDriftArrive) {
            Text1->SetLocalPosition(Text1->LocalPosition() + Speed1);
        } else {
            Init();
        }
    }
    if (luo) {
        if (Distance(Text1->LocalPosition(), Target->LocalPosition()) > m_bankArrive) {
            // Scales the drift step, keeping its direction. A step longer than twice m_bankArrive
            // could jump across the arrival zone, and the flight would not end.
            Text1->SetLocalPosition(Text1->LocalPosition() + Speed1 * m_bankSpeed);
        } else {
            if (T0) {
                T0->isEat = true;
            }
            Init();
        }
    }
    if (go && Text2) {
        // Text1 may have moved just above, so the merge chases its current position. If it stood
        // still 100 units away, the gap would shrink to 85, then 72.25, and fall below 15 after 12
        // moves.
        const engine::Vec3 from = Text2->LocalPosition(), to = Text1->LocalPosition();
        if (Distance(from, to) > kMergeArrive) {
            Text2->SetLocalPosition(from + (to - from) * kMergeShare);
        } else {
            if (Add1) {
                Add1->SetText(TotalText());
            }
            go = false;
            if (Add2) {
                Add2->SetText("");
            }
            if (T1) {
                T1->isEat = true;
            }
            Text2->SetLocalPosition(StartPos);
        }
    }
}

void FlipLabels::BankOnLanding() {
    // Bank() and TotalText() must come before ClearScore(), which forgets the unbanked value.
    Bank();
    // The label pictures what was banked: the whole total, the latest turn merged in.
    if (Add1) {
        Add1->SetText(TotalText());
    }
    if (Add2) {
        Add2->SetText("");
    }
    if (Text2) {
        Text2->SetLocalPosition(StartPos);
    }
    // Cancels a merge under way; its end would write TotalText() over the banked total after the
    // score is cleared.
    go = false;
    ClearScore();
    luo = true;
    IsStat = false;
}

GameMain* FlipLabels::Game() const {
    return gameMain ? gameMain.Get() : GameMain::Ins;
}
