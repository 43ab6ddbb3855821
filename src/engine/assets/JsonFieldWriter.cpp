/*
 * Builds a JSON tree from a visit over fields. Scalars, vectors and references each end in one Put
 * into the innermost open container, while lists and records open a container that stays the
 * target until the matching End call. Two stacks move in step, one with the open containers and
 * one with their labels, which serve the error messages. After the first error Put and the Begin
 * calls do nothing, so the result is only meaningful when Failed() is false.
 */
#include "engine/assets/JsonFieldWriter.h"

#include "engine/core/GameObject.h"

#include <charconv>
#include <cmath>

namespace engine {

using Json = nlohmann::json;

JsonFieldWriter::JsonFieldWriter(std::string context, FieldReferenceNamer* names)
    : m_context(std::move(context)), m_names(names) {
    // The root and its empty label form the bottom of the stacks. EndList leaves them there, so
    // back() is valid at any time.
    m_stack.push_back(&m_root);
    m_labels.emplace_back();
}

double JsonFieldWriter::ShortDouble(float f) {
    char buffer[64];
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, f);
    if (ec != std::errc()) {
        return f;
    }
    // from_chars leaves its target alone when it fails, so the plain widened value remains as the
    // fallback.
    double d = f;
    std::from_chars(buffer, end, d);
    return d;
}

void JsonFieldWriter::Fail(std::string_view name, const std::string& what) {
    if (m_error.empty()) {
        const std::string& label = m_labels.back();
        // List elements have no name of their own, so the element about to be written is named by
        // the current size: with two entries already in "wheels" the field is "wheels[2]". In a
        // record it is "body.mass".
        std::string field = m_stack.back()->is_array()
                                ? label + "[" + std::to_string(m_stack.back()->size()) + "]"
                                : (label.empty() ? std::string(name) : label + "." + std::string(name));
        m_error = m_context + ", field \"" + field + "\": " + what;
    }
}

void JsonFieldWriter::Put(std::string_view name, Json value) {
    if (Failed()) {
        return;
    }
    Json& top = *m_stack.back();
    if (top.is_array()) {
        top.push_back(std::move(value));
    } else {
        top[std::string(name)] = std::move(value);
    }
}

Json* JsonFieldWriter::PushContainer(std::string_view name, Json container) {
    Json& top = *m_stack.back();
    const std::string& label = m_labels.back();
    Json* slot;
    if (top.is_array()) {
        // The label is built before the array grows, so its size is still the new element's index.
        // The push may move the strings, so the label reference must not be used after it.
        m_labels.push_back(label + "[" + std::to_string(top.size()) + "]");
        top.push_back(std::move(container));
        slot = &top.back();
    } else {
        m_labels.push_back(label.empty() ? std::string(name) : label + "." + std::string(name));
        slot = &(top[std::string(name)] = std::move(container));
    }
    // The pointer into the parent stays valid because the parent gets no further elements until
    // this container is popped: writes go to the top of the stack only.
    m_stack.push_back(slot);
    return slot;
}

bool JsonFieldWriter::Number(std::string_view name, float f, Json& out) {
    // JSON has no form for NaN or infinity, so they are reported as errors.
    if (!std::isfinite(f)) {
        Fail(name, "not a finite number");
        return false;
    }
    out = ShortDouble(f);
    return true;
}

void JsonFieldWriter::Value(std::string_view name, bool& v) {
    Put(name, v);
}

void JsonFieldWriter::Value(std::string_view name, std::int64_t& v) {
    Put(name, v);
}

void JsonFieldWriter::Value(std::string_view name, double& v) {
    if (!std::isfinite(v)) {
        Fail(name, "not a finite number");
        return;
    }
    // A value a float holds exactly most likely came from a float field: write its short form.
    float f = static_cast<float>(v);
    // A double 0.1 differs from its float neighbour and is kept as it is, while 0.1f widened
    // matches its float and is written as 0.1.
    Put(name, static_cast<double>(f) == v ? ShortDouble(f) : v);
}

void JsonFieldWriter::Value(std::string_view name, std::string& v) {
    Put(name, v);
}

void JsonFieldWriter::Value(std::string_view name, Vec2& v) {
    Json a = Json::array({0, 0});
    // The array already has its elements, so Number can fill them in place. The first bad one ends
    // the chain and the field is not written at all.
    if (Number(name, v.x, a[0]) && Number(name, v.y, a[1])) {
        Put(name, std::move(a));
    }
}

void JsonFieldWriter::Value(std::string_view name, Vec3& v) {
    Json a = Json::array({0, 0, 0});
    if (Number(name, v.x, a[0]) && Number(name, v.y, a[1]) && Number(name, v.z, a[2])) {
        Put(name, std::move(a));
    }
}

void JsonFieldWriter::Value(std::string_view name, Color& v) {
    Json a = Json::array({0, 0, 0, 0});
    if (Number(name, v.r, a[0]) && Number(name, v.g, a[1]) && Number(name, v.b, a[2]) &&
        Number(name, v.a, a[3])) {
        Put(name, std::move(a));
    }
}

void JsonFieldWriter::Value(std::string_view name, AnimationCurve& v) {
    Json keys = Json::array();
    for (const Keyframe& k : v.keys()) {
        Json key = Json::object();
        if (!Number(name, k.time, key["time"]) || !Number(name, k.value, key["value"]) ||
            !Number(name, k.inTangent, key["inTangent"]) || !Number(name, k.outTangent, key["outTangent"])) {
            // One bad number drops the whole curve, since the keys are only put once all are
            // converted. The error names the curve, not the key.
            return;
        }
        keys.push_back(std::move(key));
    }
    Put(name, std::move(keys));
}

void JsonFieldWriter::ObjectRef(std::string_view name, GameObject*& v) {
    // Null needs no namer. It is written as JSON null because an empty path already means the
    // root.
    if (!v) {
        Put(name, nullptr);
        return;
    }
    if (!m_names) {
        Fail(name, "object references can only be written inside a template");
        return;
    }
    std::string path;
    std::string error;
    if (!m_names->ObjectPath(*v, path, error)) {
        Fail(name, error);
        return;
    }
    Put(name, path);
}

void JsonFieldWriter::ComponentRef(std::string_view name, Component*& v, bool (*accepts)(const Component*),
                                   std::string_view typeName) {
    if (!v) {
        Put(name, nullptr);
        return;
    }
    if (!m_names) {
        Fail(name, "component references can only be written inside a template");
        return;
    }
    GameObject& object = v->gameObject();
    std::string path;
    std::string error;
    if (!m_names->ObjectPath(object, path, error)) {
        Fail(name, error);
        return;
    }
    // Counts the accepted components that stand before v. With a Transform and two wheels, the
    // second wheel gets index 1 and is written with its index, the first gets 0 and is written as
    // a path alone.
    std::int64_t index = 0;
    bool found = false;
    for (const auto& c : object.components()) {
        if (c.get() == v) {
            found = true;
            break;
        }
        if (accepts && accepts(c.get())) {
            ++index;
        }
    }
    // An index is only usable if v itself passes the same test that was used for counting.
    if (!found || !accepts || !accepts(v)) {
        Fail(name, "the component is not a " + std::string(typeName) + " of object \"" + path + "\"");
        return;
    }
    if (index == 0) {
        Put(name, path);
    } else {
        Put(name, Json{{"object", path}, {"index", index}});
    }
}

void JsonFieldWriter::Asset(std::string_view name, AssetSlot& slot) {
    Put(name, slot.path);
}

// The count stays as the caller gave it, so the existing elements are written. A false return has
// opened nothing.
bool JsonFieldWriter::BeginList(std::string_view name, std::size_t& count) {
    (void)count;
    if (Failed()) {
        return false;
    }
    PushContainer(name, Json::array());
    return true;
}

void JsonFieldWriter::EndList() {
    if (m_stack.size() > 1) {
        m_stack.pop_back();
        m_labels.pop_back();
    }
}

bool JsonFieldWriter::BeginRecord(std::string_view name) {
    if (Failed()) {
        return false;
    }
    PushContainer(name, Json::object());
    return true;
}

void JsonFieldWriter::EndRecord() {
    EndList();
}

} // namespace engine
