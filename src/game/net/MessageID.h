#pragma once

#include "game/net/JsonMessage.h"
#include "protocol/MessageId.h"

#include <cstdint>
#include <string>

namespace OrvelGame::Base {

/// The main and sub ids of the server messages (MainID_Game, SubID_RankQuest, ...), shared with
/// the server.
namespace MessageID = halvex::protocol::MessageID;

/// The maker's games on the shared server; this one is Halvex.
enum class GameID : std::int32_t {
    Quenzar = 1,
    Dovrin = 2,
    HalvexCN = 3,
    Halvex = 4,
    Torvane = 5,
    Mislet = 6,
    HalvexProplayer = 13,
};

/// Publishing channels; this build is Google.
enum class PlatformID : std::int32_t {
    Calvo = 0,
    Google = 1,
    AppStore = 2,
    TapTap = 3,
    Brenn = 7,
    Ostra = 100,
    Nimra = 101,
};

/// The identity head of a message record. The game's own records repeat these fields.
class DataBase : public OrvelBasic::Common::JsonMessage {
public:
    std::int32_t KindID = 4;
    std::int32_t TypeID = 1;
    std::string Machine;

    template <class S, class V>
    static void Fields(S& s, V& v) {
        v("KindID", s.KindID);
        v("TypeID", s.TypeID);
        v("Machine", s.Machine);
    }
    HALVEX_JSON_MESSAGE(DataBase)
};

} // namespace OrvelGame::Base
