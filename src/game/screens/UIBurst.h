#pragma once

#include "engine/core/Component.h"
#include "engine/core/Math.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace engine {
class FieldVisitor;
class GameObject;
} // namespace engine

/// A burst of glowing sparks for the screens' effects (a task paid, a level won or lost, a star
/// landing, a gift opening): Play throws `count` soft dots out from the element's centre; they
/// slow, shrink and fade over `life` seconds. Runs on unscaled time, so it also plays over a
/// paused game. The sparks are children made on the first Play.
class UIBurst : public engine::Component {
    ENGINE_COMPONENT(UIBurst)

public:
    UIBurst() = default;
    /// Copies the authored fields; the copy makes its own sparks.
    UIBurst(const UIBurst& other);

    std::int32_t count = 14;                ///< sparks per burst (1..64)
    engine::Color color{1, 0.85f, 0.3f, 1}; ///< colour of even sparks
    engine::Color color2{0, 0.9f, 1, 1};    ///< colour of odd sparks
    float speed = 620;                      ///< start speed, canvas units per second
    float life = 0.7f;                      ///< seconds a spark lives
    float size = 26;                        ///< start diameter, canvas units
    float gravity = 0;                      ///< downward pull, canvas units per second squared

    /// Starts a burst (a running one starts over).
    void Play();
    /// Hides every spark at once.
    void Stop();
    bool IsPlaying() const { return m_playing; }

    /// count, color, color2, speed, life, size, gravity.
    void VisitFields(engine::FieldVisitor& visitor) override;

protected:
    void Update() override;

private:
    struct Spark {
        engine::GameObject* object = nullptr;
        engine::Vec2 velocity{};
    };
    void MakeSparks(std::size_t wanted);

    std::vector<Spark> m_sparks;
    float m_time = 0;
    bool m_playing = false;
    std::uint32_t m_seed = 0x9E3779B9u;
};
