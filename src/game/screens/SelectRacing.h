#pragma once

#include "game/data/SeveCtrl.h"

#include "engine/core/Component.h"
#include "engine/core/Object.h"

#include <cstdint>

class UI_Racing;

namespace engine {
class Button;
class FieldVisitor;
class GameObject;
class Text;
} // namespace engine

/// One race button of a chapter page of the racing selection: the race number and, once the race
/// was finished, the best time and the server rank. Its start button (ClickThis) costs a key and
/// starts the race ("GAMESTAR"); without keys the key advertisement prompt opens instead. Its
/// ranking button (ClickBei) opens the race's ranking list.
class SelectRacing : public engine::Component {
    ENGINE_COMPONENT(SelectRacing)

public:
    SelectRacing() = default;
    /// Copies the authored fields.
    SelectRacing(const SelectRacing& other);

    engine::Ref<UI_Racing> MyBody;           ///< the selection it belongs to (set by its page)
    engine::Ref<engine::GameObject> Pass;    ///< the finished face
    engine::Ref<engine::GameObject> NoPass;  ///< the face before the first finish
    engine::Ref<engine::Text> LevelTT;       ///< race number on the unfinished face
    engine::Ref<engine::Text> LevelT;        ///< race number on the finished face
    engine::Ref<engine::Text> TimeT;         ///< best time "mm:ss.ff"
    engine::Ref<engine::Text> RankT;         ///< server rank
    engine::Ref<engine::Button> StartButton; ///< layout: runs ClickThis (one on each face)
    engine::Ref<engine::Button> StartButton2;
    engine::Ref<engine::Button> RankButton; ///< layout: runs ClickBei
    std::int32_t units = 0;                 ///< chapter index
    std::uint8_t level = 0;                 ///< race index
    bool isClick = false;                   ///< this button already started something
    SeveCtrl::MyRacingData sm;              ///< the race's saved record

    /// Shows race `level` of chapter `units` from its saved record: finished (best time, rank,
    /// number) or not yet (number only).
    void Init(std::int32_t units, std::uint8_t level);
    /// Starts the race for a key (see the class comment); a second tap does nothing.
    void ClickThis();
    /// Opens the race's ranking "UI/UI_RacingRank" and closes the selection after its slide.
    void ClickBei();

    /// MyBody, Pass, NoPass, LevelTT, LevelT, TimeT, RankT, StartButton, StartButton2, RankButton.
    void VisitFields(engine::FieldVisitor& visitor) override;

protected:
    /// Binds the start and ranking buttons.
    void Awake() override;
};
