#pragma once

#include <string_view>

/// Catalogue of every event name posted on the bus; each constant's name is its text.
/// Components may use the literal names; these constants only list them in one place.
class EventKey {
public:
    static constexpr std::string_view GAMESTAR = "GAMESTAR";
    static constexpr std::string_view PLAYERISLOAD = "PLAYERISLOAD";
    static constexpr std::string_view GAMEOVER = "GAMEOVER";
    static constexpr std::string_view SUCCESS = "SUCCESS";
    static constexpr std::string_view REVIVE = "REVIVE";
    static constexpr std::string_view RESETGAME = "RESETGAME";
    static constexpr std::string_view LOOKVIDEOBACK = "LOOKVIDEOBACK";
    static constexpr std::string_view TEACHVIDEOOVER = "TEACHVIDEOOVER";
    static constexpr std::string_view SPEED_UP = "SPEED_UP";
    static constexpr std::string_view SPEED = "SPEED";
    static constexpr std::string_view ROTATE = "ROTATE";
    static constexpr std::string_view ROTATE_ADD = "ROTATE_ADD";
    static constexpr std::string_view INITROTATE = "INITROTATE";
    static constexpr std::string_view SHOW_TIP = "SHOW_TIP";
    static constexpr std::string_view TASK = "TASK";
    static constexpr std::string_view LIGHTSTAR = "LIGHTSTAR";
    static constexpr std::string_view ADDTIME = "ADDTIME";
    static constexpr std::string_view TEACHING = "TEACHING";
    static constexpr std::string_view KEYADSOVER = "KEYADSOVER";
    static constexpr std::string_view VIDEOADOVER = "VIDEOADOVER";
    static constexpr std::string_view DRAWOVER = "DRAWOVER";
    static constexpr std::string_view GOLDPS = "GOLDPS";
    static constexpr std::string_view CHANGEINFO = "CHANGEINFO";
    static constexpr std::string_view GRADEBACK = "GRADEBACK";
    static constexpr std::string_view LOADOVER = "LOADOVER";
};
