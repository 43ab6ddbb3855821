/*
 * Checks that instantiating a detached template copies its whole object tree and gives the copy
 * its own inner references. Linker provides fields of each kind that matters here: references into
 * the tree, one out of it, and a plain value. MakeTemplate wires them up, and the tests compare
 * the copies with the template. Probe's journal shows which callbacks ran and in what order.
 */
#include "Probe.h"

#include "engine/core/Fields.h"
#include "engine/core/Loop.h"
#include "engine/core/Scene.h"
#include "engine/core/Transform.h"

#include <gtest/gtest.h>

using engine::GameObject;
using engine::Ref;
using engine::Scene;

namespace {

/// A component pointing at another object of its tree and at one outside.
class Linker : public engine::Component {
    ENGINE_COMPONENT(Linker)

public:
    Ref<GameObject> inside;
    Ref<GameObject> outside;
    engine::Transform* wheel = nullptr;
    int value = 0;
    // Stays -1 until Awake runs, so it tells a template from a live copy. It is not passed to
    // VisitFields, because Awake sets it.
    int awakeValue = -1;

    void VisitFields(engine::FieldVisitor& v) override {
        Field(v, "inside", inside);
        Field(v, "outside", outside);
        Field(v, "wheel", wheel);
        Field(v, "value", value);
    }

protected:
    // Records what `value` was at this moment; a copy made too late would leave 0 here instead of
    // 7.
    void Awake() override { awakeValue = value; }
};

// Builds the tree detached from a scene and hands ownership to the caller. The children belong to
// the car once added, so the raw pointers stay valid as long as the car does.
std::unique_ptr<GameObject> MakeTemplate(GameObject* outside) {
    auto car = GameObject::CreateDetached("Car");
    car->SetTag("Player");
    car->SetLayer(8);
    auto* wheel = car->AddChild(GameObject::CreateDetached("Wheel"));
    wheel->transform().SetLocalPosition({1, -0.5f, 0});
    auto* roof = car->AddChild(GameObject::CreateDetached("Roof"));
    roof->SetTag("Die");
    roof->SetActive(false);
    auto* link = car->AddComponent<Linker>();
    link->inside = wheel;
    link->outside = outside;
    link->wheel = &wheel->transform();
    link->value = 7;
    return car;
}

TEST(Instantiate, CopiesTheTreeAndRemapsInnerReferences) {
    Scene scene;
    scene.MakeCurrent();
    GameObject* world = GameObject::Create("World");
    auto tmpl = MakeTemplate(world);
    EXPECT_FALSE(tmpl->activeInHierarchy()); // a template gets no callbacks
    EXPECT_EQ(tmpl->GetComponent<Linker>()->awakeValue, -1);

    GameObject* a = engine::Instantiate(*tmpl, &world->transform());
    GameObject* b = engine::Instantiate(*tmpl, engine::Vec3{5, 5, 0}, engine::Quat::Identity());
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    for (GameObject* copy : {a, b}) {
        auto* link = copy->GetComponent<Linker>();
        EXPECT_EQ(link->awakeValue, 7); // fields copied before Awake
        EXPECT_EQ(link->inside.Get(), &copy->transform().Find("Wheel")->gameObject());
        EXPECT_EQ(link->wheel, copy->transform().Find("Wheel"));
        // World is not part of the copied tree, so this reference is kept as it is instead of
        // being remapped.
        EXPECT_EQ(link->outside.Get(), world);
        EXPECT_EQ(copy->tag(), "Player");
        EXPECT_EQ(copy->layer(), 8);
        EXPECT_FALSE(copy->transform().Find("Roof")->gameObject().activeSelf());
    }
    EXPECT_EQ(a->transform().Parent(), &world->transform());
    EXPECT_EQ(b->transform().Position(), (engine::Vec3{5, 5, 0}));
    // The wheel keeps its local offset (1, -0.5, 0) below the new root position: (5 + 1, 5 - 0.5,
    // 0) = (6, 4.5, 0).
    EXPECT_EQ(b->transform().Find("Wheel")->Position(), (engine::Vec3{6, 4.5f, 0}));
    // The template is untouched.
    EXPECT_EQ(tmpl->GetComponent<Linker>()->inside.Get(), &tmpl->transform().Find("Wheel")->gameObject());
}

TEST(Instantiate, ComponentsOfInactiveChildrenWakeOnActivation) {
    // Declared before the scene so that it is destroyed after it; probes in the scene may still
    // write to it during teardown.
    std::vector<std::string> journal;
    Scene scene;
    scene.MakeCurrent();
    auto tmpl = GameObject::CreateDetached("T");
    auto* hidden = tmpl->AddChild(GameObject::CreateDetached("hidden"));
    hidden->SetActive(false);
    hidden->AddComponent<test::Probe>(&journal);
    tmpl->AddComponent<test::Probe>(&journal);

    GameObject* copy = engine::Instantiate(*tmpl);
    // The hidden child was copied too, but its probe stays silent until its object is activated.
    EXPECT_EQ(journal, (std::vector<std::string>{"T.Awake", "T.OnEnable"}));
    copy->transform().Find("hidden")->gameObject().SetActive(true);
    EXPECT_EQ(journal.back(), "hidden.OnEnable");
    EXPECT_EQ(copy->GetComponentsInChildren<test::Probe>().size(), 2u);
}

} // namespace
