#pragma once

#include "engine/core/Math.h"
#include "engine/render/RenderContext.h"
#include "engine/render/Renderer.h"

#include <cstdint>
#include <vector>

namespace engine {

/// A burst of glowing dots: Play emits `count` particles at the object's position, each flying
/// off in a random direction within `spread` degrees around `direction` (degrees, 90 = up) at a
/// random speed between speedMin and speedMax (world units/s), pulled by `gravity` (units/s²
/// downwards), living `lifetime` seconds of game time while their size goes from sizeStart to
/// sizeEnd and their colour from colorStart to colorEnd (times the material's "_Color").
/// Additive unless the material says otherwise. With playOnEnable it bursts whenever enabled.
/// Its own seeded generator keeps the game's shared random sequence untouched.
class ParticleBurst : public Renderer {
    ENGINE_COMPONENT(ParticleBurst)

public:
    ParticleBurst() = default;
    ParticleBurst(const ParticleBurst& other);

    /// Emits a new burst (particles still alive keep flying).
    void Play();
    /// Removes every particle.
    void Stop();
    /// True while particles are alive.
    bool IsPlaying() const { return !m_particles.empty(); }
    int AliveCount() const { return static_cast<int>(m_particles.size()); }

    int count() const { return m_count; }
    void SetCount(int n) { m_count = n; }
    float lifetime() const { return m_lifetime; }
    void SetLifetime(float s) { m_lifetime = s; }
    void SetSpeed(float min, float max) {
        m_speedMin = min;
        m_speedMax = max;
    }
    void SetSize(float start, float end) {
        m_sizeStart = start;
        m_sizeEnd = end;
    }
    void SetColors(Color start, Color end) {
        m_colorStart = start;
        m_colorEnd = end;
    }
    void SetDirection(float degrees, float spreadDegrees) {
        m_direction = degrees;
        m_spread = spreadDegrees;
    }
    void SetGravity(float g) { m_gravity = g; }
    bool playOnEnable() const { return m_playOnEnable; }
    void SetPlayOnEnable(bool on) { m_playOnEnable = on; }

    /// Advances the particles by `seconds` (Update does this with the frame's game time).
    void Simulate(float seconds);

    void Render(RenderContext& context) override;
    bool WorldBounds(Vec3& min, Vec3& max) override;
    void VisitFields(FieldVisitor& v) override;

protected:
    void OnEnable() override;
    void Update() override;

private:
    struct Particle {
        Vec3 position;
        Vec3 velocity;
        float age = 0;
    };
    float Next01();

    int m_count = 20;
    float m_lifetime = 1.0f;
    float m_speedMin = 1.0f, m_speedMax = 3.0f;
    float m_sizeStart = 0.3f, m_sizeEnd = 0.0f;
    Color m_colorStart = Color::White();
    Color m_colorEnd{1, 1, 1, 0};
    float m_direction = 90.0f;
    float m_spread = 360.0f;
    float m_gravity = 0.0f;
    bool m_playOnEnable = true;
    std::int64_t m_seed = 0;

    std::uint32_t m_rng = 0;
    std::vector<Particle> m_particles;
    std::vector<MeshVertex> m_vertices;
    std::vector<int> m_indices;
};

} // namespace engine
