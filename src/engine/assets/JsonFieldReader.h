#pragma once

#include "engine/core/Fields.h"
#include "engine/core/GameObject.h"

#include <nlohmann/json.hpp>

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

/// Finds the objects that reference fields name by path inside one tree.
class FieldReferenceResolver {
public:
    virtual ~FieldReferenceResolver() = default;
    /// The object at `path` from the tree's root ("" is the root, "Body/Wheel0" a descendant);
    /// null with the reason in `error`.
    virtual GameObject* FindObject(std::string_view path, std::string& error) = 0;
};

/// How a JsonFieldReader treats references, assets and lists.
struct JsonReadOptions {
    /// Resolves object and component references; without one a reference field is an error.
    FieldReferenceResolver* references = nullptr;
    /// Loads the asset of every loadable asset slot it reads (through Assets).
    bool loadAssets = true;
    /// Longest list (and curve) accepted.
    std::size_t maxListLength = 100000;
    /// Elements all lists read may still take (shared by the readers of one file); null: no bound
    /// beyond maxListLength.
    std::size_t* listBudget = nullptr;
};

/// Reads serialised fields from a JSON object through FieldVisitor.
///
/// JSON forms: booleans; integers (and enumerations) as integral numbers; floating-point numbers
/// (magnitude at most that of a float); strings; Vec2 as [x, y]; Vec3 as [x, y] or [x, y, z];
/// colours as [r, g, b], [r, g, b, a] (0..1) or "#RRGGBB" / "#RRGGBBAA"; curves as a list of keys,
/// each {"time", "value", "inTangent", "outTangent"} (tangents optional) or [time, value(, in,
/// out)]; lists as arrays; records as objects; object references as a path string ("" the root)
/// or null; component references as a path string (the first component of the field's type on
/// that object) or {"object": path, "index": n} (the n-th such component), or null; asset slots as
/// a path string ("" or null for none). A field absent from the JSON keeps its value. The first
/// error stops the reading: later calls do nothing.
class JsonFieldReader final : public FieldVisitor {
public:
    /// Reads from `object` (a JSON object). Every error starts with `context`
    /// (e.g. `Car.json: object "Body", component Rigidbody2D`) and names the field.
    JsonFieldReader(const nlohmann::json& object, std::string context, JsonReadOptions options = {});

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
    /// The first error, or empty.
    const std::string& Error() const { return m_error; }
    /// The fields present in the JSON that nobody read ("speed", "wheels[1].size"); complete once
    /// the visit is over.
    std::vector<std::string> UnreadFields();

private:
    struct Frame {
        const nlohmann::json* node;
        std::string label;
        std::size_t next = 0;
        std::vector<const std::string*> read;
    };

    const nlohmann::json* Take(std::string_view name);
    std::string Label(std::string_view name) const;
    void Fail(std::string_view name, const std::string& what);
    bool ReadFloat(std::string_view name, const nlohmann::json& j, float& out);
    bool ReadFloats(std::string_view name, const nlohmann::json& j, std::size_t minCount,
                    std::size_t maxCount, float* out, std::size_t& count);
    bool ReadListSize(std::string_view name, const nlohmann::json& j);
    void Push(const nlohmann::json& node, std::string_view name);
    void Pop();
    void CollectUnread(const Frame& frame);

    std::string m_context;
    JsonReadOptions m_options;
    std::vector<Frame> m_frames;
    std::string m_error;
    std::vector<std::string> m_unread;
};

/// Fills `record` (anything with VisitFields) from the JSON object `object`; false with the
/// reason in `error` (which starts with `context`). Fields absent from the JSON keep their values.
template <FieldRecord T>
bool ReadFieldsFromJson(const nlohmann::json& object, T& record, std::string context, std::string& error,
                        JsonReadOptions options = {}) {
    if (!object.is_object()) {
        error = context + ": expected a JSON object";
        return false;
    }
    JsonFieldReader reader(object, std::move(context), options);
    record.VisitFields(reader);
    if (reader.Failed()) {
        error = reader.Error();
        return false;
    }
    return true;
}

} // namespace engine
