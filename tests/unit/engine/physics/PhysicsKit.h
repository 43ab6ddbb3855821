/*
 * Gives physics tests a small scene, a loop to step it and ways to observe what happened. A test
 * builds objects with Make or Track and advances time with Frames; during those frames the engine
 * calls the ContactProbe components, which count the events and write them to the journal passed
 * to them. Take then hands over the journal and starts a new one. LogCapture works independently
 * of the fixture and collects log lines for as long as it is in scope.
 */
#pragma once

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Loop.h"
#include "engine/core/Scene.h"
#include "engine/core/Transform.h"
#include "engine/physics/Physics.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace test {

/// Records the contact callbacks of its object as "<object>.<Callback>(<other collider's object>)";
/// hooks let a test act from inside a callback.
class ContactProbe : public engine::Component {
    ENGINE_COMPONENT(ContactProbe)

public:
    // The journal is borrowed: it must outlive the probe. With null the probe still counts and
    // calls its hooks but writes no lines.
    explicit ContactProbe(std::vector<std::string>* journal = nullptr) : m_journal(journal) {}

    // An unset hook is skipped. A hook runs last in its callback, so it already sees the raised
    // counter and the new journal line.
    std::function<void(ContactProbe&, const engine::Collision2D&)> onEnter, onExit;
    std::function<void(ContactProbe&, engine::Collider2D&)> onTriggerEnter, onTriggerStay, onTriggerExit;
    int enters = 0, exits = 0, triggerEnters = 0, stays = 0, triggerExits = 0;
    std::vector<engine::Collision2D> collisions; ///< every collision received, enter and exit

protected:
    void OnCollisionEnter2D(const engine::Collision2D& c) override {
        ++enters;
        collisions.push_back(c);
        Note("Enter", c.collider());
        if (onEnter) {
            onEnter(*this, c);
        }
    }
    void OnCollisionExit2D(const engine::Collision2D& c) override {
        ++exits;
        collisions.push_back(c);
        Note("Exit", c.collider());
        if (onExit) {
            onExit(*this, c);
        }
    }
    void OnTriggerEnter2D(engine::Collider2D& other) override {
        ++triggerEnters;
        Note("TriggerEnter", other);
        if (onTriggerEnter) {
            onTriggerEnter(*this, other);
        }
    }
    void OnTriggerStay2D(engine::Collider2D& other) override {
        ++stays;
        Note("TriggerStay", other);
        if (onTriggerStay) {
            onTriggerStay(*this, other);
        }
    }
    void OnTriggerExit2D(engine::Collider2D& other) override {
        ++triggerExits;
        Note("TriggerExit", other);
        if (onTriggerExit) {
            onTriggerExit(*this, other);
        }
    }

private:
    // Writes lines such as "ball.Enter(ground)". The name in brackets is that of the object
    // holding the other collider, which can be a child of the object with the body.
    void Note(const char* what, const engine::Collider2D& other) {
        if (m_journal) {
            m_journal->push_back(gameObject().name() + "." + what + "(" + other.gameObject().name() + ")");
        }
    }
    std::vector<std::string>* m_journal;
};

/// A scene stepped by a loop with one fixed step (0.02 s) per frame, and its physics world.
class PhysicsTest : public ::testing::Test {
protected:
    static constexpr double kStep = 0.02;

    // Make passes no scene to GameObject::Create, so this scene has to be current before a test
    // builds anything. Attaching the world to the loop is what makes Frames step the physics.
    PhysicsTest() {
        scene.MakeCurrent();
        world.Attach(loop);
    }

    void Frames(int count) { loop.RunFrames(count, kStep); }
    // Leaves the journal empty, so the next call returns only what was recorded since this one.
    std::vector<std::string> Take() { return std::exchange(journal, {}); }

    engine::GameObject* Make(const std::string& name, engine::Vec2 position,
                             engine::GameObject* parent = nullptr) {
        auto* g = parent ? parent->AddChild(engine::GameObject::CreateDetached(name))
                         : engine::GameObject::Create(name);
        // The position is local, so for a child it counts from the parent.
        g->transform().SetLocalPosition({position.x, position.y, 0});
        return g;
    }

    /// A flat static track along y = height from x0 to x1, as a chain of `segments` edges.
    engine::EdgeCollider2D* Track(const std::string& name, float x0, float x1, int segments,
                                  float height = 0) {
        auto* g = Make(name, {0, 0});
        auto* edge = g->AddComponent<engine::EdgeCollider2D>();
        std::vector<engine::Vec2> points;
        // The <= yields segments + 1 points, both ends included. From -5 to 5 with 20 segments, i
        // = 10 lands on 0. segments must be at least 1, as it is the divisor.
        for (int i = 0; i <= segments; ++i) {
            points.push_back({x0 + (x1 - x0) * static_cast<float>(i) / static_cast<float>(segments), height});
        }
        edge->SetPoints(points);
        return edge;
    }

    std::vector<std::string> journal; // outlives the scene, whose teardown may still report
    // The loop and the world are both initialised from the scene, so it has to be declared before
    // them.
    engine::Scene scene;
    engine::Loop loop{scene};
    engine::PhysicsWorld& world = engine::PhysicsWorld::For(scene);
};

/// Collects warning and error lines while alive.
class LogCapture {
public:
    // The listener holds a pointer to this object. That is why the destructor removes it and why
    // copying is deleted.
    LogCapture() {
        m_id = engine::Log::AddListener([this](engine::LogLevel level, std::string_view text) {
            if (level != engine::LogLevel::Info) {
                // Stores a copy of the text, since the view need not stay valid after the
                // callback.
                lines.emplace_back(text);
            }
        });
    }
    ~LogCapture() { engine::Log::RemoveListener(m_id); }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;
    std::vector<std::string> lines;

private:
    int m_id;
};

} // namespace test
