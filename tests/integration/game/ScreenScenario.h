#pragma once

#include "GameScenario.h"

#include "engine/core/GameObject.h"
#include "engine/core/Object.h"
#include "engine/core/Scene.h"
#include "engine/platform/App.h"
#include "engine/ui/Text.h"

#include <filesystem>
#include <string>

namespace halvex_test {

/// A game played through its screens, as a player's taps: finds the open screens, watches the
/// stand-in network's rewarded videos to their end and, with HALVEX_SCREENSHOT_DIR set, runs on
/// a phone-sized window (HALVEX_SCREENSHOT_SIZE, 540x960 by default) and pictures the moments a
/// player sees.
class ScreenScenario : public GameScenario {
protected:
    /// The live screen (or other component) of type T, or null.
    template <class T>
    T* Find() {
        T* found = App().scene().FindObjectOfType<T>();
        return found && !found->gameObject().IsDestroying() ? found : nullptr;
    }
    static std::string TextOf(const engine::Ref<engine::Text>& label) {
        return label ? label->text() : "<none>";
    }
    static bool Shown(const engine::Ref<engine::GameObject>& object) {
        return object && object->activeInHierarchy();
    }

    /// A returning player's launch with the automatic driver; phone-sized and drawn when the
    /// pictures are asked for.
    Launch Session(const std::string& language = {});
    /// Writes the picture `name` (with the language's suffix) when pictures are asked for.
    void Shot(const std::string& name);
    /// Waits for the rewarded video over the game, watches it to its end and taps its close
    /// button, as a player collecting the reward does.
    void WatchRewardedVideo();
    /// Turns the car over onto the track, its driver gone: the roof touches down and the try is
    /// lost ("GAMEOVER").
    void CrashTheCar();
    /// Closes an advertisement the game put up by itself (the timed interstitial once its
    /// minutes of real time have passed), once it can be closed; nothing when none shows.
    void DismissAnyAd();

private:
    std::string FileName(const std::string& name) const;

    std::filesystem::path m_shots;
    std::string m_suffix;
    std::string m_size;
};

} // namespace halvex_test
