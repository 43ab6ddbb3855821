/*
 * Keeps a list of world-space particles that Play appends to, Simulate ages and moves, and Render
 * turns into one batch of camera-facing quads. Positions are taken from the transform only at
 * emission, so live particles do not follow the object afterwards. Update drives Simulate with the
 * frame's delta time, and expired particles leave the list there. An empty list makes WorldBounds
 * return false, which keeps an idle burst out of drawing.
 */
#include "engine/render/ParticleBurst.h"

#include "engine/core/Clock.h"
#include "engine/core/Fields.h"
#include "engine/core/Transform.h"

#include <algorithm>
#include <cmath>

namespace engine {

namespace {
constexpr int kMaxParticles = 10000;
std::uint32_t s_burstCounter = 0;
} // namespace

// Copies the settings only. The copy starts with no particles and a zero m_rng, so it seeds its
// own generator on its first draw.
ParticleBurst::ParticleBurst(const ParticleBurst& other)
    : Renderer(other), m_count(other.m_count), m_lifetime(other.m_lifetime), m_speedMin(other.m_speedMin),
      m_speedMax(other.m_speedMax), m_sizeStart(other.m_sizeStart), m_sizeEnd(other.m_sizeEnd),
      m_colorStart(other.m_colorStart), m_colorEnd(other.m_colorEnd), m_direction(other.m_direction),
      m_spread(other.m_spread), m_gravity(other.m_gravity), m_playOnEnable(other.m_playOnEnable),
      m_seed(other.m_seed) {}

// Seeds lazily: m_rng == 0 means not seeded yet, so m_seed is read only at the first draw. Without
// a seed, the shared counter gives each burst a different start.
float ParticleBurst::Next01() {
    if (m_rng == 0) {
        m_rng = m_seed != 0 ? static_cast<std::uint32_t>(m_seed) : 0x9E3779B9u + (++s_burstCounter) * 7919u;
        // Zero is a fixed point of xorshift and would yield 0 forever; it can arise when the
        // seed's low 32 bits are all zero.
        if (m_rng == 0) {
            m_rng = 1;
        }
    }
    // xorshift32: small, fast and independent of the game's generator.
    m_rng ^= m_rng << 13;
    m_rng ^= m_rng >> 17;
    m_rng ^= m_rng << 5;
    // The top 24 bits fit a float exactly, so the result stays below 1.
    return static_cast<float>(m_rng >> 8) / static_cast<float>(1u << 24);
}

void ParticleBurst::Play() {
    int n = std::clamp(m_count, 0, kMaxParticles);
    // Caps the total alive, not just this burst: with 9990 alive and a count of 20, only 10 are
    // added.
    if (static_cast<int>(m_particles.size()) + n > kMaxParticles) {
        n = kMaxParticles - static_cast<int>(m_particles.size());
    }
    Vec3 origin = transform().Position();
    for (int i = 0; i < n; ++i) {
        // Centres the spread on the direction: 90 with a spread of 60 gives 60 to 120 degrees. The
        // angle is drawn before the speed; swapping them changes what a given seed produces.
        float angle = (m_direction + (Next01() - 0.5f) * m_spread) * kDeg2Rad;
        float speed = m_speedMin + (m_speedMax - m_speedMin) * Next01();
        m_particles.push_back({origin, Vec3{std::cos(angle) * speed, std::sin(angle) * speed, 0}, 0});
    }
}

void ParticleBurst::Stop() {
    m_particles.clear();
}

void ParticleBurst::OnEnable() {
    Renderer::OnEnable();
    if (m_playOnEnable) {
        Play();
    }
}

void ParticleBurst::Update() {
    Simulate(Time::DeltaTime());
}

void ParticleBurst::Simulate(float seconds) {
    if (seconds <= 0) {
        return;
    }
    // The same floor as in Render, where it keeps the division by life from hitting zero.
    float life = std::max(1e-3f, m_lifetime);
    for (Particle& p : m_particles) {
        p.age += seconds;
        // Velocity changes before position, so this step's gravity already affects this step's
        // movement.
        p.velocity.y -= m_gravity * seconds;
        p.position += p.velocity * seconds;
    }
    m_particles.erase(std::remove_if(m_particles.begin(), m_particles.end(),
                                     [&](const Particle& p) { return p.age >= life; }),
                      m_particles.end());
}

bool ParticleBurst::WorldBounds(Vec3& min, Vec3& max) {
    if (m_particles.empty()) {
        return false;
    }
    // Half the larger of the two sizes covers a particle at any age.
    float r = std::max(m_sizeStart, m_sizeEnd) * 0.5f;
    min = {1e30f, 1e30f, 1e30f};
    max = {-1e30f, -1e30f, -1e30f};
    for (const Particle& p : m_particles) {
        min = {std::min(min.x, p.position.x - r), std::min(min.y, p.position.y - r),
               std::min(min.z, p.position.z)};
        max = {std::max(max.x, p.position.x + r), std::max(max.y, p.position.y + r),
               std::max(max.z, p.position.z)};
    }
    return true;
}

void ParticleBurst::Render(RenderContext& context) {
    if (m_particles.empty()) {
        return;
    }
    const CameraView& view = context.view();
    float life = std::max(1e-3f, m_lifetime);
    m_vertices.clear();
    m_indices.clear();
    for (const Particle& p : m_particles) {
        // The clamp matters when the lifetime was shortened after the last Simulate and an age now
        // exceeds it.
        float t = std::clamp(p.age / life, 0.0f, 1.0f);
        float half = math::LerpUnclamped(m_sizeStart, m_sizeEnd, t) * 0.5f;
        if (half <= 0) {
            continue;
        }
        Color32 c = Color32::From(Color::Lerp(m_colorStart, m_colorEnd, t));
        // Facing the camera.
        Vec3 r = view.right * half, u = view.up * half;
        // Taken from the vertex count, not the particle index, because particles of no size are
        // skipped.
        int base = static_cast<int>(m_vertices.size());
        m_vertices.push_back({p.position - r + u, c, {0, 0}});
        m_vertices.push_back({p.position + r + u, c, {1, 0}});
        m_vertices.push_back({p.position + r - u, c, {1, 1}});
        m_vertices.push_back({p.position - r - u, c, {0, 1}});
        m_indices.insert(m_indices.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
    }
    context.DrawMesh(Mat4{}, m_vertices, m_indices, &context.graphics().SoftDotTexture(),
                     MaterialBlend(BlendMode::Additive), MaterialColor(Material::kColor));
}

// Only settings are visited; live particles and the generator's state are not.
void ParticleBurst::VisitFields(FieldVisitor& v) {
    Renderer::VisitFields(v);
    Field(v, "count", m_count);
    Field(v, "lifetime", m_lifetime);
    Field(v, "speedMin", m_speedMin);
    Field(v, "speedMax", m_speedMax);
    Field(v, "sizeStart", m_sizeStart);
    Field(v, "sizeEnd", m_sizeEnd);
    Field(v, "colorStart", m_colorStart);
    Field(v, "colorEnd", m_colorEnd);
    Field(v, "direction", m_direction);
    Field(v, "spread", m_spread);
    Field(v, "gravity", m_gravity);
    Field(v, "playOnEnable", m_playOnEnable);
    Field(v, "seed", m_seed);
}

} // namespace engine
