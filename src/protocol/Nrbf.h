#pragma once

#include "protocol/Tumbrax.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

// The binary object stream of the racing records: [MS-NRBF] (.NET Remoting Binary Format) with the
// classes of the "Tumbrax" library. Writing produces the layout of the reference formatter:
// header, library record, one ClassWithMembersAndTypes per class (ClassWithId for later objects of
// the same class), strings as BinaryObjectString, the frame array as a BinaryArray of member
// references followed by the frame objects, and the end record.
// Reading accepts every record form a conforming writer may use for these classes (typed or untyped
// class records, class records referenced by id, strings by reference, nulls in any form, the frame
// array as BinaryArray or ArraySingleObject, objects inline or by forward reference) and fails
// cleanly, with a message naming the record and the byte offset, on anything else.
namespace halvex::protocol {

/// The library every record class belongs to.
inline constexpr std::string_view kTumbraxLibrary =
    "Tumbrax, Version=1.0.0.0, Culture=neutral, PublicKeyToken=null";

/// The root object of a stream: one of the five record classes.
using TumbraxObject = std::variant<Tumbrax::GameShadow, Tumbrax::AFrameDate, Tumbrax::GameShadowRequest,
                                   Tumbrax::GameShadowRequestList, Tumbrax::GameUserChapterRankInfo>;

/// Bounds on what a reader accepts, so hostile input cannot make it allocate without limit.
struct NrbfLimits {
    std::size_t maxBytes = 4u * 1024u * 1024u; ///< longest stream accepted
    std::size_t maxArrayLength = 1u << 20;     ///< most elements in one array
    std::size_t maxTotalValues = 1u << 21;     ///< most member values and array elements in a stream
    std::size_t maxDepth = 64;                 ///< deepest nesting of inline records
    std::size_t maxMembers = 1024;             ///< most members of one class record
};

/// The complete stream of `root` (never fails; strings are written as they are, as UTF-8).
std::vector<std::uint8_t> WriteNrbf(const TumbraxObject& root);

/// Reads a complete stream into `root`. False with `error` set ("NRBF: <record> at offset <n>: ...")
/// when the bytes are not a valid stream of one of the five classes; `root` is unspecified then.
bool ReadNrbf(std::span<const std::uint8_t> bytes, TumbraxObject& root, std::string& error,
              const NrbfLimits& limits = {});

/// Reads a stream whose root must be of class T; false with `error` set otherwise.
template <typename T>
bool ReadNrbfAs(std::span<const std::uint8_t> bytes, T& out, std::string& error,
                const NrbfLimits& limits = {}) {
    TumbraxObject root;
    if (!ReadNrbf(bytes, root, error, limits)) {
        return false;
    }
    if (T* value = std::get_if<T>(&root)) {
        out = std::move(*value);
        return true;
    }
    error = "NRBF: the root object is not of the expected class";
    return false;
}

} // namespace halvex::protocol
