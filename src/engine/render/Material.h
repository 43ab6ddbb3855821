#pragma once

#include "engine/core/Math.h"
#include "engine/render/Graphics.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace engine {

class Texture;

/// Named colours, numbers and textures that renderers read when they draw ("_Color",
/// "_GlowColor", "_MainTex"), and a blend mode. Shared by std::shared_ptr: changing a shared
/// material changes every renderer that uses it. Loaded from a JSON ".mat" file:
/// {"blend": "alpha"|"additive"|"opaque"|"multiply", "colors": {"_Color": [r, g, b, a]},
///  "floats": {"name": 1.5}, "textures": {"_MainTex": "Texture/Obstacle"}} (textures by asset path).
class Material {
public:
    static constexpr std::string_view kAssetKind = "Material";
    static std::vector<std::string> AssetExtensions() { return {".mat"}; }
    static std::shared_ptr<Material> LoadAsset(const std::filesystem::path& file, std::string& error);
    /// Reads the JSON form above; null with the reason in `error`.
    static std::shared_ptr<Material> Parse(std::string_view json, std::string& error);

    static constexpr std::string_view kColor = "_Color";
    static constexpr std::string_view kGlowColor = "_GlowColor";
    static constexpr std::string_view kMainTex = "_MainTex";

    Material() = default;
    explicit Material(std::string name_) : name(std::move(name_)) {}

    /// A colour property; white when the material has none of that name.
    Color GetColor(std::string_view property) const;
    void SetColor(std::string_view property, Color value);
    /// "_Color".
    Color color() const { return GetColor(kColor); }
    void SetColor(Color value) { SetColor(kColor, value); }
    bool HasColor(std::string_view property) const;

    float GetFloat(std::string_view property, float fallback = 0) const;
    void SetFloat(std::string_view property, float value);

    /// A texture property; null when unset.
    std::shared_ptr<Texture> GetTexture(std::string_view property) const;
    void SetTexture(std::string_view property, std::shared_ptr<Texture> texture);
    /// "_MainTex".
    std::shared_ptr<Texture> mainTexture() const { return GetTexture(kMainTex); }

    BlendMode blendMode() const { return m_blend; }
    void SetBlendMode(BlendMode blend) {
        m_blend = blend;
        ++m_version;
    }
    /// Incremented on every change.
    std::uint64_t Version() const { return m_version; }

    std::string name = "Material";

private:
    std::vector<std::pair<std::string, Color>> m_colors;
    std::vector<std::pair<std::string, float>> m_floats;
    std::vector<std::pair<std::string, std::shared_ptr<Texture>>> m_textures;
    BlendMode m_blend = BlendMode::Alpha;
    std::uint64_t m_version = 1;
};

} // namespace engine
