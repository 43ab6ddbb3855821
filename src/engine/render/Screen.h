#pragma once

#include <functional>

namespace engine {

enum class ScreenOrientation { Portrait, PortraitUpsideDown, LandscapeLeft, LandscapeRight, AutoRotation };

/// The drawing surface as game code sees it: its resolution in pixels (which may be lower than the
/// window's, see SetResolution), the orientation and the target frame rate. The program layer
/// installs the handlers that carry requests out; without them requests only change the values
/// read back. Main thread only.
class Screen {
public:
    /// Width of the drawing resolution in pixels.
    static int Width();
    /// Height of the drawing resolution in pixels.
    static int Height();
    /// Asks for a drawing resolution of `width` x `height` pixels (1..8192 each); the picture is
    /// scaled to the window. Refused (logged) for sizes out of range.
    static void SetResolution(int width, int height, bool fullScreen);
    static bool FullScreen();

    static ScreenOrientation Orientation();
    static void SetOrientation(ScreenOrientation orientation);

    /// Frames per second the program layer aims at (60 unless set; at least 1).
    static int TargetFrameRate();
    static void SetTargetFrameRate(int fps);

    // For the owner of the drawing surface (the program layer, headless graphics, tests).
    using ResolutionHandler = std::function<void(int width, int height, bool fullScreen)>;
    /// Installs who carries out SetResolution (null: nobody; the values are only stored).
    static void SetResolutionHandler(ResolutionHandler handler);
    /// Records the current drawing resolution (called whenever it changes).
    static void SetSize(int width, int height);
};

} // namespace engine
