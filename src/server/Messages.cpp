/*
 * Turns request bodies into checked structs, and results into JSON reply text. Each message parser
 * reads its body through Members, which parses the text once and then fetches members by name and
 * type; the chained conditions stop at the first failure, so `why` describes one problem. On false
 * the output struct may already be partly filled. Replies go the other way: the reply builders
 * chain calls on a JsonWriter, whose m_first flag places the commas, and Take hands over the text.
 */
#include "server/Messages.h"

#include "protocol/MessageId.h"
#include "server/Validation.h"

#include <nlohmann/json.hpp>

#include <charconv>
#include <cmath>
#include <limits>
#include <unordered_set>
#include <vector>

namespace halvex::server {

namespace {

using Json = nlohmann::json;

} // namespace

// Accepts only an object in which no member name repeats, at any depth. The parsed tree keeps one
// value per name, so {"Num":1,"Num":2} would otherwise pass unnoticed; the callback sees both
// names while parsing runs. `why` is set only on false.
bool ParseObject(std::string_view text, Json& out, std::string& why) {
    std::vector<std::unordered_set<std::string>> open; // the member names of each object being read
    std::string duplicate;
    // Names are compared within one object: a set is pushed at its opening brace and popped at its
    // closing one, so {"a":{"a":1}} passes and {"a":1,"a":2} is caught. The first duplicate found
    // is the one reported.
    const Json::parser_callback_t noteMembers = [&](int, Json::parse_event_t event, Json& parsed) {
        if (event == Json::parse_event_t::object_start) {
            open.emplace_back();
        } else if (event == Json::parse_event_t::object_end && !open.empty()) {
            open.pop_back();
        } else if (event == Json::parse_event_t::key && !open.empty() && duplicate.empty() &&
                   !open.back().insert(parsed.get<std::string>()).second) {
            duplicate = parsed.get<std::string>();
        }
        // True keeps the value in the tree; false would discard it.
        return true;
    };
    // The last argument turns exceptions off, so a syntax error yields a discarded value, tested
    // next.
    out = Json::parse(text.begin(), text.end(), noteMembers, false);
    if (out.is_discarded()) {
        why = "body is not valid JSON";
    } else if (!out.is_object()) {
        why = "body is not a JSON object";
    } else if (!duplicate.empty()) {
        why = "member " + duplicate.substr(0, 64) + " appears twice";
    } else {
        return true;
    }
    return false;
}

namespace {

// Reads typed members of one JSON object, recording the first problem in `why`.
class Members {
public:
    // Callers test Ok before any getter, since a getter run after a failed parse could replace the
    // parse error in `why` with its own. The string behind `why` must outlive this object.
    Members(std::string_view text, std::string& why) : m_why(why) { m_ok = ParseObject(text, m_json, why); }

    bool Ok() const { return m_ok; }

    // Takes a whole number in either spelling: 3 and 3.0 both give 3, while 3.5 is refused.
    bool Int(const char* name, std::int64_t& out) {
        const Json* v = Find(name);
        if (v == nullptr) {
            return false;
        }
        if (v->is_number_integer()) {
            // 9223372036854775808 is one more than a signed 64-bit integer holds, and would turn
            // negative in the conversion below.
            if (v->is_number_unsigned() &&
                v->get<std::uint64_t>() > std::numeric_limits<std::int64_t>::max()) {
                return Fail(name, "is out of range");
            }
            out = v->get<std::int64_t>();
            return true;
        }
        if (v->is_number_float()) {
            const double d = v->get<double>();
            // The bound lies just under 2^53 (about 9.007e15), up to which a double holds every
            // whole number exactly; it also keeps the cast in range.
            if (std::isfinite(d) && d == std::floor(d) && std::fabs(d) < 9e15) {
                out = static_cast<std::int64_t>(d);
                return true;
            }
        }
        return Fail(name, "is not a whole number");
    }

    // Integers and floats both pass, with no range check; ParseRankUpload applies one afterwards.
    bool Number(const char* name, double& out) {
        const Json* v = Find(name);
        if (v == nullptr) {
            return false;
        }
        if (!v->is_number()) {
            return Fail(name, "is not a number");
        }
        out = v->get<double>();
        return true;
    }

    // A string member; with `allowNull` a JSON null reads as empty (the game sends unset strings so).
    bool String(const char* name, std::string& out, bool allowNull = false) {
        const Json* v = Find(name);
        if (v == nullptr) {
            return false;
        }
        if (allowNull && v->is_null()) {
            out.clear();
            return true;
        }
        if (!v->is_string()) {
            return Fail(name, "is not a string");
        }
        out = v->get<std::string>();
        return true;
    }

    // The game's number, under KindID or TypeID.
    bool Game(const char* name) {
        std::int64_t kind = 0;
        if (!Int(name, kind)) {
            return false;
        }
        if (kind != protocol::kGameKind) {
            return Fail(name, "names another game");
        }
        return true;
    }

    // ValidMachine sees the text only once it has been read as a string.
    bool Machine(std::string& out) { return String("Machine", out) && ValidMachine(out, m_why); }

    bool Type(const char* name, RankType& out, bool allowRacing) {
        std::int64_t t = 0;
        if (!Int(name, t)) {
            return false;
        }
        // Compared at full width before the cast, so a huge number cannot wrap into a valid type.
        // With allowRacing, 3 passes as well.
        if (t < 1 || t > (allowRacing ? 3 : 2)) {
            return Fail(name, allowRacing ? "must be 1, 2 or 3" : "must be 1 or 2");
        }
        out = static_cast<RankType>(t);
        return true;
    }

private:
    // The pointer leads into m_json and is good only while this object lives. On null the problem
    // is already recorded, so getters just return false.
    const Json* Find(const char* name) {
        const auto it = m_json.find(name);
        if (it == m_json.end()) {
            Fail(name, "is missing");
            return nullptr;
        }
        return &*it;
    }

    // Always returns false, so a getter can record its problem and leave in one statement.
    bool Fail(const char* name, const char* what) {
        m_why = std::string("member ") + name + " " + what;
        return false;
    }

    Json m_json;
    std::string& m_why;
    bool m_ok = false;
};

// Replies are written directly: they are built on every ranking request, and a JSON tree per reply
// costs more than the storage lookups. Numbers print as JSON would (shortest round trip; a whole
// double keeps ".0" so it reads back as a float).
class JsonWriter {
public:
    // The bracket may need a comma before it, but the first item inside does not. Begin, Key a,
    // Int 1, Key b writes {"a":1,"b": with the comma coming from m_first being false after the 1.
    JsonWriter& Begin(char bracket) {
        Separate();
        m_out.push_back(bracket);
        m_first = true;
        return *this;
    }
    // No comma goes before a closing bracket, so an empty list is []. Whatever follows it at the
    // outer level gets one.
    JsonWriter& End(char bracket) {
        m_out.push_back(bracket);
        m_first = false;
        return *this;
    }
    JsonWriter& Key(std::string_view name) {
        Separate();
        Quoted(name);
        m_out.push_back(':');
        m_first = true; // the value follows without a comma
        return *this;
    }
    JsonWriter& String(std::string_view text) {
        Separate();
        Quoted(text);
        return *this;
    }
    JsonWriter& Int(std::int64_t v) {
        Separate();
        // The longest value, -9223372036854775808, takes 20 characters; no terminator is written.
        char buffer[24];
        const auto end = std::to_chars(buffer, buffer + sizeof(buffer), v).ptr;
        m_out.append(buffer, end);
        return *this;
    }
    JsonWriter& Double(double v) {
        Separate();
        // JSON has no spelling for infinity or NaN.
        if (!std::isfinite(v)) {
            m_out += "null";
            return *this;
        }
        char buffer[40];
        const auto end = std::to_chars(buffer, buffer + sizeof(buffer), v).ptr;
        const std::string_view text(buffer, static_cast<std::size_t>(end - buffer));
        m_out += text;
        // 3 prints as "3" and becomes 3.0, while 2.5 and 1e+30 already read back as floats.
        if (text.find_first_of(".eE") == std::string_view::npos) {
            m_out += ".0";
        }
        return *this;
    }
    // Moves the text out, so this is the last call on a writer.
    std::string Take() { return std::move(m_out); }

private:
    void Separate() {
        if (!m_first) {
            m_out.push_back(',');
        }
        m_first = false;
    }
    void Quoted(std::string_view text) {
        static constexpr char kHex[] = "0123456789abcdef";
        m_out.push_back('"');
        for (char c : text) {
            const auto u = static_cast<unsigned char>(c);
            if (c == '"' || c == '\\') {
                m_out.push_back('\\');
                m_out.push_back(c);
            } else if (u < 0x20) {
                m_out += "\\u00";
                m_out.push_back(kHex[u >> 4]);
                m_out.push_back(kHex[u & 0xF]);
            } else {
                m_out.push_back(c); // stored text is valid UTF-8 (checked on the way in)
            }
        }
        m_out.push_back('"');
    }

    std::string m_out;
    bool m_first = true;
};

} // namespace

bool ParseRankUpload(std::string_view json, RankUpload& out, std::string& why) {
    Members m(json, why);
    std::string nick;
    if (!m.Ok() || !m.Game("KindID") || !m.Machine(out.machine) || !m.String("NickName", nick, true) ||
        !m.Type("RankType", out.type, false) || !m.Number("Num", out.num)) {
        return false;
    }
    // A null or empty nickname is accepted and skips NormalizeNickName; clearing makes sure no
    // earlier name stays in `out`.
    out.nickName.clear();
    if (!nick.empty() && !NormalizeNickName(nick, out.nickName, why)) {
        return false;
    }
    // Which rule applies to Num depends on the type, so the value is checked only after both are
    // read.
    return out.type == RankType::Score ? ValidScore(out.num, why) : ValidStars(out.num, why);
}

// Unlike an upload, a query may ask for type 3, and its member is spelled rankType; lookups are
// case-sensitive.
bool ParseRankQuery(std::string_view json, RankQuery& out, std::string& why) {
    Members m(json, why);
    return m.Ok() && m.Game("KindID") && m.Machine(out.machine) && m.Type("rankType", out.type, true);
}

bool ParseCountryChange(std::string_view json, CountryChange& out, std::string& why) {
    Members m(json, why);
    std::int64_t country = 0;
    if (!m.Ok() || !m.Game("KindID") || !m.Machine(out.machine) || !m.Int("CountryID", country) ||
        !ValidCountry(country, why)) {
        return false;
    }
    // Narrowed only after ValidCountry has accepted the full 64-bit value.
    out.countryId = static_cast<std::int32_t>(country);
    return true;
}

// Here a null nickname is refused, and an empty one still goes through NormalizeNickName.
bool ParseNickNameChange(std::string_view json, NickNameChange& out, std::string& why) {
    Members m(json, why);
    std::string nick;
    return m.Ok() && m.Game("KindID") && m.Machine(out.machine) && m.String("NickName", nick) &&
           NormalizeNickName(nick, out.nickName, why);
}

bool ParseLevelQuery(std::string_view json, LevelQuery& out, std::string& why) {
    Members m(json, why);
    std::string package;
    std::int64_t chapter = 0;
    std::int64_t level = 0;
    if (!m.Ok() || !m.String("PackageName", package, true) || !m.Game("TypeID") || !m.Machine(out.machine) ||
        !m.Int("Chapter", chapter) || !m.Int("Level", level) || !ValidLevel(chapter, level, why)) {
        return false;
    }
    // ValidLevel judges chapter and level together, at full width, before either is narrowed.
    out.chapter = static_cast<std::int32_t>(chapter);
    out.level = static_cast<std::int32_t>(level);
    return true;
}

std::string RankListJson(const RankPage& page, RankType type) {
    JsonWriter w;
    w.Begin('{').Key("list").Begin('[');
    for (const RankRow& row : page.top) {
        w.Begin('{');
        w.Key("Rank").Int(row.rank);
        w.Key("NickName").String(row.nickName);
        w.Key("Num").Double(row.value);
        w.Key("CountryID").Int(row.countryId);
        // Only rows matching the asker's machine carry it; the others send an empty string, so
        // other players' identifiers stay out of the reply.
        w.Key("Machine").String(row.machine == page.self.machine ? row.machine : std::string_view());
        w.End('}');
    }
    w.End(']');
    // A rank of 0 or less means the asker has no place, and kNotRanked is sent instead.
    w.Key("UserRank").Int(page.self.rank > 0 ? page.self.rank : limits::kNotRanked);
    w.Key("UserNickName").String(page.self.nickName);
    w.Key("UserNum").Double(page.self.value);
    w.Key("UserCountryID").Int(page.self.countryId);
    w.Key("RankType").Int(static_cast<std::int32_t>(type));
    return w.End('}').Take();
}

std::string CountryBackJson(std::string_view machine, std::int32_t countryId) {
    JsonWriter w;
    w.Begin('{').Key("KindID").Int(protocol::kGameKind).Key("Machine").String(machine);
    return w.Key("CountryID").Int(countryId).End('}').Take();
}

std::string NickNameBackJson(std::string_view machine, std::string_view nickName) {
    JsonWriter w;
    w.Begin('{').Key("KindID").Int(protocol::kGameKind).Key("Machine").String(machine);
    return w.Key("NickName").String(nickName).End('}').Take();
}

// Times are sent under the name GameScore, both in the rows and for the asker. Chapter and Level
// repeat the arguments, not anything in the page.
std::string LevelRankListJson(const LevelPage& page, std::int32_t chapter, std::int32_t level) {
    JsonWriter w;
    w.Begin('{').Key("list").Begin('[');
    for (const LevelRow& row : page.top) {
        w.Begin('{').Key("Rank").Int(row.rank).Key("NickName").String(row.nickName);
        w.Key("GameScore").Int(row.time).End('}');
    }
    w.End(']');
    w.Key("UserRank").Int(page.self.rank > 0 ? page.self.rank : limits::kNotRanked);
    w.Key("GameScore").Int(page.self.time).Key("Chapter").Int(chapter).Key("Level").Int(level);
    return w.End('}').Take();
}

// Sends the same fields for the asker as LevelRankListJson, without the list; page.top is not
// read.
std::string MyLevelRankJson(const LevelPage& page, std::int32_t chapter, std::int32_t level) {
    JsonWriter w;
    w.Begin('{').Key("UserRank").Int(page.self.rank > 0 ? page.self.rank : limits::kNotRanked);
    w.Key("GameScore").Int(page.self.time).Key("Chapter").Int(chapter).Key("Level").Int(level);
    return w.End('}').Take();
}

// `best` goes through Double, so 12 is sent as 12.0.
std::string RankUploadBackJson(std::string_view machine, RankType type, double best) {
    JsonWriter w;
    w.Begin('{').Key("KindID").Int(protocol::kGameKind).Key("Machine").String(machine);
    w.Key("RankType").Int(static_cast<std::int32_t>(type)).Key("Num").Double(best);
    return w.End('}').Take();
}

} // namespace halvex::server
