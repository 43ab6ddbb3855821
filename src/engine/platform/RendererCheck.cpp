/*
 * Finds out whether the machine's OpenGL draws on a GPU or in software. Find asks three sources in
 * turn: the environment, a small file of earlier verdicts, and a probe that opens a hidden window
 * in a forked child. Verdicts are kept under a hash of things that could change the answer, so
 * another display, driver or boot leads to a new probe. The child sends its verdict through a pipe
 * in the one-line text form that the file also uses. An unknown result is not stored, so the next
 * start tries again.
 */
#include "engine/platform/RendererCheck.h"

#include "engine/core/Log.h"

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <poll.h>
#include <signal.h>
#include <sstream>
#include <sys/types.h>
#include <sys/wait.h>
#include <system_error>
#include <unistd.h>
#include <vector>

namespace engine {

namespace {

// The first line of the verdict file. KeptLines ignores a file with any other first line, so
// changing this text discards the verdicts kept so far.
constexpr const char* kHeader = "halvex renderer check 2";
// Eight lines of at most 283 bytes, as Remember writes them, plus the header stay below the 4096
// bytes that ReadSmallFile reads.
constexpr std::size_t kKeptSetups = 8;
constexpr int kProbeMillis = 4000;    // a cold start of a software GL takes a few hundred ms
constexpr std::size_t kMaxLine = 256; // a verdict's renderer name, and the probe's whole answer

std::string ReadSmallFile(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::string text(4096, '\0');
    in.read(text.data(), static_cast<std::streamsize>(text.size()));
    // Cut to what was really read: a missing file gives an empty string, a longer one its first
    // 4096 bytes.
    text.resize(static_cast<std::size_t>(std::max<std::streamsize>(0, in.gcount())));
    return text;
}

std::vector<std::string> SortedNames(const std::filesystem::path& dir, std::string_view prefix = {}) {
    std::vector<std::string> names;
    std::error_code ec;
    for (std::filesystem::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        std::string name = it->path().filename().string();
        if (name.rfind(prefix, 0) == 0) {
            names.push_back(std::move(name));
        }
    }
    // Directory order is unspecified; without the sort the same machine could yield different
    // fingerprints. A missing folder gives an empty list.
    std::sort(names.begin(), names.end());
    return names;
}

// 64-bit FNV-1a, written as 16 hex digits. The value is stored on disk and compared in later runs,
// for which std::hash makes no promise.
std::string Hash(std::string_view text) {
    std::uint64_t h = 14695981039346656037ull;
    for (unsigned char c : text) {
        h = (h ^ c) * 1099511628211ull;
    }
    char buf[17];
    std::snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(h));
    return buf;
}

std::string_view KindName(GlKind kind) {
    switch (kind) {
    case GlKind::Gpu:
        return "gpu";
    case GlKind::Software:
        return "software";
    case GlKind::Unknown:
        break;
    }
    return "unknown";
}

GlKind KindOf(std::string_view name) {
    return name == "gpu" ? GlKind::Gpu : name == "software" ? GlKind::Software : GlKind::Unknown;
}

/// "KIND\tRENDERER" as the probe writes it and the verdict file keeps it.
GlVerdict ParseVerdict(std::string_view line) {
    const auto tab = line.find('\t');
    GlVerdict v;
    // Without a tab the whole line is taken as the kind, and an empty or unrecognised one becomes
    // Unknown. That is how a child that died without an answer shows up.
    v.kind = KindOf(line.substr(0, tab));
    if (tab != std::string_view::npos) {
        v.renderer = std::string(line.substr(tab + 1, kMaxLine));
    }
    return v;
}

std::string FormatVerdict(const GlVerdict& v) {
    // Tabs and newlines separate fields and lines in the file, so they may not appear in the name.
    // The cut keeps an answer to 265 bytes at most (8 + 1 + 256), within what the parent's read
    // loop accepts.
    std::string name = v.renderer.substr(0, kMaxLine);
    std::replace_if(
        name.begin(), name.end(), [](char c) { return c == '\n' || c == '\t'; }, ' ');
    return std::string(KindName(v.kind)) + "\t" + name;
}

bool Truthy(const char* value) {
    return value && *value && std::strcmp(value, "0") != 0 && strcasecmp(value, "false") != 0;
}

/// The renderer string of the current OpenGL context, empty without one.
std::string GlRenderer() {
    using GetString = const unsigned char* (*)(unsigned int);
    auto getString = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
    const unsigned char* text = getString ? getString(0x1F01 /* GL_RENDERER */) : nullptr;
    return text ? reinterpret_cast<const char*>(text) : "";
}

int ThreadCount() {
    // Linux lists one entry per thread here. If the folder cannot be read the count is 0, which
    // ProbeInChild also takes as a reason not to fork.
    return static_cast<int>(SortedNames("/proc/self/task").size());
}

} // namespace

RendererCheck::RendererCheck(std::filesystem::path dataDir)
    : m_file(std::move(dataDir) / "renderer-check"), m_fingerprint(Hash(Fingerprint())) {}

std::string RendererCheck::Fingerprint() {
    std::string f = "boot " + ReadSmallFile("/proc/sys/kernel/random/boot_id");
    // What picks the display, the GL library and its driver.
    for (const char* name :
         {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER", "SDL_VIDEO_X11_FORCE_EGL", "LIBGL_ALWAYS_INDIRECT",
          "LIBGL_DRIVERS_PATH", "GALLIUM_DRIVER", "MESA_LOADER_DRIVER_OVERRIDE", "DRI_PRIME",
          "__GLX_VENDOR_LIBRARY_NAME", "__EGL_VENDOR_LIBRARY_FILENAMES", "LD_LIBRARY_PATH", "LD_PRELOAD"}) {
        const char* value = std::getenv(name);
        f += std::string("\n") + name + "=" + (value ? value : "");
    }
    // The GPU devices and the kernel drivers behind them.
    for (const std::string& node : SortedNames("/dev/dri")) {
        f += "\ndri " + node;
    }
    for (const std::string& node : SortedNames("/dev", "nvidia")) {
        f += "\ndev " + node;
    }
    for (const std::string& card : SortedNames("/sys/class/drm", "card")) {
        std::error_code ec;
        auto driver = std::filesystem::read_symlink("/sys/class/drm/" + card + "/device/driver", ec);
        f += "\ndrm " + card + " " + (ec ? "" : driver.filename().string());
    }
    return f;
}

GlVerdict RendererCheck::Find() {
    // This variable is not part of the fingerprint, so its verdict is returned without being kept;
    // in the file it would outlive the variable.
    if (Truthy(std::getenv("LIBGL_ALWAYS_SOFTWARE"))) {
        m_source = "environment";
        return {GlKind::Software, "LIBGL_ALWAYS_SOFTWARE"};
    }
    if (GlVerdict kept = ReadKept(); kept.kind != GlKind::Unknown) {
        m_source = "kept";
        return kept;
    }
    m_source = "probe";
    GlVerdict found = ProbeInChild();
    if (found.kind != GlKind::Unknown) {
        Remember(found);
    }
    return found;
}

std::vector<std::string> RendererCheck::KeptLines() const {
    std::istringstream in(ReadSmallFile(m_file));
    std::string header, line;
    std::vector<std::string> lines;
    if (!std::getline(in, header) || header != kHeader) {
        return lines;
    }
    while (lines.size() < kKeptSetups && std::getline(in, line)) {
        lines.push_back(line);
    }
    return lines;
}

GlVerdict RendererCheck::ReadKept() const {
    for (const std::string& line : KeptLines()) {
        if (line.size() > m_fingerprint.size() && line.compare(0, m_fingerprint.size(), m_fingerprint) == 0 &&
            line[m_fingerprint.size()] == '\t') {
            return ParseVerdict(std::string_view(line).substr(m_fingerprint.size() + 1));
        }
    }
    return {};
}

void RendererCheck::Remember(const GlVerdict& verdict) {
    if (verdict.kind == GlKind::Unknown) {
        return;
    }
    // This setup first, then the others kept (a laptop's own screen and a remote display).
    std::string text = std::string(kHeader) + "\n" + m_fingerprint + "\t" + FormatVerdict(verdict) + "\n";
    // Starts at 1 for the line just written. With 8 other setups on file, 7 are copied and the
    // last is dropped. An earlier line for this setup is left out, since the new one replaces it.
    std::size_t kept = 1;
    for (const std::string& line : KeptLines()) {
        if (kept < kKeptSetups && line.rfind(m_fingerprint + "\t", 0) != 0) {
            text += line + "\n";
            ++kept;
        }
    }
    // Written aside and renamed, so a killed start leaves the old verdicts or the new ones.
    std::filesystem::path temp = m_file;
    temp += ".new";
    {
        // The block closes the stream before the rename, and the flush brings out a write error
        // such as a full disk while the old file is still in place.
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        out << text;
        if (!out.flush()) {
            Log::Warning("cannot keep the renderer check in " + temp.string());
            return;
        }
    }
    std::error_code ec;
    std::filesystem::rename(temp, m_file, ec);
    if (ec) {
        Log::Warning("cannot keep the renderer check in " + m_file.string() + ": " + ec.message());
        std::filesystem::remove(temp, ec);
    }
}

// Runs ProbeHere in a child so that a GL driver that crashes or hangs takes down the child instead
// of the game. The verdict is Unknown when no child can be started, it is too slow or it finds no
// window.
GlVerdict RendererCheck::ProbeInChild() const {
    // A fork is safe only while this process has no other thread (none could hold a lock the
    // child needs); later in the life of a process the window keeps OpenGL instead.
    if (ThreadCount() != 1) {
        Log::Warning("renderer check: the process already runs threads, OpenGL is not probed");
        return {};
    }
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) {
        Log::Warning(std::string("renderer check: no pipe: ") + std::strerror(errno));
        return {};
    }
    // Pending stdio text would otherwise be copied into the child and could be printed twice.
    std::fflush(nullptr);
    const pid_t child = fork();
    if (child < 0) {
        Log::Warning(std::string("renderer check: cannot fork: ") + std::strerror(errno));
        close(fds[0]);
        close(fds[1]);
        return {};
    }
    if (child == 0) {
        close(fds[0]);
        // The GL driver's own chatter is not the game's.
        if (int null = open("/dev/null", O_WRONLY); null >= 0) {
            dup2(null, STDOUT_FILENO);
            dup2(null, STDERR_FILENO);
        }
        const std::string answer = FormatVerdict(ProbeHere());
        [[maybe_unused]] ssize_t written = write(fds[1], answer.data(), answer.size());
        _exit(0); // nothing of the parent's (atexit, buffers, the X connection) is the child's to end
    }
    // The parent must drop its own write end, or read would not report end of file after the child
    // exits and the probe would last until the deadline.
    close(fds[1]);
    std::string answer;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kProbeMillis);
    bool done = false;
    while (!done && answer.size() <= kMaxLine * 2) {
        // Worked out anew in each round, so interrupted or partial reads do not stretch the wait
        // beyond kProbeMillis.
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now())
                .count();
        pollfd p{fds[0], POLLIN, 0};
        if (left <= 0 || poll(&p, 1, static_cast<int>(left)) <= 0) {
            if (left > 0 && errno == EINTR) {
                continue;
            }
            break;
        }
        char buf[256];
        const ssize_t n = read(fds[0], buf, sizeof buf);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            done = true;
        } else {
            answer.append(buf, static_cast<std::size_t>(n));
        }
    }
    close(fds[0]);
    if (!done) {
        // Comes before waitpid, which would block for as long as a hung child lives.
        kill(child, SIGKILL);
    }
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    if (!done) {
        Log::Warning("renderer check: the OpenGL probe did not answer in time");
        return {};
    }
    GlVerdict v = ParseVerdict(answer);
    if (v.kind == GlKind::Unknown) {
        Log::Warning("renderer check: the OpenGL probe found no window to draw in");
    }
    return v;
}

// Leaves SDL, the window and the renderer open, because the child that calls it exits right after.
GlVerdict RendererCheck::ProbeHere() {
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        return {};
    }
    // A driver that shows nothing says nothing of the display's OpenGL.
    const std::string driver = SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "";
    if (driver == "offscreen" || driver == "dummy" || driver == "evdev") {
        return {};
    }
    GlVerdict v;
    SDL_Window* window = SDL_CreateWindow("", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, 16, 16,
                                          SDL_WINDOW_HIDDEN | SDL_WINDOW_OPENGL);
    // Without a window the verdict stays Unknown, whereas a window that gets no accelerated
    // renderer is a definite Software, which Find keeps.
    if (window) {
        // The same choice as the window's: an accelerated renderer, else SDL's own software one.
        if (SDL_Renderer* renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED)) {
            SDL_RendererInfo info{};
            SDL_GetRendererInfo(renderer, &info);
            const std::string software = SoftwareRasteriser(info);
            v.kind = software.empty() ? GlKind::Gpu : GlKind::Software;
            v.renderer = software.empty() ? GlRenderer() : software;
            if (v.renderer.empty()) {
                v.renderer = info.name ? info.name : "";
            }
        } else {
            v = {GlKind::Software, "no accelerated renderer"};
        }
    }
    return v;
}

std::string RendererCheck::SoftwareRasteriser(const SDL_RendererInfo& info) {
    const std::string name = info.name ? info.name : "";
    if ((info.flags & SDL_RENDERER_SOFTWARE) != 0 || name == "software") {
        return "SDL software";
    }
    // SDL's OpenGL renderers have names such as "opengl" and "opengles2". They count as
    // accelerated even when the driver behind them draws on the CPU, so for these the driver's own
    // string decides.
    if (name.rfind("opengl", 0) != 0) {
        return {};
    }
    const std::string gl = GlRenderer();
    for (const char* software : {"llvmpipe", "softpipe", "swrast", "Software Rasterizer"}) {
        if (gl.find(software) != std::string::npos) {
            return gl;
        }
    }
    return {};
}

} // namespace engine
