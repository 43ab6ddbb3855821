/*
 * Turns rule-file text into an ADCenterConfig, or refuses the whole text at the first fault. The
 * JSON parser applies the size and depth limits first, then Reader checks the type and bounds of
 * each known member while ReadAd and ReadRule fill one entry each. Reader's methods return true
 * for an absent member and false after storing a message, so calls chain with || and stop at the
 * first failure. Entries gather in a local configuration that is returned only when everything
 * passed.
 */
#include "game/ads/ADCenterConfig.h"

#include "engine/assets/JsonAsset.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <limits>

namespace OrvelBasic::AD {
namespace {

using nlohmann::json;

// Reads members of one rule file, remembering the first fault with its place.
class Reader {
public:
    // Keeps a reference, so the string must outlive the reader; Parse reads the fault from that
    // same string afterwards.
    explicit Reader(std::string& error) : m_error(error) {}

    // The result is false in every case, so a check can store its message and leave with one
    // return statement.
    bool Fail(const std::string& where, const std::string& what) {
        m_error = where + ": " + what;
        return false;
    }

    bool Int32(const json& obj, const char* name, const std::string& where, std::int32_t& out) {
        auto it = obj.find(name);
        if (it == obj.end())
            return true;
        return Int32Value(*it, where + "." + name, out);
    }

    bool Int32Value(const json& v, const std::string& where, std::int32_t& out) {
        // The unsigned test must come first, because is_number_integer is also true for unsigned
        // values. Read as a signed 64-bit number, 18446744073709551615 would become -1 and pass
        // the range check.
        if (v.is_number_unsigned()) {
            auto u = v.get<std::uint64_t>();
            if (u > static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max()))
                return Fail(where, "out of the 32-bit range");
            out = static_cast<std::int32_t>(u);
            return true;
        }
        if (v.is_number_integer()) {
            auto i = v.get<std::int64_t>();
            if (i < std::numeric_limits<std::int32_t>::min() || i > std::numeric_limits<std::int32_t>::max())
                return Fail(where, "out of the 32-bit range");
            out = static_cast<std::int32_t>(i);
            return true;
        }
        // Numbers written with a fraction or exponent end here too: 3.0 is stored as floating
        // point and is refused, not rounded.
        return Fail(where, "expected an integer");
    }

    bool String(const json& obj, const char* name, const std::string& where, std::string& out) {
        auto it = obj.find(name);
        if (it == obj.end())
            return true;
        if (!it->is_string())
            return Fail(where + "." + name, "expected a string");
        out = it->get<std::string>();
        // The limit counts UTF-8 bytes, not characters; 256 bytes pass and 257 fail. The output is
        // already overwritten by then, which is harmless because a failure discards the entry.
        if (out.size() > ADCenterConfig::kMaxIdLength)
            return Fail(where + "." + name,
                        "longer than " + std::to_string(ADCenterConfig::kMaxIdLength) + " bytes");
        return true;
    }

    bool Seconds(const json& obj, const char* name, const std::string& where, float& out) {
        auto it = obj.find(name);
        if (it == obj.end())
            return true;
        if (!it->is_number())
            return Fail(where + "." + name, "expected a number of seconds");
        double d = it->get<double>();
        // Checked as a double, before narrowing, so rounding to float cannot pull a value back
        // inside the limit: 31536000 passes and 31536001 fails.
        if (!std::isfinite(d) || d < 0 || d > ADCenterConfig::kMaxPlayDur)
            return Fail(where + "." + name, "expected seconds from 0 to one year");
        out = static_cast<float>(d);
        return true;
    }

    // The array member `name`, or null when absent; false when present but not an array or too long.
    bool Array(const json& obj, const char* name, const std::string& where, std::size_t limit,
               const json*& out) {
        // Parse reuses one pointer for both lists. Without this reset, a file with no RuleInfo
        // would have its ADInfo entries read as rules.
        out = nullptr;
        auto it = obj.find(name);
        if (it == obj.end())
            return true;
        // No dot is added here, unlike in the other methods, so the caller supplies it:
        // "RuleInfo[2]." gives "RuleInfo[2].Ads", and an empty prefix gives "ADInfo" at the root.
        if (!it->is_array())
            return Fail(where + name, "expected an array");
        if (it->size() > limit)
            return Fail(where + name, "more than " + std::to_string(limit) + " items");
        // Points into the parsed document and is valid only while that document lives.
        out = &*it;
        return true;
    }

private:
    std::string& m_error;
};

bool ReadAd(Reader& r, const json& v, const std::string& where, ADCenterConfig::ADStruct& ad) {
    if (!v.is_object())
        return r.Fail(where, "expected an object");
    // Starts from the entry's default, so an absent member leaves the network unchanged after the
    // cast back.
    std::int32_t network = static_cast<std::int32_t>(ad.ADMgrType);
    if (!r.Int32(v, "Id", where, ad.Id) || !r.Int32(v, "ADMgrType", where, network) ||
        !r.String(v, "ADId", where, ad.ADId))
        return false;
    ad.ADMgrType = static_cast<ADMgrType>(network);
    return true;
}

bool ReadRule(Reader& r, const json& v, const std::string& where, ADCenterConfig::RuleStruct& rule) {
    if (!v.is_object())
        return r.Fail(where, "expected an object");
    if (!r.Int32(v, "Id", where, rule.Id) || !r.Seconds(v, "PlayDur", where, rule.PlayDur))
        return false;
    const json* ads = nullptr;
    if (!r.Array(v, "Ads", where + ".", ADCenterConfig::kMaxAdsPerRule, ads))
        return false;
    if (ads)
        for (std::size_t i = 0; i < ads->size(); ++i) {
            std::int32_t n = 0;
            if (!r.Int32Value((*ads)[i], where + ".Ads[" + std::to_string(i) + "]", n))
                return false;
            // File order is kept because it sets the priority of the units. Duplicates and numbers
            // with no matching ADInfo entry are accepted at this stage.
            rule.Ads.push_back(n);
        }
    return true;
}

} // namespace

std::optional<ADCenterConfig> ADCenterConfig::Parse(std::string_view text, std::string_view source,
                                                    std::string& error) {
    engine::JsonLimits limits;
    limits.maxBytes = kMaxBytes;
    limits.maxDepth = 16;
    // On failure the parser has been given the error string directly, so this path returns without
    // the prefixing done by the lambda below.
    auto root = engine::JsonAsset::Parse(text, source, limits, error);
    if (!root)
        return std::nullopt;
    std::string fault;
    Reader r(fault);
    const std::string src(source);
    // Captures by reference to see the fault stored last. With source "cfg", a text item at the
    // start of the second rule's list gives "cfg: RuleInfo[1].Ads[0]: expected an integer".
    auto failed = [&] {
        error = src + ": " + fault;
        return std::nullopt;
    };
    if (!root->is_object()) {
        r.Fail("root", "expected an object");
        return failed();
    }
    ADCenterConfig cfg;
    const json* list = nullptr;
    if (!r.Array(*root, "ADInfo", "", kMaxEntries, list))
        return failed();
    if (list)
        for (std::size_t i = 0; i < list->size(); ++i) {
            ADStruct ad;
            if (!ReadAd(r, (*list)[i], "ADInfo[" + std::to_string(i) + "]", ad))
                return failed();
            cfg.ADInfo.push_back(std::move(ad));
        }
    if (!r.Array(*root, "RuleInfo", "", kMaxEntries, list))
        return failed();
    if (list)
        for (std::size_t i = 0; i < list->size(); ++i) {
            RuleStruct rule;
            if (!ReadRule(r, (*list)[i], "RuleInfo[" + std::to_string(i) + "]", rule))
                return failed();
            cfg.RuleInfo.push_back(std::move(rule));
        }
    return cfg;
}

} // namespace OrvelBasic::AD
