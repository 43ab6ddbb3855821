#pragma once

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Object.h"

#include <cstdint>
#include <vector>

namespace engine {
class Collision2D;
class FieldVisitor;
class GameObject;
} // namespace engine
class EventMessageArgs;
class WheelCtrl;

/// Replays a recorded run as a ghost car: one sample per 10 physics steps, each segment covered
/// in 10 steps so the run plays at its recorded speed. The racing ghost races beside the player;
/// the teaching ghost (car 255) is the car of a teaching replay and posts "TEACHVIDEOOVER" when
/// its record has run out. It goes on "SUCCESS", "GAMEOVER" and "REVIVE". Main thread only.
class GhostPlayerCtrl : public engine::Component {
    ENGINE_COMPONENT(GhostPlayerCtrl)

public:
    GhostPlayerCtrl() = default;
    /// A copy takes the authored fields only (m_Body, ID).
    GhostPlayerCtrl(const GhostPlayerCtrl& other);
    ~GhostPlayerCtrl() override;

    /// What the ghosts replay in the game now running (a part of its RunState).
    struct RunData {
        /// The run to replay as (x, y, rotation about z in degrees), world units; filled before a
        /// ghost is created and read by it in every physics step.
        std::vector<engine::Vec3> Record;
        /// Depth (z) at which the next ghost is placed: 10 for a racing ghost, 0 for the teaching one.
        std::int32_t startZPos = 0;
    };
    static RunData& Run();

    engine::Ref<WheelCtrl> m_Body; ///< editor: the body part that bounces on contact (may be empty)
    std::int32_t ID = 0;           ///< editor: the car number of the template

    std::int32_t collNum = 0; ///< contacts the ghost has now
    std::int32_t index = 0;   ///< the sample being approached
    std::int32_t fram = 0;    ///< physics steps since creation
    engine::Vec3 aPos{};      ///< movement per physics step, world units
    float aRte = 0;           ///< rotation of the sample being approached, degrees

    /// Sets startZPos = `ZPos` and instantiates the template "PlayerGhost/Player{carId}" at the
    /// root of the current scene; null (logged) when the template cannot be loaded.
    static engine::GameObject* CreatePlayer(std::int32_t carId, std::int32_t ZPos);

    /// Stops listening and destroys the ghost (at the end of the frame). The argument is not read.
    void Die(EventMessageArgs* a);

    /// Lists m_Body and ID.
    void VisitFields(engine::FieldVisitor& v) override;

protected:
    /// Registers Die and places the ghost 2 units above the first sample at depth startZPos.
    void Awake() override;
    /// Moves one step toward the sample being approached; ends the replay 5 samples after the last.
    void FixedUpdate() override;
    /// The first contact makes m_Body bounce.
    void OnCollisionEnter2D(const engine::Collision2D& collision) override;
    void OnCollisionExit2D(const engine::Collision2D& collision) override;
    void OnDestroy() override;

private:
    void Unregister();

    bool m_registered = false;
    bool m_dead = false; // Die ran: no more steps, even before the object goes at frame end
};
