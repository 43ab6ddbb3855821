#include "game/world/RotateAdd.h"

#include "game/core/EventManager.h"
#include "game/core/EventMessageArgs.h"
#include "game/core/GameMain.h"
#include "game/data/TaskCtrl.h"
#include "game/world/StarCtrl.h"

#include "engine/core/Fields.h"
#include "engine/core/StringFormat.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"

#include <string>

namespace {

float Distance(engine::Vec3 a, engine::Vec3 b) {
    return (a - b).Length();
}

} // namespace

RotateAdd::RotateAdd(const RotateAdd& other)
    : engine::Component(other), Add1(other.Add1), Add2(other.Add2), Text1(other.Text1), Text2(other.Text2),
      Target(other.Target), T0(other.T0), T1(other.T1), T2(other.T2), gameMain(other.gameMain) {}

void RotateAdd::VisitFields(engine::FieldVisitor& v) {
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

void RotateAdd::Start() {
    EventManager::RegisterEvent("ROTATE", this, &RotateAdd::RotateTip);
    EventManager::RegisterEvent("ROTATE_ADD", this, &RotateAdd::AddRotateGrade);
    EventManager::RegisterEvent("INITROTATE", this, &RotateAdd::Init);
    m_registered = true;
    if (Text1 && Target) {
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

void RotateAdd::OnDestroy() {
    if (m_registered) {
        EventManager::UnRegisterEvent("ROTATE", this, &RotateAdd::RotateTip);
        EventManager::UnRegisterEvent("ROTATE_ADD", this, &RotateAdd::AddRotateGrade);
        EventManager::UnRegisterEvent("INITROTATE", this, &RotateAdd::Init);
        m_registered = false;
    }
    // The pulses may outlive this component; their callbacks must not reach it afterwards.
    for (StarCtrl* star : {T0.Get(), T1.Get(), T2.Get()}) {
        if (star) {
            star->Act = nullptr;
        }
    }
}

void RotateAdd::Init(EventMessageArgs*) {
    allGrade = currRote = currGrad = 0;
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

void RotateAdd::RotateTip(EventMessageArgs* a) {
    const std::int16_t* num = a ? a->GetMessage<std::int16_t>("num") : nullptr;
    if (!num || *num == 0) {
        return;
    }
    const std::int16_t n = *num;
    if (n == 1) {
        Init();
        if (Add1) {
            Add1->SetText("+1");
        }
        if (T1) {
            T1->isEat = true;
        }
        allGrade = 1;
    } else {
        if (Add2) {
            Add2->SetText(engine::Format("+{0}", n));
        }
        if (T2) {
            T2->isEat = true;
        }
        currGrad = n;
        allGrade = static_cast<std::int16_t>(allGrade + n);
    }
    currRote = n;
}

void RotateAdd::AddRotateGrade(EventMessageArgs*) {
    if (currRote == 0) {
        return;
    }
    luo = true;
    IsStat = false;
    JudgeRotateTask();
}

void RotateAdd::JudgeRotateTask() {
    switch (TaskCtrl::CurrTask.TaskType) {
    case TaskType::Rotate:
    case TaskType::Con_Rotate:
    case TaskType::Add_Rotate:
    case TaskType::Rng_Rotate:
        break;
    default:
        return;
    }
    EventMessageArgs args;
    args.AddOrReplaceMessage("num", static_cast<std::int32_t>(currRote));
    args.AddOrReplaceMessage("over", false);
    EventManager::PostEvent("TASK", &args);
}

void RotateAdd::Update() {
    if (!Text1 || !Target) {
        return;
    }
    // The banking flight owns the label: a drift that a late pulse restarted must not reach the
    // target first and drop the turns that are being banked.
    if (IsStat && !luo) {
        if (Distance(Text1->LocalPosition(), Target->LocalPosition()) > kDriftArrive) {
            Text1->SetLocalPosition(Text1->LocalPosition() + Speed1);
        } else {
            Init();
        }
    }
    if (luo) {
        if (Distance(Text1->LocalPosition(), Target->LocalPosition()) > kBankArrive) {
            Text1->SetLocalPosition(Text1->LocalPosition() + Speed1 * kBankSpeed);
        } else {
            if (GameMain* game = Game()) {
                game->RotateGrade += allGrade;
            }
            if (T0) {
                T0->isEat = true;
            }
            Init();
        }
    }
    if (go && Text2) {
        const engine::Vec3 from = Text2->LocalPosition(), to = Text1->LocalPosition();
        if (Distance(from, to) > kMergeArrive) {
            Text2->SetLocalPosition(from + (to - from) * kMergeShare);
        } else {
            if (Add1) {
                Add1->SetText(engine::Format("+{0}", allGrade));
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

GameMain* RotateAdd::Game() const {
    return gameMain ? gameMain.Get() : GameMain::Ins;
}
