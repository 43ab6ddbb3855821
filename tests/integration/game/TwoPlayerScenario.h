#pragma once

#include "ScreenScenario.h"

#include <memory>
#include <string>

namespace halvex::server {
class GameServer;
}

namespace halvex_test {

/// Two players of one game server: a real halvex-server (the server library on a free loopback
/// port, its storage a SQLite file of the test) and two installations of the game, each with its
/// own data directory and so its own device id, both launched through the program's start-up with
/// --server pointing at that server. One game runs at a time (the game keeps process-wide state):
/// a scenario plays player one, stops, then plays player two; what passes between them goes
/// through the server only.
class TwoPlayerScenario : public ScreenScenario {
protected:
    enum class Player { One, Two };

    TwoPlayerScenario();
    ~TwoPlayerScenario() override;

    /// Starts the shared server (a failure fails the test).
    void SetUp() override;
    /// Stops the game running, then the server.
    void TearDown() override;

    /// `launch` as `player`'s installation: its data directory and the shared server.
    Launch As(Player player, Launch launch) const;
    /// Starts `player`'s game (stopping the other one first); see GameScenario::Start.
    bool StartAs(Player player, Launch launch);
    /// The player whose game runs (or ran last).
    Player Current() const { return m_current; }
    /// The shared server's base address, "http://127.0.0.1:PORT".
    const std::string& ServerUrl() const { return m_url; }
    /// The machine id the running game sends to the server.
    static std::string MachineId();
    /// The data directory name of `player` inside the test's directory.
    static std::string DirOf(Player player) { return player == Player::One ? "player-one" : "player-two"; }

private:
    std::unique_ptr<halvex::server::GameServer> m_server;
    std::string m_url;
    Player m_current = Player::One;
};

} // namespace halvex_test
