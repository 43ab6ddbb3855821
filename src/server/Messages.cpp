#include "server/Messages.h"

#include "server/Validation.h"
#include "server/protocol/MessageId.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <limits>

namespace halvex::server {

namespace {

using Json = nlohmann::json;
using OrderedJson = nlohmann::ordered_json;

// Reads typed members of one JSON object, recording the first problem in `why`.
class Members {
public:
    Members(std::string_view text, std::string& why) : m_why(why) {
        m_json = Json::parse(text.begin(), text.end(), nullptr, false);
        if (m_json.is_discarded()) {
            m_why = "body is not valid JSON";
        } else if (!m_json.is_object()) {
            m_why = "body is not a JSON object";
        } else {
            m_ok = true;
        }
    }

    bool Ok() const { return m_ok; }

    bool Int(const char* name, std::int64_t& out) {
        const Json* v = Find(name);
        if (v == nullptr) {
            return false;
        }
        if (v->is_number_integer()) {
            if (v->is_number_unsigned() &&
                v->get<std::uint64_t>() > std::numeric_limits<std::int64_t>::max()) {
                return Fail(name, "is out of range");
            }
            out = v->get<std::int64_t>();
            return true;
        }
        if (v->is_number_float()) {
            const double d = v->get<double>();
            if (std::isfinite(d) && d == std::floor(d) && std::fabs(d) < 9e15) {
                out = static_cast<std::int64_t>(d);
                return true;
            }
        }
        return Fail(name, "is not a whole number");
    }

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

    bool Machine(std::string& out) { return String("Machine", out) && ValidMachine(out, m_why); }

    bool Type(const char* name, RankType& out, bool allowRacing) {
        std::int64_t t = 0;
        if (!Int(name, t)) {
            return false;
        }
        if (t < 1 || t > (allowRacing ? 3 : 2)) {
            return Fail(name, allowRacing ? "must be 1, 2 or 3" : "must be 1 or 2");
        }
        out = static_cast<RankType>(t);
        return true;
    }

private:
    const Json* Find(const char* name) {
        const auto it = m_json.find(name);
        if (it == m_json.end()) {
            Fail(name, "is missing");
            return nullptr;
        }
        return &*it;
    }

    bool Fail(const char* name, const char* what) {
        m_why = std::string("member ") + name + " " + what;
        return false;
    }

    Json m_json;
    std::string& m_why;
    bool m_ok = false;
};

std::string Dump(const OrderedJson& j) {
    return j.dump(-1, ' ', false, OrderedJson::error_handler_t::replace);
}

} // namespace

bool ParseRankUpload(std::string_view json, RankUpload& out, std::string& why) {
    Members m(json, why);
    std::string nick;
    if (!m.Ok() || !m.Game("KindID") || !m.Machine(out.machine) || !m.String("NickName", nick, true) ||
        !m.Type("RankType", out.type, false) || !m.Number("Num", out.num)) {
        return false;
    }
    out.nickName.clear();
    if (!nick.empty() && !NormalizeNickName(nick, out.nickName, why)) {
        return false;
    }
    return out.type == RankType::Score ? ValidScore(out.num, why) : ValidStars(out.num, why);
}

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
    out.countryId = static_cast<std::int32_t>(country);
    return true;
}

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
    out.chapter = static_cast<std::int32_t>(chapter);
    out.level = static_cast<std::int32_t>(level);
    return true;
}

std::string RankListJson(const RankPage& page, RankType type) {
    OrderedJson list = OrderedJson::array();
    for (const RankRow& row : page.top) {
        OrderedJson entry;
        entry["Rank"] = row.rank;
        entry["NickName"] = row.nickName;
        entry["Num"] = row.value;
        entry["CountryID"] = row.countryId;
        entry["Machine"] = row.machine == page.self.machine ? row.machine : std::string();
        list.push_back(std::move(entry));
    }
    OrderedJson j;
    j["list"] = std::move(list);
    j["UserRank"] = page.self.rank > 0 ? page.self.rank : limits::kNotRanked;
    j["UserNickName"] = page.self.nickName;
    j["UserNum"] = page.self.value;
    j["UserCountryID"] = page.self.countryId;
    j["RankType"] = static_cast<std::int32_t>(type);
    return Dump(j);
}

std::string CountryBackJson(std::string_view machine, std::int32_t countryId) {
    OrderedJson j;
    j["KindID"] = protocol::kGameKind;
    j["Machine"] = std::string(machine);
    j["CountryID"] = countryId;
    return Dump(j);
}

std::string NickNameBackJson(std::string_view machine, std::string_view nickName) {
    OrderedJson j;
    j["KindID"] = protocol::kGameKind;
    j["Machine"] = std::string(machine);
    j["NickName"] = std::string(nickName);
    return Dump(j);
}

std::string LevelRankListJson(const LevelPage& page, std::int32_t chapter, std::int32_t level) {
    OrderedJson list = OrderedJson::array();
    for (const LevelRow& row : page.top) {
        OrderedJson entry;
        entry["Rank"] = row.rank;
        entry["NickName"] = row.nickName;
        entry["GameScore"] = row.time;
        list.push_back(std::move(entry));
    }
    OrderedJson j;
    j["list"] = std::move(list);
    j["UserRank"] = page.self.rank > 0 ? page.self.rank : limits::kNotRanked;
    j["GameScore"] = page.self.time;
    j["Chapter"] = chapter;
    j["Level"] = level;
    return Dump(j);
}

std::string MyLevelRankJson(const LevelPage& page, std::int32_t chapter, std::int32_t level) {
    OrderedJson j;
    j["UserRank"] = page.self.rank > 0 ? page.self.rank : limits::kNotRanked;
    j["GameScore"] = page.self.time;
    j["Chapter"] = chapter;
    j["Level"] = level;
    return Dump(j);
}

std::string RankUploadBackJson(std::string_view machine, RankType type, double best) {
    OrderedJson j;
    j["KindID"] = protocol::kGameKind;
    j["Machine"] = std::string(machine);
    j["RankType"] = static_cast<std::int32_t>(type);
    j["Num"] = best;
    return Dump(j);
}

} // namespace halvex::server
