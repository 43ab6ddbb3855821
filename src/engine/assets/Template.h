#pragma once

#include "engine/assets/Assets.h"
#include "engine/core/GameObject.h"

#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class FieldVisitor;
class Transform;

/// Bounds on a template read from a file.
struct TemplateLimits {
    std::size_t maxBytes = 16u << 20;      ///< largest file
    int maxJsonDepth = 256;                ///< deepest JSON nesting
    int maxObjectDepth = 100;              ///< deepest object nesting (the root is depth 1)
    std::size_t maxObjects = 20000;        ///< objects in one template
    std::size_t maxComponents = 100000;    ///< components in one template (transforms not counted)
    std::size_t maxListLength = 100000;    ///< elements of one list or curve
    std::size_t maxListElements = 1000000; ///< elements of all lists and curves together
};

/// An object template (car, ghost, map piece, screen, window): a detached tree of objects read
/// from JSON, instantiated with `engine::Instantiate(*t->root(), parent)`.
///
/// File format (UTF-8 JSON; every key but "name" may be left out and keeps its default):
///
///     { "name": "Player0", "tag": "Player", "layer": 8, "active": true,
///       "transform": { "position": [0, 1, 0], "rotation": [0, 0, 90], "scale": [1, 1, 1] },
///       "components": [
///         { "type": "Rigidbody2D", "enabled": true, "fields": { "mass": 2.5 } },
///         { "type": "PlayerCtrl", "fields": { "m_Rig": "", "wheel": "Body/Wheel0",
///                                             "sound": "Assets/Zandor/Resources/Sound/a10Button" } } ],
///       "children": [ { "name": "Body", "children": [ { "name": "Wheel0" } ] } ] }
///
/// Rotation is in Euler degrees; layer is 0..31. Components are created by class name through
/// ComponentRegistry and their fields read through their VisitFields (forms: JsonFieldReader);
/// references name objects by path from the root ("" the root itself). Object blocks other than
/// "transform" (such as "rect" for interface objects) are added with RegisterBlock. Loading is
/// all or nothing: an unknown key, component or block, a wrong field type, a broken reference, an
/// asset that cannot be loaded, malformed JSON or a limit passed fails with one error naming the
/// file, the object path and the field. Fields present in the file that no component reads are
/// logged as warnings.
class Template {
public:
    static constexpr std::string_view kAssetKind = "GameObject";
    static std::vector<std::string> AssetExtensions() { return {".json"}; }
    /// Reads a template file; null with the reason in `error`.
    static std::shared_ptr<Template> LoadAsset(const std::filesystem::path& file, std::string& error);

    /// Builds the detached tree described by `json`; null with the reason in `error`, which starts
    /// with `source` (the file name). Warnings for unread fields go to the log.
    static std::unique_ptr<GameObject> Parse(std::string_view json, std::string_view source,
                                             std::string& error, const TemplateLimits& limits = {});
    /// The JSON text of the tree under `root` (loading it gives the same values); nullopt with the
    /// reason in `error` (a reference outside the tree or to an object without a unique path, an
    /// unregistered component, a number that is not finite).
    static std::optional<std::string> Save(const GameObject& root, std::string& error);

    /// Reads or writes one object-level block (such as "rect") through a field visitor: while
    /// reading it applies the fields to the object; while writing it returns false when the object
    /// has no such block.
    using BlockVisitor = std::function<bool(GameObject& object, FieldVisitor& fields)>;
    /// Makes the transform of an object that has the block (a RectTransform for "rect").
    using TransformFactory = std::function<std::unique_ptr<Transform>()>;
    /// Adds the block `name` (read when present, written in the order of registration, after
    /// "transform"); with `makeTransform`, an object having the block is created with that
    /// transform (the first such block of the object decides). False (logged) when the name is
    /// taken. Register at start-up, before loading templates.
    static bool RegisterBlock(std::string name, BlockVisitor visit, TransformFactory makeTransform = {});

    explicit Template(std::unique_ptr<GameObject> root) : m_root(std::move(root)) {}

    /// The root of the tree; never null for a loaded template.
    const GameObject* root() const { return m_root.get(); }

private:
    std::unique_ptr<GameObject> m_root;
};

/// A field naming a template by path.
using TemplateRef = AssetRef<Template>;

} // namespace engine
