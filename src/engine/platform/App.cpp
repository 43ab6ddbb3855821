#include "engine/platform/App.h"

#include "engine/assets/Assets.h"
#include "engine/core/Log.h"
#include "engine/core/Loop.h"
#include "engine/core/Random.h"
#include "engine/core/Scene.h"
#include "engine/input/Input.h"
#include "engine/platform/RendererCheck.h"
#include "engine/render/Graphics.h"
#include "engine/render/RenderComponents.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/Screen.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/InputField.h"
#include "engine/ui/UIComponents.h"

#include <SDL.h>
#include <SDL_image.h>
#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#endif

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <system_error>

namespace engine {

namespace {

// When the program was loaded: the start-up time is counted from here.
const auto g_programStart = std::chrono::steady_clock::now();

// Keys outside this list return false and leave key untouched, so the caller must test the result
// before using it. The main and the keypad Enter become one key.
bool MapKey(SDL_Keycode code, Key& key) {
    switch (code) {
    case SDLK_SPACE:
        key = Key::Space;
        return true;
    case SDLK_ESCAPE:
        key = Key::Escape;
        return true;
    case SDLK_AC_BACK:
        key = Key::Back;
        return true;
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
        key = Key::Enter;
        return true;
    case SDLK_BACKSPACE:
        key = Key::Backspace;
        return true;
    case SDLK_LEFT:
        key = Key::Left;
        return true;
    case SDLK_RIGHT:
        key = Key::Right;
        return true;
    case SDLK_UP:
        key = Key::Up;
        return true;
    case SDLK_DOWN:
        key = Key::Down;
        return true;
    default:
        return false;
    }
}

/// The upright drawing size for an output: the output itself when it is upright, else the
/// widest 9:16 picture of its height.
void UprightSize(int outW, int outH, int& w, int& h) {
    w = std::max(1, outW);
    h = std::max(1, outH);
    // A 1920x1080 output gives 1080 * 9 / 16 = 607 by integer division, so 607x1080. A square
    // output counts as upright and is kept whole.
    if (w > h) {
        w = std::max(1, h * 9 / 16);
    }
}

/// True when SDL's video driver shows a window to someone. Without a display SDL falls back to
/// drivers that draw nowhere, and the game would run unseen until killed; those are accepted only
/// when SDL_VIDEODRIVER asked for them by name.
bool HasDisplay() {
    const char* driver = SDL_GetCurrentVideoDriver();
    std::string name = driver ? driver : "";
    if (name != "offscreen" && name != "dummy" && name != "evdev") {
        return true;
    }
    const char* asked = SDL_getenv("SDL_VIDEODRIVER");
    if (asked && name == asked) {
        return true;
    }
    Log::Error("no display to open the window on (SDL found only its \"" + name +
               "\" video driver; is DISPLAY or WAYLAND_DISPLAY set?); run with --headless to play "
               "without a window");
    return false;
}

} // namespace

App::App(AppOptions options) : m_options(std::move(options)) {}

// Works after an Init that stopped at any point, since each resource is tested or may be empty.
App::~App() {
    // Both handlers captured this App, so they are taken away before anything they would touch is
    // gone.
    Screen::SetResolutionHandler(nullptr);
    InputField::SetTextInputHandler(nullptr);
    // The scene's objects may still reach the drawing while they are destroyed, so it goes first.
    m_loop.reset();
    m_scene.reset();
    m_graphics.reset();
    if (m_renderer) {
        SDL_DestroyRenderer(m_renderer);
    }
    if (m_window) {
        SDL_DestroyWindow(m_window);
    }
    if (m_sdlStarted) {
        IMG_Quit();
        SDL_Quit();
    }
}

bool App::Init() {
    m_dataDir = m_options.dataDir.empty() ? DefaultDataDir() : m_options.dataDir;
    std::error_code ec;
    std::filesystem::create_directories(m_dataDir, ec);
    if (ec || !std::filesystem::is_directory(m_dataDir)) {
        Log::Error("cannot create the data folder " + m_dataDir.string() + ": " + ec.message());
        return false;
    }
    if (m_options.seed) {
        Random::InitState(*m_options.seed);
    }
    // Before SDL's video starts here: the check may probe OpenGL in a child process.
    if (!m_options.headless) {
        m_softwareWindow = ChooseSoftwareWindow();
    }
    // Headless runs need no SDL subsystem at all: no display, no sound device.
    Uint32 subsystems = m_options.headless ? 0 : (SDL_INIT_VIDEO | SDL_INIT_EVENTS | SDL_INIT_TIMER);
    if (SDL_Init(subsystems) != 0) {
        Log::Error(std::string("SDL cannot start: ") + SDL_GetError() +
                   (m_options.headless ? "" : "; without a display, run with --headless"));
        return false;
    }
    m_sdlStarted = true;
    if (!m_options.headless && !HasDisplay()) {
        return false;
    }
    if ((IMG_Init(IMG_INIT_PNG) & IMG_INIT_PNG) == 0) {
        Log::Error(std::string("SDL_image cannot read PNG: ") + IMG_GetError());
        return false;
    }
    if (!(m_options.headless ? InitHeadless() : InitWindow())) {
        return false;
    }
    RegisterRenderComponents();
    RegisterUIComponents();
    m_scene = std::make_unique<Scene>();
    m_scene->MakeCurrent();
    m_loop = std::make_unique<Loop>(*m_scene);
    // The input frame starts before anything else of the frame, then this frame's events arrive.
    m_loop->AddInputHook([this] {
        Input::BeginFrame();
        PumpEvents();
        Assets::Update();
    });
    if (!m_options.frameLog.empty()) {
        m_frameLog = std::make_unique<FrameLog>();
        std::string error;
        if (!m_frameLog->Open(m_options.frameLog, error)) {
            Log::Error(error);
            return false;
        }
    }
    m_render = m_scene->AddService(std::make_unique<RenderSystem>(*m_scene, *m_graphics));
    m_render->Install(*m_loop);
    // A window shows its last picture until a frame differs; headless runs draw every frame.
    m_render->SetSkipUnchanged(!m_options.headless);
    Screen::SetResolutionHandler([this](int w, int h, bool) { OnResolutionRequest(w, h); });
    InputField::SetTextInputHandler([this](bool active, Rect area) { OnTextInput(active, area); });
    UpdateLayout();
    return true;
}

// The flag is stored before the window test, so TextInputActive also answers in headless runs,
// where SDL itself is left alone.
void App::OnTextInput(bool active, const Rect& area) {
    m_textInput = active;
    if (!m_window) {
        return;
    }
    if (!active) {
        SDL_StopTextInput();
        return;
    }
    // The field, from drawing pixels (bottom-left origin) to window units, tells the platform
    // where its candidate list and on-screen keyboard should leave room.
    RectInt present = m_graphics->PresentRect();
    // Drawing pixels to output pixels. Dividing by the pointer scales below then goes from output
    // pixels to window units. With a 540x960 drawing shown at 1080x1920 in a 540x960 window, kx is
    // 2 and m_pointerScaleX is 2, so a field at x = 100 lands at window x = 100.
    float kx = static_cast<float>(present.w) / static_cast<float>(std::max(1, m_graphics->Width()));
    float ky = static_cast<float>(present.h) / static_cast<float>(std::max(1, m_graphics->Height()));
    float top = static_cast<float>(m_graphics->Height()) - area.Bottom();
    SDL_Rect r{static_cast<int>((static_cast<float>(present.x) + area.x * kx) / m_pointerScaleX),
               static_cast<int>((static_cast<float>(present.y) + top * ky) / m_pointerScaleY),
               std::max(1, static_cast<int>(area.w * kx / m_pointerScaleX)),
               std::max(1, static_cast<int>(area.h * ky / m_pointerScaleY))};
    SDL_SetTextInputRect(&r);
    SDL_StartTextInput();
}

// Leaves m_window and m_renderer null; the other methods test m_window to tell that there is no
// window to serve.
bool App::InitHeadless() {
    std::string error;
    m_graphics = Graphics::CreateHeadless(m_options.windowWidth, m_options.windowHeight, error);
    if (!m_graphics) {
        Log::Error(error);
        return false;
    }
    return true;
}

bool App::InitWindow() {
    SDL_SetHint(SDL_HINT_ORIENTATIONS, "Portrait PortraitUpsideDown");
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "linear");
    // Touches arrive as fingers; the mouse events SDL makes of them would count twice.
    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
    // Should the OpenGL be Mesa's software one, our span filler draws the frames and GL only
    // shows one picture a frame: its thread per core would idle, so it runs in ours (unless the
    // user chose otherwise). A GPU ignores this.
    setenv("LP_NUM_THREADS", "0", 0);
    m_window =
        SDL_CreateWindow("Halvex", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, m_options.windowWidth,
                         m_options.windowHeight, SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (!m_window) {
        Log::Error(std::string("cannot open the window: ") + SDL_GetError());
        return false;
    }
    SDL_SetWindowMinimumSize(m_window, 90, 160);
    if (m_softwareWindow) {
        // Our frames go to the window's own surface (shared memory on X11), not through a
        // renderer SDL would make on OpenGL behind it.
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
        m_renderer = SDL_CreateRenderer(m_window, -1, SDL_RENDERER_SOFTWARE | SDL_RENDERER_TARGETTEXTURE);
    } else {
        m_renderer = SDL_CreateRenderer(
            m_window, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC | SDL_RENDERER_TARGETTEXTURE);
    }
    if (!m_renderer) {
        Log::Warning(std::string("no accelerated renderer, drawing in software: ") + SDL_GetError());
        m_renderer = SDL_CreateRenderer(m_window, -1, SDL_RENDERER_SOFTWARE | SDL_RENDERER_TARGETTEXTURE);
    }
    if (!m_renderer) {
        Log::Error(std::string("cannot make a renderer: ") + SDL_GetError());
        return false;
    }
    SDL_RendererInfo info{};
    SDL_GetRendererInfo(m_renderer, &info);
    m_vsync = (info.flags & SDL_RENDERER_PRESENTVSYNC) != 0;
    int w = 0, h = 0;
    SDL_GetRendererOutputSize(m_renderer, &w, &h);
    int dw = 0, dh = 0;
    UprightSize(w, h, dw, dh);
    const std::string rasteriser = RendererCheck::SoftwareRasteriser(info);
    const GlKind found = rasteriser.empty() ? GlKind::Gpu : GlKind::Software;
    if (m_checkRenderer && !m_softwareWindow && found != m_checkedKind) {
        // Learnt first-hand: the next start chooses without loading OpenGL when it is software.
        RendererCheck(m_dataDir).Remember({found, rasteriser});
    }
    if (!rasteriser.empty()) {
        // Its triangles would cost far more than our own span filler's: draw as headless runs
        // do and hand the renderer one picture a frame.
        std::string error;
        m_graphics = Graphics::CreateSoftwareWindow(m_renderer, dw, dh, error);
        if (!m_graphics) {
            Log::Error(error);
            return false;
        }
        Log::Info("the renderer rasterises in software (" + rasteriser + "): frames are drawn by the game");
    } else {
        m_graphics = std::make_unique<Graphics>(m_renderer, dw, dh);
    }
    if (!m_graphics->Ok()) {
        Log::Error("cannot make the frame texture");
        return false;
    }
    // SDL starts text input with the window on desktops; it runs only while a field is focused,
    // so keys typed elsewhere do not turn into text.
    SDL_StopTextInput();
    Log::Info(std::string("drawing with SDL renderer \"") + info.name + "\"" + (m_vsync ? ", vsync" : ""));
    return true;
}

bool App::ChooseSoftwareWindow() {
    std::optional<RendererChoice> choice = m_options.renderer;
    if (!choice) {
        const char* env = std::getenv("HALVEX_RENDERER");
        RendererChoice fromEnv{};
        if (env && *env && ParseRendererChoice(env, fromEnv)) {
            choice = fromEnv;
        } else if (env && *env) {
            Log::Warning(std::string("HALVEX_RENDERER=") + env +
                         " is neither auto, gpu nor software; using auto");
        }
    }
    if (choice.value_or(RendererChoice::Auto) != RendererChoice::Auto) {
        return *choice == RendererChoice::Software;
    }
    if (std::getenv("SDL_RENDER_DRIVER")) {
        return false; // the user chose SDL's renderer by name
    }
    RendererCheck check(m_dataDir);
    const GlVerdict verdict = check.Find();
    m_checkRenderer = true;
    m_checkedKind = verdict.kind;
    if (verdict.kind == GlKind::Software) {
        Log::Info("OpenGL here rasterises in software (" + verdict.renderer + ", " +
                  std::string(check.Source()) + "): the window shows the game's own frames without OpenGL");
        return true;
    }
    return false;
}

bool App::ResizeWindow(int width, int height) {
    if (!m_window || width < 1 || height < 1) {
        return false;
    }
    SDL_SetWindowSize(m_window, width, height);
    return true;
}

// Zero or less in either number drops the fixed size and makes the drawing follow the window
// again. The layout changes at once, in the middle of a frame if the game asks then.
void App::OnResolutionRequest(int width, int height) {
    m_fixedWidth = width;
    m_fixedHeight = height;
    UpdateLayout();
}

Vec2 App::OutputSize() const {
    if (!m_window) {
        return m_graphics->OutputSize();
    }
    // The window's own pixels: while the frame texture is the render target, SDL reports the
    // target's size as the renderer's output, which is the old picture's size after a resize.
    int w = 0, h = 0;
    SDL_GetWindowSizeInPixels(m_window, &w, &h);
    return {static_cast<float>(w), static_cast<float>(h)};
}

void App::UpdateLayout() {
    Vec2 out = OutputSize();
    int outW = std::max(1, static_cast<int>(out.x)), outH = std::max(1, static_cast<int>(out.y));
    int w = m_fixedWidth, h = m_fixedHeight;
    if (w <= 0 || h <= 0) {
        UprightSize(outW, outH, w, h);
    }
    m_graphics->SetResolution(w, h);
    // The picture keeps its shape: the largest copy that fits, centred, black bars around it.
    float k = std::min(static_cast<float>(outW) / static_cast<float>(w),
                       static_cast<float>(outH) / static_cast<float>(h));
    int pw = std::max(1, static_cast<int>(static_cast<float>(w) * k + 0.5f));
    int ph = std::max(1, static_cast<int>(static_cast<float>(h) * k + 0.5f));
    RectInt present{(outW - pw) / 2, (outH - ph) / 2, pw, ph};
    m_graphics->SetPresentRect(present);
    // Pointer positions arrive in window units; they are moved into the picture's own rectangle
    // in output pixels, whose size Input knows, and Input scales them to the drawing resolution.
    m_pointerScaleX = m_pointerScaleY = 1;
    if (m_window) {
        int ww = 0, wh = 0;
        SDL_GetWindowSize(m_window, &ww, &wh);
        m_pointerScaleX = ww > 0 ? static_cast<float>(outW) / static_cast<float>(ww) : 1.0f;
        m_pointerScaleY = wh > 0 ? static_cast<float>(outH) / static_cast<float>(wh) : 1.0f;
    }
    Input::SetScreenSize(pw, ph);
    Input::SetScreenResolution(w, h);
}

// Turns SDL's finger ids, which can be any 64-bit number, into small indices from 0 to
// kMaxFingerId. Returns -1 for an unknown finger unless allocate is set, and also when all indices
// are taken.
int App::FingerIndex(std::int64_t fingerId, bool allocate) {
    if (auto it = m_fingers.find(fingerId); it != m_fingers.end()) {
        return it->second;
    }
    if (!allocate) {
        return -1;
    }
    // The lowest index not in use, as fingers are numbered on phones.
    for (int i = 0; i <= kMaxFingerId; ++i) {
        bool used =
            std::any_of(m_fingers.begin(), m_fingers.end(), [i](const auto& f) { return f.second == i; });
        if (!used) {
            m_fingers[fingerId] = i;
            return i;
        }
    }
    return -1;
}

void App::PumpEvents() {
    if (!m_window) {
        return;
    }
    SDL_Event e;
    // The queue is emptied each frame, so several events for one pointer or key can arrive within
    // a single frame, in their order.
    while (SDL_PollEvent(&e)) {
        HandleEvent(e);
    }
}

void App::HandleEvent(const SDL_Event& e) {
    RectInt present = m_graphics->PresentRect();
    auto windowToPicture = [&](float x, float y, float& px, float& py) {
        px = x * m_pointerScaleX - static_cast<float>(present.x);
        py = y * m_pointerScaleY - static_cast<float>(present.y);
    };
    Vec2 out = OutputSize();
    switch (e.type) {
    case SDL_QUIT:
        m_quit = true;
        break;
    case SDL_APP_WILLENTERBACKGROUND:
        m_scene->SendApplicationPause(true);
        break;
    case SDL_APP_DIDENTERFOREGROUND:
        m_scene->SendApplicationPause(false);
        break;
    case SDL_RENDER_DEVICE_RESET:
        m_graphics->DropGpuTextures();
        m_render->Invalidate();
        break;
    case SDL_RENDER_TARGETS_RESET:
        m_render->Invalidate();
        break;
    case SDL_WINDOWEVENT:
        switch (e.window.event) {
        case SDL_WINDOWEVENT_SIZE_CHANGED:
            UpdateLayout();
            m_render->Invalidate();
            break;
        case SDL_WINDOWEVENT_EXPOSED:
            m_render->Invalidate();
            break;
        case SDL_WINDOWEVENT_HIDDEN:
            m_render->SetHidden(true);
            break;
        case SDL_WINDOWEVENT_SHOWN:
            m_render->SetHidden(m_minimised);
            break;
        case SDL_WINDOWEVENT_FOCUS_GAINED:
            m_scene->SendApplicationFocus(true);
            break;
        case SDL_WINDOWEVENT_FOCUS_LOST:
            Input::ReleaseAll();
            m_fingers.clear();
            m_scene->SendApplicationFocus(false);
            break;
        case SDL_WINDOWEVENT_MINIMIZED:
            if (!m_minimised) {
                m_minimised = true;
                m_render->SetHidden(true); // nothing to see: nothing is drawn
                m_scene->SendApplicationPause(true);
            }
            break;
        case SDL_WINDOWEVENT_RESTORED:
        case SDL_WINDOWEVENT_MAXIMIZED:
            if (m_minimised) {
                m_minimised = false;
                m_scene->SendApplicationPause(false);
            }
            m_render->SetHidden(false);
            break;
        default:
            break;
        }
        break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
        if (e.button.which != SDL_TOUCH_MOUSEID && e.button.button == SDL_BUTTON_LEFT) {
            float x = 0, y = 0;
            windowToPicture(static_cast<float>(e.button.x), static_cast<float>(e.button.y), x, y);
            Input::OnPointer(kMousePointerId,
                             e.type == SDL_MOUSEBUTTONDOWN ? PointerPhase::Began : PointerPhase::Ended, x, y);
        }
        break;
    case SDL_MOUSEMOTION:
        if (e.motion.which != SDL_TOUCH_MOUSEID) {
            float x = 0, y = 0;
            windowToPicture(static_cast<float>(e.motion.x), static_cast<float>(e.motion.y), x, y);
            Input::OnPointer(kMousePointerId, PointerPhase::Moved, x, y);
        }
        break;
    case SDL_FINGERDOWN:
    case SDL_FINGERMOTION:
    case SDL_FINGERUP: {
        int index = FingerIndex(e.tfinger.fingerId, e.type == SDL_FINGERDOWN);
        if (index < 0) {
            break;
        }
        // Finger positions are fractions of the window.
        float x = e.tfinger.x * out.x - static_cast<float>(present.x);
        float y = e.tfinger.y * out.y - static_cast<float>(present.y);
        PointerPhase phase = e.type == SDL_FINGERDOWN ? PointerPhase::Began
                             : e.type == SDL_FINGERUP ? PointerPhase::Ended
                                                      : PointerPhase::Moved;
        Input::OnPointer(index, phase, x, y);
        if (e.type == SDL_FINGERUP) {
            m_fingers.erase(e.tfinger.fingerId);
        }
        break;
    }
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
        if (e.key.keysym.sym == SDLK_F3) {
            if (e.type == SDL_KEYDOWN && e.key.repeat == 0) {
                ToggleFrameOverlay();
            }
            break;
        }
        Key key{};
        if (MapKey(e.key.keysym.sym, key)) {
            Input::OnKey(key, e.type == SDL_KEYDOWN);
        }
        break;
    }
    case SDL_TEXTINPUT:
        Input::OnText(e.text.text);
        break;
    case SDL_MOUSEWHEEL:
        if (e.wheel.which != SDL_TOUCH_MOUSEID) {
            // The wheel scrolls the scroll view under the mouse, which moves there first.
            float x = 0, y = 0;
            windowToPicture(static_cast<float>(e.wheel.mouseX), static_cast<float>(e.wheel.mouseY), x, y);
            Input::OnPointer(kMousePointerId, PointerPhase::Moved, x, y);
            float flip = e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -1.0f : 1.0f;
            Vec3 at = Input::mousePosition();
            EventSystem::Of(*m_scene).Scroll({at.x, at.y},
                                             {e.wheel.preciseX * flip, e.wheel.preciseY * flip});
        }
        break;
    default:
        break;
    }
}

// A measured time is the span between two calls, so it covers the previous frame with its waiting.
// It is not limited here: a long stall comes back in full.
double App::NextFrameTime() {
    if (m_options.headless || m_options.fixedDtSet) {
        return m_options.fixedDt;
    }
    std::uint64_t now = SDL_GetPerformanceCounter();
    // Zero marks the first call, which has no earlier reading and so returns one nominal frame.
    // Afterwards ticks are divided by their frequency: 20,000 ticks at 1,000,000 per second are
    // 0.02 s.
    double dt = m_lastCounter == 0 ? 1.0 / Screen::TargetFrameRate()
                                   : static_cast<double>(now - m_lastCounter) /
                                         static_cast<double>(SDL_GetPerformanceFrequency());
    m_lastCounter = now;
    return dt;
}

void App::RecordFrameTimes() {
    const FrameTiming& t = m_loop->LastTiming();
    // A frame left undrawn (unchanged or hidden) showed nothing: no present time of its own.
    const std::int64_t drawn = m_render->FramesDrawn();
    double present = drawn != m_framesDrawn ? std::min(t.render, m_graphics->LastPresentMicros()) : 0.0;
    m_framesDrawn = drawn;
    m_lastSample = {t.update, t.physics, t.render - present, present};
    if (m_frameLog) {
        m_frameLog->Add(m_frames, m_lastSample);
    }
}

void App::ToggleFrameOverlay() {
    if (m_frameOverlay != 0) {
        m_render->RemoveOverlay(m_frameOverlay);
        m_frameOverlay = 0;
        return;
    }
    // Above every canvas: the last frame's times, as --frame-log writes them.
    m_frameOverlay = m_render->AddOverlay(
        [this](Graphics& g) {
            char text[160];
            std::snprintf(
                text, sizeof text, "frame %.1f ms\nupdate %.1f  physics %.1f\ndraw %.1f  present %.1f",
                m_lastSample.Total() / 1000.0, m_lastSample.update / 1000.0, m_lastSample.physics / 1000.0,
                m_lastSample.draw / 1000.0, m_lastSample.present / 1000.0);
            TextSettings settings;
            settings.pixelSize = 16;
            Rect box{8, 8, 250, 66};
            g.FillRect(box, {0, 0, 0, 0.6f});
            g.DrawText(text, settings, {box.x + 6, box.y + 4, box.w - 12, box.h - 8}, {0.6f, 1, 0.6f, 1});
        },
        1 << 30);
}

bool App::Step() {
    if (m_quit) {
        return false;
    }
    std::uint64_t start = SDL_GetPerformanceCounter();
    m_loop->Frame(NextFrameTime());
    ++m_frames;
    RecordFrameTimes();
    if (!m_firstFrameShown && m_render->FramesDrawn() > 0) {
        m_firstFrameShown = true;
        const double ms =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - g_programStart)
                .count();
        char text[96];
        std::snprintf(text, sizeof text, "first frame shown %.0f ms after the program started", ms);
        Log::Info(text);
    }
    if (!m_options.headless) {
        // Vsync paces a 60 Hz display; without it, or on faster displays, wait out the rest of
        // the frame so the game runs at its target rate.
        double budget = 1.0 / Screen::TargetFrameRate();
        double spent = static_cast<double>(SDL_GetPerformanceCounter() - start) /
                       static_cast<double>(SDL_GetPerformanceFrequency());
        if (spent + 0.001 < budget) {
            SDL_Delay(static_cast<Uint32>((budget - spent) * 1000.0));
        }
    }
    if (m_options.frames > 0 && m_frames >= m_options.frames) {
        m_quit = true;
    }
    return !m_quit;
}

int App::Run() {
#ifdef __EMSCRIPTEN__
    return RunInBrowser();
#endif
    while (!m_quit) {
        if (m_options.frames > 0 && m_frames + 1 == m_options.frames && !m_options.screenshot.empty()) {
            m_graphics->CaptureNextFrame(m_options.screenshot);
        }
        Step();
    }
    m_scene->SendApplicationQuit();
    if (m_frameLog) {
        std::fputs(m_frameLog->Summary().c_str(), stdout);
        std::fflush(stdout);
    }
    if (!m_options.screenshot.empty()) {
        std::error_code ec;
        if (!std::filesystem::exists(m_options.screenshot, ec)) {
            Log::Error("the screenshot " + m_options.screenshot.string() + " was not written");
            return 1;
        }
    }
    return 0;
}

#ifdef __EMSCRIPTEN__
int App::RunInBrowser() {
    // 0 frames per second: once per displayed frame (requestAnimationFrame); the browser keeps
    // calling after main has returned.
    emscripten_set_main_loop_arg([](void* self) { static_cast<App*>(self)->BrowserFrame(); }, this, 0, 1);
    return 0;
}

void App::BrowserFrame() {
    if (!m_quit) {
        m_loop->Frame(NextFrameTime());
        ++m_frames;
        if (m_options.frames > 0 && m_frames >= m_options.frames) {
            m_quit = true;
        }
    }
    if (m_quit) {
        emscripten_cancel_main_loop();
        m_scene->SendApplicationQuit();
    }
}
#endif

int App::Main(int argc, const char* const* argv, const std::function<bool(App&)>& setup,
              std::span<const ExtraFlag> extras) {
    AppOptions options;
    std::string error;
    std::string program = argc > 0 && argv[0] ? std::filesystem::path(argv[0]).filename().string() : "halvex";
    if (!ParseAppOptions(argc, argv, options, error, extras)) {
        std::fprintf(stderr, "%s: %s\n", program.c_str(), error.c_str());
        return 2;
    }
    if (options.help) {
        std::fputs(AppUsage(program, extras).c_str(), stdout);
        return 0;
    }
#ifdef __EMSCRIPTEN__
    // The page's frames run after main has returned: the app lives as long as the page.
    App& app = *new App(std::move(options));
#else
    App app(std::move(options));
#endif
    if (!app.Init()) {
        return 1;
    }
    if (setup && !setup(app)) {
        return 1;
    }
    return app.Run();
}

} // namespace engine
