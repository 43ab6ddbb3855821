#pragma once

#include <algorithm>
#include <iterator>

namespace engine::text {

/// Spaces where a line may break and that vanish at a line's end.
inline bool IsSpace(char32_t c) {
    return c == ' ' || c == '\t' || c == 0x3000;
}

/// Scripts written without spaces may break between any two characters.
inline bool BreaksAnywhere(char32_t c) {
    return (c >= 0x2E80 && c <= 0x9FFF) || (c >= 0xAC00 && c <= 0xD7AF) || (c >= 0xF900 && c <= 0xFAFF) ||
           (c >= 0xFF00 && c <= 0xFFEF) || (c >= 0x20000 && c <= 0x2FFFF);
}

/// Closing punctuation never starts a line: the break moves before the character ahead of it.
inline bool NoBreakBefore(char32_t c) {
    static constexpr char32_t kSet[] = {U'！', U'，', U'。', U'、', U'？', U'：', U'；', U'）', U'」', U'』',
                                        U'》', U'…',  U'!',  U',',  U'.',  U'?',  U':',  U';',  U')'};
    return std::find(std::begin(kSet), std::end(kSet), c) != std::end(kSet);
}

} // namespace engine::text
