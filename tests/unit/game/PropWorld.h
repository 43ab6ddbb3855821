/*
 * Helpers for gtest suites that run game objects in a small simulated scene. The fixture makes a
 * scene current, attaches its physics world to a loop and publishes a GameMain through the static
 * GameMain::Ins; a test then builds objects, runs a number of frames and looks at the outcome. The
 * event recorder can work alongside it, turning what is posted on the event bus into text lines
 * that compare easily. Both reach into global state: the recorder unregisters its handlers when it
 * dies, and the fixture clears Ins.
 */
#pragma once

#include "game/base/EndlessSetting.h"
#include "game/base/EventManager.h"
#include "game/base/EventMessageArgs.h"
#include "game/base/GameSetting.h"
#include "game/core/GameMain.h"

#include "engine/core/GameObject.h"
#include "engine/core/Loop.h"
#include "engine/core/Scene.h"
#include "engine/core/Transform.h"
#include "engine/physics/Physics.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <any>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace halvex_test {

/// Records bus events as "NAME key=value ..." (keys sorted) while alive.
class EventLog {
public:
    // Keeps the handles in the same order as the keys, because the destructor pairs m_keys[i] with
    // m_handlers[i].
    explicit EventLog(std::vector<EventKey> keys) : m_keys(std::move(keys)) {
        for (EventKey key : m_keys) {
            m_handlers.push_back(EventManager::RegisterEvent(
                key, [this, key](EventMessageArgs* a) { lines.push_back(Describe(key, a)); }));
        }
    }
    ~EventLog() {
        for (std::size_t i = 0; i < m_keys.size(); ++i) {
            EventManager::UnRegisterEvent(m_keys[i], m_handlers[i]);
        }
    }
    // The registered lambdas hold this, so a copy would own handles whose handlers still write to
    // the first object.
    EventLog(const EventLog&) = delete;
    EventLog& operator=(const EventLog&) = delete;

    /// The lines so far, then forgets them.
    std::vector<std::string> Take() { return std::exchange(lines, {}); }

    std::vector<std::string> lines;

private:
    // any_cast on a pointer gives null unless the stored type matches exactly, so the types are
    // tried in turn. An int16 gets the suffix s: 5 prints as "5s" and cannot pass for the int32
    // "5". A type outside the list prints "?".
    static std::string Value(const std::any& v) {
        char text[64];
        if (const auto* f = std::any_cast<float>(&v)) {
            std::snprintf(text, sizeof text, "%g", static_cast<double>(*f));
        } else if (const auto* i = std::any_cast<std::int32_t>(&v)) {
            std::snprintf(text, sizeof text, "%d", *i);
        } else if (const auto* s16 = std::any_cast<std::int16_t>(&v)) {
            std::snprintf(text, sizeof text, "%ds", static_cast<int>(*s16));
        } else if (const auto* b = std::any_cast<bool>(&v)) {
            return *b ? "true" : "false";
        } else if (const auto* p = std::any_cast<engine::Vec2>(&v)) {
            std::snprintf(text, sizeof text, "(%g,%g)", static_cast<double>(p->x), static_cast<double>(p->y));
        } else if (const auto* s = std::any_cast<std::string>(&v)) {
            return *s;
        } else {
            return "?";
        }
        return text;
    }

    static std::string Describe(EventKey event, const EventMessageArgs* a) {
        std::string line(event.Text());
        // An event posted without arguments, or without a message map, gives its bare name.
        if (!a || !a->messages) {
            return line;
        }
        std::vector<std::string> keys;
        for (const auto& entry : *a->messages) {
            keys.push_back(entry.first);
        }
        // Makes the text independent of the map's own iteration order.
        std::sort(keys.begin(), keys.end());
        for (const std::string& key : keys) {
            line += " " + key + "=" + Value(a->messages->at(key));
        }
        return line;
    }

    std::vector<EventKey> m_keys;
    std::vector<EventHandler> m_handlers;
};

/// A scene stepped one fixed step (0.02 s) per frame with its physics world, and a game controller
/// on an inactive object with small tuning records.
class PropWorld : public ::testing::Test {
protected:
    static constexpr double kStep = 0.02;

    PropWorld() {
        scene.MakeCurrent();
        world.Attach(loop);
        world.SetGravity({0, -9.8f});
        holder = engine::GameObject::CreateDetached("GameMain");
        // Inactive before GameMain is added, so its start-up does not run and the fields below are
        // set by hand.
        holder->SetActive(false);
        main = holder->AddComponent<GameMain>();
        GameMain::Ins = main;
        main->GameSetting = &setting;
        main->EndlessSetting = &endless;
        main->CurrMode = GameMain::GameMode::Level;
    }
    // Ins is static and would otherwise outlive the component it points at.
    ~PropWorld() override { GameMain::Ins = nullptr; }

    void Frames(int count) { loop.RunFrames(count, kStep); }

    // The position is local, so with a parent it counts from that parent. The returned pointer
    // does not own the object.
    engine::GameObject* Make(const std::string& name, engine::Vec2 position,
                             engine::GameObject* parent = nullptr) {
        auto* g = parent ? parent->AddChild(engine::GameObject::CreateDetached(name))
                         : engine::GameObject::Create(name);
        g->transform().SetLocalPosition({position.x, position.y, 0});
        return g;
    }

    /// A floating part of a car: a dynamic body without gravity and a 0.5 box collider.
    engine::BoxCollider2D* CarPart(const std::string& name, engine::Vec2 position,
                                   const std::string& tag = "Player", int layer = 0) {
        engine::GameObject* g = Make(name, position);
        g->SetTag(tag);
        g->SetLayer(layer);
        g->AddComponent<engine::Rigidbody2D>()->SetGravityScale(0);
        auto* box = g->AddComponent<engine::BoxCollider2D>();
        box->SetSize({0.5f, 0.5f});
        return box;
    }

    // Destruction runs in reverse order: the loop goes before the scene it was built on, and both
    // settings outlast the GameMain that points at them.
    GameSetting setting;
    EndlessSetting endless;
    std::unique_ptr<engine::GameObject> holder;
    GameMain* main = nullptr;
    engine::Scene scene;
    engine::Loop loop{scene};
    engine::PhysicsWorld& world = engine::PhysicsWorld::For(scene);
};

} // namespace halvex_test
