/*
 * Finds a language's font, first as a shipped file and then as an installed family, and keeps the
 * result for later calls.
 */
#include "game/base/SettingFont.h"

#include "engine/core/Log.h"

std::string SettingFont::FamilyOf(std::string_view path) {
    const auto slash = path.find_last_of('/');
    return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

bool SettingFont::LoadPath(std::string& error) {
    // Set before anything can fail, so Get doesn't repeat a failed search on later calls.
    m_tried = true;
    asset.reset();
    if (path.empty()) {
        return true;
    }
    std::string why;
    // `why` is dropped because an unresolved path only means trying the installed fonts. A file
    // that resolves but fails to load is an error, with no such second try.
    if (engine::Assets::Resolve(path, engine::Font::AssetExtensions(), why)) {
        asset = engine::Assets::TryLoad<engine::Font>(path, error);
        return asset != nullptr;
    }
    asset = engine::Font::FindSystem(FamilyOf(path), error);
    return asset != nullptr;
}

engine::Font* SettingFont::Get() {
    if (!asset && !m_tried) {
        std::string error;
        if (!LoadPath(error)) {
            engine::Log::Error("font \"" + path + "\": " + error);
        }
    }
    return asset.get();
}
