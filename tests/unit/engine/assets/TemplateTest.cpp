/*
 * Tests turning JSON templates into trees of game objects and back, and the field reader and
 * component registry that this relies on. Two test components declare their data through
 * VisitFields, and the same declaration serves parsing, saving and copying. Most tests parse a
 * JSON string into a tree and then inspect it, save it again or expect a precise error. Components
 * must be registered before a template can name them, so the fixture registers them ahead of each
 * of its tests. A shared count of live components shows whether a failed load released what it had
 * built.
 */
#include "engine/assets/Template.h"

#include "AssetTestSupport.h"

#include "engine/assets/ComponentRegistry.h"
#include "engine/assets/JsonFieldReader.h"
#include "engine/assets/TextAsset.h"
#include "engine/core/Fields.h"
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/core/Transform.h"

#include <gtest/gtest.h>

#include <cmath>

using assets_test::AssetRoot;
using assets_test::LogLines;
using engine::AnimationCurve;
using engine::Color;
using engine::Component;
using engine::FieldVisitor;
using engine::GameObject;
using engine::LogLevel;
using engine::Ref;
using engine::Template;
using engine::Vec2;
using engine::Vec3;

namespace {

// Travels through JSON as its number, so "mode": 2 in the sample loads as Fly. Renumbering the
// values would change what existing templates mean.
enum class Mode : std::int8_t { Idle = 0, Drive = 1, Fly = 2 };

// A plain record that is not a component. Declaring VisitFields is enough for it to be nested as a
// field, held in a list, or read on its own by ReadFieldsFromJson.
struct Wheel {
    float radius = 0.5f;
    Vec2 offset{};
    std::vector<int> ids;
    void VisitFields(FieldVisitor& v) {
        Field(v, "radius", radius);
        Field(v, "offset", offset);
        Field(v, "ids", ids);
    }
    // Compares floats exactly. That works in these tests because the JSON number 0.3 and the
    // literal 0.3f are expected to end up as the same float.
    bool operator==(const Wheel&) const = default;
};

/// Counts live instances so a failed load can be seen to leave nothing behind.
struct Counted {
    Counted() { ++live; }
    // Copies have to be counted too, because the destructor subtracts one for each instance
    // however it was made. Without this the count would drift below zero after a copy.
    Counted(const Counted&) { ++live; }
    ~Counted() { --live; }
    static inline int live = 0;
};

// Counted is a private base, so construction and destruction adjust the live count with no code in
// the component itself.
class Tagger : public Component, Counted {
    ENGINE_COMPONENT(Tagger)

public:
    int id = 0;
    void VisitFields(FieldVisitor& v) override { Field(v, "id", id); }
};

/// One field of every kind the visitor knows.
class Motor : public Component, Counted {
    ENGINE_COMPONENT(Motor)

public:
    bool on = false;
    int power = 10;
    // One byte wide on purpose: the sample gives 300, which does not fit, and the test expects 255
    // rather than the wrapped value 44.
    std::uint8_t gear = 1;
    float mass = 1.5f;
    double precise = 0.25;
    std::string label = "motor";
    Mode mode = Mode::Idle;
    Vec2 v2{1, 2};
    Vec3 v3{};
    engine::Quat turn{};
    Color color = Color::White();
    AnimationCurve curve;
    std::vector<float> ratios;
    std::vector<bool> flags;
    std::vector<Wheel> wheels;
    std::vector<std::vector<int>> grid;
    Wheel spare;
    // From here to pivot the fields are references into the same tree, in both the Ref and raw
    // pointer shapes, aimed at an object, a component or a transform. In JSON they are written as
    // paths, and a component can also be picked by object and index.
    Ref<GameObject> target;
    GameObject* root = nullptr;
    Motor* peer = nullptr;
    Ref<Tagger> tagger;
    engine::Transform* pivot = nullptr;
    // Unlike the references above, this one and spawn name assets outside the tree, by path and
    // without a file extension.
    engine::AssetRef<engine::TextAsset> notes;
    engine::TemplateRef spawn;
    // Left out of VisitFields, so it is never loaded or saved. It stays at -1 until Awake runs,
    // which lets a test tell "not awake yet" from "awake with the default power of 10".
    int awakePower = -1;

    // The strings are the JSON keys, and they also appear in error texts and in the saved output.
    // Renaming one means changing the sample, the error cases and the expectations with it. A new
    // field that is not listed here would be reported as unknown when a template sets it.
    void VisitFields(FieldVisitor& v) override {
        Field(v, "on", on);
        Field(v, "power", power);
        Field(v, "gear", gear);
        Field(v, "mass", mass);
        Field(v, "precise", precise);
        Field(v, "label", label);
        Field(v, "mode", mode);
        Field(v, "v2", v2);
        Field(v, "v3", v3);
        Field(v, "turn", turn);
        Field(v, "color", color);
        Field(v, "curve", curve);
        Field(v, "ratios", ratios);
        Field(v, "flags", flags);
        Field(v, "wheels", wheels);
        Field(v, "grid", grid);
        Field(v, "spare", spare);
        Field(v, "target", target);
        Field(v, "root", root);
        Field(v, "peer", peer);
        Field(v, "tagger", tagger);
        Field(v, "pivot", pivot);
        Field(v, "notes", notes);
        Field(v, "spawn", spawn);
    }

protected:
    // Records the power seen at this moment. If Awake ran before the fields were filled in, this
    // would hold 10 instead of the template's value.
    void Awake() override { awakePower = power; }
};

/// A transform with a field of its own, made by the "rect" block.
class BoxTransform : public engine::Transform {
    ENGINE_COMPONENT(BoxTransform)

public:
    // Not visited by this class. The value reaches JSON only through the callback that the "rect"
    // test registers.
    Vec2 size{};
};

/// Never registered.
class Stray : public Component {
    ENGINE_COMPONENT(Stray)
};

// Stray and BoxTransform are left out deliberately: the tests need Stray to be unknown to the
// registry, and BoxTransform is created by a block's factory instead of by type name.
void RegisterTestComponents() {
    ENGINE_REGISTER_COMPONENT(Tagger);
    ENGINE_REGISTER_COMPONENT(Motor);
}

class TemplateTest : public ::testing::Test {
protected:
    // Runs once per test, so the same classes are registered many times in one process. This
    // depends on repeat registration of the same class being accepted, which the registry test
    // checks.
    void SetUp() override { RegisterTestComponents(); }

    // Parses JSON that is expected to be valid and hands ownership of the tree to the caller.
    // GoogleTest's ASSERT macros cannot be used in a function that returns a value, so a failure
    // is only recorded here and null is returned. Callers that go on to use the tree should assert
    // on it first.
    static std::unique_ptr<GameObject> ParseOk(const std::string& json) {
        std::string error;
        auto root = Template::Parse(json, "T.json", error);
        EXPECT_NE(root, nullptr) << error;
        return root;
    }

    // Looks up a descendant by a slash-separated path relative to g, such as "Body/Wheel1", and
    // gives null when there is none. The tree keeps ownership of the result.
    static const GameObject* Child(const GameObject& g, std::string_view path) {
        engine::Transform* t = g.transform().Find(path);
        return t ? &t->gameObject() : nullptr;
    }

    // GoogleTest builds a new fixture for each test, so files written through this member must be
    // written again by each test that needs them.
    AssetRoot m_root;
};

// The shared sample for the read, save and instantiate tests. It mixes the accepted spellings:
// curve keys as an object or as four numbers, and component references as a bare path or as object
// plus index. The root Motor refers to objects listed further down under "children", so references
// ahead of their targets are covered. Some values are deliberately incomplete or too large, such
// as a two-number "v3", a wheel with only a radius, and a gear of 300.
const char* kFull = R"({
  "name": "Car", "tag": "Player", "layer": 8,
  "transform": {"position": [1, 2, 3], "rotation": [0, 0, 90], "scale": [2, 2, 1]},
  "components": [
    {"type": "Motor", "fields": {
      "on": true, "power": 42, "gear": 300, "mass": 0.1, "precise": 0.1, "label": "V8", "mode": 2,
      "v2": [3, 4], "v3": [5, 6], "turn": [0, 0, 45], "color": "#FF800040",
      "curve": [{"time": 0, "value": 1}, [1, 2, 0.5, 0.25]],
      "ratios": [1.5, 2.5], "flags": [true, false, true],
      "wheels": [{"radius": 0.3, "offset": [-1, 0], "ids": [1, 2]}, {"radius": 0.4}],
      "grid": [[1, 2], [], [3]],
      "spare": {"radius": 0.7},
      "target": "Body/Wheel1", "root": "", "peer": {"object": "Body", "index": 1},
      "tagger": "Body/Wheel0", "pivot": "Body",
      "notes": "Notes/readme", "spawn": ""}},
    {"type": "Tagger", "enabled": false, "fields": {"id": 7}}
  ],
  "children": [
    {"name": "Body", "active": false, "components": [
       {"type": "Motor", "fields": {"power": 1}}, {"type": "Motor", "fields": {"power": 2, "peer": ""}}],
     "children": [
       {"name": "Wheel0", "components": [{"type": "Tagger", "fields": {"id": 10}}]},
       {"name": "Wheel1", "transform": {"position": [0.5, -0.25]}}]}
  ]
})";

TEST_F(TemplateTest, ReadsEveryKindOfFieldAndReference) {
    // The sample's "notes" field names Notes/readme, and asset references are loaded during
    // parsing, so the file has to exist before ParseOk is called.
    m_root.Write("Notes/readme.txt", "hello");
    auto car = ParseOk(kFull);
    ASSERT_NE(car, nullptr);
    EXPECT_EQ(car->name(), "Car");
    EXPECT_EQ(car->tag(), "Player");
    EXPECT_EQ(car->layer(), 8);
    EXPECT_EQ(car->transform().LocalPosition(), (Vec3{1, 2, 3}));
    // Rotation is given in degrees but held as a quaternion, so the angle comes back with rounding
    // error and needs a tolerance.
    EXPECT_NEAR(car->transform().LocalEulerAngles().z, 90, 1e-3);
    EXPECT_EQ(car->transform().LocalScale(), (Vec3{2, 2, 1}));

    auto* m = car->GetComponent<Motor>();
    ASSERT_NE(m, nullptr);
    EXPECT_TRUE(m->on);
    EXPECT_EQ(m->power, 42);
    EXPECT_EQ(m->gear, 255); // clamped to the field's width
    EXPECT_FLOAT_EQ(m->mass, 0.1f);
    EXPECT_DOUBLE_EQ(m->precise, 0.1);
    EXPECT_EQ(m->label, "V8");
    EXPECT_EQ(m->mode, Mode::Fly);
    EXPECT_EQ(m->v2, (Vec2{3, 4}));
    // A Vec3 accepts two numbers and z is then 0. The leniency is one way: the error cases show
    // three numbers being refused for a Vec2.
    EXPECT_EQ(m->v3, (Vec3{5, 6, 0}));
    EXPECT_NEAR(m->turn.EulerAngles().z, 45, 1e-3);
    // The text is #RRGGBBAA, so FF800040 gives red 255, green 128, blue 0 and alpha 64, each
    // divided by 255.
    EXPECT_FLOAT_EQ(m->color.r, 1.0f);
    EXPECT_FLOAT_EQ(m->color.g, 128 / 255.0f);
    EXPECT_FLOAT_EQ(m->color.a, 64 / 255.0f);
    // Fatal on mismatch, because the next line indexes the second key. That key was written as [1,
    // 2, 0.5, 0.25] and must equal a Keyframe built from the same four numbers in the same order.
    ASSERT_EQ(m->curve.length(), 2);
    EXPECT_EQ(m->curve.keys()[1], (engine::Keyframe{1, 2, 0.5f, 0.25f}));
    EXPECT_EQ(m->ratios, (std::vector<float>{1.5f, 2.5f}));
    EXPECT_EQ(m->flags, (std::vector<bool>{true, false, true}));
    ASSERT_EQ(m->wheels.size(), 2u);
    EXPECT_EQ(m->wheels[0], (Wheel{0.3f, {-1, 0}, {1, 2}}));
    EXPECT_EQ(m->wheels[1], (Wheel{0.4f, {}, {}})); // missing fields keep their defaults
    EXPECT_EQ(m->grid, (std::vector<std::vector<int>>{{1, 2}, {}, {3}}));
    EXPECT_FLOAT_EQ(m->spare.radius, 0.7f);

    const GameObject* body = Child(*car, "Body");
    const GameObject* wheel0 = Child(*car, "Body/Wheel0");
    const GameObject* wheel1 = Child(*car, "Body/Wheel1");
    ASSERT_TRUE(body && wheel0 && wheel1);
    EXPECT_FALSE(body->activeSelf());
    EXPECT_EQ(wheel1->transform().LocalPosition(), (Vec3{0.5f, -0.25f, 0}));
    // References are compared by address, which proves they point at the objects of this very tree
    // and not at equal copies.
    EXPECT_EQ(m->target.Get(), wheel1);
    EXPECT_EQ(m->root, car.get());
    EXPECT_EQ(m->peer, body->GetComponents<Motor>()[1]); // index among the field's type
    EXPECT_EQ(body->GetComponents<Motor>()[1]->peer, m); // "" is the root
    EXPECT_EQ(m->tagger.Get(), wheel0->GetComponent<Tagger>());
    EXPECT_EQ(m->pivot, &body->transform());
    ASSERT_NE(m->notes.asset, nullptr); // asset slots are filled while loading
    EXPECT_EQ(m->notes.asset->text(), "hello");
    EXPECT_EQ(m->spawn.asset, nullptr);

    auto* t = car->GetComponent<Tagger>();
    EXPECT_FALSE(t->enabled());
    EXPECT_EQ(t->id, 7);
}

TEST_F(TemplateTest, SaveThenLoadGivesTheSameValues) {
    m_root.Write("Notes/readme.txt", "hello");
    auto first = ParseOk(kFull);
    ASSERT_NE(first, nullptr);
    std::string error;
    auto saved = Template::Save(*first, error);
    ASSERT_TRUE(saved) << error;
    // The float 0.1f widened to double would print as 0.10000000149011612. Including the comma in
    // the search makes sure that 0.1 is the whole number and not just its beginning.
    EXPECT_NE(saved->find("\"mass\": 0.1,"), std::string::npos) << "floats are written in their short form";
    auto second = ParseOk(*saved);
    ASSERT_NE(second, nullptr);
    auto again = Template::Save(*second, error);
    ASSERT_TRUE(again) << error;
    // Euler angles go through a quaternion, so compare the second and third generation exactly.
    auto third = ParseOk(*again);
    EXPECT_EQ(*Template::Save(*third, error), *again);

    // And the values themselves survived, references included.
    auto* m1 = first->GetComponent<Motor>();
    auto* m2 = second->GetComponent<Motor>();
    EXPECT_EQ(m2->power, m1->power);
    EXPECT_EQ(m2->mass, m1->mass);
    EXPECT_EQ(m2->precise, m1->precise);
    EXPECT_EQ(m2->color, m1->color);
    EXPECT_EQ(m2->curve, m1->curve);
    EXPECT_EQ(m2->wheels, m1->wheels);
    EXPECT_EQ(m2->grid, m1->grid);
    EXPECT_EQ(m2->flags, m1->flags);
    EXPECT_EQ(m2->mode, m1->mode);
    // Compares the angle between the two rotations instead of their components, since converting
    // to Euler angles and back does not keep the exact bits.
    EXPECT_NEAR(engine::Quat::Angle(m2->turn, m1->turn), 0, 1e-3);
    // The expected targets are looked up in the second tree. Comparing with the first tree's
    // pointers would be wrong, as each parse builds its own objects.
    EXPECT_EQ(m2->target.Get(), Child(*second, "Body/Wheel1"));
    EXPECT_EQ(m2->root, second.get());
    EXPECT_EQ(m2->peer, Child(*second, "Body")->GetComponents<Motor>()[1]);
    EXPECT_EQ(m2->tagger.Get(), Child(*second, "Body/Wheel0")->GetComponent<Tagger>());
    EXPECT_EQ(m2->pivot, &Child(*second, "Body")->transform());
    EXPECT_EQ(m2->notes.path, "Notes/readme");
    EXPECT_FALSE(second->GetComponent<Tagger>()->enabled());
    EXPECT_FALSE(Child(*second, "Body")->activeSelf());
    EXPECT_EQ(second->layer(), 8);
    EXPECT_EQ(second->tag(), "Player");
}

TEST_F(TemplateTest, InstantiateCopiesValuesAndPointsReferencesIntoTheCopy) {
    m_root.Write("Car.json", kFull);
    m_root.Write("Notes/readme.txt", "hello");
    // Loads through the asset system by name, without the .json extension. The files written above
    // must be in place first.
    auto t = engine::Assets::Load<Template>("Car");
    ASSERT_NE(t, nullptr);
    engine::Scene scene;
    // World is created below without naming a scene, so one is made current beforehand.
    scene.MakeCurrent();
    GameObject* world = GameObject::Create("World");
    // The second argument becomes the parent of the copy, as the last check of this test confirms.
    GameObject* copy = engine::Instantiate(*t->root(), &world->transform());
    ASSERT_NE(copy, nullptr);
    auto* m = copy->GetComponent<Motor>();
    EXPECT_EQ(m->awakePower, 42); // fields were in place before Awake
    EXPECT_EQ(m->target.Get(), &copy->transform().Find("Body/Wheel1")->gameObject());
    // In the template this field points at the template's own root, so the copy must have it
    // redirected to its own. References to assets are treated differently: the copy keeps the same
    // asset object.
    EXPECT_EQ(m->root, copy);
    EXPECT_EQ(m->notes.Get(), t->root()->GetComponent<Motor>()->notes.Get()); // shared asset
    EXPECT_EQ(copy->transform().Parent(), &world->transform());
}

TEST_F(TemplateTest, EveryErrorNamesFileObjectAndFieldAndLeavesNothing) {
    m_root.Write("Notes/readme.txt", "hello");
    // A spawns B and B spawns A. The "cycle of templates" case enters the loop through A, and
    // loading has to stop with an error instead of recursing without end.
    m_root.Write("Loop/A.json",
                 R"({"name": "A", "components": [{"type": "Motor", "fields": {"spawn": "Loop/B"}}]})");
    m_root.Write("Loop/B.json",
                 R"({"name": "B", "components": [{"type": "Motor", "fields": {"spawn": "Loop/A"}}]})");
    // Wraps a fields object in a full template whose root has one Tagger, one Motor and the path
    // Body/Wheel0. The raw string stops right after "fields": and the closing "}]}" ends the Motor
    // entry, the component list and the root, so the argument must be a complete JSON value.
    auto motor = [](const std::string& fields) {
        return R"({"name": "Car", "children": [{"name": "Body", "children": [{"name": "Wheel0"}]}],
                   "components": [{"type": "Tagger"}, {"type": "Motor", "fields": )" +
               fields + "}]}";
    };
    // The limits come last and have a default, so cases that are not about limits can leave them
    // out.
    struct Case {
        std::string name;
        std::string json;
        std::vector<std::string> expected; // parts of the error
        engine::TemplateLimits limits = {};
    };
    // Each limits object below changes a single limit and keeps the other defaults, so a case can
    // only trip the limit it is meant to test.
    engine::TemplateLimits tiny;
    tiny.maxObjects = 3;
    engine::TemplateLimits shallow;
    shallow.maxObjectDepth = 2;
    engine::TemplateLimits shortLists;
    shortLists.maxListLength = 2;
    engine::TemplateLimits fewElements;
    fewElements.maxListElements = 3;
    engine::TemplateLimits fewComponents;
    fewComponents.maxComponents = 1;
    engine::TemplateLimits small;
    small.maxBytes = 10;
    engine::TemplateLimits jsonDepth;
    jsonDepth.maxJsonDepth = 4;
    // Paths in errors count from zero: "wheels[1].ids[1]" is the second id of the second wheel.
    // The limit cases go just past their bounds. Four objects exceed 3, and a third level of
    // objects exceeds depth 2, reported on the parent "B". List elements are summed over fields,
    // so two ratios plus two flags pass the limit of 3 at "flags". For JSON depth both objects and
    // arrays count: root, children, object, children and object make 5 against 4. The value 1e39
    // fits a double but not a float.
    const std::vector<Case> cases = {
        {"malformed", R"({"name": "Car", )", {"T.json", "malformed JSON", "line 1"}},
        {"root not an object", "[1]", {"T.json", "the root", "expected an object"}},
        {"unknown key",
         R"({"name": "Car", "children": [{"name": "X", "childs": []}]})",
         {"T.json", "object \"X\"", "unknown key \"childs\""}},
        {"unknown component",
         R"({"name": "Car", "components": [{"type": "Rocket"}]})",
         {"T.json", "root object \"Car\"", "component Rocket", "unknown component"}},
        {"unregistered class",
         R"({"name": "Car", "components": [{"type": "Stray"}]})",
         {"unknown component"}},
        {"transform as component",
         R"({"name": "Car", "components": [{"type": "Transform"}]})",
         {"component Transform", "\"transform\" block"}},
        {"component without type",
         R"({"name": "Car", "components": [{"fields": {}}]})",
         {"components[0]", "\"type\""}},
        {"layer out of range", R"({"name": "Car", "layer": 40})", {"root object \"Car\"", "\"layer\"", "40"}},
        {"name not a string", R"({"name": 5})", {"\"name\" must be a string"}},
        {"children not a list", R"({"name": "Car", "children": {}})", {"\"children\" must be a list"}},
        {"fields not an object",
         R"({"name": "Car", "components": [{"type": "Motor", "fields": []}]})",
         {"\"fields\" must be an object"}},
        {"wrong value type",
         motor(R"({"power": "lots"})"),
         {"T.json", "root object \"Car\"", "component Motor", "field \"power\"", "expected an integer"}},
        {"fraction for an integer", motor(R"({"power": 1.5})"), {"field \"power\"", "expected an integer"}},
        {"number out of float range", motor(R"({"mass": 1e39})"), {"field \"mass\"", "out of range"}},
        {"vector of three for Vec2", motor(R"({"v2": [1, 2, 3]})"), {"field \"v2\"", "array of 2 numbers"}},
        {"bad colour", motor(R"({"color": "#12345"})"), {"field \"color\"", "#RRGGBB"}},
        {"bad curve key",
         motor(R"({"curve": [{"time": 0}]})"),
         {"field \"curve\"", "\"time\" and \"value\""}},
        {"wrong element type",
         motor(R"({"wheels": [{"radius": 1}, {"ids": [1, "x"]}]})"),
         {"field \"wheels[1].ids[1]\"", "expected an integer"}},
        {"list is not a list", motor(R"({"ratios": 3})"), {"field \"ratios\"", "expected a list"}},
        {"broken object reference",
         motor(R"({"target": "Body/Wheel9"})"),
         {"field \"target\"", "no object \"Body/Wheel9\""}},
        {"empty path part", motor(R"({"target": "Body//Wheel0"})"), {"field \"target\"", "empty part"}},
        {"component of a missing type",
         motor(R"({"tagger": "Body"})"),
         {"field \"tagger\"", "no component Tagger on object \"Body\""}},
        {"component index too high",
         motor(R"({"tagger": {"object": "", "index": 1}})"),
         {"field \"tagger\"", "no component Tagger number 1 on the root"}},
        {"bad component reference",
         motor(R"({"peer": {"object": "", "slot": 1}})"),
         {"field \"peer\"", "bad \"slot\""}},
        {"missing asset",
         motor(R"({"notes": "Notes/none"})"),
         {"field \"notes\"", "cannot load TextAsset \"Notes/none\"", "no file"}},
        {"hostile asset path",
         motor(R"({"notes": "../../etc/passwd"})"),
         {"field \"notes\"", "refused path"}},
        {"cycle of templates", motor(R"({"spawn": "Loop/A"})"), {"field \"spawn\"", "cycle"}},
        {"too many objects",
         R"({"name": "A", "children": [{"name": "B"}, {"name": "C"}, {"name": "D"}]})",
         {"T.json", "more than 3 objects"},
         tiny},
        {"too deep",
         R"({"name": "A", "children": [{"name": "B", "children": [{"name": "C"}]}]})",
         {"object \"B\"", "deeper than 2"},
         shallow},
        {"too many components",
         R"({"name": "A", "components": [{"type": "Tagger"}, {"type": "Tagger"}]})",
         {"more than 1 components"},
         fewComponents},
        {"list too long", motor(R"({"ratios": [1, 2, 3]})"), {"field \"ratios\"", "limit of 2"}, shortLists},
        {"too many list elements",
         motor(R"({"ratios": [1, 2], "flags": [true, true]})"),
         {"field \"flags\"", "more list elements"},
         fewElements},
        {"file too large", R"({"name": "Car"})", {"T.json", "more than the limit of 10"}, small},
        {"JSON too deep",
         R"({"name": "Car", "children": [{"children": [{"name": "X"}]}]})",
         {"T.json", "deeper than 4"},
         jsonDepth},
    };
    LogLines log;
    for (const Case& c : cases) {
        // Adds the case name to any failure inside the loop. The checks are non-fatal, so one bad
        // case does not hide the ones after it.
        SCOPED_TRACE(c.name);
        std::string error;
        auto root = Template::Parse(c.json, "T.json", error, c.limits);
        EXPECT_EQ(root, nullptr);
        // Each part must occur somewhere in the message, but neither their order nor the wording
        // between them is checked.
        for (const std::string& part : c.expected) {
            EXPECT_NE(error.find(part), std::string::npos) << "missing \"" << part << "\" in: " << error;
        }
        // The count is shared by the whole process, so this demands that no Motor or Tagger is
        // alive anywhere. Creating one in this test outside the loop would make each case fail.
        EXPECT_EQ(Counted::live, 0) << "a failed load left components behind";
    }
}

TEST_F(TemplateTest, UnknownFieldsAreWarnedAboutAndIgnored) {
    LogLines log;
    auto root = ParseOk(R"({"name": "Car", "components": [
        {"type": "Motor", "fields": {"power": 3, "powr": 4, "spare": {"radius": 1, "radios": 2}}}]})");
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->GetComponent<Motor>()->power, 3);
    // The order matters below: the nested record reports its unknown key while the Motor's fields
    // are still being read, so "spare.radios" comes before the Motor's own "powr". Nested keys are
    // reported with their full path.
    auto warnings = log.At(LogLevel::Warning);
    ASSERT_EQ(warnings.size(), 2u);
    EXPECT_NE(warnings[0].find("unknown field \"spare.radios\""), std::string::npos) << warnings[0];
    EXPECT_NE(warnings[1].find("unknown field \"powr\""), std::string::npos) << warnings[1];
}

TEST_F(TemplateTest, SaveRefusesWhatCouldNotBeLoadedBack) {
    std::string error;
    // Stays alive during the save, so the reference is valid in memory. It is refused because no
    // path inside Car's tree can express it.
    auto outside = GameObject::CreateDetached("Elsewhere");
    auto car = GameObject::CreateDetached("Car");
    car->AddComponent<Motor>()->target = outside.get();
    EXPECT_FALSE(Template::Save(*car, error));
    EXPECT_NE(error.find("outside the template"), std::string::npos) << error;

    auto twins = GameObject::CreateDetached("Car");
    twins->AddChild(GameObject::CreateDetached("Wheel"));
    // Both children are called Wheel, so the path "Wheel" would not say which one is meant. Saving
    // fails rather than writing a reference that could load as the other child. The tree owns the
    // child, and this pointer only borrows it.
    GameObject* second = twins->AddChild(GameObject::CreateDetached("Wheel"));
    twins->AddComponent<Motor>()->target = second;
    EXPECT_FALSE(Template::Save(*twins, error));
    EXPECT_NE(error.find("no unique path"), std::string::npos) << error;

    auto stray = GameObject::CreateDetached("Car");
    // Stray can be added in code without registration, but a template naming it could not be
    // loaded, so the save must fail.
    stray->AddComponent<Stray>();
    EXPECT_FALSE(Template::Save(*stray, error));
    EXPECT_NE(error.find("component Stray"), std::string::npos) << error;

    auto nan = GameObject::CreateDetached("Car");
    // JSON has no way to write NaN. The error names the field so that the bad value can be found.
    nan->AddComponent<Motor>()->mass = std::nanf("");
    EXPECT_FALSE(Template::Save(*nan, error));
    EXPECT_NE(error.find("field \"mass\""), std::string::npos) << error;
}

TEST_F(TemplateTest, RegisteredBlocksAreReadAndWrittenBesideTheTransform) {
    // A stand-in for the interface module's "rect" block and its RectTransform.
    static bool registered = Template::RegisterBlock(
        "rect",
        [](GameObject& g, FieldVisitor& v) {
            auto* box = dynamic_cast<BoxTransform*>(&g.transform());
            // The same callback serves loading and saving. Returning false means that the object
            // has no such block, which keeps "rect" out of the saved text for objects with an
            // ordinary transform.
            if (!box) {
                return false; // no rect on this object
            }
            Field(v, "size", box->size);
            return true;
        },
        [] { return std::make_unique<BoxTransform>(); });
    ASSERT_TRUE(registered);
    LogLines log;
    // Refused because "rect" is already taken. The next call is refused because "children" is a
    // key of the object format itself.
    EXPECT_FALSE(Template::RegisterBlock("rect", [](GameObject&, FieldVisitor&) { return true; }));
    EXPECT_FALSE(Template::RegisterBlock("children", [](GameObject&, FieldVisitor&) { return true; }));

    auto root = ParseOk(R"({"name": "Canvas", "children": [
        {"name": "Panel", "transform": {"position": [1, 2]}, "rect": {"size": [100, 50]}}]})");
    ASSERT_NE(root, nullptr);
    // The root has no "rect" key, so it must keep the ordinary transform even though the block is
    // registered.
    EXPECT_EQ(dynamic_cast<BoxTransform*>(&root->transform()), nullptr);
    auto* box = dynamic_cast<BoxTransform*>(&Child(*root, "Panel")->transform());
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->size, (Vec2{100, 50}));
    // The "transform" block still applies to the replacement transform, and the two-number
    // position leaves z at 0.
    EXPECT_EQ(box->LocalPosition(), (Vec3{1, 2, 0}));
    std::string error;
    auto saved = Template::Save(*root, error);
    ASSERT_TRUE(saved) << error;
    // Equal first and last positions rule out a second "rect". That the block was written at all
    // is shown by loading the text again below.
    EXPECT_EQ(saved->find("\"rect\""), saved->rfind("\"rect\"")) << "only the panel has a rect";
    auto again = ParseOk(*saved);
    auto* boxAgain = dynamic_cast<BoxTransform*>(&Child(*again, "Panel")->transform());
    ASSERT_NE(boxAgain, nullptr);
    EXPECT_EQ(boxAgain->size, (Vec2{100, 50}));
}

TEST_F(TemplateTest, RegistryRefusesANameTakenByAnotherClass) {
    LogLines log;
    EXPECT_TRUE(ENGINE_REGISTER_COMPONENT(Motor)); // again: harmless
    // The name matches but the class differs, so the call must fail and log an error. The repeat
    // above logs none, hence exactly one error in total.
    EXPECT_FALSE(engine::ComponentRegistry::Register(
        "Motor", typeid(Tagger), [] { return std::unique_ptr<Component>(new Tagger()); }));
    EXPECT_EQ(log.At(LogLevel::Error).size(), 1u);
    // The refused call must not have replaced the factory: "Motor" still creates a Motor and not a
    // Tagger.
    EXPECT_NE(dynamic_cast<Motor*>(engine::ComponentRegistry::Create("Motor").get()), nullptr);
    EXPECT_EQ(engine::ComponentRegistry::Create("Rocket"), nullptr);
}

// Needs no fixture, because a plain record uses neither registered components nor asset files. It
// follows the same rules as component fields: the missing offset keeps its default, and the
// integer 2 is accepted for a float.
TEST(JsonFields, ReadIntoARecordWithoutATree) {
    Wheel w;
    std::string error;
    auto json = nlohmann::json::parse(R"({"radius": 2, "ids": [4]})");
    ASSERT_TRUE(engine::ReadFieldsFromJson(json, w, "tuning.json", error)) << error;
    EXPECT_EQ(w, (Wheel{2, {}, {4}}));
    EXPECT_FALSE(
        engine::ReadFieldsFromJson(nlohmann::json::parse(R"({"radius": []})"), w, "tuning.json", error));
    // The file name is only a label passed by the caller to be put in front of the error; nothing
    // in this test creates such a file.
    EXPECT_NE(error.find("tuning.json, field \"radius\""), std::string::npos) << error;
}

} // namespace
