/*
 * Holds the resolution, orientation and frame rate in one function-local state that the static
 * calls share. A resolution request goes to the installed handler, or straight into the stored
 * size when there is none.
 */
#include "engine/render/Screen.h"

#include "engine/core/Log.h"
#include "engine/core/StringFormat.h"

#include <algorithm>

namespace engine {

namespace {

struct ScreenState {
    int width = 540;
    int height = 960;
    bool fullScreen = false;
    ScreenOrientation orientation = ScreenOrientation::Portrait;
    int targetFrameRate = 60;
    Screen::ResolutionHandler handler;
};

ScreenState& State() {
    static ScreenState s;
    return s;
}

} // namespace

int Screen::Width() {
    return State().width;
}

int Screen::Height() {
    return State().height;
}

void Screen::SetResolution(int width, int height, bool fullScreen) {
    if (width < 1 || height < 1 || width > 8192 || height > 8192) {
        Log::Error(Format("Screen.SetResolution: {0}x{1} is out of range", width, height));
        return;
    }
    State().fullScreen = fullScreen;
    if (State().handler) {
        // The stored size stays as it was until SetSize is called, so Width and Height may still
        // read the old values, while fullScreen has already changed.
        State().handler(width, height, fullScreen);
    } else {
        SetSize(width, height);
    }
}

bool Screen::FullScreen() {
    return State().fullScreen;
}

ScreenOrientation Screen::Orientation() {
    return State().orientation;
}

void Screen::SetOrientation(ScreenOrientation orientation) {
    State().orientation = orientation;
}

int Screen::TargetFrameRate() {
    return State().targetFrameRate;
}

// 0 is treated like a negative value and gives 60; 5000 is cut to 1000.
void Screen::SetTargetFrameRate(int fps) {
    // Negative means "platform default" in game code; we run at 60 then.
    State().targetFrameRate = fps <= 0 ? 60 : std::min(fps, 1000);
}

void Screen::SetResolutionHandler(ResolutionHandler handler) {
    State().handler = std::move(handler);
}

// Does not apply the 8192 limit of SetResolution; 0x0 is stored as 1x1.
void Screen::SetSize(int width, int height) {
    State().width = std::max(1, width);
    State().height = std::max(1, height);
}

} // namespace engine
