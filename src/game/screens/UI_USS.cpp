#include "game/screens/UI_USS.h"

#include "game/core/GameMain.h"
#include "game/data/SeveCtrl.h"
#include "game/screens/GiftCtrl.h"
#include "game/screens/LevelStars.h"
#include "game/world/StarCtrl.h"

#include "engine/assets/Assets.h"
#include "engine/assets/Template.h"
#include "engine/core/Fields.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/tween/Tweens.h"
#include "engine/ui/Button.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"

#include <string>

namespace {

// With both Shan and Di present, SendStar runs about 0.6 + 0.5 = 1.1 seconds after Start; with
// neither, it runs inside Start.
constexpr float kPanelSeconds = 0.6f;
constexpr float kPartSeconds = 0.5f;

} // namespace

UI_USS::UI_USS(const UI_USS& other)
    : UIMain(other), AllStar(other.AllStar), YouS(other.YouS), ZuoS(other.ZuoS), Shan(other.Shan),
      Da(other.Da), Xiao(other.Xiao), You(other.You), Zuo(other.Zuo), Di(other.Di), Mask(other.Mask),
      Content(other.Content) {}

void UI_USS::Start() {
    SetAllStar();
    if (engine::RectTransform* panel = Shan.Get()) {
        engine::Ref<UI_USS> self(this);
        engine::tween::AnchorPos(*panel, {0, 0}, kPanelSeconds).SetLink(this).OnComplete([self] {
            if (self) {
                self->OpenParts();
            }
        });
    } else {
        OpenParts();
    }
}

// The moves start side by side and last equally long. Only Di's completion leads on to SendStar;
// You and Zuo merely switch on their own pulse when they land. SetLink ties each tween to this
// screen.
void UI_USS::OpenParts() {
    engine::Ref<UI_USS> self(this);
    if (Da) {
        engine::tween::AnchorPosX(*Da, 0, kPartSeconds).SetLink(this);
    }
    if (Xiao) {
        engine::tween::AnchorPosX(*Xiao, 0, kPartSeconds).SetLink(this);
    }
    if (You) {
        engine::tween::AnchorPos(*You, {319, -338}, kPartSeconds).SetLink(this).OnComplete([self] {
            if (self && self->YouS) {
                self->YouS->isStart = true;
            }
        });
    }
    if (Zuo) {
        engine::tween::AnchorPos(*Zuo, {-396, -348}, kPartSeconds).SetLink(this).OnComplete([self] {
            if (self && self->ZuoS) {
                self->ZuoS->isStart = true;
            }
        });
    }
    if (Di) {
        engine::tween::AnchorPosY(*Di, -383, kPartSeconds).SetLink(this).OnComplete([self] {
            if (self) {
                self->SendStar();
            }
        });
    } else {
        SendStar();
    }
}

void UI_USS::SetAllStar() {
    if (AllStar) {
        AllStar->SetText(std::to_string(SeveCtrl::AllStar()));
    }
}

void UI_USS::SendStar() {
    if (m_ready) {
        return;
    }
    m_ready = true;
    GameMain* main = gameMain;
    if (!main) {
        engine::Log::Error("UI_USS: no game controller to tell the chapter");
        return;
    }
    const std::int32_t units = main->CurrUnits;
    // A lost try's stars are booked here; a pass booked its own when it ended. Either way the
    // chapter's star object below starts without them, so they fly in.
    LevelStars::Book(main->RankConnect, units, main->CurrLevel, main->GetStarNum);
    SetAllStar();
    const std::string path = std::string(ChapterPath) + std::to_string(units);
    std::string error;
    auto tpl = engine::Assets::TryLoad<engine::Template>(path, error);
    if (!tpl || !tpl->root()) {
        engine::Log::Error("UI_USS: the chapter star object " + path + " cannot be loaded: " + error);
        return;
    }
    engine::Transform* parent = Content ? static_cast<engine::Transform*>(Content.Get()) : &transform();
    engine::GameObject* object = engine::Instantiate(*tpl->root(), parent);
    gc = object ? object->GetComponent<GiftCtrl>() : nullptr;
    if (!gc) {
        engine::Log::Error("UI_USS: " + path + " has no GiftCtrl");
        return;
    }
    const std::int32_t d = LevelStars::TakeUnshown(units);
    if (d <= 0) {
        return;
    }
    if (Mask) {
        Mask->SetInteractable(true);
        if (auto* graphic = Mask->gameObject().GetComponent<engine::Graphic>()) {
            graphic->SetRaycastTarget(true);
        }
    }
    gc->CreateGift(d);
}

// Mask is accepted without closing or logging, since a tap on it is expected once stars have been
// booked.
void UI_USS::OnButtonClick(engine::Button& btn) {
    const std::string& name = btn.name();
    if (name == "btn_Return" || name == "Bg") {
        Close();
    } else if (name != "Mask") {
        LogUnknownButton(btn);
    }
}

void UI_USS::VisitFields(engine::FieldVisitor& visitor) {
    engine::Field(visitor, "AllStar", AllStar);
    engine::Field(visitor, "YouS", YouS);
    engine::Field(visitor, "ZuoS", ZuoS);
    engine::Field(visitor, "Shan", Shan);
    engine::Field(visitor, "Da", Da);
    engine::Field(visitor, "Xiao", Xiao);
    engine::Field(visitor, "You", You);
    engine::Field(visitor, "Zuo", Zuo);
    engine::Field(visitor, "Di", Di);
    engine::Field(visitor, "Mask", Mask);
    engine::Field(visitor, "Content", Content);
}
