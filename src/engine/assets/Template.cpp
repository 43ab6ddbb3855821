/*
 * Loads a detached tree of game objects from JSON text and saves such a tree back to text. Loading
 * takes two passes through Builder: Build creates the objects and components and queues their
 * field sets, then ReadFields fills them once the whole tree exists and paths can be resolved.
 * Saving first names the objects with TreeNamer, then writes them in one recursive walk. Both
 * directions share one table of blocks, so a block must be registered before a file that uses its
 * key is loaded.
 */
#include "engine/assets/Template.h"

#include "engine/assets/ComponentRegistry.h"
#include "engine/assets/JsonAsset.h"
#include "engine/assets/JsonFieldReader.h"
#include "engine/assets/JsonFieldWriter.h"
#include "engine/assets/TextAsset.h"
#include "engine/core/Fields.h"
#include "engine/core/Log.h"
#include "engine/core/Transform.h"

#include <algorithm>
#include <array>
#include <unordered_map>
#include <unordered_set>

namespace engine {

namespace {

using Json = nlohmann::json;

// RegisterBlock refuses these names, so a key of an object node has just one meaning.
constexpr std::array<std::string_view, 6> kObjectKeys = {"name",   "tag",        "layer",
                                                         "active", "components", "children"};

// Serves loading and saving alike by passing local copies through the visitor. A field absent from
// the JSON leaves its copy unchanged, so a block with only "position" keeps the rotation and
// scale.
bool VisitTransformBlock(GameObject& object, FieldVisitor& v) {
    Transform& t = object.transform();
    Vec3 position = t.LocalPosition();
    Quat rotation = t.LocalRotation();
    Vec3 scale = t.LocalScale();
    Field(v, "position", position);
    Field(v, "rotation", rotation);
    Field(v, "scale", scale);
    // Only what changed is set: while saving nothing changes and the tree stays untouched.
    if (!(position == t.LocalPosition())) {
        t.SetLocalPosition(position);
    }
    if (!(rotation == t.LocalRotation())) {
        t.SetLocalRotation(rotation);
    }
    if (!(scale == t.LocalScale())) {
        t.SetLocalScale(scale);
    }
    return true;
}

// A keyed part of an object node. The visitor returns false when the block does not apply to the
// object: saving then leaves the block out, while loading treats it as an error. The transform
// factory may be empty.
struct Block {
    std::string name;
    Template::BlockVisitor visit;
    Template::TransformFactory makeTransform;
};

// The table is created on first use, so registration also works during static initialisation.
// Queued fields hold pointers to its elements, so no block may be added while a load is running.
std::vector<Block>& Blocks() {
    static std::vector<Block> blocks{{"transform", VisitTransformBlock, {}}};
    return blocks;
}

bool IsObjectKey(std::string_view key) {
    return std::find(kObjectKeys.begin(), kObjectKeys.end(), key) != kObjectKeys.end();
}

const Block* FindBlock(std::string_view key) {
    for (const Block& b : Blocks()) {
        if (b.name == key) {
            return &b;
        }
    }
    return nullptr;
}

// The root's path is empty, so the root is described by its name instead.
std::string ObjectLabel(const std::string& path, const std::string& name) {
    return path.empty() ? "root object \"" + name + "\"" : "object \"" + path + "\"";
}

std::string Got(const Json& j) {
    return std::string("got ") + (j.is_number() ? "a number" : j.is_string() ? "a string" : j.type_name());
}

/// Resolves paths from the root of a tree being loaded: the first child of each name.
class TreeResolver final : public FieldReferenceResolver {
public:
    // Keeps only a reference, so the root must outlive the resolver.
    explicit TreeResolver(GameObject& root) : m_root(root) {}

    GameObject* FindObject(std::string_view path, std::string& error) override {
        GameObject* current = &m_root;
        std::size_t start = 0;
        // Takes one part of the path per round. For "Body/Wheel0" the first round finds "Body" and
        // sets start to 5, the second finds no further slash, looks up "Wheel0" and ends. An empty
        // path skips the loop and gives the root.
        while (!path.empty()) {
            std::size_t end = path.find('/', start);
            std::string_view part = path.substr(start, end == std::string_view::npos ? end : end - start);
            // Catches a leading, doubled or trailing slash, as in "/Body", "Body//Wheel0" or
            // "Body/".
            if (part.empty()) {
                error = "bad object path \"" + std::string(path) + "\" (empty part)";
                return nullptr;
            }
            GameObject* next = nullptr;
            for (const auto& child : current->children()) {
                if (child->name() == part) {
                    next = child.get();
                    break;
                }
            }
            if (!next) {
                error = "no object \"" + std::string(path) + "\" in the template";
                return nullptr;
            }
            current = next;
            if (end == std::string_view::npos) {
                break;
            }
            start = end + 1;
        }
        return current;
    }

private:
    GameObject& m_root;
};

/// Names the objects of a tree being saved by the paths TreeResolver finds them by.
class TreeNamer final : public FieldReferenceNamer {
public:
    // The paths are worked out once, here, and keyed by object address, so the tree must not be
    // renamed or rearranged while the namer is in use.
    explicit TreeNamer(const GameObject& root) { Walk(root, "", true); }

    bool ObjectPath(const GameObject& object, std::string& path, std::string& error) override {
        auto it = m_paths.find(&object);
        if (it == m_paths.end()) {
            error = "refers to object \"" + object.name() + "\" outside the template";
            return false;
        }
        // Ambiguous objects are kept in the map as well, so that this case gets its own message
        // instead of being taken for an object outside the tree.
        if (!it->second.unique) {
            error = "refers to object \"" + object.name() +
                    "\", which has no unique path (an earlier sibling has its name, or the name is empty or "
                    "has a '/')";
            return false;
        }
        path = it->second.path;
        return true;
    }

private:
    struct Entry {
        std::string path;
        bool unique;
    };

    void Walk(const GameObject& object, const std::string& path, bool unique) {
        m_paths[&object] = {path, unique};
        std::unordered_set<std::string_view> seen;
        for (const auto& child : object.children()) {
            const std::string& name = child->name();
            // The first of several siblings with one name stays unique, as that is the one
            // FindObject would reach. Later ones are not, and neither is anything below them,
            // because the flag is passed down. The views in the set point at the children's own
            // names.
            bool ok =
                unique && !name.empty() && name.find('/') == std::string::npos && seen.insert(name).second;
            Walk(*child, path.empty() ? name : path + "/" + name, ok);
        }
    }

    std::unordered_map<const GameObject*, Entry> m_paths;
};

// A set of fields waiting for the second pass. Either the component or the block is set, the other
// is null. The fields pointer leads into the parsed document, which must therefore live until
// ReadFields is done.
struct PendingFields {
    GameObject* object;
    Component* component; // or the block below
    const Block* block;
    const Json* fields;
    std::string context;
};

/// Builds the tree in two passes: objects and components first, then every field, so a reference
/// may name an object that comes later in the file.
class Builder {
public:
    Builder(std::string source, const TemplateLimits& limits)
        : m_source(std::move(source)), m_limits(limits) {}

    /// `parentLabel` names the parent in errors ("" for the root).
    std::unique_ptr<GameObject> Build(const Json& node, const std::string& parentPath,
                                      const std::string& parentLabel, int depth);
    bool ReadFields(GameObject& root);

    std::string error;
    std::vector<std::string> warnings;

private:
    // Keeps the first error and returns a null pointer, so Build can report and return in one
    // statement.
    std::nullptr_t Fail(const std::string& where, const std::string& what) {
        if (error.empty()) {
            error = where + ": " + what;
        }
        return nullptr;
    }
    bool AddComponents(GameObject& object, const Json& list, const std::string& label);

    std::string m_source;
    const TemplateLimits& m_limits;
    std::size_t m_objects = 0;
    std::size_t m_components = 0;
    std::vector<PendingFields> m_pending;
};

std::unique_ptr<GameObject> Builder::Build(const Json& node, const std::string& parentPath,
                                           const std::string& parentLabel, int depth) {
    // The label decides, not the path: the root's direct children also get an empty parent path.
    const bool isRoot = parentLabel.empty();
    std::string where = isRoot ? m_source + ": the root" : parentLabel + ", a child";
    if (!node.is_object()) {
        return Fail(where, "expected an object, " + Got(node));
    }
    // The root has depth 1, so a limit of 3 allows the root, its children and its grandchildren.
    // Testing before the recursion keeps the call depth bounded.
    if (depth > m_limits.maxObjectDepth) {
        return Fail(where,
                    "objects nested deeper than " + std::to_string(m_limits.maxObjectDepth) + " levels");
    }
    // The counter runs over the whole tree, not over one list of children.
    if (++m_objects > m_limits.maxObjects) {
        return Fail(m_source, "more than " + std::to_string(m_limits.maxObjects) + " objects");
    }
    std::string name = "GameObject";
    if (auto it = node.find("name"); it != node.end()) {
        if (!it->is_string()) {
            return Fail(where, "\"name\" must be a string, " + Got(*it));
        }
        name = it->get<std::string>();
    }
    // The root's name is not part of any path: below a root "Car", the child "Body" has the path
    // "Body" and its child "Wheel0" has "Body/Wheel0".
    std::string path = isRoot ? "" : (parentPath.empty() ? name : parentPath + "/" + name);
    std::string label = m_source + ": " + ObjectLabel(path, name);
    // An unknown key here stops the load, unlike an unknown field inside a block or component,
    // which only gives a warning.
    for (auto it = node.begin(); it != node.end(); ++it) {
        if (!IsObjectKey(it.key()) && !FindBlock(it.key())) {
            return Fail(label, "unknown key \"" + it.key() + "\"");
        }
    }

    std::unique_ptr<Transform> transform;
    // The kind of transform has to be known before the object is created, so the blocks are asked
    // first. If several blocks in the node bring a factory, the one registered earliest wins.
    // Without one the pointer stays empty.
    for (const Block& block : Blocks()) {
        if (block.makeTransform && node.contains(block.name)) {
            transform = block.makeTransform();
            break;
        }
    }
    auto object = GameObject::CreateDetachedWith(name, std::move(transform));
    if (auto it = node.find("tag"); it != node.end()) {
        if (!it->is_string()) {
            return Fail(label, "\"tag\" must be a string, " + Got(*it));
        }
        object->SetTag(it->get<std::string>());
    }
    if (auto it = node.find("layer"); it != node.end()) {
        // A number such as 3.0 is refused too, since it is not stored as an integer. Both 0 and 31
        // are accepted.
        if (!it->is_number_integer() || it->get<std::int64_t>() < 0 || it->get<std::int64_t>() > 31) {
            return Fail(label, "\"layer\" must be an integer 0..31, got " + it->dump());
        }
        object->SetLayer(static_cast<int>(it->get<std::int64_t>()));
    }
    if (auto it = node.find("active"); it != node.end()) {
        if (!it->is_boolean()) {
            return Fail(label, "\"active\" must be true or false, " + Got(*it));
        }
        object->SetActive(it->get<bool>());
    }
    for (const Block& block : Blocks()) {
        if (auto it = node.find(block.name); it != node.end()) {
            if (!it->is_object()) {
                return Fail(label, "\"" + block.name + "\" must be an object, " + Got(*it));
            }
            // Blocks are queued in the order of registration, not of the file, and before the
            // object's components and children. ReadFields works through the queue in that same
            // order.
            m_pending.push_back({object.get(), nullptr, &block, &*it, label + ", " + block.name});
        }
    }
    if (auto it = node.find("components"); it != node.end() && !AddComponents(*object, *it, label)) {
        // AddComponents has already set the error.
        return nullptr;
    }
    if (auto it = node.find("children"); it != node.end()) {
        if (!it->is_array()) {
            return Fail(label, "\"children\" must be a list, " + Got(*it));
        }
        for (const Json& childNode : *it) {
            // The child is complete with its subtree before it is attached. A failure anywhere
            // below passes up as null, and the objects built so far are destroyed with their
            // owners.
            auto child = Build(childNode, path, label, depth + 1);
            if (!child) {
                return nullptr;
            }
            object->AddChild(std::move(child));
        }
    }
    return object;
}

// Creates and attaches the listed components but leaves their fields to the second pass. Each
// entry is checked in full before its component is attached. False means that the error is set.
bool Builder::AddComponents(GameObject& object, const Json& list, const std::string& label) {
    if (!list.is_array()) {
        Fail(label, "\"components\" must be a list, " + Got(list));
        return false;
    }
    for (std::size_t i = 0; i < list.size(); ++i) {
        const Json& entry = list[i];
        std::string where = label + ", components[" + std::to_string(i) + "]";
        if (!entry.is_object()) {
            Fail(where, "expected an object, " + Got(entry));
            return false;
        }
        auto type = entry.find("type");
        if (type == entry.end() || !type->is_string()) {
            Fail(where, "\"type\" (the component's class name) must be a string");
            return false;
        }
        const std::string typeName = type->get<std::string>();
        where = label + ", component " + typeName;
        for (auto it = entry.begin(); it != entry.end(); ++it) {
            if (it.key() != "type" && it.key() != "enabled" && it.key() != "fields") {
                Fail(where, "unknown key \"" + it.key() + "\"");
                return false;
            }
        }
        if (typeName == "Transform") {
            Fail(where, "the transform is given by the \"transform\" block, not as a component");
            return false;
        }
        // Counts across all objects of the tree, and before the component is created.
        if (++m_components > m_limits.maxComponents) {
            Fail(m_source, "more than " + std::to_string(m_limits.maxComponents) + " components");
            return false;
        }
        auto created = ComponentRegistry::Create(typeName);
        if (!created) {
            Fail(where, "unknown component (no class of that name is registered)");
            return false;
        }
        // The name test above catches "Transform" itself. This one catches registered classes
        // derived from it.
        if (dynamic_cast<Transform*>(created.get())) {
            Fail(where, "a transform cannot be added as a component");
            return false;
        }
        bool enabled = true;
        if (auto it = entry.find("enabled"); it != entry.end()) {
            if (!it->is_boolean()) {
                Fail(where, "\"enabled\" must be true or false, " + Got(*it));
                return false;
            }
            enabled = it->get<bool>();
        }
        // Stays null when the entry has no fields. Nothing is queued then and the component keeps
        // the values it was created with.
        const Json* fields = nullptr;
        if (auto it = entry.find("fields"); it != entry.end()) {
            if (!it->is_object()) {
                Fail(where, "\"fields\" must be an object, " + Got(*it));
                return false;
            }
            fields = &*it;
        }
        Component* component = object.AttachComponent(std::move(created));
        component->SetEnabled(enabled);
        if (fields) {
            m_pending.push_back({&object, component, nullptr, fields, where});
        }
    }
    return true;
}

// Must run after Build has returned the root, because only then are all children attached and
// reachable by path.
bool Builder::ReadFields(GameObject& root) {
    TreeResolver resolver(root);
    // One budget for the whole load: the options hold its address, so each reader draws on the
    // same count. Many lists that are each short enough can still exceed it together.
    std::size_t budget = m_limits.maxListElements;
    JsonReadOptions options{&resolver, true, m_limits.maxListLength, &budget};
    for (const PendingFields& p : m_pending) {
        JsonFieldReader reader(*p.fields, p.context, options);
        if (p.component) {
            p.component->VisitFields(reader);
        } else if (!p.block->visit(*p.object, reader) && !reader.Failed()) {
            // Reached only if the visitor refused the object without a reading error. A reading
            // error is reported below in the reader's own words.
            error = p.context + ": the block does not apply to this object";
            return false;
        }
        if (reader.Failed()) {
            error = reader.Error();
            return false;
        }
        // Asked for only after the visit, when the reader knows which fields were taken.
        for (const std::string& field : reader.UnreadFields()) {
            warnings.push_back(p.context + ": unknown field \"" + field + "\" ignored");
        }
    }
    return true;
}

/// Writes one object and its subtree; false with the reason in `error`.
bool WriteObject(const GameObject& object, const std::string& path, int depth, TreeNamer& namer,
                 const std::string& source, Json& out, std::string& error) {
    std::string label = source + ": " + ObjectLabel(path, object.name());
    // Saving takes no limits of its own, so the default depth applies, counted from 1 at the root
    // as in Build.
    if (depth > TemplateLimits{}.maxObjectDepth) {
        error = label + ": objects nested deeper than a template may be";
        return false;
    }
    out = Json::object();
    out["name"] = object.name();
    // Tag, layer and active state are written only when they differ from the defaults. On loading,
    // an absent key leaves the new object's value alone.
    if (object.tag() != GameObject::kUntagged) {
        out["tag"] = object.tag();
    }
    if (object.layer() != 0) {
        out["layer"] = object.layer();
    }
    if (!object.activeSelf()) {
        out["active"] = false;
    }
    // Visitors take fields by reference; the writer only reads them.
    auto& mutableObject = const_cast<GameObject&>(object);
    for (const Block& block : Blocks()) {
        JsonFieldWriter writer(label + ", " + block.name, &namer);
        // A block that does not apply is left out, and whatever its writer holds is dropped.
        if (block.visit(mutableObject, writer)) {
            if (writer.Failed()) {
                error = writer.Error();
                return false;
            }
            out[block.name] = std::move(writer.Result());
        }
    }
    Json components = Json::array();
    for (const auto& c : object.components()) {
        // The transform is in the component list as well, but its block has already covered it,
        // and loading refuses it as a component.
        if (c.get() == &object.transform()) {
            continue;
        }
        std::string type(c->TypeName());
        std::string where = label + ", component " + type;
        if (!ComponentRegistry::IsRegistered(type)) {
            error = where + ": the class is not registered, so the file could not be loaded";
            return false;
        }
        JsonFieldWriter writer(where, &namer);
        c->VisitFields(writer);
        if (writer.Failed()) {
            error = writer.Error();
            return false;
        }
        Json entry = Json::object();
        entry["type"] = type;
        if (!c->enabled()) {
            entry["enabled"] = false;
        }
        // Without fields the key is omitted, which AddComponents accepts.
        if (!writer.Result().empty()) {
            entry["fields"] = std::move(writer.Result());
        }
        components.push_back(std::move(entry));
    }
    if (!components.empty()) {
        out["components"] = std::move(components);
    }
    if (!object.children().empty()) {
        Json children = Json::array();
        for (const auto& child : object.children()) {
            Json childJson;
            // The path is built by the same rule as on loading, but serves only the labels in
            // errors. References get their paths from the namer.
            std::string childPath = path.empty() ? child->name() : path + "/" + child->name();
            if (!WriteObject(*child, childPath, depth + 1, namer, source, childJson, error)) {
                return false;
            }
            children.push_back(std::move(childJson));
        }
        out["children"] = std::move(children);
    }
    return true;
}

} // namespace

bool Template::RegisterBlock(std::string name, BlockVisitor visit, TransformFactory makeTransform) {
    // A taken name is refused rather than replaced, so the built-in "transform" block stays in
    // force.
    if (name.empty() || !visit || IsObjectKey(name) || FindBlock(name)) {
        Log::Error("template block \"" + name +
                   "\" cannot be registered (empty, taken or without a visitor)");
        return false;
    }
    Blocks().push_back({std::move(name), std::move(visit), std::move(makeTransform)});
    return true;
}

std::unique_ptr<GameObject> Template::Parse(std::string_view json, std::string_view source,
                                            std::string& error, const TemplateLimits& limits) {
    JsonLimits jsonLimits{limits.maxBytes, limits.maxJsonDepth};
    auto document = JsonAsset::Parse(json, source, jsonLimits, error);
    if (!document) {
        return nullptr;
    }
    // The builder keeps a reference to the limits and queues pointers into the document, so both
    // have to outlive it. They do, as the builder is local to this call.
    Builder builder{std::string(source), limits};
    auto root = builder.Build(*document, "", "", 1);
    // Fields are read only if the tree was built. Either step leaves its reason in the builder's
    // error.
    if (!root || !builder.ReadFields(*root)) {
        error = builder.error;
        return nullptr;
    }
    // Warnings are logged only for a load that succeeded. After a failure the caller gets the
    // error alone.
    for (const std::string& warning : builder.warnings) {
        Log::Warning(warning);
    }
    return root;
}

std::shared_ptr<Template> Template::LoadAsset(const std::filesystem::path& file, std::string& error) {
    std::string text;
    // The size limit is passed to the reading of the file, so it applies before any parsing.
    if (!TextAsset::ReadFile(file, TemplateLimits{}.maxBytes, text, error)) {
        return nullptr;
    }
    auto root = Parse(text, file.string(), error);
    if (!root) {
        return nullptr;
    }
    return std::make_shared<Template>(std::move(root));
}

std::optional<std::string> Template::Save(const GameObject& root, std::string& error) {
    // The namer walks the whole tree before anything is written, so a reference may point to an
    // object that is written later.
    TreeNamer namer(root);
    Json out;
    if (!WriteObject(root, "", 1, namer, "saving \"" + root.name() + "\"", out, error)) {
        return std::nullopt;
    }
    return out.dump(2);
}

} // namespace engine
