#pragma once

#include "engine/assets/Assets.h"
#include "engine/render/Font.h"

#include <memory>
#include <string>
#include <string_view>

/// The default font of a language in the language tuning asset, named by an asset path such as
/// "Font/WenQuanYi Micro Hei". A font file the game ships at that path (.ttf, .ttc, .otf under
/// the assets folder) is taken first; without one, the installed font family named by the path's
/// last part is asked for (fontconfig), since the fonts of both languages come from the system's
/// font packages. Main thread only.
class SettingFont : public engine::LoadableAssetSlot {
public:
    std::string_view AssetKind() const override { return engine::Font::kAssetKind; }

    /// The family asked for when no font file lies at `path`: its last part ("" for an empty path).
    static std::string FamilyOf(std::string_view path);

    /// Loads the font of `path` (an empty path means none); false with the reason in `error`.
    bool LoadPath(std::string& error) override;

    /// The font, loaded on first call; null for an empty path or when it cannot be loaded (the
    /// reason is logged once).
    engine::Font* Get();

    std::shared_ptr<engine::Font> asset;

private:
    bool m_tried = false;
};
