/*
 * Runs one paid car draw: Start gets a price, DrawCar picks and grants the car, and the gold and
 * draw count are saved once a car was won. The panel's slide, the box's move and the reveal follow
 * as a chain of completion callbacks, each holding an engine::Ref that is tested before use, since
 * the screen can be gone by then. The car belongs to the player before anything moves, so closing
 * does not wait for m_revealed.
 */
#include "game/screens/UI_Draw.h"

#include "game/base/EventKey.h"
#include "game/base/EventManager.h"
#include "game/core/GameMain.h"
#include "game/data/SeveCtrl.h"
#include "game/screens/DrawPrice.h"
#include "game/screens/UIBurst.h"
#include "game/screens/UI_Award.h"
#include "game/ui/OpenUIAniCtrl.h"

#include "engine/assets/Assets.h"
#include "engine/core/Clock.h"
#include "engine/core/Fields.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/StringFormat.h"
#include "engine/render/Sprite.h"
#include "engine/tween/Tweens.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"

#include <string>

UI_Draw::UI_Draw(const UI_Draw& other)
    : UIMain(other), Bg(other.Bg), Box(other.Box), BoxCurve(other.BoxCurve), Car(other.Car), Rank(other.Rank),
      DrawTime(other.DrawTime), DrawPos(other.DrawPos), PS(other.PS) {}

void UI_Draw::VisitFields(engine::FieldVisitor& visitor) {
    engine::Field(visitor, "Bg", Bg);
    engine::Field(visitor, "Box", Box);
    engine::Field(visitor, "BoxCurve", BoxCurve);
    engine::Field(visitor, "Car", Car);
    engine::Field(visitor, "Rank", Rank);
    engine::Field(visitor, "DrawTime", DrawTime);
    engine::Field(visitor, "DrawPos", DrawPos);
    engine::Field(visitor, "PS", PS);
}

bool UI_Draw::DrawCar() {
    const GameMain* main = GameMain::Ins;
    std::vector<std::int32_t> candidates;
    if (main && main->CarSetting) {
        const auto& owned = SeveCtrl::PlayerCar();
        const auto& cars = main->CarSetting->Players;
        for (std::size_t id = 1; id < cars.size(); ++id) {
            // An id past the end of the owned list counts as not owned, and the size test must
            // stay first because it guards the index. With 3 owned entries and 5 cars, ids 3 and 4
            // are candidates if their ObType is Lottery.
            if ((id >= owned.size() || !owned[id]) && cars[id].ObType == ObtainType::Lottery) {
                candidates.push_back(static_cast<std::int32_t>(id));
            }
        }
    }
    if (candidates.empty()) {
        engine::Log::Error("没有可以抽的车了");
        return false;
    }
    const std::int32_t index = GameMain::RangeInt(0, static_cast<std::int32_t>(candidates.size()),
                                                  static_cast<std::int32_t>(engine::Time::GameTime()));
    // The index points into the candidates, not the car table: with candidates 2, 5 and 9, index 1
    // wins car 5.
    m_won = candidates[static_cast<std::size_t>(index)];
    // Granted before the picture is loaded: a missing picture logs a warning and the car is still
    // won.
    SeveCtrl::SeveCar(m_won);
    if (engine::Image* car = Car.Get()) {
        std::string error;
        const std::string path = engine::Format(CarPath, m_won);
        if (auto sprite = engine::Assets::TryLoad<engine::Sprite>(path, error)) {
            car->SetSprite(sprite);
        } else {
            engine::Log::Warning("UI_Draw: no picture " + path + ": " + error);
        }
    }
    if (Rank) {
        Rank->SetText(UI_Award::CarGradeText(m_won));
    }
    if (gameMain) {
        gameMain->SendCarSkin();
    }
    return true;
}

void UI_Draw::Start() {
    if (Rank) {
        Rank->gameObject().SetActive(false);
    }
    // The price comes first: a price no gold can pay draws nothing.
    const auto price = DrawPrice::Next();
    if (!price) {
        engine::Log::Error("UI_Draw: the next draw has no price that can be paid");
        Close();
        return;
    }
    if (!DrawCar()) {
        Close();
        return;
    }
    engine::Ref<UI_Draw> self(this);
    if (OpenUIAniCtrl* bg = Bg.Get()) {
        bg->Open([self] {
            if (self) {
                self->MoveBox();
            }
        });
    } else {
        MoveBox();
    }
    auto& info = SeveCtrl::PlayerInfo();
    // Reached only with a car won. The price quoted at the top is used again, so the sum taken is
    // the one that was checked: 500 gold at a price of 200 leaves 300.
    SeveCtrl::SeveInfo(GameInfo::Gold, info[GameInfo::Gold] - *price);
    SeveCtrl::SeveInfo(GameInfo::DrawNum, info[GameInfo::DrawNum] + 1);
}

void UI_Draw::MoveBox() {
    if (gameMain) {
        gameMain->PlaySoundByName("a1SJCQWT");
    }
    engine::RectTransform* box = Box.Get();
    if (!box) {
        // Without a box there is no move to wait for, so the reveal comes at once.
        Reveal();
        return;
    }
    box->gameObject().SetActive(true);
    engine::Ref<UI_Draw> self(this);
    auto move = engine::tween::AnchorPos(*box, DrawPos, DrawTime).SetLink(this).OnComplete([self] {
        if (self) {
            self->Reveal();
        }
    });
    // An empty curve is not applied; the move then keeps the tween's own easing.
    if (BoxCurve.length() > 0) {
        move.SetEase(BoxCurve);
    }
}

void UI_Draw::Reveal() {
    for (const auto& effect : PS) {
        if (UIBurst* burst = effect.Get()) {
            burst->gameObject().SetActive(true);
            burst->Play();
        }
    }
    if (Car) {
        Car->SetColor({1, 1, 1, 1});
    }
    if (Rank) {
        Rank->gameObject().SetActive(true);
    }
    m_revealed = true;
}

void UI_Draw::OnButtonClick(engine::Button& btn) {
    const std::string& name = btn.name();
    // The name is tested first, so other buttons do not start the closing slide. DRAWOVER goes out
    // only when CloseAfter accepts the request.
    if ((name == "btn_Mask" || name == "btn_MaskBg") && CloseAfter(Bg.Get())) {
        EventManager::PostEvent(EventKey::DRAWOVER);
    }
}
