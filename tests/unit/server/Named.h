#pragma once

#include <string>

namespace halvex::test {

/// "prefix<n>" or "prefix<n>-<m>", built by appending: GCC 12 warns falsely (-Wrestrict) on
/// "literal" + std::to_string(...) under optimisation.
inline std::string Named(const char* prefix, long long n, long long m = -1) {
    std::string s = prefix;
    s += std::to_string(n);
    if (m >= 0) {
        s += '-';
        s += std::to_string(m);
    }
    return s;
}

} // namespace halvex::test
