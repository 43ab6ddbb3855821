#pragma once

#include "engine/platform/AppOptions.h"
#include "engine/platform/FrameLog.h"
#include "engine/platform/RendererCheck.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <unordered_map>

struct SDL_Renderer;
struct SDL_Window;
union SDL_Event;

namespace engine {

class Graphics;
class Loop;
struct Rect;
struct Vec2;
class RenderSystem;
class Scene;

/// The program layer: one scene with its frame loop and render system, drawn into a window
/// (resizable, held upright, vsync where available, aiming at Screen::TargetFrameRate) or, with
/// --headless, into an off-screen surface with SDL's software renderer and without SDL's video
/// subsystem. Each frame it starts the input frame, pumps SDL's events (quit, resize, focus,
/// minimise, fingers, mouse, wheel, keys, text) into the scene and engine::Input, runs pending asset
/// loads, and runs the loop with the real frame time (windowed, unless --fixed-dt) or the fixed
/// one. The drawing resolution follows the window unless Screen::SetResolution fixed it; the
/// picture is scaled into the window keeping its shape. Main thread only; one App at a time.
class App {
public:
    explicit App(AppOptions options);
    /// Sends nothing more; frees the scene, then the drawing, then SDL.
    ~App();
    App(const App&) = delete;
    App& operator=(const App&) = delete;

    /// Starts SDL, makes the window (or headless surface), the scene, loop and render system, the
    /// data folder; registers the render and UI components; runs SDL's text input while an input
    /// field is focused. False with the reason logged.
    bool Init();
    /// Runs frames until asked to quit or --frames are done, writes --screenshot after the last
    /// frame, sends application quit. Returns the process exit code (0, or 1 when the
    /// screenshot could not be written).
    int Run();
    /// Runs one frame; false once the program should stop.
    bool Step();
    /// Asks the program to stop after the current frame.
    void Quit() { m_quit = true; }
    /// Asks for a window of `width` x `height` window units (windowed runs only; false headless).
    /// The new size takes effect when its event arrives, in a later frame.
    bool ResizeWindow(int width, int height);

    Scene& scene() { return *m_scene; }
    Loop& loop() { return *m_loop; }
    Graphics& graphics() { return *m_graphics; }
    RenderSystem& renderSystem() { return *m_render; }
    const AppOptions& options() const { return m_options; }
    /// The data folder (--data-dir or DefaultDataDir()), created by Init.
    const std::filesystem::path& dataDir() const { return m_dataDir; }
    /// Frames run so far.
    std::int64_t frameCount() const { return m_frames; }
    /// True while a focused input field has asked for text input (SDL's runs then, windowed).
    bool TextInputActive() const { return m_textInput; }

    /// A whole main(): parses the flags (printing --help or the error), Init, `setup` (false
    /// stops with exit code 1), Run.
    static int Main(int argc, const char* const* argv, const std::function<bool(App&)>& setup,
                    std::span<const ExtraFlag> extras = {});

private:
    bool InitWindow();
    /// Whether the window shows our software frames without OpenGL (--renderer, $HALVEX_RENDERER,
    /// else the RendererCheck's verdict).
    bool ChooseSoftwareWindow();
    bool InitHeadless();
    Vec2 OutputSize() const;
    void UpdateLayout();
    void PumpEvents();
    void HandleEvent(const SDL_Event& e);
    void OnResolutionRequest(int width, int height);
    void OnTextInput(bool active, const Rect& area);
    int FingerIndex(std::int64_t fingerId, bool allocate);
    double NextFrameTime();
    void RecordFrameTimes();
    void ToggleFrameOverlay();
    // The browser build: the page's frames call BrowserFrame (a Step that leaves the pacing to
    // the browser); RunInBrowser hands the loop over and does not return.
    int RunInBrowser();
    void BrowserFrame();

    AppOptions m_options;
    std::filesystem::path m_dataDir;
    SDL_Window* m_window = nullptr;
    SDL_Renderer* m_renderer = nullptr;
    bool m_vsync = false;
    bool m_softwareWindow = false; // no OpenGL: frames go to the window's surface
    bool m_checkRenderer = false;  // the choice was the RendererCheck's (auto)
    GlKind m_checkedKind{};        // and its verdict
    bool m_firstFrameShown = false;
    bool m_sdlStarted = false;
    std::unique_ptr<Graphics> m_graphics;
    std::unique_ptr<Scene> m_scene;
    std::unique_ptr<Loop> m_loop;
    RenderSystem* m_render = nullptr;
    bool m_quit = false;
    bool m_minimised = false;
    bool m_textInput = false;
    std::int64_t m_frames = 0;
    int m_fixedWidth = 0, m_fixedHeight = 0; // drawing resolution set by the game (0: follow the window)
    float m_pointerScaleX = 1, m_pointerScaleY = 1;
    std::unordered_map<std::int64_t, int> m_fingers;
    std::uint64_t m_lastCounter = 0;
    std::unique_ptr<FrameLog> m_frameLog; // --frame-log
    FrameSample m_lastSample;             // shown by the frame-time overlay (F3)
    int m_frameOverlay = 0;               // its overlay id, 0 when hidden
    std::int64_t m_framesDrawn = 0;       // RenderSystem::FramesDrawn after the last frame
};

} // namespace engine
