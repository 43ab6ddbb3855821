/*
 * Turns an object's fields into XML text and back by sending a visitor through a field walk
 * supplied by the caller. The writer and the reader implement the same visitor interface, so one
 * walk serves both directions. Each keeps a stack of open elements: beginning a list or record
 * pushes one, ending it pops it, and values go to or come from the top. The writer appends
 * elements in visiting order, while the reader finds them by name in a record and by position in a
 * list. The reader remembers its first error and hands out nothing more, and ReadErased reports
 * that error after the walk.
 */
#include "game/data/XmlTool.h"

#include <pugixml.hpp>

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cxxabi.h>
#include <limits>
#include <sstream>
#include <vector>

namespace OrvelBasic::Common {

namespace {

// Element name for a field visited without a name.
constexpr const char* kItem = "item";

// The special spellings here are the ones ParseNumber looks for, so both must change together.
std::string NumberText(double v) {
    if (std::isnan(v)) {
        return "NaN";
    }
    if (std::isinf(v)) {
        return v > 0 ? "INF" : "-INF";
    }
    // The shortest text of a double takes at most 24 characters, so the conversion cannot run out
    // of room and its error code needs no check.
    char buf[64];
    // A value a float holds exactly most likely came from a float field: write its short form.
    const float f = static_cast<float>(v);
    // For a float field holding 0.1 this writes "0.1" rather than 0.10000000149011612, and reading
    // that text back into a float gives the same value.
    std::to_chars_result r = static_cast<double>(f) == v ? std::to_chars(buf, buf + sizeof buf, f)
                                                         : std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, r.ptr);
}

// Leaves the visited fields unchanged; they arrive as mutable references because the reader shares
// the interface. Begin and End calls must pair up, or later fields land under the wrong element.
class XmlFieldWriter final : public engine::FieldVisitor {
public:
    explicit XmlFieldWriter(pugi::xml_node root) { m_stack.push_back(root); }

    void Value(std::string_view name, bool& v) override { Text(name, v ? "true" : "false"); }
    void Value(std::string_view name, std::int64_t& v) override { Text(name, std::to_string(v)); }
    void Value(std::string_view name, double& v) override { Text(name, NumberText(v)); }
    void Value(std::string_view name, std::string& v) override { Text(name, v); }
    void Value(std::string_view name, engine::Vec2& v) override {
        auto n = Child(name);
        Put(n, "x", v.x);
        Put(n, "y", v.y);
    }
    void Value(std::string_view name, engine::Vec3& v) override {
        auto n = Child(name);
        Put(n, "x", v.x);
        Put(n, "y", v.y);
        Put(n, "z", v.z);
    }
    void Value(std::string_view name, engine::Color& v) override {
        auto n = Child(name);
        Put(n, "r", v.r);
        Put(n, "g", v.g);
        Put(n, "b", v.b);
        Put(n, "a", v.a);
    }
    void Value(std::string_view name, engine::AnimationCurve& v) override {
        // An empty curve still gets its element, which the reader turns into an empty curve; a
        // missing element would leave the field as it was.
        auto n = Child(name);
        for (const engine::Keyframe& k : v.keys()) {
            auto key = n.append_child("Keyframe");
            Put(key, "time", k.time);
            Put(key, "value", k.value);
            Put(key, "inTangent", k.inTangent);
            Put(key, "outTangent", k.outTangent);
        }
    }
    // References to objects and components are skipped here and in the reader, so reading leaves
    // such fields untouched.
    void ObjectRef(std::string_view, engine::GameObject*&) override {}
    void ComponentRef(std::string_view, engine::Component*&, bool (*)(const engine::Component*),
                      std::string_view) override {}
    void Asset(std::string_view name, engine::AssetSlot& slot) override { Text(name, slot.path); }
    // The count is not written; the reader finds it by counting the child elements.
    bool BeginList(std::string_view name, std::size_t&) override {
        m_stack.push_back(Child(name));
        return true;
    }
    void EndList() override { m_stack.pop_back(); }
    bool BeginRecord(std::string_view name) override {
        m_stack.push_back(Child(name));
        return true;
    }
    void EndRecord() override { m_stack.pop_back(); }

private:
    pugi::xml_node Child(std::string_view name) {
        // Appends without looking for an existing child, so list entries of the same name become
        // separate siblings. The temporary string supplies the terminating null a string_view may
        // lack and lives until append_child returns.
        return m_stack.back().append_child(name.empty() ? kItem : std::string(name).c_str());
    }
    void Text(std::string_view name, const std::string& text) { Child(name).text().set(text.c_str()); }
    // Widening a float to double is exact, so NumberText picks the short float form for finite
    // values.
    static void Put(pugi::xml_node n, const char* name, float v) {
        n.append_child(name).text().set(NumberText(v).c_str());
    }

    // Nodes are light handles into the document, which therefore has to outlive the writer.
    std::vector<pugi::xml_node> m_stack;
};

// A field whose element is absent keeps its present value, so defaults set before the read
// survive.
class XmlFieldReader final : public engine::FieldVisitor {
public:
    explicit XmlFieldReader(pugi::xml_node root) { m_stack.push_back({root, {}, false}); }

    void Value(std::string_view name, bool& v) override {
        if (auto n = Take(name)) {
            // Compared exactly, without trimming or ignoring case; any other text fails the read
            // and leaves the field alone.
            std::string t = n.text().get();
            if (t == "true" || t == "1") {
                v = true;
            } else if (t == "false" || t == "0") {
                v = false;
            } else {
                Fail(name, "is not a boolean");
            }
        }
    }
    void Value(std::string_view name, std::int64_t& v) override {
        if (auto n = Take(name)) {
            std::string t = Trim(n.text().get());
            std::int64_t x = 0;
            auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), x);
            // Parsing stops at the first character that does not fit, so the end check is what
            // rejects "12abc" and "3.5". A number beyond 64 bits fails through the error code.
            if (t.empty() || ec != std::errc() || end != t.data() + t.size()) {
                Fail(name, "is not a whole number");
            } else {
                v = x;
            }
        }
    }
    void Value(std::string_view name, double& v) override {
        if (auto n = Take(name)) {
            double x = 0;
            if (ParseNumber(n.text().get(), x)) {
                v = x;
            } else {
                Fail(name, "is not a number");
            }
        }
    }
    void Value(std::string_view name, std::string& v) override {
        if (auto n = Take(name)) {
            v = n.text().get();
        }
    }
    // Components are read one by one, so an element holding just x changes x and keeps y.
    void Value(std::string_view name, engine::Vec2& v) override {
        if (auto n = Take(name)) {
            Get(n, "x", v.x);
            Get(n, "y", v.y);
        }
    }
    void Value(std::string_view name, engine::Vec3& v) override {
        if (auto n = Take(name)) {
            Get(n, "x", v.x);
            Get(n, "y", v.y);
            Get(n, "z", v.z);
        }
    }
    void Value(std::string_view name, engine::Color& v) override {
        if (auto n = Take(name)) {
            Get(n, "r", v.r);
            Get(n, "g", v.g);
            Get(n, "b", v.b);
            Get(n, "a", v.a);
        }
    }
    void Value(std::string_view name, engine::AnimationCurve& v) override {
        if (auto n = Take(name)) {
            std::vector<engine::Keyframe> keys;
            for (auto key : n.children("Keyframe")) {
                // Checked before a key is added, so exactly kMaxListLength keys are accepted. One
                // more fails the read, and the early return leaves the curve as it was.
                if (keys.size() >= XmlTool::kMaxListLength) {
                    Fail(name, "has too many keys");
                    return;
                }
                engine::Keyframe k;
                Get(key, "time", k.time);
                Get(key, "value", k.value);
                Get(key, "inTangent", k.inTangent);
                Get(key, "outTangent", k.outTangent);
                keys.push_back(k);
            }
            v = engine::AnimationCurve(std::move(keys));
        }
    }
    void ObjectRef(std::string_view, engine::GameObject*&) override {}
    void ComponentRef(std::string_view, engine::Component*&, bool (*)(const engine::Component*),
                      std::string_view) override {}
    void Asset(std::string_view name, engine::AssetSlot& slot) override {
        if (auto n = Take(name)) {
            slot.path = n.text().get();
        }
    }
    // On false nothing is pushed and count is unchanged, so EndList may follow only a true result.
    bool BeginList(std::string_view name, std::size_t& count) override {
        auto n = Take(name);
        if (!n) {
            return false;
        }
        std::size_t c = 0;
        for (auto child = n.first_child(); child; child = child.next_sibling()) {
            // Counts elements alone, to agree with what Take hands out. The limit applies before
            // count is set, so an oversized list never gives the caller a length to allocate.
            if (child.type() == pugi::node_element && ++c > XmlTool::kMaxListLength) {
                Fail(name, "has too many elements");
                return false;
            }
        }
        count = c;
        m_stack.push_back({n, {}, true});
        return true;
    }
    void EndList() override { m_stack.pop_back(); }
    // Inside a list this opens the next entry, otherwise the child of that name. As with lists,
    // false means nothing was pushed.
    bool BeginRecord(std::string_view name) override {
        auto n = Take(name);
        if (!n) {
            return false;
        }
        m_stack.push_back({n, {}, false});
        return true;
    }
    void EndRecord() override { m_stack.pop_back(); }

    const std::string& Error() const { return m_error; }

private:
    // An open element with the reader's position in it; the list flag selects lookup by order
    // instead of by name.
    struct Frame {
        pugi::xml_node node;
        pugi::xml_node next; ///< last list element handed out
        bool list;
    };

    pugi::xml_node Take(std::string_view name) {
        // After the first error each lookup comes back empty, so the rest of the walk runs through
        // without changing further fields.
        if (!m_error.empty()) {
            return {};
        }
        Frame& f = m_stack.back();
        if (f.list) {
            // Names are ignored in a list. An empty next means "start at the first child", which
            // is also its state after the last entry, so callers must not ask for more entries
            // than BeginList counted.
            pugi::xml_node n = f.next ? f.next.next_sibling() : f.node.first_child();
            while (n && n.type() != pugi::node_element) {
                n = n.next_sibling();
            }
            f.next = n;
            return n;
        }
        // With several children of the same name, the first one is used.
        return f.node.child(std::string(name).c_str());
    }
    void Fail(std::string_view name, const std::string& what) {
        // Keeps the first failure, giving a message such as "element <speed> is not a number".
        if (m_error.empty()) {
            m_error = "element <" + std::string(name.empty() ? kItem : name) + "> " + what;
        }
    }
    static std::string Trim(std::string s) {
        const auto first = s.find_first_not_of(" \t\r\n");
        // Blank text has to return here, since substr would throw on a start position of npos.
        if (first == std::string::npos) {
            return {};
        }
        // For "  42" and a newline, the first kept index is 2 and the last 3, so 3 - 2 + 1 = 2
        // characters remain.
        return s.substr(first, s.find_last_not_of(" \t\r\n") - first + 1);
    }
    static bool ParseNumber(const char* text, double& out) {
        std::string t = Trim(text);
        if (t == "NaN") {
            out = std::numeric_limits<double>::quiet_NaN();
            return true;
        }
        if (t == "INF" || t == "-INF") {
            out = t[0] == '-' ? -std::numeric_limits<double>::infinity()
                              : std::numeric_limits<double>::infinity();
            return true;
        }
        auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), out);
        // The whole text must be consumed: "1.5x" is refused although out may already hold 1.5,
        // which is why callers pass a local. The decimal sign is a point whatever the locale.
        return !t.empty() && ec == std::errc() && end == t.data() + t.size();
    }
    // A missing component leaves v as it is.
    void Get(pugi::xml_node n, const char* name, float& v) {
        if (auto c = n.child(name)) {
            double x = 0;
            if (ParseNumber(c.text().get(), x)) {
                v = static_cast<float>(x);
            } else {
                Fail(name, "is not a number");
            }
        }
    }

    std::vector<Frame> m_stack;
    std::string m_error;
};

} // namespace

std::string XmlTool::ClassName(const std::type_info& type) {
    int status = 0;
    char* demangled = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
    // Falls back to the raw type name when demangling fails. The text is copied before the buffer,
    // which the runtime allocates with malloc, is freed; freeing null does nothing.
    std::string name = status == 0 && demangled ? demangled : type.name();
    std::free(demangled);
    // Template arguments go first because they may contain "::" themselves:
    // "game::Box<engine::Vec2>" becomes "game::Box" and then "Box", whereas the other order would
    // leave "Vec2>".
    if (auto lt = name.find('<'); lt != std::string::npos) {
        name.resize(lt);
    }
    if (auto colon = name.rfind("::"); colon != std::string::npos) {
        name = name.substr(colon + 2);
    }
    return name;
}

std::string XmlTool::WriteErased(const std::string& root, Visit visit, void* ctx) {
    pugi::xml_document doc;
    // Must be appended ahead of the root element. As the document has its own declaration, saving
    // adds no default one, and the encoding named here has to match the one passed to save.
    auto decl = doc.append_child(pugi::node_declaration);
    decl.append_attribute("version") = "1.0";
    decl.append_attribute("encoding") = "utf-8";
    XmlFieldWriter writer(doc.append_child(root.c_str()));
    visit(ctx, writer);
    std::ostringstream out;
    doc.save(out, "  ", pugi::format_default, pugi::encoding_utf8);
    return out.str();
}

bool XmlTool::ReadErased(std::string_view xml, Visit visit, void* ctx, std::string& error) {
    // Tested before parsing, so oversized text costs no document memory; a text of exactly the
    // limit passes.
    if (xml.size() > kMaxXmlBytes) {
        error = "XML text of " + std::to_string(xml.size()) + " bytes is larger than the limit";
        return false;
    }
    pugi::xml_document doc;
    // No DOCTYPE handling beyond skipping it: pugixml never expands external entities.
    pugi::xml_parse_result parsed =
        doc.load_buffer(xml.data(), xml.size(), pugi::parse_default, pugi::encoding_utf8);
    if (!parsed) {
        error = std::string("XML does not parse: ") + parsed.description() + " at offset " +
                std::to_string(parsed.offset);
        return false;
    }
    // The root's name is not compared with anything, so text written under another root name is
    // read too.
    pugi::xml_node root = doc.document_element();
    if (!root) {
        error = "XML has no root element";
        return false;
    }
    XmlFieldReader reader(root);
    visit(ctx, reader);
    // Errors surface only after the walk. Fields read before the failure already hold their new
    // values, so on false the caller must treat the object as partly read.
    if (!reader.Error().empty()) {
        error = reader.Error();
        return false;
    }
    return true;
}

} // namespace OrvelBasic::Common
