/*
 * Pins down when the engine calls components and when it destroys them. Probes write each callback
 * as "name.Callback" into the fixture's journal, and Take() returns the lines since the last
 * check, so a test compares exactly what one action caused. Awake and OnEnable come at once when a
 * component is added to an active object, Start waits for the next frame, and destruction waits
 * for the end of the frame or an explicit flush of the queue. The FixedSteps tests use a loop of
 * their own to check how frame time becomes fixed steps.
 */
#include "Probe.h"

#include "engine/core/Loop.h"
#include "engine/core/Scene.h"
#include "engine/core/Transform.h"

#include <gtest/gtest.h>

using engine::GameObject;
using engine::Loop;
using engine::Ref;
using engine::Scene;
using test::Probe;

namespace {

constexpr double kStep = 0.02; // one frame = exactly one fixed step

class LifecycleTest : public ::testing::Test {
protected:
    void SetUp() override { scene.MakeCurrent(); }
    // Returns the journal and leaves it empty. A bare Take() drops the setup lines before the part
    // under test.
    std::vector<std::string> Take() { return std::exchange(journal, {}); }

    std::vector<std::string> journal; // outlives the scene, whose teardown still reports
    Scene scene;
    Loop loop{scene};
};

using Lines = std::vector<std::string>;

TEST_F(LifecycleTest, CallbacksRunInOrderOverAFrame) {
    GameObject* a = GameObject::Create("a");
    a->AddComponent<Probe>(&journal);
    EXPECT_EQ(Take(), (Lines{"a.Awake", "a.OnEnable"}));

    loop.Frame(kStep);
    EXPECT_EQ(Take(), (Lines{"a.Start", "a.FixedUpdate", "a.Update", "a.LateUpdate"}));

    a->SetActive(false);
    EXPECT_EQ(Take(), (Lines{"a.OnDisable"}));
    loop.Frame(kStep);
    EXPECT_TRUE(Take().empty());

    a->SetActive(true);
    EXPECT_EQ(Take(), (Lines{"a.OnEnable"})); // Awake and Start run once in a life
    // This only queues the object. It still gets the full next frame, and OnDisable and OnDestroy
    // follow after LateUpdate.
    scene.Destroy(a);
    EXPECT_TRUE(Take().empty());
    loop.Frame(kStep);
    EXPECT_EQ(Take(), (Lines{"a.FixedUpdate", "a.Update", "a.LateUpdate", "a.OnDisable", "a.OnDestroy"}));
}

TEST_F(LifecycleTest, InactiveObjectWakesWhenActivated) {
    GameObject* a = GameObject::Create("a");
    a->SetActive(false);
    auto* p = a->AddComponent<Probe>(&journal);
    loop.Frame(kStep);
    EXPECT_TRUE(Take().empty());
    a->SetActive(true);
    EXPECT_EQ(Take(), (Lines{"a.Awake", "a.OnEnable"}));
    loop.Frame(kStep);
    EXPECT_EQ(p->updates, 1);
}

TEST_F(LifecycleTest, DisabledComponentStartsWhenEnabled) {
    GameObject* a = GameObject::Create("a");
    auto* p = a->AddComponent<Probe>(&journal);
    // Disabled before its first frame, so Start is still due and comes in the first frame after
    // enabling.
    p->SetEnabled(false);
    Take();
    loop.Frame(kStep);
    EXPECT_TRUE(Take().empty());
    p->SetEnabled(true);
    loop.Frame(kStep);
    EXPECT_EQ(Take(), (Lines{"a.OnEnable", "a.Start", "a.FixedUpdate", "a.Update", "a.LateUpdate"}));
}

TEST_F(LifecycleTest, SetActivePropagatesThroughTheTree) {
    GameObject* root = GameObject::Create("root");
    GameObject* child = GameObject::Create("child");
    GameObject* grandchild = GameObject::Create("grand");
    GameObject* off = GameObject::Create("off");
    child->transform().SetParent(&root->transform());
    grandchild->transform().SetParent(&child->transform());
    off->transform().SetParent(&root->transform());
    // Switched off before its probe is added, so that probe has not had Awake when the object is
    // activated further down.
    off->SetActive(false);
    for (GameObject* g : {root, child, grandchild, off}) {
        g->AddComponent<Probe>(&journal);
    }
    Take();

    // Callbacks go from parent to child. "off" is missing because it was inactive already, and the
    // children's own flags do not change, which is why activeSelf() stays true.
    root->SetActive(false);
    EXPECT_EQ(Take(), (Lines{"root.OnDisable", "child.OnDisable", "grand.OnDisable"}));
    EXPECT_FALSE(grandchild->activeInHierarchy());
    EXPECT_TRUE(grandchild->activeSelf());

    root->SetActive(true);
    EXPECT_EQ(Take(), (Lines{"root.OnEnable", "child.OnEnable", "grand.OnEnable"}));
    EXPECT_FALSE(off->activeInHierarchy());

    // Moving an active object under an inactive parent deactivates it.
    grandchild->transform().SetParent(&off->transform());
    EXPECT_EQ(Take(), (Lines{"grand.OnDisable"}));
    // The probe on "off" wakes for the first time, while the grandchild had its Awake at creation
    // and only gets OnEnable.
    off->SetActive(true);
    EXPECT_EQ(Take(), (Lines{"off.Awake", "off.OnEnable", "grand.OnEnable"}));
}

TEST_F(LifecycleTest, DestroyIsDeferredToTheEndOfTheFrame) {
    GameObject* a = GameObject::Create("a");
    GameObject* b = GameObject::Create("b");
    GameObject* child = GameObject::Create("child");
    child->transform().SetParent(&a->transform());
    a->AddComponent<Probe>(&journal);
    b->AddComponent<Probe>(&journal);
    child->AddComponent<Probe>(&journal);
    Ref<GameObject> refA(a), refChild(child);

    // b destroys a during its Update: a still exists for the rest of the frame.
    b->GetComponent<Probe>()->onUpdate = [&](Probe&) {
        scene.Destroy(a);
        scene.Destroy(a); // twice is once
        EXPECT_TRUE(refA);
        EXPECT_TRUE(a->IsDestroying());
    };
    loop.Frame(kStep);
    EXPECT_FALSE(refA);
    EXPECT_FALSE(refChild);
    // Only the last four lines matter here, as b's frame callbacks come before them. The whole
    // subtree is disabled first and then destroyed, parents first in both passes, so no object in
    // it is destroyed while another is still enabled.
    Lines tail(journal.end() - 4, journal.end());
    EXPECT_EQ(tail, (Lines{"a.OnDisable", "child.OnDisable", "a.OnDestroy", "child.OnDestroy"}));
    EXPECT_EQ(scene.Find("a"), nullptr);
    // Only b's probe is left; transforms do not count as components here.
    EXPECT_EQ(scene.ComponentCount(), 1u);
}

TEST_F(LifecycleTest, DestroyInsideCallbacksOfAnotherServiceIsSafe) {
    // A stand-in for the physics step: the car's contact handler destroys both partners, then the
    // wall's handler of the same contact still finds its objects in place.
    GameObject* car = GameObject::Create("car");
    GameObject* wall = GameObject::Create("wall");
    car->AddComponent<Probe>(&journal);
    wall->AddComponent<Probe>(&journal);
    int wallHandlerRuns = 0;
    loop.AddPhysicsHook([&](float) {
        // After the first frame car and wall are gone and the captured pointers dangle, so the
        // hook must return before touching them. That is why the second frame leaves the count at
        // 1.
        if (scene.roots().empty()) {
            return;
        }
        scene.Destroy(car);
        scene.Destroy(wall);
        EXPECT_EQ(wall->GetComponent<Probe>()->gameObject().name(), "wall");
        ++wallHandlerRuns;
        scene.Destroy(car);
    });
    loop.Frame(kStep);
    EXPECT_EQ(wallHandlerRuns, 1);
    EXPECT_TRUE(scene.roots().empty());
    loop.Frame(kStep);
    EXPECT_EQ(wallHandlerRuns, 1);
}

TEST_F(LifecycleTest, OnDestroyMayDestroyAndCreateMore) {
    GameObject* a = GameObject::Create("a");
    GameObject* b = GameObject::Create("b");
    // Runs while the destroy queue is being worked off. The newly queued b must go in the same
    // pass, and the object created here must survive it.
    a->AddComponent<Probe>(&journal)->onDestroy = [&](Probe&) {
        scene.Destroy(b);
        GameObject::Create("spawned");
    };
    b->AddComponent<Probe>(&journal);
    scene.Destroy(a);
    loop.Frame(kStep);
    EXPECT_EQ(scene.roots().size(), 1u);
    EXPECT_EQ(scene.roots()[0]->name(), "spawned");
}

TEST_F(LifecycleTest, ComponentsAddedDuringUpdateStartNextFrame) {
    GameObject* a = GameObject::Create("a");
    Probe* late = nullptr;
    // This probe gets no journal, so the lines below come from the added one alone. The null check
    // on `late` makes it add just one component over both frames.
    a->AddComponent<Probe>()->onUpdate = [&](Probe& self) {
        if (!late) {
            late = self.gameObject().AddComponent<Probe>(&journal);
        }
    };
    loop.Frame(kStep);
    // Awake and OnEnable ran inside AddComponent, but the new component does not join the update
    // pass that is under way.
    EXPECT_EQ(late->updates, 0);
    EXPECT_EQ(Take(), (Lines{"a.Awake", "a.OnEnable"}));
    loop.Frame(kStep);
    EXPECT_EQ(Take(), (Lines{"a.Start", "a.FixedUpdate", "a.Update", "a.LateUpdate"}));
}

TEST_F(LifecycleTest, DestroyedComponentBeforeStartNeverStarts) {
    GameObject* a = GameObject::Create("a");
    auto* p = a->AddComponent<Probe>(&journal);
    scene.Destroy(p);
    // Flushes the queue by hand, so the component is gone before a frame could call Start.
    // OnDisable still pairs with the earlier OnEnable.
    scene.ProcessDestroyQueue();
    loop.Frame(kStep);
    EXPECT_EQ(Take(), (Lines{"a.Awake", "a.OnEnable", "a.OnDisable", "a.OnDestroy"}));
    EXPECT_EQ(a->GetComponent<Probe>(), nullptr);
}

TEST_F(LifecycleTest, ApplicationCallbacksReachActiveComponents) {
    GameObject* a = GameObject::Create("a");
    GameObject* off = GameObject::Create("off");
    a->AddComponent<Probe>(&journal);
    off->AddComponent<Probe>(&journal);
    off->SetActive(false);
    Take();
    scene.SendApplicationPause(true);
    scene.SendApplicationPause(false);
    scene.SendApplicationQuit();
    EXPECT_EQ(Take(), (Lines{"a.Pause", "a.Resume", "a.Quit"}));
}

TEST_F(LifecycleTest, SceneTeardownDestroysEverything) {
    auto own = std::make_unique<Scene>();
    own->MakeCurrent();
    GameObject* a = GameObject::Create("a");
    a->AddComponent<Probe>(&journal);
    Take();
    own.reset();
    EXPECT_EQ(Take(), (Lines{"a.OnDisable", "a.OnDestroy"}));
    // The scene that was current has just been destroyed, so the fixture's scene takes its place
    // before teardown.
    scene.MakeCurrent();
}

TEST(FixedSteps, FollowGameTimeAndTimeScale) {
    Scene scene;
    scene.MakeCurrent();
    Loop loop(scene);
    auto* p = GameObject::Create("a")->AddComponent<Probe>();

    // Sixty frames make 1 s of game time, or 50 steps of 0.02 s; updates follow the frames
    // instead.
    loop.RunFrames(60, 1.0 / 60.0);
    EXPECT_EQ(p->fixedUpdates, 50);
    EXPECT_EQ(p->updates, 60);
    EXPECT_NEAR(engine::Time::GameTime(), 1.0f, 1e-5f);

    engine::Time::SetTimeScale(0);
    // At time scale 0 game time stands still and no fixed steps run, but updates and real time go
    // on: 60 + 30 = 90 updates, 1.5 s.
    loop.RunFrames(30, 1.0 / 60.0);
    EXPECT_EQ(p->fixedUpdates, 50);
    EXPECT_EQ(p->updates, 90);
    EXPECT_NEAR(engine::Time::GameTime(), 1.0f, 1e-5f);
    EXPECT_NEAR(engine::Time::RealtimeSinceStartup(), 1.5f, 1e-5f);

    engine::Time::SetTimeScale(0.5f);
    // One second at half speed is 0.5 s of game time, 25 more steps, so 50 + 25 = 75.
    loop.RunFrames(60, 1.0 / 60.0);
    EXPECT_EQ(p->fixedUpdates, 75);

    // A stalled frame of 5 s advances game time by the cap only.
    engine::Time::SetTimeScale(1);
    loop.Frame(5.0);
    // Uncapped, 5 s would need 250 steps in one frame.
    EXPECT_LE(loop.LastFixedSteps(), 17);
    // The stalled frame counts as one: 60 + 30 + 60 + 1 = 151.
    EXPECT_EQ(engine::Time::FrameCount(), 151);
}

TEST(FixedSteps, DeltaTimeIsTheStepInsideFixedUpdate) {
    Scene scene;
    scene.MakeCurrent();
    Loop loop(scene);
    float inFixed = -1, inUpdate = -1;
    auto* p = GameObject::Create("a")->AddComponent<Probe>();
    p->onFixedUpdate = [&](Probe&) { inFixed = engine::Time::DeltaTime(); };
    p->onUpdate = [&](Probe&) { inUpdate = engine::Time::DeltaTime(); };
    // A frame of 0.05 s is longer than a fixed step, so the two callbacks must see different
    // values: the step length in FixedUpdate, the frame length in Update. The starting value -1
    // would show a callback that never ran.
    loop.Frame(0.05);
    EXPECT_FLOAT_EQ(inFixed, 0.02f);
    EXPECT_FLOAT_EQ(inUpdate, 0.05f);
}

} // namespace
