/*
 * Turns picture addresses into textures without blocking the caller. Fetch files a pending entry
 * and either finishes it at once, from the cache or as a failure, or starts a web transfer whose
 * reply is decoded, remembered and passed to Finish. Finished entries wait in m_pending until
 * Update takes them out and calls back, so a callback never runs inside Fetch. The two cache maps
 * hold the same keys, and m_clock orders them by last use.
 */
#include "game/ads/view/AdPictureLoader.h"

#include "game/net/WebChannel.h"

#include "engine/core/Log.h"

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <system_error>
#include <unistd.h>
#include <vector>

namespace OrvelBasic::AD {

namespace {

constexpr std::string_view kPngSignature = "\x89PNG\r\n\x1a\n";

// The cast to unsigned keeps bytes from 128 up, which are negative in a signed char, from counting
// as control characters.
bool HttpAddress(const std::string& url) {
    return (url.starts_with("http://") || url.starts_with("https://")) && url.size() <= 2048 &&
           std::none_of(url.begin(), url.end(), [](char c) { return static_cast<unsigned char>(c) <= 32; });
}

} // namespace

AdPictureLoader::AdPictureLoader() {
    Common::WebChannelOptions options;
    options.getTimeout = kTimeoutSeconds;
    options.maxReplyBytes = kMaxPictureBytes;
    m_web = std::make_unique<Common::WebChannel>(options);
}

AdPictureLoader::~AdPictureLoader() = default;

std::uint64_t AdPictureLoader::Fetch(const std::string& url, Done done) {
    const std::uint64_t id = m_nextId++;
    Pending& p = m_pending[id];
    p.url = url;
    p.done = std::move(done);
    if (auto it = m_cache.find(url); it != m_cache.end()) {
        m_cacheAge[url] = ++m_clock;
        p.finished = true;
        p.texture = it->second;
        return id;
    }
    if (!HttpAddress(url)) {
        engine::Log::Warning("ad picture: not an http address: " + url.substr(0, 200));
        p.finished = true;
        return id;
    }
    // Fetch looks only in the cache, so two fetches of one address made before the first reply
    // both download it.
    m_web->Get(url, [this, id, url](const std::string& error, const Common::Bytes* data) {
        std::shared_ptr<engine::Texture> texture;
        if (!error.empty() || !data) {
            engine::Log::Warning("ad picture " + url + ": " + error);
        } else {
            std::string why;
            texture =
                Decode(std::string_view(reinterpret_cast<const char*>(data->data()), data->size()), why);
            if (!texture) {
                engine::Log::Warning("ad picture " + url + ": " + why);
            } else {
                Remember(url, texture);
            }
        }
        Finish(id, std::move(texture));
    });
    return id;
}

void AdPictureLoader::Cancel(std::uint64_t id) {
    // Only the entry goes. The transfer is not stopped, and a picture that still arrives is cached
    // before Finish finds no entry. Ids start at 1, so cancelling 0 does nothing.
    m_pending.erase(id);
}

void AdPictureLoader::Finish(std::uint64_t id, std::shared_ptr<engine::Texture> texture) {
    auto it = m_pending.find(id);
    if (it == m_pending.end()) {
        return; // cancelled meanwhile
    }
    it->second.finished = true;
    it->second.texture = std::move(texture);
}

void AdPictureLoader::Update() {
    m_web->OnUpdate();
    std::vector<std::pair<Done, std::shared_ptr<engine::Texture>>> ready;
    for (auto it = m_pending.begin(); it != m_pending.end();) {
        if (it->second.finished) {
            ready.emplace_back(std::move(it->second.done), std::move(it->second.texture));
            it = m_pending.erase(it);
        } else {
            ++it;
        }
    }
    // Called outside the walk: a callback may fetch again or cancel.
    for (auto& [done, texture] : ready) {
        if (done) {
            done(std::move(texture));
        }
    }
}

void AdPictureLoader::Remember(const std::string& url, const std::shared_ptr<engine::Texture>& texture) {
    // Drops the least recently used picture when a new address would exceed the limit. With 16
    // pictures aged 1 to 16, a hit on the first makes it 17, so the next new address evicts age 2.
    // A texture still held elsewhere outlives its eviction.
    if (m_cache.size() >= kCacheSize && !m_cache.count(url)) {
        auto oldest = std::min_element(m_cacheAge.begin(), m_cacheAge.end(),
                                       [](const auto& a, const auto& b) { return a.second < b.second; });
        // m_cache goes first, because the key is read from the m_cacheAge entry erased next.
        m_cache.erase(oldest->first);
        m_cacheAge.erase(oldest);
    }
    m_cache[url] = texture;
    m_cacheAge[url] = ++m_clock;
}

std::shared_ptr<engine::Texture> AdPictureLoader::Decode(std::string_view bytes, std::string& error) {
    if (bytes.size() > kMaxPictureBytes || !bytes.starts_with(kPngSignature)) {
        error = "not a PNG picture of at most 2 MiB";
        return nullptr;
    }
    // The engine decodes pictures from files; a private temporary file stands in for memory.
    static std::atomic<unsigned> serial{0};
    std::error_code ec;
    // The process id and the serial keep names apart between running processes and between calls.
    const auto file = std::filesystem::temp_directory_path(ec) /
                      ("halvex-ad-" + std::to_string(::getpid()) + "-" + std::to_string(serial++) + ".png");
    if (ec) {
        error = "no temporary folder: " + ec.message();
        return nullptr;
    }
    {
        // The inner block closes the stream, so buffered bytes reach the file before LoadAsset
        // opens it.
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        if (!out) {
            error = "cannot write " + file.string();
            std::filesystem::remove(file, ec);
            return nullptr;
        }
    }
    auto texture = engine::Texture::LoadAsset(file, error);
    std::filesystem::remove(file, ec);
    return texture;
}

} // namespace OrvelBasic::AD
