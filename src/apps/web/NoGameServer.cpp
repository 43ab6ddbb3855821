// The game server in the page, until the page carries its own (the server library reached through
// an in-process channel): none starts, so online services stay off with a logged reason.

#include "server/GameServer.h"

namespace halvex::server {

struct GameServer::Impl {};

std::unique_ptr<GameServer> GameServer::Start(const ServerConfig&, std::string& error) {
    error = "the page has no game server yet";
    return nullptr;
}

int GameServer::Port() const {
    return 0;
}

std::string GameServer::BaseUrl() const {
    return {};
}

std::size_t GameServer::OpenConnections() const {
    return 0;
}

void GameServer::Stop() {}

GameServer::~GameServer() = default;

} // namespace halvex::server
