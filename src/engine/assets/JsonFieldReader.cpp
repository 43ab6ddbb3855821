/*
 * Fills C++ fields from a JSON tree, one named field at a time, and records what went wrong or was
 * left over. A stack of frames tracks the object or list being read; the reading methods get their
 * node from Take, check its kind and write the caller's variable. An absent field leaves that
 * variable alone, so defaults survive. The first failure is kept, and Take then hands out nothing
 * more. BeginList and BeginRecord push a frame that their End calls pop, and UnreadFields closes
 * the rest and returns the names that were not asked for. Frames point into the JSON tree, which
 * must outlive the reading.
 */
#include "engine/assets/JsonFieldReader.h"

#include "engine/assets/Assets.h"
#include "engine/core/GameObject.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <limits>

namespace engine {

namespace {

using Json = nlohmann::json;

// Ends an "expected ..." message with the kind of value found; kinds other than numbers and
// strings use the library's own type name, such as "got null".
std::string Got(const Json& j) {
    return std::string("got ") + (j.is_number() ? "a number" : j.is_string() ? "a string" : j.type_name());
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

/// "#RRGGBB" or "#RRGGBBAA".
bool ParseHexColor(const std::string& s, Color& out) {
    // Only these two lengths leave whole pairs of digits after '#', which keeps s[i + 1] below
    // inside the string.
    if ((s.size() != 7 && s.size() != 9) || s[0] != '#') {
        return false;
    }
    // Alpha starts at 1, so "#FF8000" gives (1, 0.502, 0, 1): 0x80 is 8 * 16 + 0 = 128, and 128 /
    // 255 is about 0.502.
    float parts[4] = {1, 1, 1, 1};
    for (std::size_t i = 1, k = 0; i < s.size(); i += 2, ++k) {
        int hi = HexDigit(s[i]);
        int lo = HexDigit(s[i + 1]);
        if (hi < 0 || lo < 0) {
            return false;
        }
        parts[k] = static_cast<float>(hi * 16 + lo) / 255.0f;
    }
    // Written only after every digit has parsed, so a bad string leaves the caller's colour as it
    // was.
    out = Color(parts[0], parts[1], parts[2], parts[3]);
    return true;
}

} // namespace

JsonFieldReader::JsonFieldReader(const Json& object, std::string context, JsonReadOptions options)
    : m_context(std::move(context)), m_options(options) {
    // The root frame has an empty label, so its fields are reported by bare name, without a
    // leading dot.
    m_frames.push_back({&object, "", 0, {}});
}

std::string JsonFieldReader::Label(std::string_view name) const {
    const Frame& f = m_frames.back();
    if (f.node->is_array()) {
        // Take has already moved `next` past the element being read, hence the minus one: after
        // the third element of "points" is taken, next is 3 and the label is "points[2]". List
        // elements have no name of their own, so `name` is not used.
        return f.label + "[" + std::to_string(f.next == 0 ? 0 : f.next - 1) + "]";
    }
    return f.label.empty() ? std::string(name) : f.label + "." + std::string(name);
}

void JsonFieldReader::Fail(std::string_view name, const std::string& what) {
    // Later errors are dropped, so the message tells of the first thing that went wrong.
    if (m_error.empty()) {
        m_error = m_context + ", field \"" + Label(name) + "\": " + what;
    }
}

// Finds the node for the next read in the innermost frame. In an object it looks up the name; in a
// list it ignores the name and hands out elements in order, so the reads must follow the order of
// the list. Null means there is nothing to read, either because the field is absent or because an
// error is already recorded, and callers return without touching their output.
const Json* JsonFieldReader::Take(std::string_view name) {
    if (Failed() || m_frames.empty()) {
        return nullptr;
    }
    Frame& f = m_frames.back();
    if (f.node->is_array()) {
        if (f.next >= f.node->size()) {
            Fail(name, "read past the end of the list");
            return nullptr;
        }
        return &(*f.node)[f.next++];
    }
    if (!f.node->is_object()) {
        return nullptr;
    }
    auto it = f.node->find(name);
    if (it == f.node->end()) {
        return nullptr;
    }
    // Marked as read even if its value turns out to have the wrong type. The key's address is
    // stored rather than a copy, and CollectUnread compares these addresses, so the JSON object
    // must not change while its frame is open.
    f.read.push_back(&it.key());
    return &*it;
}

bool JsonFieldReader::ReadFloat(std::string_view name, const Json& j, float& out) {
    if (!j.is_number()) {
        Fail(name, "expected a number, " + Got(j));
        return false;
    }
    double d = j.get<double>();
    // Checked before the cast, because converting a double beyond the range of float is undefined:
    // 1e39 is refused here.
    if (!std::isfinite(d) || std::fabs(d) > FLT_MAX) {
        Fail(name, "number out of range");
        return false;
    }
    out = static_cast<float>(d);
    return true;
}

// Reads an array of minCount to maxCount numbers. `out` needs room for maxCount floats; elements
// past `count` keep what the caller put there, which is how optional components get their
// defaults. A bad element stops the loop with the earlier ones already written, so callers pass a
// scratch array and copy it on success.
bool JsonFieldReader::ReadFloats(std::string_view name, const Json& j, std::size_t minCount,
                                 std::size_t maxCount, float* out, std::size_t& count) {
    if (!j.is_array() || j.size() < minCount || j.size() > maxCount) {
        std::string expected = minCount == maxCount
                                   ? std::to_string(minCount)
                                   : std::to_string(minCount) + " to " + std::to_string(maxCount);
        Fail(name, "expected an array of " + expected + " numbers, " +
                       (j.is_array() ? "got " + std::to_string(j.size()) + " elements" : Got(j)));
        return false;
    }
    count = j.size();
    for (std::size_t i = 0; i < count; ++i) {
        if (!ReadFloat(name, j[i], out[i])) {
            return false;
        }
    }
    return true;
}

void JsonFieldReader::Value(std::string_view name, bool& v) {
    const Json* j = Take(name);
    if (!j) {
        return;
    }
    if (!j->is_boolean()) {
        Fail(name, "expected true or false, " + Got(*j));
        return;
    }
    v = j->get<bool>();
}

void JsonFieldReader::Value(std::string_view name, std::int64_t& v) {
    const Json* j = Take(name);
    if (!j) {
        return;
    }
    // The library stores non-negative integers as unsigned, and is_number_integer is true for
    // those too, so this case has to come first. Without the range check, a value above the int64
    // maximum would wrap to a negative number.
    if (j->is_number_unsigned()) {
        auto u = j->get<std::uint64_t>();
        if (u > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
            Fail(name, "integer out of range");
            return;
        }
        v = static_cast<std::int64_t>(u);
    } else if (j->is_number_integer()) {
        v = j->get<std::int64_t>();
    } else if (j->is_number_float()) {
        double d = j->get<double>();
        // 9.2e18 as a double is 2^63, already outside the range.
        if (d != std::floor(d) || !(d >= -9.2e18 && d <= 9.2e18)) {
            Fail(name, "expected an integer, got " + j->dump());
            return;
        }
        v = static_cast<std::int64_t>(d);
    } else {
        Fail(name, "expected an integer, " + Got(*j));
    }
}

void JsonFieldReader::Value(std::string_view name, double& v) {
    const Json* j = Take(name);
    if (!j) {
        return;
    }
    if (!j->is_number()) {
        Fail(name, "expected a number, " + Got(*j));
        return;
    }
    double d = j->get<double>();
    // Beyond a float's range a float field could not hold it; game data never needs more.
    if (!std::isfinite(d) || std::fabs(d) > FLT_MAX) {
        Fail(name, "number out of range");
        return;
    }
    v = d;
}

void JsonFieldReader::Value(std::string_view name, std::string& v) {
    const Json* j = Take(name);
    if (!j) {
        return;
    }
    if (!j->is_string()) {
        Fail(name, "expected a string, " + Got(*j));
        return;
    }
    v = j->get<std::string>();
}

void JsonFieldReader::Value(std::string_view name, Vec2& v) {
    const Json* j = Take(name);
    float f[2];
    std::size_t n = 0;
    if (j && ReadFloats(name, *j, 2, 2, f, n)) {
        v = Vec2(f[0], f[1]);
    }
}

void JsonFieldReader::Value(std::string_view name, Vec3& v) {
    const Json* j = Take(name);
    float f[3] = {0, 0, 0};
    std::size_t n = 0;
    // Two numbers are enough: [1, 2] gives (1, 2, 0), as z keeps its zero from the initializer.
    if (j && ReadFloats(name, *j, 2, 3, f, n)) {
        v = Vec3(f[0], f[1], f[2]);
    }
}

void JsonFieldReader::Value(std::string_view name, Color& v) {
    const Json* j = Take(name);
    if (!j) {
        return;
    }
    if (j->is_string()) {
        if (!ParseHexColor(j->get<std::string>(), v)) {
            Fail(name,
                 "expected a colour \"#RRGGBB\" or \"#RRGGBBAA\", got \"" + j->get<std::string>() + "\"");
        }
        return;
    }
    // With three numbers alpha stays 1. The components are not clamped, so values above 1 pass
    // through.
    float f[4] = {1, 1, 1, 1};
    std::size_t n = 0;
    if (ReadFloats(name, *j, 3, 4, f, n)) {
        v = Color(f[0], f[1], f[2], f[3]);
    }
}

// Applies two bounds to a list before its elements are read: its own length, and a budget of
// elements that the caller's counter shares among lists. With 10 left, a list of 4 leaves 6, and a
// following list of 7 is refused.
bool JsonFieldReader::ReadListSize(std::string_view name, const Json& j) {
    if (j.size() > m_options.maxListLength) {
        Fail(name, std::to_string(j.size()) + " elements, more than the limit of " +
                       std::to_string(m_options.maxListLength));
        return false;
    }
    if (m_options.listBudget) {
        // Compared before subtracting, so the counter cannot drop below zero.
        if (j.size() > *m_options.listBudget) {
            Fail(name, "the file holds more list elements than allowed");
            return false;
        }
        *m_options.listBudget -= j.size();
    }
    return true;
}

void JsonFieldReader::Value(std::string_view name, AnimationCurve& v) {
    const Json* j = Take(name);
    if (!j) {
        return;
    }
    if (!j->is_array()) {
        Fail(name, "expected a list of curve keys, " + Got(*j));
        return;
    }
    // Checked before reserve, so the length of the list cannot ask for more memory than the limits
    // permit.
    if (!ReadListSize(name, *j)) {
        return;
    }
    // Keys are gathered here and handed over at the end, so an error in a late key leaves the
    // caller's curve unchanged.
    std::vector<Keyframe> keys;
    keys.reserve(j->size());
    for (const Json& k : *j) {
        Keyframe key;
        if (k.is_object()) {
            for (auto it = k.begin(); it != k.end(); ++it) {
                const std::string& field = it.key();
                // Picks the member that the JSON name stands for; an unknown name is an error
                // rather than an unread field, because curve keys are read without a frame of
                // their own.
                float* target = field == "time"         ? &key.time
                                : field == "value"      ? &key.value
                                : field == "inTangent"  ? &key.inTangent
                                : field == "outTangent" ? &key.outTangent
                                                        : nullptr;
                if (!target) {
                    Fail(name, "unknown curve key field \"" + field + "\"");
                    return;
                }
                if (!ReadFloat(name, *it, *target)) {
                    return;
                }
            }
            // Tangents may be left out and keep the defaults of Keyframe.
            if (!k.contains("time") || !k.contains("value")) {
                Fail(name, "a curve key needs \"time\" and \"value\"");
                return;
            }
        } else if (k.is_array() && (k.size() == 2 || k.size() == 4)) {
            float f[4] = {0, 0, 0, 0};
            std::size_t n = 0;
            if (!ReadFloats(name, k, 2, 4, f, n)) {
                return;
            }
            key = Keyframe{f[0], f[1], f[2], f[3]};
        } else {
            Fail(name, "a curve key is {\"time\", \"value\", ...} or [time, value(, in, out)], " + Got(k));
            return;
        }
        keys.push_back(key);
    }
    v = AnimationCurve(std::move(keys));
}

void JsonFieldReader::ObjectRef(std::string_view name, GameObject*& v) {
    const Json* j = Take(name);
    if (!j) {
        return;
    }
    // An explicit null clears the reference, whereas an absent field keeps the value it had.
    if (j->is_null()) {
        v = nullptr;
        return;
    }
    if (!j->is_string()) {
        Fail(name, "expected an object path or null, " + Got(*j));
        return;
    }
    if (!m_options.references) {
        Fail(name, "object references can only be read inside a template");
        return;
    }
    std::string error;
    GameObject* found = m_options.references->FindObject(j->get<std::string>(), error);
    if (!found) {
        Fail(name, error);
        return;
    }
    v = found;
}

// Resolves a reference to a component in two steps: FindObject turns the path into an object, then
// the object's components are searched for the one that `accepts` agrees to. A plain string means
// index 0, the first match. `v` receives a pointer that the object goes on owning.
void JsonFieldReader::ComponentRef(std::string_view name, Component*& v, bool (*accepts)(const Component*),
                                   std::string_view typeName) {
    const Json* j = Take(name);
    if (!j) {
        return;
    }
    if (j->is_null()) {
        v = nullptr;
        return;
    }
    std::string path;
    std::int64_t index = 0;
    if (j->is_string()) {
        path = j->get<std::string>();
    } else if (j->is_object()) {
        for (auto it = j->begin(); it != j->end(); ++it) {
            if (it.key() == "object" && it->is_string()) {
                path = it->get<std::string>();
            } else if (it.key() == "index" && it->is_number_integer() && it->get<std::int64_t>() >= 0) {
                index = it->get<std::int64_t>();
            } else {
                Fail(name, "a component reference is {\"object\": path, \"index\": n >= 0}; bad \"" +
                               it.key() + "\"");
                return;
            }
        }
        if (!j->contains("object")) {
            Fail(name, "a component reference needs \"object\"");
            return;
        }
    } else {
        Fail(name, "expected a component reference (object path or {\"object\", \"index\"}), " + Got(*j));
        return;
    }
    if (!m_options.references) {
        Fail(name, "component references can only be read inside a template");
        return;
    }
    std::string error;
    GameObject* object = m_options.references->FindObject(path, error);
    if (!object) {
        Fail(name, error);
        return;
    }
    std::int64_t seen = 0;
    for (const auto& c : object->components()) {
        if (accepts && accepts(c.get())) {
            // Only accepted components are counted. If the second and fourth components match,
            // index 1 passes over the second (seen is 0) and picks the fourth (seen is 1).
            if (seen++ == index) {
                v = c.get();
                return;
            }
        }
    }
    Fail(name, "no component " + std::string(typeName) +
                   (index > 0 ? " number " + std::to_string(index) : "") +
                   (path.empty() ? std::string(" on the root") : " on object \"" + path + "\""));
}

void JsonFieldReader::Asset(std::string_view name, AssetSlot& slot) {
    const Json* j = Take(name);
    if (!j) {
        return;
    }
    if (!j->is_null() && !j->is_string()) {
        Fail(name, "expected an asset path or null, " + Got(*j));
        return;
    }
    std::string path = j->is_string() ? j->get<std::string>() : std::string();
    std::string error;
    // Null and "" both mean no asset; they skip this check because ValidatePath refuses an empty
    // path.
    if (!path.empty() && !Assets::ValidatePath(path, error)) {
        Fail(name, error);
        return;
    }
    // Must be set before LoadPath, which takes no path argument and reads the slot's own.
    slot.path = std::move(path);
    auto* loadable = dynamic_cast<LoadableAssetSlot*>(&slot);
    // Slots that are not loadable, or a reader with loadAssets off, just keep the path. An empty
    // path goes through LoadPath as well, which lets an AssetRef drop an asset it held before.
    if (loadable && m_options.loadAssets && !loadable->LoadPath(error)) {
        Fail(name, "cannot load " + std::string(slot.AssetKind()) + " \"" + slot.path + "\": " + error);
    }
}

void JsonFieldReader::Push(const Json& node, std::string_view name) {
    // Built before the push, because Label describes the field relative to the frame on top, which
    // must still be the parent.
    std::string label = Label(name);
    m_frames.push_back({&node, std::move(label), 0, {}});
}

void JsonFieldReader::Pop() {
    if (m_frames.size() <= 1) {
        return; // an unbalanced End call of a component: ignore it
    }
    // Names are collected as the frame closes, so the leftovers of an inner record come before
    // those of the record around it.
    CollectUnread(m_frames.back());
    m_frames.pop_back();
}

// Opens a list and gives its length; the reads that follow take its elements in turn. When this
// returns false no frame was pushed and `count` is untouched, so EndList must be called only after
// true, or it would close the enclosing frame.
bool JsonFieldReader::BeginList(std::string_view name, std::size_t& count) {
    const Json* j = Take(name);
    if (!j) {
        return false;
    }
    if (!j->is_array()) {
        Fail(name, "expected a list, " + Got(*j));
        return false;
    }
    if (!ReadListSize(name, *j)) {
        return false;
    }
    count = j->size();
    Push(*j, name);
    return true;
}

void JsonFieldReader::EndList() {
    Pop();
}

// Opens a nested object, so that names are looked up inside it until EndRecord. As with BeginList,
// a false return pushes nothing and must not be paired with an End call.
bool JsonFieldReader::BeginRecord(std::string_view name) {
    const Json* j = Take(name);
    if (!j) {
        return false;
    }
    if (!j->is_object()) {
        Fail(name, "expected an object, " + Got(*j));
        return false;
    }
    Push(*j, name);
    return true;
}

void JsonFieldReader::EndRecord() {
    Pop();
}

void JsonFieldReader::CollectUnread(const Frame& frame) {
    // Lists have no names to report, so elements left unread in them are passed over.
    if (!frame.node->is_object()) {
        return;
    }
    for (auto it = frame.node->begin(); it != frame.node->end(); ++it) {
        const std::string* key = &it.key();
        if (std::find(frame.read.begin(), frame.read.end(), key) == frame.read.end()) {
            // A key "mass" left in the record "body" is reported as "body.mass".
            m_unread.push_back(frame.label.empty() ? it.key() : frame.label + "." + it.key());
        }
    }
}

std::vector<std::string> JsonFieldReader::UnreadFields() {
    // Closes frames still open, for example after a read that stopped early, so that their
    // leftovers are counted too.
    while (m_frames.size() > 1) {
        Pop();
    }
    if (!m_frames.empty()) {
        CollectUnread(m_frames.back());
        m_frames.back().read.clear();
        // Ends the reading: with no frame left Take returns null, and a second call returns the
        // same list without adding to it.
        m_frames.clear();
    }
    return m_unread;
}

} // namespace engine
