#include "game/base/EventManager.h"

#include "engine/core/Loop.h"
#include "engine/core/Scene.h"

#include <gtest/gtest.h>

namespace {

/// Listens on the bus for its whole life, as the game's components do, and destroys its own
/// object from inside the handler.
class SelfDestroyer : public engine::Component {
    ENGINE_COMPONENT(SelfDestroyer)

public:
    int calls = 0;
    int* destroyedAfterCalls = nullptr;

    void Die(EventMessageArgs*) {
        ++calls;
        engine::Destroy(&gameObject());
    }

protected:
    void Awake() override { EventManager::RegisterEvent(EventKey::GAMEOVER, this, &SelfDestroyer::Die); }
    void OnDestroy() override {
        EventManager::UnRegisterEvent(EventKey::GAMEOVER, this, &SelfDestroyer::Die);
        if (destroyedAfterCalls) {
            *destroyedAfterCalls = calls;
        }
    }
};

TEST(BusAndLifecycle, ObjectDestroyedInsideAHandlerLivesUntilTheFrameEnds) {
    engine::Scene scene;
    scene.MakeCurrent();
    engine::Loop loop(scene);
    int destroyedAfter = -1;
    auto* car = engine::GameObject::Create("car")->AddComponent<SelfDestroyer>();
    car->destroyedAfterCalls = &destroyedAfter;
    engine::Ref<engine::GameObject> ref(&car->gameObject());

    EventManager::PostEvent(EventKey::GAMEOVER);
    EventManager::PostEvent(EventKey::GAMEOVER); // same frame: the object and its handler are still there
    EXPECT_EQ(car->calls, 2);
    EXPECT_TRUE(ref);

    loop.Frame(0.02);
    EXPECT_FALSE(ref);
    EXPECT_EQ(destroyedAfter, 2);
    EXPECT_FALSE(EventManager::HasEvent(EventKey::GAMEOVER));
    EventManager::PostEvent(EventKey::GAMEOVER); // nobody listens any more; nothing touches freed memory
}

} // namespace
