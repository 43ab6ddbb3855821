#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

struct SDL_RendererInfo;

namespace engine {

/// What a window's OpenGL draws with on this machine.
enum class GlKind { Unknown, Gpu, Software };

/// A finding about the machine's OpenGL: its kind and the renderer's own name.
struct GlVerdict {
    GlKind kind = GlKind::Unknown;
    std::string renderer; ///< GL_RENDERER, or SDL's renderer name; may be empty
};

/// Finds out whether the OpenGL a window would get is a software rasteriser without loading it
/// into this process: once loaded, a software GL's libraries (LLVM among them) stay mapped for the
/// life of the process. The answer comes from, in order: LIBGL_ALWAYS_SOFTWARE (the user asked
/// for software GL), a verdict kept in the data folder for the same graphics setup (a few setups are kept)
/// (this boot, the display, the GPU device nodes and their drivers, the GL environment), and else a probe in
/// a short-lived child process, whose verdict is kept. Must run before SDL's video starts in this
/// process (the probe forks). Main thread only.
class RendererCheck {
public:
    /// Checks with its verdict file in `dataDir`.
    explicit RendererCheck(std::filesystem::path dataDir);

    /// The verdict for this machine; Unknown when the probe failed (the caller keeps OpenGL then).
    GlVerdict Find();
    /// Keeps `verdict` for the current graphics setup (a window's renderer learnt it first-hand).
    void Remember(const GlVerdict& verdict);
    /// Where the last Find's answer came from ("environment", "kept", "probe"), for the log.
    std::string_view Source() const { return m_source; }

    /// Whatever identifies the graphics setup a verdict holds for, as text.
    static std::string Fingerprint();
    /// The software rasteriser behind a renderer (SDL's own, or a software OpenGL such as Mesa's
    /// llvmpipe), empty for a GPU. An OpenGL renderer's context must be current.
    static std::string SoftwareRasteriser(const SDL_RendererInfo& info);
    /// Makes a hidden OpenGL window in this process and reports its renderer. For the probe's
    /// child process only: it loads OpenGL.
    static GlVerdict ProbeHere();

private:
    /// The kept "FINGERPRINT\tKIND\tRENDERER" lines, newest first.
    std::vector<std::string> KeptLines() const;
    GlVerdict ReadKept() const;
    GlVerdict ProbeInChild() const;

    std::filesystem::path m_file;
    std::string m_fingerprint;
    std::string m_source;
};

} // namespace engine
