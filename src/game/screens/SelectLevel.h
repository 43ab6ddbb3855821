#pragma once

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Object.h"
#include "engine/tween/Tween.h"

#include <cstdint>
#include <utility>
#include <vector>

class UIBurst;

namespace engine {
class FieldVisitor;
class GameObject;
class Text;
} // namespace engine

/// One level button of a chapter page of the level selection: the level's number and stars, open
/// (the level has been reached) or locked. Choosing an open level costs a key and starts it
/// ("GAMESTAR"); without keys the key advertisement prompt opens instead.
class SelectLevel : public engine::Component {
    ENGINE_COMPONENT(SelectLevel)

public:
    /// What the level buttons share in the game now running (a part of its RunState).
    struct RunData {
        /// A level start is under way: further taps on any level button do nothing.
        bool isClick = false;
    };
    static RunData& Run();

    /// (chapter, level) read from a "{0}_{1}" text such as MaxLevelPass; (0, 0) when it is not one.
    static std::pair<std::int32_t, std::int32_t> ParseLevel(const std::string& text);
    /// Level `num` of chapter `units` has been reached with the furthest level (pu, pl).
    static bool IsOpen(std::int32_t units, std::int32_t num, std::pair<std::int32_t, std::int32_t> pass);

    SelectLevel() = default;
    /// Copies the authored fields.
    SelectLevel(const SelectLevel& other);

    std::int32_t Units = 0;                             ///< chapter index
    std::uint8_t Num = 0;                               ///< level index
    engine::Ref<engine::Text> LevelText;                ///< the level number
    engine::Ref<engine::GameObject> Open;               ///< the open button
    engine::Ref<engine::GameObject> Close;              ///< the lock
    engine::Ref<engine::GameObject> StarParent;         ///< the star row
    std::vector<engine::Ref<engine::GameObject>> Stars; ///< the earned stars, in order
    engine::Ref<UIBurst> Zha;                           ///< played on start

    /// Shows level `num` of chapter `units`: its stars, and open or locked by MaxLevelPass.
    void Init(std::int32_t units, std::uint8_t num);
    /// Open: stars and the button shown, the lock hidden; a click starts the level.
    void CanEnter();
    /// Locked: the lock shown, stars and button hidden.
    void NoEnter();
    /// Starts the level (see the class comment).
    void GameStart();
    /// A press on a locked level: the lock shakes, a dull knock sounds and a toast says what
    /// opens it (GameSetting.LockedTip).
    void Locked();
    /// Clip played by Locked, under GameMain::AudioPath.
    static constexpr const char* kLockedSound = "LevelLocked";
    /// True after CanEnter.
    bool IsEnterable() const { return m_open; }

    /// Units, Num, LevelText, Open, Close, StarParent, Stars, Zha.
    void VisitFields(engine::FieldVisitor& visitor) override;

private:
    bool m_open = false;
    bool m_listening = false;
    bool m_lockListening = false;
    bool m_lockRestSet = false;
    engine::Vec3 m_lockRest;
    engine::tween::Tween m_lockShake;
};
