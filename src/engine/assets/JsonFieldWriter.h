#pragma once

#include "engine/core/Fields.h"
#include "engine/core/GameObject.h"

#include <nlohmann/json.hpp>

#include <string>
#include <string_view>
#include <vector>

namespace engine {

/// Names the objects that reference fields point at, by path inside one tree.
class FieldReferenceNamer {
public:
    virtual ~FieldReferenceNamer() = default;
    /// The path of `object` from the tree's root ("" for the root); false with the reason in
    /// `error` when it lies outside the tree or has no unique path.
    virtual bool ObjectPath(const GameObject& object, std::string& path, std::string& error) = 0;
};

/// Writes serialised fields into a JSON object through FieldVisitor, in the forms that
/// JsonFieldReader reads (colours as [r, g, b, a], curves as key objects, component references as
/// a path, or {"object", "index"} when the field's type is not the first of its kind there).
/// Floating-point values that are floats are written in their shortest form ("0.1", not
/// "0.10000000149011612"). The first error stops the writing. The visited component must not
/// change while it is written (its VisitFields only passes its members through).
class JsonFieldWriter final : public FieldVisitor {
public:
    /// Every error starts with `context` and names the field; `names` names references (without
    /// one a set reference is an error).
    explicit JsonFieldWriter(std::string context, FieldReferenceNamer* names = nullptr);

    void Value(std::string_view name, bool& v) override;
    void Value(std::string_view name, std::int64_t& v) override;
    void Value(std::string_view name, double& v) override;
    void Value(std::string_view name, std::string& v) override;
    void Value(std::string_view name, Vec2& v) override;
    void Value(std::string_view name, Vec3& v) override;
    void Value(std::string_view name, Color& v) override;
    void Value(std::string_view name, AnimationCurve& v) override;
    void ObjectRef(std::string_view name, GameObject*& v) override;
    void ComponentRef(std::string_view name, Component*& v, bool (*accepts)(const Component*),
                      std::string_view typeName) override;
    void Asset(std::string_view name, AssetSlot& slot) override;
    bool BeginList(std::string_view name, std::size_t& count) override;
    void EndList() override;
    bool BeginRecord(std::string_view name) override;
    void EndRecord() override;

    bool Failed() const { return !m_error.empty(); }
    const std::string& Error() const { return m_error; }
    /// The JSON object written so far.
    nlohmann::json& Result() { return m_root; }

    /// `f` as the double of its shortest decimal form.
    static double ShortDouble(float f);

private:
    void Put(std::string_view name, nlohmann::json value);
    nlohmann::json* PushContainer(std::string_view name, nlohmann::json container);
    bool Number(std::string_view name, float f, nlohmann::json& out);
    void Fail(std::string_view name, const std::string& what);

    std::string m_context;
    FieldReferenceNamer* m_names;
    nlohmann::json m_root = nlohmann::json::object();
    std::vector<nlohmann::json*> m_stack;
    std::vector<std::string> m_labels;
    std::string m_error;
};

} // namespace engine
