/*
 * Starts one game server per test and points each player's launch at it with that player's own
 * data directory, so SetUp must store the address before As or StartAs runs.
 */
#include "TwoPlayerScenario.h"

#include "game/data/CommonTool.h"
#include "server/GameServer.h"

namespace halvex_test {

// Defined here, where GameServer is a complete type, as the unique_ptr member needs.
TwoPlayerScenario::TwoPlayerScenario() = default;
TwoPlayerScenario::~TwoPlayerScenario() = default;

void TwoPlayerScenario::SetUp() {
    ScreenScenario::SetUp();
    halvex::server::ServerConfig config;
    // Port 0 asks for any free port, so the address is read only after the start.
    config.port = 0;
    config.dbPath = (TestDir() / "server.db").string();
    std::string error;
    m_server = halvex::server::GameServer::Start(config, error);
    ASSERT_NE(m_server, nullptr) << "the game server does not start: " << error;
    m_url = m_server->BaseUrl();
}

void TwoPlayerScenario::TearDown() {
    // The games' clients go before the server, whose stop waits for their idle connections.
    Stop();
    // Null when SetUp failed, since TearDown runs even then.
    if (m_server) {
        m_server->Stop();
        m_server.reset();
    }
    ScreenScenario::TearDown();
}

Launch TwoPlayerScenario::As(Player player, Launch launch) const {
    launch.dataSubdir = DirOf(player);
    launch.server = m_url;
    return launch;
}

bool TwoPlayerScenario::StartAs(Player player, Launch launch) {
    m_current = player;
    return Start(As(player, std::move(launch)));
}

std::string TwoPlayerScenario::MachineId() {
    return OrvelBasic::Common::CommonTool::GetMachineID();
}

} // namespace halvex_test
