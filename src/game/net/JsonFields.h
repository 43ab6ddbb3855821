#pragma once

#include <nlohmann/json.hpp>

#include <charconv>
#include <cmath>
#include <concepts>
#include <cstdint>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

namespace OrvelBasic::Common {

// A record lists its JSON members once, in declaration order, for writing and reading:
//   template <class S, class V> static void Fields(S& s, V& v) { v("KindID", s.KindID); ... }
// S is the record, const when writing. Member types: bool, integers, float, double, std::string,
// std::map<std::string, std::string>, nested records, std::vector and std::optional of those.

/// Writes a record's members into an ordered JSON object, in the order Fields names them.
struct JsonWriter {
    nlohmann::ordered_json& out;

    template <class X>
    void operator()(const char* name, const X& value) {
        out[name] = Value(value);
    }

    /// The shortest decimal that reads back as `f`, as a double ("0.1", not "0.10000000149011612").
    static double ShortDouble(float f) {
        if (!std::isfinite(f)) {
            return f;
        }
        char buf[32];
        auto r = std::to_chars(buf, buf + sizeof buf, f);
        double d = f;
        std::from_chars(buf, r.ptr, d);
        return d;
    }

    template <class X>
    static nlohmann::ordered_json Value(const X& value) {
        if constexpr (std::is_same_v<X, bool> || std::is_integral_v<X> || std::is_same_v<X, double>) {
            return value;
        } else if constexpr (std::is_same_v<X, float>) {
            return ShortDouble(value);
        } else if constexpr (std::is_same_v<X, std::string>) {
            return value;
        } else if constexpr (std::is_same_v<X, std::map<std::string, std::string>>) {
            nlohmann::ordered_json o = nlohmann::ordered_json::object();
            for (const auto& [k, v] : value) {
                o[k] = v;
            }
            return o;
        } else if constexpr (requires { value.has_value(); }) {
            return value ? Value(*value) : nlohmann::ordered_json(nullptr);
        } else if constexpr (requires {
                                 value.begin();
                                 value.size();
                             }) {
            nlohmann::ordered_json a = nlohmann::ordered_json::array();
            for (const auto& e : value) {
                a.push_back(Value(e));
            }
            return a;
        } else {
            nlohmann::ordered_json o = nlohmann::ordered_json::object();
            JsonWriter w{o};
            X::Fields(value, w);
            return o;
        }
    }
};

/// Reads a record's members from a JSON object by name: absent members keep their values,
/// unknown ones are ignored, a member of the wrong type (or a number out of the member's range)
/// fails the whole read with the member's name in Error().
struct JsonReader {
    const nlohmann::json& in;
    std::string error;
    std::string path; ///< prefix of member names in errors ("list[].")

    template <class X>
    void operator()(const char* name, X& value) {
        if (!error.empty()) {
            return;
        }
        auto it = in.find(name);
        if (it == in.end()) {
            return;
        }
        const std::string member = path + name;
        if (!Read(*it, value, member) && error.empty()) {
            error = "member \"" + member + "\" has the wrong type or range";
        }
    }

    bool Failed() const { return !error.empty(); }

private:
    template <class X>
    bool Read(const nlohmann::json& j, X& value, const std::string& member) {
        (void)member; // used by the branches of containers and records only
        if constexpr (std::is_same_v<X, bool>) {
            if (!j.is_boolean()) {
                return false;
            }
            value = j.get<bool>();
            return true;
        } else if constexpr (std::is_integral_v<X>) {
            return ReadInteger(j, value);
        } else if constexpr (std::is_floating_point_v<X>) {
            if (!j.is_number()) {
                return false;
            }
            const double d = j.get<double>();
            if constexpr (std::is_same_v<X, float>) {
                if (std::fabs(d) > std::numeric_limits<float>::max()) {
                    return false;
                }
            }
            value = static_cast<X>(d);
            return true;
        } else if constexpr (std::is_same_v<X, std::string>) {
            if (j.is_null()) {
                value.clear();
                return true;
            }
            if (!j.is_string()) {
                return false;
            }
            value = j.get<std::string>();
            return true;
        } else if constexpr (std::is_same_v<X, std::map<std::string, std::string>>) {
            if (j.is_null()) {
                value.clear();
                return true;
            }
            if (!j.is_object()) {
                return false;
            }
            X m;
            for (auto it = j.begin(); it != j.end(); ++it) {
                if (!it.value().is_string()) {
                    return false;
                }
                m[it.key()] = it.value().template get<std::string>();
            }
            value = std::move(m);
            return true;
        } else if constexpr (requires {
                                 value.has_value();
                                 value.reset();
                             }) {
            if (j.is_null()) {
                value.reset();
                return true;
            }
            typename X::value_type inner{};
            if (!Read(j, inner, member)) {
                return false;
            }
            value = std::move(inner);
            return true;
        } else if constexpr (requires { value.push_back(std::declval<typename X::value_type>()); }) {
            if (j.is_null()) {
                value.clear();
                return true;
            }
            if (!j.is_array()) {
                return false;
            }
            X list;
            list.reserve(j.size());
            for (const auto& e : j) {
                typename X::value_type item{};
                if (!Read(e, item, member + "[]")) {
                    return false;
                }
                list.push_back(std::move(item));
            }
            value = std::move(list);
            return true;
        } else {
            if (!j.is_object()) {
                return false;
            }
            JsonReader nested{j, {}, member + "."};
            X::Fields(value, nested);
            if (nested.Failed()) {
                error = nested.error;
                return false;
            }
            return true;
        }
    }

    template <class X>
    static bool ReadInteger(const nlohmann::json& j, X& value) {
        using L = std::numeric_limits<X>;
        if (j.is_number_unsigned()) {
            const auto u = j.get<std::uint64_t>();
            if (u > static_cast<std::uint64_t>(L::max())) {
                return false;
            }
            value = static_cast<X>(u);
            return true;
        }
        if (j.is_number_integer()) {
            const auto i = j.get<std::int64_t>();
            if constexpr (std::is_unsigned_v<X>) {
                if (i < 0 || static_cast<std::uint64_t>(i) > L::max()) {
                    return false;
                }
            } else {
                if (i < L::min() || i > L::max()) {
                    return false;
                }
            }
            value = static_cast<X>(i);
            return true;
        }
        if (j.is_number_float()) {
            // A whole number written with a fraction part ("3.0") is still that number.
            const double d = j.get<double>();
            if (!std::isfinite(d) || std::trunc(d) != d || d < static_cast<double>(L::min()) ||
                d >= std::ldexp(1.0, L::digits)) {
                return false;
            }
            value = static_cast<X>(d);
            return true;
        }
        return false;
    }
};

} // namespace OrvelBasic::Common

namespace OrvelBasic::Common {

/// A record whose members are listed by a static Fields(record, visitor).
template <class T>
concept JsonRecord = requires(T& t, const T& c, JsonReader& r, JsonWriter& w) {
    T::Fields(t, r);
    T::Fields(c, w);
};

} // namespace OrvelBasic::Common
