/*
 * Loads the teaching run after the payout and passes it to the ghost. GetRecord starts the load as
 * a routine, and its result comes back to OnRecord, which closes the prompt after a successful
 * load. The backdrop path closes without loading anything.
 */
#include "game/screens/UI_ADVideo.h"

#include "game/base/EventManager.h"
#include "game/core/GameMain.h"
#include "game/data/SeveCtrl.h"
#include "game/ui/OpenUIAniCtrl.h"
#include "game/world/GhostPlayerCtrl.h"
#include "game/world/RecordCtrl.h"
#include "protocol/Tumbrax.h"

#include "engine/core/Clock.h"
#include "engine/core/Fields.h"
#include "engine/core/Log.h"
#include "engine/ui/Button.h"

#include <string>

void UI_ADVideo::OnBackdrop() {
    // Just this path sets the time scale; OnRecord closes the prompt without touching it.
    engine::Time::SetTimeScale(1);
    CloseAnimated();
}

void UI_ADVideo::GetRecord() {
    const GameMain* main = gameMain;
    if (!main) {
        engine::Log::Error("UI_ADVideo: no game controller; the teaching video cannot be loaded");
        return;
    }
    // The result comes through a callback, so the Ref is tested before the screen is used.
    engine::Ref<UI_ADVideo> self(this);
    StartRoutine(RecordCtrl::LoadTeachVideo(main->CurrUnits, main->CurrLevel,
                                            [self](std::optional<std::vector<Tumbrax::AFrameDate>> frames) {
                                                if (self) {
                                                    self->OnRecord(frames);
                                                }
                                            }));
}

void UI_ADVideo::OnRecord(const std::optional<std::vector<Tumbrax::AFrameDate>>& frames) {
    const GameMain* main = gameMain;
    if (!frames || frames->empty() || !main) {
        engine::Log::Error("137:读取失败!");
        return;
    }
    // The frames must be in place before VIDEOADOVER is posted, because that event opens the
    // viewer that plays them.
    GhostPlayerCtrl::Run().Record = GameMain::GetRecord(*frames);
    SeveCtrl::SeveLookVideo(main->CurrUnits, main->CurrLevel, false);
    EventManager::PostEvent(EventKey::VIDEOADOVER);
    CloseAnimated();
}

void UI_ADVideo::CloseAnimated() {
    CloseAfter(Bg.Get());
}

void UI_ADVideo::VisitFields(engine::FieldVisitor& visitor) {
    engine::Field(visitor, "Bg", Bg);
}
