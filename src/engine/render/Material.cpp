/*
 * Reads materials from JSON and keeps their properties in small lists of name and value pairs, one
 * list per kind. Loading a file hands its text to the parser, which fills a new material through
 * the same setters that callers use later. Lookups never fail: a missing name yields a neutral or
 * caller-given value. Each setter raises the version number, so a reader can compare versions to
 * notice a change.
 */
#include "engine/render/Material.h"

#include "engine/assets/Assets.h"
#include "engine/core/Fields.h"
#include "engine/render/Texture.h"

#include <nlohmann/json.hpp>

#include <fstream>
#include <sstream>

namespace engine {

namespace {

// Linear search by name that returns the end iterator when nothing matches. Taking the list as V&
// lets const getters and the setters share it, and setters write through the result.
template <class V>
auto Find(V& list, std::string_view key) {
    return std::find_if(list.begin(), list.end(), [&](const auto& p) { return p.first == key; });
}

} // namespace

// Reads the whole file, parses it and names the material after the file without its extension, so
// "Line.mat" becomes "Line". On failure the parser's reason is kept and prefixed with the path.
std::shared_ptr<Material> Material::LoadAsset(const std::filesystem::path& file, std::string& error) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        error = "cannot open material " + file.string();
        return nullptr;
    }
    std::stringstream ss;
    ss << in.rdbuf();
    auto m = Parse(ss.str(), error);
    if (!m) {
        error = "material " + file.string() + ": " + error;
        return nullptr;
    }
    m->name = file.stem().string();
    return m;
}

// Stops at the first bad field and returns null, so a caller never receives a half-filled
// material. Fields with other names are ignored.
std::shared_ptr<Material> Material::Parse(std::string_view text, std::string& error) {
    // The false argument turns off exceptions; malformed text comes back as a discarded value,
    // which the next check catches.
    nlohmann::json j = nlohmann::json::parse(text, nullptr, false);
    if (j.is_discarded() || !j.is_object()) {
        error = "not a JSON object";
        return nullptr;
    }
    auto m = std::make_shared<Material>();
    // Without this field the material keeps its default, alpha blending. Names must match exactly,
    // including case.
    if (auto it = j.find("blend"); it != j.end()) {
        std::string b = it->is_string() ? it->get<std::string>() : "";
        if (b == "alpha") {
            m->m_blend = BlendMode::Alpha;
        } else if (b == "additive") {
            m->m_blend = BlendMode::Additive;
        } else if (b == "opaque") {
            m->m_blend = BlendMode::Opaque;
        } else if (b == "multiply") {
            m->m_blend = BlendMode::Multiply;
        } else {
            error = "field \"blend\": expected alpha, additive, opaque or multiply";
            return nullptr;
        }
    }
    if (auto it = j.find("colors"); it != j.end()) {
        if (!it->is_object()) {
            error = "field \"colors\": expected an object";
            return nullptr;
        }
        for (auto& [key, value] : it->items()) {
            if (!value.is_array() || value.size() < 3 || value.size() > 4) {
                error = "field \"colors." + key + "\": expected [r, g, b] or [r, g, b, a]";
                return nullptr;
            }
            // Starting from ones makes a three-number colour opaque: [1, 0.5, 0] becomes 1, 0.5,
            // 0, 1. Values are not clamped here.
            float c[4] = {1, 1, 1, 1};
            for (std::size_t i = 0; i < value.size(); ++i) {
                if (!value[i].is_number()) {
                    error = "field \"colors." + key + "\": expected numbers";
                    return nullptr;
                }
                c[i] = value[i].get<float>();
            }
            m->SetColor(key, Color{c[0], c[1], c[2], c[3]});
        }
    }
    if (auto it = j.find("floats"); it != j.end()) {
        if (!it->is_object()) {
            error = "field \"floats\": expected an object";
            return nullptr;
        }
        for (auto& [key, value] : it->items()) {
            if (!value.is_number()) {
                error = "field \"floats." + key + "\": expected a number";
                return nullptr;
            }
            m->SetFloat(key, value.get<float>());
        }
    }
    if (auto it = j.find("textures"); it != j.end()) {
        if (!it->is_object()) {
            error = "field \"textures\": expected an object";
            return nullptr;
        }
        for (auto& [key, value] : it->items()) {
            if (!value.is_string()) {
                error = "field \"textures." + key + "\": expected an asset path";
                return nullptr;
            }
            // Textures load while the material is parsed, and one that cannot be found fails the
            // whole material.
            auto texture = Assets::Load<Texture>(value.get<std::string>());
            if (!texture) {
                error = "field \"textures." + key + "\": no texture \"" + value.get<std::string>() + "\"";
                return nullptr;
            }
            m->SetTexture(key, std::move(texture));
        }
    }
    return m;
}

// White leaves a colour unchanged when multiplied, so a missing property has no effect on a tint.
// Use HasColor to tell a missing colour from one set to white.
Color Material::GetColor(std::string_view property) const {
    auto it = Find(m_colors, property);
    return it == m_colors.end() ? Color::White() : it->second;
}

bool Material::HasColor(std::string_view property) const {
    return Find(m_colors, property) != m_colors.end();
}

void Material::SetColor(std::string_view property, Color value) {
    auto it = Find(m_colors, property);
    if (it == m_colors.end()) {
        m_colors.emplace_back(std::string(property), value);
    } else {
        it->second = value;
    }
    // The version rises even when the new value equals the old one, so it may signal a change
    // where nothing differs.
    ++m_version;
}

float Material::GetFloat(std::string_view property, float fallback) const {
    auto it = Find(m_floats, property);
    return it == m_floats.end() ? fallback : it->second;
}

void Material::SetFloat(std::string_view property, float value) {
    auto it = Find(m_floats, property);
    if (it == m_floats.end()) {
        m_floats.emplace_back(std::string(property), value);
    } else {
        it->second = value;
    }
    ++m_version;
}

// The caller gets shared ownership, so the texture outlives a later replacement in the material
// for as long as the pointer is held.
std::shared_ptr<Texture> Material::GetTexture(std::string_view property) const {
    auto it = Find(m_textures, property);
    return it == m_textures.end() ? nullptr : it->second;
}

// Setting null keeps the entry with an empty pointer; GetTexture then returns null just as for a
// name that was never set.
void Material::SetTexture(std::string_view property, std::shared_ptr<Texture> texture) {
    auto it = Find(m_textures, property);
    if (it == m_textures.end()) {
        m_textures.emplace_back(std::string(property), std::move(texture));
    } else {
        it->second = std::move(texture);
    }
    ++m_version;
}

} // namespace engine
