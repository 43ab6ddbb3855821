/*
 * Times a sequence of pictures and ends it with an event. Update adds up frame time and calls Next
 * whenever stayTime is reached; Next either activates the following picture or posts LOADOVER and
 * destroys the window. Start only fills in the version label, so the first picture must already be
 * active in the scene.
 */
#include "game/ui/LoadWindow.h"

#include "game/base/EventManager.h"

#include "engine/core/Clock.h"
#include "engine/core/Fields.h"
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/ui/Text.h"

#ifndef HALVEX_VERSION
#define HALVEX_VERSION "0.0.0"
#endif

namespace OrvelBasic::UI {

namespace {
// The game's number on the maker's server and the publishing channel of this build.
constexpr int kGameKind = 4;
constexpr int kPlatfrom = 1;
} // namespace

LoadWindow::LoadWindow(const LoadWindow& other)
    : Component(other), Img_loads(other.Img_loads), Game(other.Game), VText(other.VText),
      stayTime(other.stayTime) {}

std::string LoadWindow::VersionText() {
    return std::string("V:") + HALVEX_VERSION + "_K:" + std::to_string(kGameKind) +
           "_P:" + std::to_string(kPlatfrom);
}

void LoadWindow::Start() {
    if (engine::Text* label = VText.Get()) {
        label->SetText(VersionText());
    }
}

void LoadWindow::Update() {
    timer += engine::Time::DeltaTime();
    if (timer >= stayTime) {
        Next();
        // Runs after Next even when that call ended the window, so a list of one picture still
        // switches Game on.
        if (engine::GameObject* game = Game.Get()) {
            game->SetActive(true);
        }
        timer = 0;
    }
}

void LoadWindow::Next() {
    ++currImg;
    // With three pictures and stayTime 2, the changes near 2 s and 4 s show indices 1 and 2, and
    // the one near 6 s makes currImg 3 and ends the window. An empty list ends at the first
    // change.
    if (currImg < 0 || static_cast<std::size_t>(currImg) >= Img_loads.size()) {
        // Once: the window is gone at the end of this frame and must not post again before that.
        if (!gameObject().IsDestroying()) {
            EventManager::PostEvent(EventKey::LOADOVER);
            engine::Destroy(&gameObject());
        }
        return;
    }
    for (std::size_t i = 0; i < Img_loads.size(); ++i) {
        if (engine::GameObject* img = Img_loads[i].Get()) {
            img->SetActive(i == static_cast<std::size_t>(currImg));
        }
    }
}

void LoadWindow::VisitFields(engine::FieldVisitor& v) {
    using engine::Field;
    Field(v, "Img_loads", Img_loads);
    Field(v, "Game", Game);
    Field(v, "VText", VText);
    Field(v, "stayTime", stayTime);
}

} // namespace OrvelBasic::UI
