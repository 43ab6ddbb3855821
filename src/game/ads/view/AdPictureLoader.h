#pragma once

#include "engine/render/Texture.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>

namespace OrvelBasic::Common {
class WebChannel;
}

namespace OrvelBasic::AD {

/// Fetches the pictures of ads over HTTP (the campaigns' icons and covers, served by the game
/// server's static files) and decodes them into textures, keeping the last few by address.
/// Non-blocking: the owner calls Update once per frame, which delivers finished fetches. Main thread.
class AdPictureLoader {
public:
    /// Called once per fetch: the picture, or null when it could not be fetched or decoded.
    using Done = std::function<void(std::shared_ptr<engine::Texture>)>;

    /// Largest picture accepted, in bytes, and seconds a fetch may take.
    static constexpr std::size_t kMaxPictureBytes = 2u << 20;
    static constexpr double kTimeoutSeconds = 15;
    /// Pictures kept for a repeated address.
    static constexpr std::size_t kCacheSize = 16;

    AdPictureLoader();
    /// Drops every fetch in flight without calling back.
    ~AdPictureLoader();
    AdPictureLoader(const AdPictureLoader&) = delete;
    AdPictureLoader& operator=(const AdPictureLoader&) = delete;

    /// Starts fetching the http(s) address `url`; `done` runs from a later Update. Returns an id for
    /// Cancel. An address that is not http(s) fails (done(null) from the next Update).
    std::uint64_t Fetch(const std::string& url, Done done);
    /// Forgets the fetch: its `done` never runs.
    void Cancel(std::uint64_t id);
    /// Advances the transfers and calls back the finished fetches.
    void Update();

    /// A PNG in memory as a texture; null with the reason in `error` (not a PNG, corrupt, too large).
    static std::shared_ptr<engine::Texture> Decode(std::string_view bytes, std::string& error);

private:
    struct Pending {
        std::string url;
        Done done;
        bool finished = false;
        std::shared_ptr<engine::Texture> texture;
    };
    void Finish(std::uint64_t id, std::shared_ptr<engine::Texture> texture);
    void Remember(const std::string& url, const std::shared_ptr<engine::Texture>& texture);

    std::unique_ptr<Common::WebChannel> m_web;
    std::map<std::uint64_t, Pending> m_pending;
    std::map<std::string, std::shared_ptr<engine::Texture>> m_cache;
    std::map<std::string, std::uint64_t> m_cacheAge;
    std::uint64_t m_nextId = 1;
    std::uint64_t m_clock = 0;
};

} // namespace OrvelBasic::AD
