#pragma once

#include <array>
#include <string_view>

/// The name of an event on the bus. The constants below are the only keys there are: a key cannot
/// be made from text, so a misspelt event name fails to compile instead of becoming an event
/// nobody hears. Each constant's text is its name.
class EventKey {
public:
    static const EventKey GAMESTAR;
    static const EventKey PLAYERISLOAD;
    static const EventKey GAMEOVER;
    static const EventKey SUCCESS;
    static const EventKey REVIVE;
    static const EventKey RESETGAME;
    static const EventKey LOOKVIDEOBACK;
    static const EventKey TEACHVIDEOOVER;
    static const EventKey SPEED_UP;
    static const EventKey SPEED;
    static const EventKey ROTATE;
    static const EventKey ROTATE_ADD;
    static const EventKey INITROTATE;
    static const EventKey SHOW_TIP;
    static const EventKey TASK;
    static const EventKey LIGHTSTAR;
    static const EventKey ADDTIME;
    static const EventKey TEACHING;
    static const EventKey KEYADSOVER;
    static const EventKey VIDEOADOVER;
    static const EventKey DRAWOVER;
    static const EventKey GOLDPS;
    static const EventKey CHANGEINFO;
    static const EventKey GRADEBACK;
    static const EventKey LOADOVER;

    /// Every key above, in the order listed; a new key joins it too.
    static const std::array<EventKey, 25> All;

    /// The event's own name, as the bus files and logs it.
    constexpr std::string_view Text() const { return m_text; }

    constexpr bool operator==(const EventKey&) const = default;

private:
    constexpr explicit EventKey(std::string_view text) : m_text(text) {}

    std::string_view m_text;
};

// Defined after the class, which is complete only here.
inline constexpr EventKey EventKey::GAMESTAR{"GAMESTAR"};
inline constexpr EventKey EventKey::PLAYERISLOAD{"PLAYERISLOAD"};
inline constexpr EventKey EventKey::GAMEOVER{"GAMEOVER"};
inline constexpr EventKey EventKey::SUCCESS{"SUCCESS"};
inline constexpr EventKey EventKey::REVIVE{"REVIVE"};
inline constexpr EventKey EventKey::RESETGAME{"RESETGAME"};
inline constexpr EventKey EventKey::LOOKVIDEOBACK{"LOOKVIDEOBACK"};
inline constexpr EventKey EventKey::TEACHVIDEOOVER{"TEACHVIDEOOVER"};
inline constexpr EventKey EventKey::SPEED_UP{"SPEED_UP"};
inline constexpr EventKey EventKey::SPEED{"SPEED"};
inline constexpr EventKey EventKey::ROTATE{"ROTATE"};
inline constexpr EventKey EventKey::ROTATE_ADD{"ROTATE_ADD"};
inline constexpr EventKey EventKey::INITROTATE{"INITROTATE"};
inline constexpr EventKey EventKey::SHOW_TIP{"SHOW_TIP"};
inline constexpr EventKey EventKey::TASK{"TASK"};
inline constexpr EventKey EventKey::LIGHTSTAR{"LIGHTSTAR"};
inline constexpr EventKey EventKey::ADDTIME{"ADDTIME"};
inline constexpr EventKey EventKey::TEACHING{"TEACHING"};
inline constexpr EventKey EventKey::KEYADSOVER{"KEYADSOVER"};
inline constexpr EventKey EventKey::VIDEOADOVER{"VIDEOADOVER"};
inline constexpr EventKey EventKey::DRAWOVER{"DRAWOVER"};
inline constexpr EventKey EventKey::GOLDPS{"GOLDPS"};
inline constexpr EventKey EventKey::CHANGEINFO{"CHANGEINFO"};
inline constexpr EventKey EventKey::GRADEBACK{"GRADEBACK"};
inline constexpr EventKey EventKey::LOADOVER{"LOADOVER"};

inline constexpr std::array<EventKey, 25> EventKey::All{
    GAMESTAR,       PLAYERISLOAD, GAMEOVER,  SUCCESS,  REVIVE,     RESETGAME,   LOOKVIDEOBACK,
    TEACHVIDEOOVER, SPEED_UP,     SPEED,     ROTATE,   ROTATE_ADD, INITROTATE,  SHOW_TIP,
    TASK,           LIGHTSTAR,    ADDTIME,   TEACHING, KEYADSOVER, VIDEOADOVER, DRAWOVER,
    GOLDPS,         CHANGEINFO,   GRADEBACK, LOADOVER,
};
