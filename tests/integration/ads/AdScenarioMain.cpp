// halvex-ad-scenario: a rule's ad (rule 0's rewarded video by default) or the native ad window
// over a screen of the game, headless or in a window,
// for looking at the ad views: `halvex-ad-scenario --headless --frames 150 --screenshot ad.png`.
// With --close-after SECONDS the close button is pressed then; the center's answers are printed.

#include "AdScenario.h"

#include "engine/core/Log.h"
#include "engine/core/Loop.h"
#include "engine/platform/App.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <iostream>
#include <thread>

namespace {

constexpr engine::ExtraFlag kFlags[] = {
    {"--close-after", true, "press the close button this many seconds into the ad"},
    {"--video-seconds", true, "length of the video ads (default 6)"},
    {"--rule", true,
     "the rule to play (default 0: the rewarded video; 2 interstitial video, 3 interstitial)"},
    {"--native", false, "show the native ad window instead of a rule's ad"},
};

halvex_test::AdScenario* g_scenario = nullptr;

bool Setup(engine::App& app) {
    static halvex_test::AdScenario scenario;
    g_scenario = &scenario;
    halvex_test::AdScenario::Options options;
    const auto& extra = app.options().extra;
    if (auto it = extra.find("--video-seconds"); it != extra.end()) {
        options.videoSeconds = std::max(1.0, std::atof(it->second.c_str()));
    }
    int rule = 0;
    if (auto it = extra.find("--rule"); it != extra.end()) {
        rule = std::atoi(it->second.c_str());
    }
    const bool native = extra.contains("--native");
    double closeAfter = -1;
    if (auto it = extra.find("--close-after"); it != extra.end()) {
        closeAfter = std::atof(it->second.c_str());
    }
    std::string error;
    if (!scenario.Setup(app, options, error)) {
        engine::Log::Error("ad scenario: " + error);
        return false;
    }
    if (!native) {
        scenario.Load(rule);
    }
    // Plays once loaded; paces headless frames to real time so downloads land as they would.
    struct Run {
        bool played = false;
        bool closed = false;
        double shown = 0;
        std::size_t answers = 0;
    };
    auto run = std::make_shared<Run>();
    app.loop().AddRenderHook([run, closeAfter, rule, native, fps = app.options().fixedDt] {
        auto& s = *g_scenario;
        if (native) {
            run->played = run->played || s.ShowNative();
        } else if (!run->played && !s.LoadAnswers().empty()) {
            run->played = true;
            s.Play(rule);
        }
        if (s.AdShowing()) {
            run->shown += fps;
            if (closeAfter >= 0 && !run->closed && run->shown >= closeAfter) {
                run->closed = s.PressClose();
            }
        }
        for (; run->answers < s.PlayAnswers().size(); ++run->answers) {
            const auto& a = s.PlayAnswers()[run->answers];
            std::cout << "rule " << a.rule << ": " << (a.error ? *a.error : std::string("success"))
                      << std::endl;
        }
        std::this_thread::sleep_for(std::chrono::duration<double>(fps));
    });
    return true;
}

} // namespace

int main(int argc, char** argv) {
    return engine::App::Main(argc, argv, Setup, kFlags);
}
