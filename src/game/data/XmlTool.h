#pragma once

#include "engine/core/Fields.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>

namespace pugi {
class xml_node;
}

namespace OrvelBasic::Common {

/// XML texts of records that list their fields (engine::FieldVisitor, VisitFields): one element
/// per field under a root element, in field order. Numbers in invariant form, booleans "true" /
/// "false", Vec2/Vec3/Color as x/y/z and r/g/b/a children, curves as Keyframe children, list and
/// record elements as "item" children, asset slots as their path. References to scene objects
/// are not written or read. Reading matches elements by name, ignores unknown ones and keeps
/// the value of a field whose element is missing.
class XmlTool {
public:
    XmlTool() = delete;

    /// Largest text LoadFromXml reads, in bytes, and longest list.
    static constexpr std::size_t kMaxXmlBytes = 16u << 20;
    static constexpr std::size_t kMaxListLength = 100000;

    /// The XML text of `sourceObj` (nullopt for null), its root element named `xmlRootName`,
    /// or the class's name when that is empty.
    template <engine::FieldRecord T>
    static std::optional<std::string> SaveToXml(const T* sourceObj, std::string_view xmlRootName = {}) {
        if (!sourceObj) {
            return std::nullopt;
        }
        T copy = *sourceObj; // the visitor passes members by reference
        std::string root = xmlRootName.empty() ? ClassName(typeid(T)) : std::string(xmlRootName);
        return Write(root, [&copy](engine::FieldVisitor& v) { copy.VisitFields(v); });
    }

    /// A new T read from `xml`; null for an empty text, and null with the reason in `error`
    /// when the text is larger than kMaxXmlBytes, is not well-formed XML, or a value is not of
    /// its field's kind (integers beyond a field's range are clamped to it).
    template <engine::FieldRecord T>
    static std::unique_ptr<T> LoadFromXml(std::string_view xml, std::string& error) {
        if (xml.empty()) {
            return nullptr;
        }
        auto obj = std::make_unique<T>();
        if (!Read(
                xml, [&obj](engine::FieldVisitor& v) { obj->VisitFields(v); }, error)) {
            return nullptr;
        }
        return obj;
    }

    /// The unqualified name of a class ("GameSetting" for "OrvelBasic::GameSetting").
    static std::string ClassName(const std::type_info& type);

private:
    using Visit = void (*)(void*, engine::FieldVisitor&);
    template <class F>
    static std::string Write(const std::string& root, F&& visit) {
        return WriteErased(
            root, [](void* f, engine::FieldVisitor& v) { (*static_cast<std::remove_reference_t<F>*>(f))(v); },
            &visit);
    }
    template <class F>
    static bool Read(std::string_view xml, F&& visit, std::string& error) {
        return ReadErased(
            xml, [](void* f, engine::FieldVisitor& v) { (*static_cast<std::remove_reference_t<F>*>(f))(v); },
            &visit, error);
    }
    static std::string WriteErased(const std::string& root, Visit visit, void* ctx);
    static bool ReadErased(std::string_view xml, Visit visit, void* ctx, std::string& error);
};

} // namespace OrvelBasic::Common
