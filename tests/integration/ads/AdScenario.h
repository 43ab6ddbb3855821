#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace engine {
class App;
}

namespace halvex_test {

/// The advertising path of the game, headless: the embedded game server serving the campaign
/// pictures, the stand-in SDK, the ad center over the shipped rule file and unit data, a screen
/// of the game underneath, and the full-screen ad view on top. Rule 0 is loaded and played by
/// the caller; the center is driven once per frame, as the game controller does.
class AdScenario {
public:
    struct Options {
        double videoSeconds = 6;
        std::uint64_t seed = 3;
    };
    /// One answer of the center: (rule id, error; nullopt = success).
    struct Answer {
        std::int32_t rule = -1;
        std::optional<std::string> error;
    };

    /// Builds everything into the app's scene; false with the reason in `error`.
    bool Setup(engine::App& app, const Options& options, std::string& error);
    /// Stops the server and the SDK; the app may still run frames afterwards.
    ~AdScenario();

    void Load(std::int32_t rule);
    void Play(std::int32_t rule);
    /// Shows the network's native unit directly (no rule serves it): loads it and plays it once
    /// loaded; call each frame until it returns true.
    bool ShowNative();
    /// Presses the view's close button as a player would; false when it did not take the tap.
    bool PressClose();
    /// True while the full-screen ad is on screen, with its cover and icon downloaded.
    bool AdShownWithPictures() const;
    bool AdShowing() const;
    /// The number on the count-down dial ("" when none).
    std::string Countdown() const;

    const std::vector<Answer>& LoadAnswers() const;
    const std::vector<Answer>& PlayAnswers() const;

private:
    struct State;
    std::shared_ptr<State> m_state;
};

} // namespace halvex_test
