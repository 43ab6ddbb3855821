/*
 * Steps through the tutorial panels by moving index along Teachs and switching panels and mask on
 * and off. Start subscribes Next and shows the first step through Init; after that the TEACHING
 * event opens steps and pauses, while the button listeners bound in Awake close them and resume.
 * The panel helpers accept an index outside the list, which is how the end of the tutorial is
 * noticed.
 */
#include "game/world/Teaching.h"

#include "game/base/EventManager.h"
#include "game/core/GameMain.h"

#include "engine/core/Clock.h"
#include "engine/core/Fields.h"
#include "engine/core/GameObject.h"
#include "engine/ui/Button.h"

namespace {

void PauseGame() {
    if (GameMain::Ins != nullptr) {
        GameMain::Ins->CurrState = GameMain::GameState::Pause;
    }
    engine::Time::SetTimeScale(0);
}

// A step that closes gives the game back; a run that ended meanwhile stays ended.
void ResumeGame() {
    if (GameMain::Ins != nullptr && GameMain::Ins->CurrState == GameMain::GameState::Pause) {
        GameMain::Ins->CurrState = GameMain::GameState::Play;
    }
    engine::Time::SetTimeScale(1);
}

} // namespace

Teaching::Teaching(const Teaching& other)
    : engine::Component(other), Teachs(other.Teachs), Mask(other.Mask), IsLevel(other.IsLevel),
      ClickButtons(other.ClickButtons), ClickNextButtons(other.ClickNextButtons) {}

Teaching::~Teaching() {
    Unregister();
}

void Teaching::VisitFields(engine::FieldVisitor& v) {
    engine::Field(v, "Teachs", Teachs);
    engine::Field(v, "Mask", Mask);
    engine::Field(v, "IsLevel", IsLevel);
    engine::Field(v, "ClickButtons", ClickButtons);
    engine::Field(v, "ClickNextButtons", ClickNextButtons);
}

void Teaching::Awake() {
    // The listeners hold a Ref and test it before calling, instead of capturing a bare this
    // pointer.
    const engine::Ref<Teaching> self(this);
    for (const auto& button : ClickButtons) {
        if (button) {
            button->onClick.AddListener([self] {
                if (self) {
                    self->Click();
                }
            });
        }
    }
    for (const auto& button : ClickNextButtons) {
        if (button) {
            button->onClick.AddListener([self] {
                if (self) {
                    self->ClickNext();
                }
            });
        }
    }
}

void Teaching::Start() {
    EventManager::RegisterEvent(EventKey::TEACHING, this, &Teaching::Next);
    // OnDestroy and the destructor both call Unregister; this flag makes the second call do
    // nothing.
    m_registered = true;
    Init();
}

void Teaching::OnDestroy() {
    Unregister();
}

void Teaching::Init() {
    if (IsLevel && GameMain::Ins != nullptr) {
        // From here on index counts up from the level number, so level 2 opens Teachs[2] and the
        // following step is Teachs[3].
        index = GameMain::Ins->CurrLevel;
    }
    // Without a page for this step the mask would block the play area with nothing to close it.
    const bool shown = Panel(index) != nullptr;
    ShowPanel(index, true);
    ShowMask(shown);
}

void Teaching::Next(EventMessageArgs*) {
    ShowPanel(index, false); // a step still open is replaced, not covered
    ++index;
    if (Panel(index) == nullptr) {
        // Past the last step: pausing here would leave a blocked, frozen game with nothing to close.
        CallAct();
        return;
    }
    ShowPanel(index, true);
    ShowMask(true);
    PauseGame();
}

void Teaching::Click() {
    // index stays on the closed step; the following TEACHING event hides it once more, without
    // effect, and moves on.
    ShowPanel(index, false);
    ShowMask(false);
    ResumeGame();
}

void Teaching::ClickNext() {
    ShowPanel(index, false);
    ++index;
    if (Panel(index) != nullptr) {
        ShowPanel(index, true);
        return;
    }
    ShowMask(false);
    // Act runs before ResumeGame, so a state other than Pause that the callback sets is kept,
    // while the time scale ends at 1 either way.
    CallAct();
    ResumeGame();
}

engine::GameObject* Teaching::OpenPage() const {
    engine::GameObject* page = Panel(index);
    const engine::GameObject* mask = Mask.Get();
    // A page under an inactive parent does not count as open, and neither does one whose mask is
    // hidden. With no mask assigned, the page alone decides.
    return page && page->activeInHierarchy() && (!mask || mask->activeInHierarchy()) ? page : nullptr;
}

// Gives null for an index outside the list as well as for an entry without an object, so callers
// need a single test for "no such step".
engine::GameObject* Teaching::Panel(std::int32_t i) const {
    if (i < 0 || static_cast<std::size_t>(i) >= Teachs.size()) {
        return nullptr;
    }
    return Teachs[static_cast<std::size_t>(i)].Get();
}

void Teaching::ShowPanel(std::int32_t i, bool show) const {
    if (engine::GameObject* panel = Panel(i)) {
        panel->SetActive(show);
    }
}

void Teaching::ShowMask(bool show) const {
    if (engine::GameObject* mask = Mask.Get()) {
        mask->SetActive(show);
    }
}

void Teaching::CallAct() const {
    if (Act) {
        // A copy: the callback may replace Act.
        const auto act = Act;
        act();
    }
}

void Teaching::Unregister() {
    if (!m_registered) {
        return;
    }
    m_registered = false;
    EventManager::UnRegisterEvent(EventKey::TEACHING, this, &Teaching::Next);
}
