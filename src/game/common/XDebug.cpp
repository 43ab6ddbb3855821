/*
 * Filters log messages by channel bits and puts the channel's name in front of those that pass.
 * The names, the active mask and the owned file capture share one state object, built on first
 * use. The plain log calls go through Write, which asks Active before any text is formatted.
 */
#include "game/common/XDebug.h"

#include <unordered_map>
#include <utility>

namespace {

struct XDebugState {
    std::unordered_map<std::uint32_t, std::string> keyDic;
    std::uint32_t curState = 0;
    std::unique_ptr<LogWriteOut> writeout;
};

XDebugState& State() {
    static XDebugState state;
    return state;
}

} // namespace

void XDebug::Log(std::string_view content, std::uint32_t key) {
    Write(engine::LogLevel::Info, content, key);
}

void XDebug::LogWarning(std::string_view content, std::uint32_t key) {
    Write(engine::LogLevel::Warning, content, key);
}

void XDebug::LogError(std::string_view content, std::uint32_t key) {
    Write(engine::LogLevel::Error, content, key);
}

void XDebug::Write(engine::LogLevel level, std::string_view content, std::uint32_t key) {
    if (!Active(key)) {
        return;
    }
    engine::Log::Write(level, engine::Format("[{0}]{1}", Key2Name(key), content));
}

bool XDebug::Active(std::uint32_t key) {
    // With mask 6, key 4 passes and key 1 does not; key 0 shares no bit with any mask, so it is
    // never written.
    return (key & State().curState) != 0;
}

void XDebug::SetLogActive(std::uint32_t state) {
    State().curState = state;
}

void XDebug::AddKeyInfo(std::uint32_t key, std::string name) {
    State().keyDic[key] = std::move(name);
}

void XDebug::SetWriteOut(std::unique_ptr<LogWriteOut> writeout) {
    // Assigning over the old capture would destroy it without its Release call, so that comes
    // first.
    SafeReleaseWriteOut();
    State().writeout = std::move(writeout);
}

LogWriteOut* XDebug::WriteOut() {
    return State().writeout.get();
}

void XDebug::SafeReleaseWriteOut() {
    // Moving the pointer out empties the shared slot before Release runs; the capture is destroyed
    // when this block ends.
    if (auto writeout = std::move(State().writeout)) {
        writeout->Release();
    }
}

std::string XDebug::Key2Name(std::uint32_t key) {
    const auto& names = State().keyDic;
    auto it = names.find(key);
    return it != names.end() ? it->second : std::string("NoName");
}

std::string XDebug::PrefixedFormat(std::uint32_t key, std::string_view format) {
    // The name becomes part of a format, so its braces must not read as holes.
    std::string name;
    for (char c : Key2Name(key)) {
        name += c;
        // A brace is written twice, so the name "a{b}" goes into the format as "a{{b}}" and prints
        // as "a{b}".
        if (c == '{' || c == '}') {
            name += c;
        }
    }
    return engine::Format("[{0}]{1}", name, format);
}
