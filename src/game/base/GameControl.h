#pragma once

#include <string>

struct CarSetting;
struct GameSetting;
struct LevelSetting;
struct RacingSetting;
struct Task;

/// What the stores and rules below the game controller need of it, without including it: the
/// tuning it holds, the task flag it shows, and the two services they call. The controller
/// (GameMain) is one; Current() is the live one. Main thread only.
class GameControl {
public:
    /// The controller of the game now running (GameMain::Ins); null when there is none.
    static GameControl* Current() { return s_current; }
    /// Made by assigning GameMain::Ins, which keeps the two the same.
    static void SetCurrent(GameControl* control) { s_current = control; }

    const ::CarSetting* CarSetting = nullptr;
    const ::GameSetting* GameSetting = nullptr;
    const ::Task* Tasks = nullptr;
    const ::LevelSetting* LevelSetting = nullptr;
    const ::RacingSetting* RacingSetting = nullptr;
    /// The current task is complete (the hall shows it until it is paid).
    bool CurrTaskIsOver = false;

    /// Reports the number of owned cars ("skin{n}") and sets IsShopOpen.
    virtual void SendCarSkin() = 0;
    /// Sends the player's new nickname to the ranking server; false when there is no ranking client.
    virtual bool SendNickname(const std::string& nick) = 0;

protected:
    GameControl() = default;
    GameControl(const GameControl&) = default;
    GameControl& operator=(const GameControl&) = default;
    ~GameControl() = default;

private:
    static inline GameControl* s_current = nullptr;
};
