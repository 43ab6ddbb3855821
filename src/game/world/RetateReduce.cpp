/*
 * Counts the seconds earned by turns in the air and passes them on at landing. RotateTip fills
 * allGrade, AddRotateGrade starts the banking when something is pending, and Bank hands the sum
 * over.
 */
#include "game/world/RetateReduce.h"

#include "game/base/EventMessageArgs.h"
#include "game/world/StarCtrl.h"

#include "engine/ui/Text.h"

#include <cstdint>
#include <cstdio>

std::string RetateReduce::TotalText(float seconds) {
    char text[32];
    std::snprintf(text, sizeof text, "-%g", static_cast<double>(seconds));
    return text;
}

void RetateReduce::ClearScore() {
    allGrade = currRote = 0;
}

void RetateReduce::RotateTip(EventMessageArgs* a) {
    const std::int16_t* num = a ? a->GetMessage<std::int16_t>("num") : nullptr;
    if (!num || *num == 0) {
        return;
    }
    // The first turn sets the totals instead of adding, so nothing left from an earlier flight
    // counts. Turns 1, 2 and 3 give 0.5, 1.0 and 1.5.
    if (*num == 1) {
        Init();
        if (Add1) {
            Add1->SetText("-0.5");
        }
        if (T1) {
            T1->isEat = true;
        }
        allGrade = kTurnSeconds;
        currRote = kTurnSeconds;
    } else {
        if (Add2) {
            Add2->SetText("-0.5");
        }
        if (T2) {
            T2->isEat = true;
        }
        allGrade += kTurnSeconds;
    }
}

void RetateReduce::AddRotateGrade(EventMessageArgs*) {
    if (currRote == 0) {
        return;
    }
    BankOnLanding();
}

void RetateReduce::Bank() {
    bankedSeconds += allGrade;
    // The callback is optional; bankedSeconds grows even when none is set.
    if (ReduceClock) {
        ReduceClock(allGrade);
    }
}
