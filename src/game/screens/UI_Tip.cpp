#include "game/screens/UI_Tip.h"

#include "game/base/GameSetting.h"
#include "game/core/GameMain.h"
#include "game/ui/UIMgr.h"

#include "engine/core/Fields.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/StringFormat.h"
#include "engine/tween/Tweens.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"

UI_Tip* UI_Tip::Create(const std::string& str) {
    GameMain* main = GameMain::Ins;
    if (!main || !main->UIMgr) {
        engine::Log::Error("UI_Tip: no screen manager to show the tip \"" + str + "\"");
        return nullptr;
    }
    auto* tip = main->UIMgr->CreateUIByPath<UI_Tip>(engine::Format(GameMain::UIPath, "Tip"), true);
    if (!tip) {
        return nullptr;
    }
    // An empty str with no GameSetting stays empty.
    tip->TipContent = str.empty() && main->GameSetting ? main->GameSetting->ADLoadFileTip : str;
    if (tip->m_started) {
        // The toast already on screen shows the newer tip instead of dropping it.
        tip->Show();
    }
    return tip;
}

engine::Text* UI_Tip::ContentText() const {
    return gameObject().GetComponentInChildren<engine::Text>(true);
}

void UI_Tip::Start() {
    m_started = true;
    Show();
}

void UI_Tip::Show() {
    engine::Text* text = ContentText();
    if (!text) {
        engine::Log::Warning("UI_Tip: the toast has no text to show \"" + TipContent + "\"");
        // Closing normally comes from the end of the rise, so a toast that cannot start one has to
        // close here or it would stay up.
        Close();
        return;
    }
    text->SetText(TipContent);
    // The text child moves: the one directly under the toast's root that holds the text.
    engine::GameObject* mover = &text->gameObject();
    // With root > Panel > Label and the text on Label, the climb stops at Panel, because Panel's
    // parent is the root.
    while (mover->transform().Parent() && &mover->transform().Parent()->gameObject() != &gameObject()) {
        mover = &mover->transform().Parent()->gameObject();
    }
    auto* rect = dynamic_cast<engine::RectTransform*>(&mover->transform());
    if (!rect) {
        Close();
        return;
    }
    // Measured on the first Show only. A later call can come in mid-rise: authored at 0 and
    // interrupted at 60, the text must restart from 0, not 60.
    if (!m_hasHome) {
        m_homeY = rect->AnchoredPosition().y;
        m_hasHome = true;
    }
    rect->SetAnchoredPosition({rect->AnchoredPosition().x, m_homeY});
    // A rise left running would compete for the same y, and its completion would close the toast
    // before the newer text had its time.
    m_rise.Kill();
    engine::Ref<UI_Tip> self(this);
    // Real time: a toast over a paused game still rises and goes.
    m_rise = engine::tween::AnchorPosY(*rect, RiseTo, RiseTime).SetUnscaled(true).OnComplete([self] {
        if (self) {
            self->Close();
        }
    });
}

void UI_Tip::VisitFields(engine::FieldVisitor& visitor) {
    engine::Field(visitor, "TipContent", TipContent);
}
