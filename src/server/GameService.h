#pragma once

#include "server/Reply.h"
#include "server/Storage.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace halvex::server {

/// The game server's request handling, independent of HTTP: decodes bodies (byte tables or
/// binary object streams), validates them, reads and writes the storage, encodes the replies.
/// Bad input gives a 4xx reply and changes nothing. Safe to call from many threads at once.
class GameService {
public:
    /// Serves from `storage`, which must outlive the service.
    explicit GameService(Storage& storage) : m_storage(storage) {}

    /// A POST to the game-data endpoint; `keyDigits` is the text after "GameStaticData".
    /// JSON replies are the 4-byte little-endian key and the JSON, both through the send table.
    Reply GameData(std::string_view keyDigits, std::string_view body);
    /// A POST of one analytics record (JSON through the send table); stored in arrival order.
    Reply Analytics(std::string_view body);
    /// The health check: 200 "ok" when the storage answers, 503 otherwise.
    Reply Health();

private:
    Reply Json(std::uint32_t key, std::string_view text);
    Reply RankSend(std::string_view json);
    Reply RankQuest(std::uint32_t key, std::string_view json);
    Reply Country(std::string_view json);
    Reply NickName(std::string_view json);
    Reply LevelRank(std::uint32_t key, std::string_view json);
    Reply RacSend(std::string_view body);
    Reply RacSendBack(std::string_view body);

    Storage& m_storage;
};

} // namespace halvex::server
