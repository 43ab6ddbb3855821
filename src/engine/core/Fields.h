#pragma once

#include "engine/core/AnimationCurve.h"
#include "engine/core/GameObject.h"
#include "engine/core/Math.h"
#include "engine/core/Object.h"

#include <algorithm>
#include <concepts>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace engine {

class Component;
class GameObject;

/// A field that names an asset by path (a sprite, material, sound, template, ...). The asset
/// system derives typed slots from it; the visitor only sees the path and the kind.
class AssetSlot {
public:
    virtual ~AssetSlot() = default;
    /// The kind of asset the slot accepts ("Sprite", "AudioClip", "GameObject", ...).
    virtual std::string_view AssetKind() const = 0;
    std::string path;
};

/// Walks the serialised fields of a component: template loading reads them, saving writes them,
/// instantiation remaps references through them. A component lists its fields in VisitFields
/// with the free function Field(visitor, "name", member).
class FieldVisitor {
public:
    virtual ~FieldVisitor() = default;

    virtual void Value(std::string_view name, bool& v) = 0;
    virtual void Value(std::string_view name, std::int64_t& v) = 0;
    virtual void Value(std::string_view name, double& v) = 0;
    virtual void Value(std::string_view name, std::string& v) = 0;
    virtual void Value(std::string_view name, Vec2& v) = 0;
    virtual void Value(std::string_view name, Vec3& v) = 0;
    virtual void Value(std::string_view name, Color& v) = 0;
    virtual void Value(std::string_view name, AnimationCurve& v) = 0;

    /// A reference to an object of the same tree (or null).
    virtual void ObjectRef(std::string_view name, GameObject*& v) = 0;
    /// A reference to a component of the same tree; `accepts` tells whether a candidate has the
    /// field's type, `typeName` names that type for errors.
    virtual void ComponentRef(std::string_view name, Component*& v, bool (*accepts)(const Component*),
                              std::string_view typeName) = 0;
    virtual void Asset(std::string_view name, AssetSlot& slot) = 0;

    /// Lists: BeginList tells the size (a reader sets `count`); elements follow with empty names.
    /// Returns false when the list is absent (a reader leaves the field as it is).
    virtual bool BeginList(std::string_view name, std::size_t& count) = 0;
    virtual void EndList() = 0;
    /// Nested records (a struct field with fields of its own).
    virtual bool BeginRecord(std::string_view name) = 0;
    virtual void EndRecord() = 0;
};

/// A record type nested in a component: it lists its fields like a component does.
template <class T>
concept FieldRecord = requires(T& t, FieldVisitor& v) {
    t.VisitFields(v);
};

inline void Field(FieldVisitor& v, std::string_view name, bool& f) {
    v.Value(name, f);
}
inline void Field(FieldVisitor& v, std::string_view name, std::string& f) {
    v.Value(name, f);
}
inline void Field(FieldVisitor& v, std::string_view name, Vec2& f) {
    v.Value(name, f);
}
inline void Field(FieldVisitor& v, std::string_view name, Vec3& f) {
    v.Value(name, f);
}
inline void Field(FieldVisitor& v, std::string_view name, Color& f) {
    v.Value(name, f);
}
inline void Field(FieldVisitor& v, std::string_view name, AnimationCurve& f) {
    v.Value(name, f);
}
inline void Field(FieldVisitor& v, std::string_view name, AssetSlot& f) {
    v.Asset(name, f);
}

/// Integers of any width and enumerations travel as 64-bit integers (clamped on the way back).
template <class T>
requires((std::is_integral_v<T> && !std::is_same_v<T, bool>) ||
         std::is_enum_v<T>) void Field(FieldVisitor& v, std::string_view name, T& f) {
    using U =
        typename std::conditional_t<std::is_enum_v<T>, std::underlying_type<T>, std::type_identity<T>>::type;
    auto wide = static_cast<std::int64_t>(static_cast<U>(f));
    v.Value(name, wide);
    using L = std::numeric_limits<U>;
    if constexpr (std::is_signed_v<U>) {
        wide = std::clamp<std::int64_t>(wide, L::min(), L::max());
    } else {
        wide = std::clamp<std::int64_t>(
            wide, 0, static_cast<std::int64_t>(std::min<std::uint64_t>(L::max(), INT64_MAX)));
    }
    f = static_cast<T>(static_cast<U>(wide));
}

template <class T>
requires std::is_floating_point_v<T>
void Field(FieldVisitor& v, std::string_view name, T& f) {
    double wide = f;
    v.Value(name, wide);
    f = static_cast<T>(wide);
}

inline void Field(FieldVisitor& v, std::string_view name, Quat& f) {
    // Stored as Euler angles in degrees: what a person writes and reads.
    Vec3 euler = f.EulerAngles();
    Vec3 before = euler;
    v.Value(name, euler);
    if (!(euler == before)) {
        f = Quat::Euler(euler);
    }
}

inline void Field(FieldVisitor& v, std::string_view name, GameObject*& f) {
    v.ObjectRef(name, f);
}

inline void Field(FieldVisitor& v, std::string_view name, Ref<GameObject>& f) {
    GameObject* p = f.Get();
    v.ObjectRef(name, p);
    f = Ref<GameObject>(p);
}

template <class T>
requires(std::derived_from<T, Component>) void Field(FieldVisitor& v, std::string_view name, T*& f) {
    Component* c = f;
    v.ComponentRef(
        name, c, [](const Component* x) { return dynamic_cast<const T*>(x) != nullptr; },
        T::StaticTypeName());
    f = dynamic_cast<T*>(c);
}

template <class T>
requires(std::derived_from<T, Component>) void Field(FieldVisitor& v, std::string_view name, Ref<T>& f) {
    T* p = f.Get();
    Field(v, name, p);
    f = Ref<T>(p);
}

template <FieldRecord T>
void Field(FieldVisitor& v, std::string_view name, T& record) {
    if (v.BeginRecord(name)) {
        record.VisitFields(v);
        v.EndRecord();
    }
}

template <class T>
void Field(FieldVisitor& v, std::string_view name, std::vector<T>& list) {
    std::size_t count = list.size();
    if (!v.BeginList(name, count)) {
        return;
    }
    if (count != list.size()) {
        list.resize(count);
    }
    for (std::size_t i = 0; i < list.size(); ++i) {
        if constexpr (std::is_same_v<T, bool>) {
            bool b = list[i];
            Field(v, "", b);
            list[i] = b;
        } else {
            Field(v, "", list[i]);
        }
    }
    v.EndList();
}

} // namespace engine
