#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace OrvelBasic::UI {

/// The layer a screen opens in. The value is also the sort order of the layer's canvas, so a
/// higher layer draws over a lower one.
enum class UIType : std::int32_t {
    HUDUI = 0,
    SceneBack = 1,
    SceneUI = 2,
    WindowUI = 100,
    WarningUI = 200,
    BannerUI = 300,
    LoadingUI = 400,
    DisplayUI = 500,
    TopUI = 600,
};

/// Every layer in ascending order: the order the layer roots stand in under "Main".
inline constexpr std::array<UIType, 9> kAllUITypes{UIType::HUDUI,     UIType::SceneBack, UIType::SceneUI,
                                                   UIType::WindowUI,  UIType::WarningUI, UIType::BannerUI,
                                                   UIType::LoadingUI, UIType::DisplayUI, UIType::TopUI};

/// The enumerator's name ("HUDUI", "SceneBack", ...); empty for a value that is no layer.
constexpr std::string_view UITypeName(UIType type) {
    switch (type) {
    case UIType::HUDUI:
        return "HUDUI";
    case UIType::SceneBack:
        return "SceneBack";
    case UIType::SceneUI:
        return "SceneUI";
    case UIType::WindowUI:
        return "WindowUI";
    case UIType::WarningUI:
        return "WarningUI";
    case UIType::BannerUI:
        return "BannerUI";
    case UIType::LoadingUI:
        return "LoadingUI";
    case UIType::DisplayUI:
        return "DisplayUI";
    case UIType::TopUI:
        return "TopUI";
    }
    return {};
}

} // namespace OrvelBasic::UI
