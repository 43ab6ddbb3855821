/*
 * Scores the turns of a flight and adds them to the game's turn points at landing. RotateTip
 * builds up allGrade and the turn count while the car is in the air; AddRotateGrade then reports
 * the count to the task system and starts the banking. A landing with no pending turns does
 * nothing.
 */
#include "game/world/RotateAdd.h"

#include "game/base/EventManager.h"
#include "game/base/EventMessageArgs.h"
#include "game/core/GameMain.h"
#include "game/data/TaskCtrl.h"
#include "game/world/StarCtrl.h"

#include "engine/core/StringFormat.h"
#include "engine/ui/Text.h"

void RotateAdd::ClearScore() {
    allGrade = currRote = currGrad = 0;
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
        // Each turn adds its own number: three turns give 1, then 1 + 2 = 3, then 3 + 3 = 6.
        allGrade = static_cast<std::int16_t>(allGrade + n);
    }
    currRote = n;
}

void RotateAdd::AddRotateGrade(EventMessageArgs*) {
    if (currRote == 0) {
        return;
    }
    // The task report reads currRote, so it must come before the banking, after which the turns no
    // longer count as pending.
    JudgeRotateTask();
    BankOnLanding();
}

void RotateAdd::JudgeRotateTask() {
    switch (TaskCtrl::Run().CurrTask.TaskType) {
    case TaskType::Rotate:
    case TaskType::Con_Rotate:
    case TaskType::Add_Rotate:
    case TaskType::Rng_Rotate:
        break;
    default:
        return;
    }
    // The task receives the number of turns, not the points: a flight of three turns reports 3
    // while 6 points are banked.
    EventMessageArgs args;
    args.AddOrReplaceMessage("num", static_cast<std::int32_t>(currRote));
    args.AddOrReplaceMessage("over", false);
    EventManager::PostEvent(EventKey::TASK, &args);
}

void RotateAdd::Bank() {
    if (GameMain* game = Game()) {
        game->RotateGrade += allGrade;
    }
}

std::string RotateAdd::TotalText() const {
    return engine::Format("+{0}", allGrade);
}
