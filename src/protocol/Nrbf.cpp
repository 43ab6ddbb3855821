/*
 * Turns a TumbraxObject into an NRBF byte stream and back. Both directions rest on the kClasses
 * schema and the Fields overloads: a member's place in its layout is also its place in the
 * FieldRef list. StreamWriter emits the header, the library, the root's class record, the frame
 * array with its frames and the end record. StreamReader works in two passes: Parse checks the
 * records and stores objects by id, then Bind follows the ids from the root and fills a typed
 * object. The split lets a reference name an object that comes later in the stream.
 */
#include "protocol/Nrbf.h"

#include <array>
#include <cstring>
#include <limits>
#include <memory>
#include <optional>
#include <unordered_map>

namespace halvex::protocol {

namespace {

// Record type numbers of the format.
enum RecordType : std::uint8_t {
    kSerializedStreamHeader = 0,
    kClassWithId = 1,
    kSystemClassWithMembers = 2,
    kClassWithMembers = 3,
    kSystemClassWithMembersAndTypes = 4,
    kClassWithMembersAndTypes = 5,
    kBinaryObjectString = 6,
    kBinaryArray = 7,
    kMemberPrimitiveTyped = 8,
    kMemberReference = 9,
    kObjectNull = 10,
    kMessageEnd = 11,
    kBinaryLibrary = 12,
    kObjectNullMultiple256 = 13,
    kObjectNullMultiple = 14,
    kArraySinglePrimitive = 15,
    kArraySingleObject = 16,
    kArraySingleString = 17,
    kMethodCall = 21,
    kMethodReturn = 22,
};

// Says how a class member or an array element is stored. The reader treats kBtPrimitiveArray as
// the upper bound of valid values, so the order and the last entry matter to its range checks.
enum BinaryType : std::uint8_t {
    kBtPrimitive = 0,
    kBtString = 1,
    kBtObject = 2,
    kBtSystemClass = 3,
    kBtClass = 4,
    kBtObjectArray = 5,
    kBtStringArray = 6,
    kBtPrimitiveArray = 7,
};

// The number 4 is not assigned. Null and String have numbers but are refused wherever the reader
// expects a primitive type.
enum PrimitiveType : std::uint8_t {
    kPtBoolean = 1,
    kPtByte = 2,
    kPtChar = 3,
    kPtDecimal = 5,
    kPtDouble = 6,
    kPtInt16 = 7,
    kPtInt32 = 8,
    kPtInt64 = 9,
    kPtSByte = 10,
    kPtSingle = 11,
    kPtTimeSpan = 12,
    kPtDateTime = 13,
    kPtUInt16 = 14,
    kPtUInt32 = 15,
    kPtUInt64 = 16,
    kPtNull = 17,
    kPtString = 18,
};

// The reader relies on the order: values from kSingleOffset up carry one lower bound per dimension
// after the lengths.
enum BinaryArrayType : std::uint8_t {
    kSingle = 0,
    kJagged = 1,
    kRectangular = 2,
    kSingleOffset = 3,
    kJaggedOffset = 4,
    kRectangularOffset = 5,
};

// Used for error texts, so it accepts any byte, including ones that are no record type at all.
const char* RecordName(std::uint8_t type) {
    switch (type) {
    case kSerializedStreamHeader:
        return "SerializationHeaderRecord";
    case kClassWithId:
        return "ClassWithId";
    case kSystemClassWithMembers:
        return "SystemClassWithMembers";
    case kClassWithMembers:
        return "ClassWithMembers";
    case kSystemClassWithMembersAndTypes:
        return "SystemClassWithMembersAndTypes";
    case kClassWithMembersAndTypes:
        return "ClassWithMembersAndTypes";
    case kBinaryObjectString:
        return "BinaryObjectString";
    case kBinaryArray:
        return "BinaryArray";
    case kMemberPrimitiveTyped:
        return "MemberPrimitiveTyped";
    case kMemberReference:
        return "MemberReference";
    case kObjectNull:
        return "ObjectNull";
    case kMessageEnd:
        return "MessageEnd";
    case kBinaryLibrary:
        return "BinaryLibrary";
    case kObjectNullMultiple256:
        return "ObjectNullMultiple256";
    case kObjectNullMultiple:
        return "ObjectNullMultiple";
    case kArraySinglePrimitive:
        return "ArraySinglePrimitive";
    case kArraySingleObject:
        return "ArraySingleObject";
    case kArraySingleString:
        return "ArraySingleString";
    case kMethodCall:
        return "BinaryMethodCall";
    case kMethodReturn:
        return "BinaryMethodReturn";
    default:
        return "unknown record";
    }
}

// Null and String fall to the default, because the reader rejects them before a value of such a
// type could be stored.
const char* PrimitiveName(std::uint8_t type) {
    switch (type) {
    case kPtBoolean:
        return "Boolean";
    case kPtByte:
        return "Byte";
    case kPtChar:
        return "Char";
    case kPtDecimal:
        return "Decimal";
    case kPtDouble:
        return "Double";
    case kPtInt16:
        return "Int16";
    case kPtInt32:
        return "Int32";
    case kPtInt64:
        return "Int64";
    case kPtSByte:
        return "SByte";
    case kPtSingle:
        return "Single";
    case kPtTimeSpan:
        return "TimeSpan";
    case kPtDateTime:
        return "DateTime";
    case kPtUInt16:
        return "UInt16";
    case kPtUInt32:
        return "UInt32";
    case kPtUInt64:
        return "UInt64";
    default:
        return "invalid primitive";
    }
}

// ---- The schema of the five classes ------------------------------------------------------------

enum class MemberKind : std::uint8_t { String, Int16, Int32, Int64, FrameArray };

struct MemberLayout {
    std::string_view name;
    MemberKind kind;
};

// The span does not own its members; it points at the constexpr arrays below, which live as long
// as the program.
struct ClassLayout {
    std::string_view name;
    std::span<const MemberLayout> members;
};

// The order of these rows is the order in which the writer emits the members. It must stay equal
// to the order in the matching Fields overload, since values and names are paired by position
// alone. The reader finds members by name, so a stream may list them in another order.
constexpr std::array<MemberLayout, 8> kGameShadowMembers = {{
    {"PackageName", MemberKind::String},
    {"Machine", MemberKind::String},
    {"TypeID", MemberKind::Int32},
    {"CarID", MemberKind::Int32},
    {"Chapter", MemberKind::Int32},
    {"Level", MemberKind::Int32},
    {"GameScore", MemberKind::Int64},
    {"by", MemberKind::FrameArray},
}};
constexpr std::array<MemberLayout, 3> kFrameMembers = {{
    {"X", MemberKind::Int16},
    {"Y", MemberKind::Int16},
    {"R", MemberKind::Int16},
}};
constexpr std::array<MemberLayout, 4> kRequestMembers = {{
    {"PackageName", MemberKind::String},
    {"Machine", MemberKind::String},
    {"Chapter", MemberKind::Int32},
    {"Level", MemberKind::Int32},
}};
constexpr std::array<MemberLayout, 5> kRequestListMembers = {{
    {"Rank", MemberKind::Int32},
    {"Chapter", MemberKind::Int32},
    {"Level", MemberKind::Int32},
    {"CarID", MemberKind::Int32},
    {"by", MemberKind::FrameArray},
}};
constexpr std::array<MemberLayout, 4> kRankInfoMembers = {{
    {"UserRank", MemberKind::Int32},
    {"GameScore", MemberKind::Int64},
    {"Chapter", MemberKind::Int32},
    {"Level", MemberKind::Int32},
}};

// Indexed like the alternatives of TumbraxObject.
const std::array<ClassLayout, 5> kClasses = {{
    {"Tumbrax.GameShadow", kGameShadowMembers},
    {"Tumbrax.AFrameDate", kFrameMembers},
    {"Tumbrax.GameShadowRequest", kRequestMembers},
    {"Tumbrax.GameShadowRequestList", kRequestListMembers},
    {"Tumbrax.GameUserChapterRankInfo", kRankInfoMembers},
}};
// The position of the frame class in kClasses; it has to follow if that table is reordered.
constexpr std::size_t kFrameClass = 1;
constexpr std::string_view kFrameArrayTypeName = "Tumbrax.AFrameDate[]";
// Compared with the part of a library name before its first comma, so the rest of the assembly
// name does not matter to the reader.
constexpr std::string_view kLibrarySimpleName = "Tumbrax";

// A member value of a typed object, pointing into the object (writer) or filled by the reader.
struct FieldRef {
    // One pointer of a FieldRef is set and the others stay null. The writer finds the value by
    // testing which one is set, while the reader picks it by the MemberKind of the layout and
    // dereferences it untested, so kind and pointer type must agree.
    std::string* str = nullptr;
    std::int16_t* i16 = nullptr;
    std::int32_t* i32 = nullptr;
    std::int64_t* i64 = nullptr;
    std::optional<std::vector<Tumbrax::AFrameDate>>* frames = nullptr;
};

// Takes a mutable reference because the same pointers serve the reader, which writes through them.
// The result points into v and must not outlive it.
std::vector<FieldRef> Fields(Tumbrax::GameShadow& v) {
    return {{.str = &v.PackageName}, {.str = &v.Machine}, {.i32 = &v.TypeID},    {.i32 = &v.CarID},
            {.i32 = &v.Chapter},     {.i32 = &v.Level},   {.i64 = &v.GameScore}, {.frames = &v.by}};
}
std::vector<FieldRef> Fields(Tumbrax::AFrameDate& v) {
    return {{.i16 = &v.X}, {.i16 = &v.Y}, {.i16 = &v.R}};
}
std::vector<FieldRef> Fields(Tumbrax::GameShadowRequest& v) {
    return {{.str = &v.PackageName}, {.str = &v.Machine}, {.i32 = &v.Chapter}, {.i32 = &v.Level}};
}
std::vector<FieldRef> Fields(Tumbrax::GameShadowRequestList& v) {
    return {{.i32 = &v.Rank}, {.i32 = &v.Chapter}, {.i32 = &v.Level}, {.i32 = &v.CarID}, {.frames = &v.by}};
}
std::vector<FieldRef> Fields(Tumbrax::GameUserChapterRankInfo& v) {
    return {{.i32 = &v.UserRank}, {.i64 = &v.GameScore}, {.i32 = &v.Chapter}, {.i32 = &v.Level}};
}

// ---- Writing -----------------------------------------------------------------------------------

class Writer {
public:
    // Moves the buffer out, so the writer is finished after this call.
    std::vector<std::uint8_t> Take() { return std::move(m_out); }

    void U8(std::uint8_t v) { m_out.push_back(v); }
    // The cast to the unsigned type of the same width comes first, so that widening to 64 bits
    // does not spread the sign. For example -2 becomes 0xFFFE and is written as FE FF.
    void I16(std::int16_t v) { Little(static_cast<std::uint16_t>(v), 2); }
    void I32(std::int32_t v) { Little(static_cast<std::uint32_t>(v), 4); }
    void I64(std::int64_t v) { Little(static_cast<std::uint64_t>(v), 8); }

    // LengthPrefixedString: the byte length in 7-bit groups, low group first, then the UTF-8 bytes.
    void Lps(std::string_view s) {
        std::size_t length = s.size();
        // Each byte but the last has its top bit set to announce another one. A length of 300
        // gives AC 02: the low seven bits are 0x2C, with the top bit 0xAC, and 300 >> 7 is 2. A
        // length of 0 skips the loop and writes a single 00.
        while (length >= 0x80) {
            U8(static_cast<std::uint8_t>((length & 0x7F) | 0x80));
            length >>= 7;
        }
        U8(static_cast<std::uint8_t>(length));
        m_out.insert(m_out.end(), s.begin(), s.end());
    }

private:
    void Little(std::uint64_t v, int bytes) {
        for (int i = 0; i < bytes; ++i) {
            m_out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
        }
    }
    std::vector<std::uint8_t> m_out;
};

// Ids are handed out by hand: 1 is the root object, 2 the library, and everything else counts up
// from 3.
constexpr std::int32_t kLibraryId = 2;

class StreamWriter {
public:
    // The value is taken by copy because Fields needs a mutable object. The frames pointer set
    // further down points into this copy, which lives until the stream is complete.
    template <typename T>
    std::vector<std::uint8_t> Write(T value, std::size_t classIndex) {
        // Header: root object 1, header id -1, version 1.0.
        m_w.U8(kSerializedStreamHeader);
        m_w.I32(1);
        m_w.I32(-1);
        m_w.I32(1);
        m_w.I32(0);
        m_w.U8(kBinaryLibrary);
        m_w.I32(kLibraryId);
        m_w.Lps(kTumbraxLibrary);
        m_nextId = 3;
        const std::optional<std::vector<Tumbrax::AFrameDate>>* frames = nullptr;
        std::int32_t arrayId = 0;
        // Besides writing the root, this call reports through frames and arrayId whether the
        // object has a frame array and which id was promised to it.
        WriteClassRecord(classIndex, 1, Fields(value), frames, arrayId);
        // The root's record holds only a reference to the array, so the array itself must follow
        // before the end record, or the reference would name nothing. A root without a frame array
        // leaves the pointer null; one whose array is absent has already written a null record.
        if (frames != nullptr && frames->has_value()) {
            WriteFrameArray(**frames, arrayId);
        }
        m_w.U8(kMessageEnd);
        return m_w.Take();
    }

private:
    // A full class record with member names and types, then the member values in order.
    void WriteClassRecord(std::size_t classIndex, std::int32_t objectId, const std::vector<FieldRef>& fields,
                          const std::optional<std::vector<Tumbrax::AFrameDate>>*& frames,
                          std::int32_t& arrayId) {
        const ClassLayout& layout = kClasses[classIndex];
        m_w.U8(kClassWithMembersAndTypes);
        m_w.I32(objectId);
        m_w.Lps(layout.name);
        m_w.I32(static_cast<std::int32_t>(layout.members.size()));
        for (const MemberLayout& m : layout.members) {
            m_w.Lps(m.name);
        }
        // The format wants the binary types of all members first and their additional information
        // after that, hence two loops over the same members. Merging them would interleave the two
        // lists and make the record unreadable.
        for (const MemberLayout& m : layout.members) {
            switch (m.kind) {
            case MemberKind::String:
                m_w.U8(kBtString);
                break;
            case MemberKind::FrameArray:
                // The array member is declared as a class whose type name ends in [], which is why
                // the second loop adds that name and the library id.
                m_w.U8(kBtClass);
                break;
            default:
                m_w.U8(kBtPrimitive);
                break;
            }
        }
        for (const MemberLayout& m : layout.members) {
            switch (m.kind) {
            case MemberKind::Int16:
                m_w.U8(kPtInt16);
                break;
            case MemberKind::Int32:
                m_w.U8(kPtInt32);
                break;
            case MemberKind::Int64:
                m_w.U8(kPtInt64);
                break;
            case MemberKind::FrameArray:
                m_w.Lps(kFrameArrayTypeName);
                m_w.I32(kLibraryId);
                break;
            // A string has no additional information, so nothing is written; a byte here would
            // shift everything after it.
            case MemberKind::String:
                break;
            }
        }
        m_w.I32(kLibraryId);
        WriteValues(fields, frames, arrayId);
    }

    // Integers go out as bare bytes, because the class record has already stated their types.
    // Strings and the frame array are objects, so each starts with a record type byte. Every
    // string gets its own id, even when two have equal text.
    void WriteValues(const std::vector<FieldRef>& fields,
                     const std::optional<std::vector<Tumbrax::AFrameDate>>*& frames, std::int32_t& arrayId) {
        for (const FieldRef& f : fields) {
            if (f.str != nullptr) {
                m_w.U8(kBinaryObjectString);
                m_w.I32(m_nextId++);
                m_w.Lps(*f.str);
            } else if (f.i16 != nullptr) {
                m_w.I16(*f.i16);
            } else if (f.i32 != nullptr) {
                m_w.I32(*f.i32);
            } else if (f.i64 != nullptr) {
                m_w.I64(*f.i64);
            } else if (f.frames != nullptr) {
                frames = f.frames;
                // An absent array and an empty one stay distinct: the first is written as a null,
                // the second as a reference to an array of length 0.
                if (f.frames->has_value()) {
                    arrayId = m_nextId++;
                    m_w.U8(kMemberReference);
                    m_w.I32(arrayId);
                } else {
                    m_w.U8(kObjectNull);
                }
            }
        }
    }

    // The array holds references; the frame objects follow it, the first with its class record, the
    // others by class id.
    void WriteFrameArray(const std::vector<Tumbrax::AFrameDate>& frames, std::int32_t arrayId) {
        m_w.U8(kBinaryArray);
        m_w.I32(arrayId);
        m_w.U8(kSingle);
        // The rank comes first, then one length for each dimension; here it is 1, followed by the
        // number of frames.
        m_w.I32(1);
        m_w.I32(static_cast<std::int32_t>(frames.size()));
        m_w.U8(kBtClass);
        m_w.Lps(kClasses[kFrameClass].name);
        m_w.I32(kLibraryId);
        // The references are written before the frames, so the frame ids are fixed in advance as
        // firstId + i. In a GameShadow the two strings take 3 and 4 and the array 5, so three
        // frames get 6, 7 and 8. No other id may be drawn between the two loops.
        const std::int32_t firstId = m_nextId;
        for (std::size_t i = 0; i < frames.size(); ++i) {
            m_w.U8(kMemberReference);
            m_w.I32(m_nextId++);
        }
        // A frame holds only three Int16 values, so these two outputs exist to satisfy the
        // signature and are left untouched.
        const std::optional<std::vector<Tumbrax::AFrameDate>>* none = nullptr;
        std::int32_t unused = 0;
        for (std::size_t i = 0; i < frames.size(); ++i) {
            Tumbrax::AFrameDate frame = frames[i];
            const std::int32_t id = firstId + static_cast<std::int32_t>(i);
            if (i == 0) {
                WriteClassRecord(kFrameClass, id, Fields(frame), none, unused);
            } else {
                // From the second frame on, the record names the first frame's id as the source of
                // its class description instead of repeating it. Such a frame takes 15 bytes: the
                // type byte, two ids of 4 bytes and three values of 2.
                m_w.U8(kClassWithId);
                m_w.I32(id);
                m_w.I32(firstId);
                WriteValues(Fields(frame), none, unused);
            }
        }
    }

    Writer m_w;
    std::int32_t m_nextId = 3;
};

// ---- Reading -----------------------------------------------------------------------------------

bool ValidUtf8(std::string_view s) {
    std::size_t i = 0;
    while (i < s.size()) {
        const auto c = static_cast<unsigned char>(s[i]);
        std::size_t len = 0;
        std::uint32_t cp = 0;
        // ASCII bytes are complete characters. For the others the lead byte gives the sequence
        // length and the first bits of the code point.
        if (c < 0x80) {
            ++i;
            continue;
        } else if ((c & 0xE0) == 0xC0) {
            len = 2;
            cp = c & 0x1F;
        } else if ((c & 0xF0) == 0xE0) {
            len = 3;
            cp = c & 0x0F;
        } else if ((c & 0xF8) == 0xF0) {
            len = 4;
            cp = c & 0x07;
        } else {
            return false;
        }
        // The whole sequence must lie inside the text before its continuation bytes are read.
        if (i + len > s.size()) {
            return false;
        }
        for (std::size_t k = 1; k < len; ++k) {
            const auto cc = static_cast<unsigned char>(s[i + k]);
            if ((cc & 0xC0) != 0x80) {
                return false;
            }
            cp = (cp << 6) | (cc & 0x3F);
        }
        // A code point must use its shortest form. The bytes C0 80 decode to 0 in two bytes; since
        // 0 is below 0x80 they are refused.
        const bool overlong =
            (len == 2 && cp < 0x80) || (len == 3 && cp < 0x800) || (len == 4 && cp < 0x10000);
        // Surrogate halves (D800 to DFFF) and values above 10FFFF are not characters, even when
        // their bytes are well formed.
        if (overlong || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
            return false;
        }
        i += len;
    }
    return true;
}

// A member value or array element as read: null, a primitive, or a reference to an object by id.
struct Value {
    enum class Kind : std::uint8_t { Null, Primitive, Ref };
    Kind kind = Kind::Null;
    // The PrimitiveType of the value, kept so that binding can insist on the exact type.
    std::uint8_t primitive = 0;
    std::int32_t ref = 0;
    // Integers are stored here as numbers, with the sign extended for the signed types. Single,
    // Double, TimeSpan and DateTime keep their raw bits. Char and Decimal are checked and skipped,
    // so for them this stays 0.
    std::int64_t bits = 0;
};

// The description of a class, shared by all objects that refer to it by metadata id. The two type
// lists are filled only when typed is set; without it, each member value has to come as a record
// of its own.
struct ClassMeta {
    std::string name;
    bool system = false;
    std::int32_t libraryId = 0;
    bool typed = false;
    std::vector<std::string> names;
    std::vector<std::uint8_t> binaryTypes;
    std::vector<std::uint8_t> primitiveTypes; // per member; meaningful for Primitive members
};

struct Object {
    enum class Kind : std::uint8_t { Class, Array, String };
    Kind kind = Kind::Class;
    // Record type and offset are kept for binding errors, which arise long after the record was
    // read.
    std::uint8_t record = 0;
    std::size_t offset = 0;
    // Points at an entry owned by the reader's m_metas; null for arrays and strings.
    const ClassMeta* meta = nullptr;
    std::vector<Value> values; // class members in record order, or array elements
    std::string text;          // strings
};

// Reads one stream per instance: position, first error and the id maps are never reset. Most
// methods return false on failure after recording an error, and their callers pass that false
// straight up.
class StreamReader {
public:
    StreamReader(std::span<const std::uint8_t> bytes, const NrbfLimits& limits)
        : m_in(bytes), m_limits(limits) {}

    bool Read(TumbraxObject& root, std::string& error) {
        // Bind runs only on a stream that parsed completely, so it can rely on the checks made
        // there. root is assigned in its last step, so a failed read leaves the caller's object as
        // it was.
        const bool ok = Parse() && Bind(root);
        if (!ok) {
            error = m_error;
        }
        return ok;
    }

private:
    // ---- errors and primitives of the byte level ----

    bool Fail(std::uint8_t record, std::size_t offset, const std::string& what) {
        // Only the first error is kept, since it is the one nearest to the cause. The false result
        // lets callers report and leave in a single return statement.
        if (m_error.empty()) {
            m_error = "NRBF: " + std::string(RecordName(record)) + " at offset " + std::to_string(offset) +
                      ": " + what;
        }
        return false;
    }

    bool Need(std::size_t n) {
        // Comparing n with the bytes left avoids adding it to the position, a sum that a very
        // large n could overflow. m_pos never passes the end, so the subtraction does not wrap.
        if (m_in.size() - m_pos < n) {
            return Fail(m_record, m_recordOffset,
                        "truncated (needs " + std::to_string(n) + " more bytes at offset " +
                            std::to_string(m_pos) + ")");
        }
        return true;
    }

    bool U8(std::uint8_t& v) {
        if (!Need(1)) {
            return false;
        }
        v = m_in[m_pos++];
        return true;
    }

    // Assembles a little-endian number, so the bytes 2C 01 give 0x2C + (0x01 << 8) = 300. The
    // position advances only when all the bytes are there.
    bool Unsigned(std::uint64_t& v, int bytes) {
        if (!Need(static_cast<std::size_t>(bytes))) {
            return false;
        }
        v = 0;
        for (int i = 0; i < bytes; ++i) {
            v |= static_cast<std::uint64_t>(m_in[m_pos + static_cast<std::size_t>(i)]) << (8 * i);
        }
        m_pos += static_cast<std::size_t>(bytes);
        return true;
    }

    bool I32(std::int32_t& v) {
        std::uint64_t u = 0;
        if (!Unsigned(u, 4)) {
            return false;
        }
        v = static_cast<std::int32_t>(static_cast<std::uint32_t>(u));
        return true;
    }

    // Reads a length or count. Negative values are refused here, so that callers can convert the
    // result to an unsigned type without getting a huge number.
    bool Count(std::int32_t& v, const char* what) {
        if (!I32(v)) {
            return false;
        }
        if (v < 0) {
            return Fail(m_record, m_recordOffset, std::string("negative ") + what + " " + std::to_string(v));
        }
        return true;
    }

    // LengthPrefixedString: at most 5 length bytes (a 31-bit length), then that many UTF-8 bytes.
    bool Lps(std::string& s) {
        std::uint32_t length = 0;
        for (int i = 0;; ++i) {
            std::uint8_t b = 0;
            if (!U8(b)) {
                return false;
            }
            // Four bytes supply 28 bits, so the fifth may add only its lowest three. The mask also
            // covers the continuation bit, so a sixth length byte is refused and the loop ends
            // after five at the latest.
            if (i == 4 && (b & 0xF8) != 0) {
                return Fail(m_record, m_recordOffset, "string length does not fit 31 bits");
            }
            length |= static_cast<std::uint32_t>(b & 0x7F) << (7 * i);
            if ((b & 0x80) == 0) {
                break;
            }
        }
        // The claimed length is checked against the bytes left before the string is allocated, so
        // a short stream cannot ask for a large buffer.
        if (!Need(length)) {
            return false;
        }
        s.assign(reinterpret_cast<const char*>(m_in.data() + m_pos), length);
        m_pos += length;
        if (!ValidUtf8(s)) {
            return Fail(m_record, m_recordOffset, "string is not valid UTF-8");
        }
        return true;
    }

    // Reads a bare value whose type is already known from a class record, an array header or a
    // typed record.
    bool Primitive(std::uint8_t type, Value& v) {
        v.kind = Value::Kind::Primitive;
        v.primitive = type;
        std::uint64_t u = 0;
        switch (type) {
        case kPtBoolean:
        case kPtByte:
        case kPtSByte:
            if (!Unsigned(u, 1)) {
                return false;
            }
            // The inner cast decides the sign: the byte FE becomes -2 as an SByte and 254 as a
            // Byte. The 2 and 4 byte cases below work alike.
            v.bits = type == kPtSByte ? static_cast<std::int8_t>(u) : static_cast<std::int64_t>(u);
            return true;
        case kPtInt16:
        case kPtUInt16:
            if (!Unsigned(u, 2)) {
                return false;
            }
            v.bits = type == kPtInt16 ? static_cast<std::int16_t>(u) : static_cast<std::int64_t>(u);
            return true;
        case kPtInt32:
        case kPtUInt32:
        case kPtSingle:
            if (!Unsigned(u, 4)) {
                return false;
            }
            v.bits = type == kPtInt32 ? static_cast<std::int32_t>(u) : static_cast<std::int64_t>(u);
            return true;
        case kPtInt64:
        case kPtUInt64:
        case kPtDouble:
        case kPtTimeSpan:
        case kPtDateTime:
            if (!Unsigned(u, 8)) {
                return false;
            }
            // Here the 64 bits are kept as they are, so a UInt64 of 2^63 or more shows up as a
            // negative number.
            v.bits = static_cast<std::int64_t>(u);
            return true;
        case kPtChar: {
            // One UTF-8 encoded character.
            std::uint8_t lead = 0;
            if (!Need(1)) {
                return false;
            }
            lead = m_in[m_pos];
            // A lead byte that starts no valid sequence gets length 4 here and is then refused by
            // ValidUtf8.
            const std::size_t len = lead < 0x80             ? 1
                                    : (lead & 0xE0) == 0xC0 ? 2
                                    : (lead & 0xF0) == 0xE0 ? 3
                                                            : 4;
            if (!Need(len)) {
                return false;
            }
            std::string_view ch(reinterpret_cast<const char*>(m_in.data() + m_pos), len);
            if (!ValidUtf8(ch)) {
                return Fail(m_record, m_recordOffset, "Char is not valid UTF-8");
            }
            m_pos += len;
            return true;
        }
        // A Decimal is stored as text. It is read only to move past it, because no class of the
        // schema has such a member.
        case kPtDecimal: {
            std::string text;
            return Lps(text);
        }
        default:
            return Fail(m_record, m_recordOffset, "invalid primitive type " + std::to_string(type));
        }
    }

    bool CountValue() {
        // Counts class members and array elements over the whole stream. This bounds the memory
        // used by many small objects, which the limit for a single array would not catch.
        if (++m_totalValues > m_limits.maxTotalValues) {
            return Fail(m_record, m_recordOffset,
                        "more values than the limit of " + std::to_string(m_limits.maxTotalValues));
        }
        return true;
    }

    // ---- records ----

    bool Parse() {
        if (m_in.size() > m_limits.maxBytes) {
            return Fail(kSerializedStreamHeader, 0,
                        "stream of " + std::to_string(m_in.size()) + " bytes exceeds the limit");
        }
        std::uint8_t type = 0;
        m_record = kSerializedStreamHeader;
        m_recordOffset = 0;
        if (!U8(type)) {
            return false;
        }
        if (type != kSerializedStreamHeader) {
            return Fail(type, 0, "the stream does not start with a SerializationHeaderRecord");
        }
        std::int32_t headerId = 0;
        std::int32_t major = 0;
        std::int32_t minor = 0;
        // The root id is kept for Bind; the header id has to be read to reach the version but is
        // not used.
        if (!I32(m_rootId) || !I32(headerId) || !I32(major) || !I32(minor)) {
            return false;
        }
        if (major != 1 || minor != 0) {
            return Fail(type, 0,
                        "unsupported version " + std::to_string(major) + "." + std::to_string(minor));
        }
        for (;;) {
            // Remembers where the record begins, because error texts name this offset rather than
            // the place reached inside it.
            m_recordOffset = m_pos;
            if (m_pos >= m_in.size()) {
                return Fail(kMessageEnd, m_pos, "the stream ends without a MessageEnd record");
            }
            type = m_in[m_pos++];
            m_record = type;
            switch (type) {
            case kMessageEnd:
                // The end record has to be the last byte of the stream; anything after it makes
                // the whole stream invalid.
                if (m_pos != m_in.size()) {
                    return Fail(type, m_recordOffset,
                                std::to_string(m_in.size() - m_pos) + " bytes follow the end record");
                }
                return true;
            case kBinaryLibrary:
                if (!Library()) {
                    return false;
                }
                break;
            case kClassWithId:
            case kSystemClassWithMembers:
            case kClassWithMembers:
            case kSystemClassWithMembersAndTypes:
            case kClassWithMembersAndTypes:
            case kBinaryObjectString:
            case kBinaryArray:
            case kArraySinglePrimitive:
            case kArraySingleObject:
            case kArraySingleString: {
                std::int32_t id = 0;
                // Top-level records start at depth 0. The id is needed only by a parent that
                // embeds the object, so here it is dropped.
                if (!ObjectRecord(type, m_recordOffset, 0, id)) {
                    return false;
                }
                break;
            }
            case kMethodCall:
            case kMethodReturn:
                return Fail(type, m_recordOffset, "remoting method records are not supported");
            default:
                return Fail(type, m_recordOffset, "not valid at the top level of a stream");
            }
        }
    }

    bool Library() {
        std::int32_t id = 0;
        std::string name;
        if (!I32(id) || !Lps(name)) {
            return false;
        }
        // emplace does not replace an existing entry, so its result reveals a second definition of
        // the same id.
        if (!m_libraries.emplace(id, std::move(name)).second) {
            return Fail(kBinaryLibrary, m_recordOffset,
                        "library id " + std::to_string(id) + " is defined twice");
        }
        return true;
    }

    // Called once an object's contents are complete, so embedded objects are registered before the
    // one that holds them. Id 0 is refused, while negative ids are accepted.
    bool Register(std::int32_t id, Object object) {
        if (id == 0) {
            return Fail(object.record, object.offset, "object id 0");
        }
        if (!m_objects.emplace(id, std::move(object)).second) {
            return Fail(m_record, m_recordOffset, "object id " + std::to_string(id) + " is defined twice");
        }
        return true;
    }

    // A record that defines an object (class, array or string); its type byte is already read.
    bool ObjectRecord(std::uint8_t type, std::size_t offset, std::size_t depth, std::int32_t& id) {
        // Embedded objects make ObjectRecord, ClassRecord or ArrayRecord, and ValueRecord call
        // each other in a circle. This test bounds that recursion and with it the use of the call
        // stack.
        if (depth > m_limits.maxDepth) {
            return Fail(type, offset, "records nested deeper than " + std::to_string(m_limits.maxDepth));
        }
        m_record = type;
        m_recordOffset = offset;
        switch (type) {
        case kClassWithId:
        case kSystemClassWithMembers:
        case kClassWithMembers:
        case kSystemClassWithMembersAndTypes:
        case kClassWithMembersAndTypes:
            return ClassRecord(type, offset, depth, id);
        case kBinaryObjectString: {
            Object object;
            object.kind = Object::Kind::String;
            object.record = type;
            object.offset = offset;
            if (!I32(id) || !Lps(object.text)) {
                return false;
            }
            return Register(id, std::move(object));
        }
        // Both callers pass only record types that define objects, so what remains here is one of
        // the four array records.
        default:
            return ArrayRecord(type, offset, depth, id);
        }
    }

    bool MemberTypeInfo(ClassMeta& meta, std::size_t count) {
        meta.binaryTypes.resize(count);
        meta.primitiveTypes.assign(count, 0);
        // All the type bytes come before all the additional information, the same order in which
        // WriteClassRecord emits them.
        for (std::size_t i = 0; i < count; ++i) {
            if (!U8(meta.binaryTypes[i])) {
                return false;
            }
            if (meta.binaryTypes[i] > kBtPrimitiveArray) {
                return Fail(m_record, m_recordOffset,
                            "invalid binary type " + std::to_string(meta.binaryTypes[i]));
            }
        }
        for (std::size_t i = 0; i < count; ++i) {
            if (!AdditionalInfo(meta.binaryTypes[i], meta.primitiveTypes[i])) {
                return false;
            }
        }
        return true;
    }

    // The extra type information that follows some binary types (primitive type, class name, library).
    bool AdditionalInfo(std::uint8_t binaryType, std::uint8_t& primitive) {
        switch (binaryType) {
        case kBtPrimitive:
        case kBtPrimitiveArray:
            if (!U8(primitive)) {
                return false;
            }
            // Checking the type here, once per member or array, also catches a bad type when the
            // array is empty and no value is ever read.
            if (primitive == 0 || primitive == 4 || primitive >= kPtNull) {
                return Fail(m_record, m_recordOffset, "invalid primitive type " + std::to_string(primitive));
            }
            return true;
        case kBtSystemClass: {
            // The type name is read only to move past it. What a member really holds is checked
            // when it is bound.
            std::string name;
            return Lps(name);
        }
        case kBtClass: {
            std::string name;
            std::int32_t library = 0;
            return Lps(name) && I32(library);
        }
        default:
            return true;
        }
    }

    bool ClassRecord(std::uint8_t type, std::size_t offset, std::size_t depth, std::int32_t& id) {
        Object object;
        object.kind = Object::Kind::Class;
        object.record = type;
        object.offset = offset;
        if (type == kClassWithId) {
            std::int32_t metadataId = 0;
            if (!I32(id) || !I32(metadataId)) {
                return false;
            }
            // The metadata id has to name a class record that came earlier. Classes are entered
            // before their member values are read, so an object embedded in another may already
            // reuse the description of its parent.
            const auto it = m_metas.find(metadataId);
            if (it == m_metas.end()) {
                return Fail(type, offset,
                            "metadata id " + std::to_string(metadataId) + " names no earlier class record");
            }
            object.meta = it->second.get();
        } else {
            auto meta = std::make_unique<ClassMeta>();
            meta->system = type == kSystemClassWithMembers || type == kSystemClassWithMembersAndTypes;
            meta->typed = type == kSystemClassWithMembersAndTypes || type == kClassWithMembersAndTypes;
            std::int32_t count = 0;
            if (!I32(id) || !Lps(meta->name) || !Count(count, "member count")) {
                return false;
            }
            // Tested before the names are read, so an inflated count is refused without storing
            // anything.
            if (static_cast<std::size_t>(count) > m_limits.maxMembers) {
                return Fail(type, offset, "member count " + std::to_string(count) + " exceeds the limit");
            }
            for (std::int32_t i = 0; i < count; ++i) {
                std::string name;
                if (!Lps(name)) {
                    return false;
                }
                meta->names.push_back(std::move(name));
            }
            if (meta->typed && !MemberTypeInfo(*meta, static_cast<std::size_t>(count))) {
                return false;
            }
            // System classes carry no library id. For the others the library must be defined by
            // now, which ClassOf later relies on.
            if (!meta->system) {
                if (!I32(meta->libraryId)) {
                    return false;
                }
                if (m_libraries.find(meta->libraryId) == m_libraries.end()) {
                    return Fail(type, offset,
                                "library id " + std::to_string(meta->libraryId) + " is not defined");
                }
            }
            // The address is taken before the pointer is moved into the map. The ClassMeta itself
            // does not move, so the address stays valid as the map grows.
            object.meta = meta.get();
            if (!m_metas.emplace(id, std::move(meta)).second) {
                return Fail(type, offset, "object id " + std::to_string(id) + " is defined twice");
            }
        }
        const ClassMeta& meta = *object.meta;
        for (std::size_t i = 0; i < meta.names.size(); ++i) {
            Value v;
            if (!CountValue()) {
                return false;
            }
            // Only a member declared as primitive is stored as bare bytes. Every other member, and
            // each member of an untyped class, begins with a record type byte.
            if (meta.typed && meta.binaryTypes[i] == kBtPrimitive) {
                // Reading an embedded object in the previous round changed these two, so they are
                // set back to let an error name this record.
                m_record = type;
                m_recordOffset = offset;
                if (!Primitive(meta.primitiveTypes[i], v)) {
                    return false;
                }
            } else {
                std::size_t nulls = 0;
                if (!ValueRecord(depth, v, nulls)) {
                    return false;
                }
                // A member takes exactly one value, so only the single null record is allowed
                // here, not even a run of length 1.
                if (nulls > 0) {
                    return Fail(type, offset, "a run of nulls stands for a class member");
                }
            }
            object.values.push_back(v);
        }
        m_record = type;
        m_recordOffset = offset;
        return Register(id, std::move(object));
    }

    bool ArrayRecord(std::uint8_t type, std::size_t offset, std::size_t depth, std::int32_t& id) {
        Object object;
        object.kind = Object::Kind::Array;
        object.record = type;
        object.offset = offset;
        std::uint64_t total = 0;
        std::uint8_t elementType = kBtObject;
        std::uint8_t primitive = 0;
        if (type == kBinaryArray) {
            std::uint8_t arrayType = 0;
            std::int32_t rank = 0;
            if (!I32(id) || !U8(arrayType) || !Count(rank, "rank")) {
                return false;
            }
            if (arrayType > kRectangularOffset) {
                return Fail(type, offset, "invalid array type " + std::to_string(arrayType));
            }
            if (rank < 1 || rank > 32) {
                return Fail(type, offset, "invalid rank " + std::to_string(rank));
            }
            // The total is the product of the lengths, 3 and 4 giving 12, and is tested after each
            // factor so that it stops growing early. A length of 0 makes the array empty whatever
            // the later lengths are.
            total = 1;
            for (std::int32_t i = 0; i < rank; ++i) {
                std::int32_t length = 0;
                if (!Count(length, "array length")) {
                    return false;
                }
                total *= static_cast<std::uint64_t>(length);
                if (total > m_limits.maxArrayLength) {
                    return Fail(type, offset,
                                "array of more elements than the limit of " +
                                    std::to_string(m_limits.maxArrayLength));
                }
            }
            if (arrayType >= kSingleOffset) {
                // Lower bounds are read and dropped; the elements end up in one flat list.
                for (std::int32_t i = 0; i < rank; ++i) {
                    std::int32_t lowerBound = 0;
                    if (!I32(lowerBound)) {
                        return false;
                    }
                }
            }
            if (!U8(elementType)) {
                return false;
            }
            if (elementType > kBtPrimitiveArray) {
                return Fail(type, offset, "invalid binary type " + std::to_string(elementType));
            }
            if (!AdditionalInfo(elementType, primitive)) {
                return false;
            }
        } else {
            // The three single-dimension records hold just an id and a length. For objects and
            // strings the element type stays kBtObject, so each element is read as a record.
            std::int32_t length = 0;
            if (!I32(id) || !Count(length, "array length")) {
                return false;
            }
            total = static_cast<std::uint64_t>(length);
            if (total > m_limits.maxArrayLength) {
                return Fail(type, offset,
                            "array of more elements than the limit of " +
                                std::to_string(m_limits.maxArrayLength));
            }
            if (type == kArraySinglePrimitive) {
                elementType = kBtPrimitive;
                if (!AdditionalInfo(kBtPrimitive, primitive)) {
                    return false;
                }
            }
        }
        // Reserve no more than the remaining bytes could hold, whatever the header claims.
        object.values.reserve(static_cast<std::size_t>(std::min<std::uint64_t>(total, m_in.size() - m_pos)));
        // The number of stored elements drives the loop, because one record of nulls can fill
        // several places at once.
        while (object.values.size() < total) {
            if (!CountValue()) {
                return false;
            }
            Value v;
            // Primitive elements follow each other without type bytes; their common type was given
            // in the header.
            if (elementType == kBtPrimitive) {
                m_record = type;
                m_recordOffset = offset;
                if (!Primitive(primitive, v)) {
                    return false;
                }
                object.values.push_back(v);
                continue;
            }
            std::size_t nulls = 0;
            if (!ValueRecord(depth, v, nulls)) {
                return false;
            }
            if (nulls > 0) {
                // Inside the loop at least one place is free, so the subtraction cannot wrap. With
                // 10 places and 8 filled, a run of 3 is refused.
                if (nulls > total - object.values.size()) {
                    return Fail(type, offset,
                                "a run of " + std::to_string(nulls) + " nulls overruns the array");
                }
                // CountValue has already counted one value for this record, so a run of 5 adds 4
                // more. The test before the insert keeps a short record from creating more
                // elements than the limit allows.
                m_totalValues += nulls - 1;
                if (m_totalValues > m_limits.maxTotalValues) {
                    // The limit is already exceeded, so this call fails and serves to record the
                    // error text.
                    return CountValue();
                }
                object.values.insert(object.values.end(), nulls, Value{});
            } else {
                object.values.push_back(v);
            }
        }
        m_record = type;
        m_recordOffset = offset;
        return Register(id, std::move(object));
    }

    // A record standing for one value: an object (inline), a primitive, a reference, null, or a run of
    // nulls (`nulls` > 0, arrays only). Libraries may precede it.
    bool ValueRecord(std::size_t depth, Value& v, std::size_t& nulls) {
        for (;;) {
            const std::size_t offset = m_pos;
            m_record = kSerializedStreamHeader;
            m_recordOffset = offset;
            std::uint8_t type = 0;
            if (!U8(type)) {
                return false;
            }
            m_record = type;
            switch (type) {
            case kBinaryLibrary:
                if (!Library()) {
                    return false;
                }
                // A library record defines a name but supplies no value, so the search for the
                // value goes on with the next record.
                continue;
            case kMemberPrimitiveTyped: {
                std::uint8_t primitive = 0;
                if (!U8(primitive)) {
                    return false;
                }
                // These two are stopped here for the typed record; other invalid numbers are
                // caught by Primitive.
                if (primitive == kPtNull || primitive == kPtString) {
                    return Fail(type, offset, "invalid primitive type " + std::to_string(primitive));
                }
                return Primitive(primitive, v);
            }
            case kMemberReference:
                // The target is not looked up yet, because it may be defined later in the stream.
                v.kind = Value::Kind::Ref;
                return I32(v.ref);
            case kObjectNull:
                // nulls stays 0 for a single null, so the caller stores it like any other value.
                v = Value{};
                return true;
            case kObjectNullMultiple256: {
                std::uint8_t count = 0;
                if (!U8(count)) {
                    return false;
                }
                nulls = count;
                break;
            }
            case kObjectNullMultiple: {
                std::int32_t count = 0;
                if (!Count(count, "null count")) {
                    return false;
                }
                nulls = static_cast<std::size_t>(count);
                break;
            }
            case kClassWithId:
            case kSystemClassWithMembers:
            case kClassWithMembers:
            case kSystemClassWithMembersAndTypes:
            case kClassWithMembersAndTypes:
            case kBinaryObjectString:
            case kBinaryArray:
            case kArraySinglePrimitive:
            case kArraySingleObject:
            case kArraySingleString: {
                std::int32_t id = 0;
                if (!ObjectRecord(type, offset, depth + 1, id)) {
                    return false;
                }
                // An embedded object is stored under its id and leaves a reference behind. Binding
                // therefore sees no difference between an object written in place and one written
                // elsewhere.
                v.kind = Value::Kind::Ref;
                v.ref = id;
                return true;
            }
            default:
                return Fail(type, offset, "not valid as a member value");
            }
            // A run of zero must be refused, because nulls == 0 tells the caller that v holds one
            // ordinary value.
            if (nulls == 0) {
                return Fail(type, offset, "a run of zero nulls");
            }
            return true;
        }
    }

    // ---- binding the object graph to the record classes ----

    bool BindFail(const Object& object, const std::string& what) {
        // Uses the position stored in the object, since by now the current record is the end
        // record of the stream.
        return Fail(object.record, object.offset, what);
    }

    // Returns null after recording an error that points at from, the object holding the bad
    // reference. The pointer stays valid during binding, because nothing is added to m_objects any
    // more.
    const Object* Find(std::int32_t id, const Object& from) {
        const auto it = m_objects.find(id);
        if (it == m_objects.end()) {
            BindFail(from, "reference to undefined object " + std::to_string(id));
            return nullptr;
        }
        return &it->second;
    }

    // The class index of a class object, or an error when it is not one of ours.
    bool ClassOf(const Object& object, std::size_t& index) {
        if (object.kind != Object::Kind::Class) {
            return BindFail(object, "expected a class record");
        }
        const ClassMeta& meta = *object.meta;
        for (std::size_t i = 0; i < kClasses.size(); ++i) {
            if (meta.name == kClasses[i].name) {
                if (meta.system) {
                    return BindFail(object, "class " + meta.name + " is not in library Tumbrax");
                }
                // The id is known to exist: ClassRecord refuses a class that has a library id
                // without a definition, and system classes have just been turned away.
                const std::string& library = m_libraries.at(meta.libraryId);
                // A name such as "Tumbrax, Culture=neutral" is cut to "Tumbrax". Without a comma,
                // find returns npos and substr keeps the whole name.
                if (library.substr(0, library.find(',')) != kLibrarySimpleName) {
                    return BindFail(object, "class " + meta.name + " belongs to library \"" + library + "\"");
                }
                index = i;
                return true;
            }
        }
        return BindFail(object, "unknown class \"" + meta.name + "\"");
    }

    bool BindClass(const Object& object, std::size_t classIndex, const std::vector<FieldRef>& fields) {
        const ClassLayout& layout = kClasses[classIndex];
        const ClassMeta& meta = *object.meta;
        // With equal counts, and every expected member found exactly once below, the stream cannot
        // hold an extra member either.
        if (meta.names.size() != layout.members.size()) {
            return BindFail(object, "class " + meta.name + " has " + std::to_string(meta.names.size()) +
                                        " members, expected " + std::to_string(layout.members.size()));
        }
        for (std::size_t m = 0; m < layout.members.size(); ++m) {
            // The number of names serves as the mark for "not found", being one past the last
            // valid index.
            std::size_t found = meta.names.size();
            for (std::size_t i = 0; i < meta.names.size(); ++i) {
                if (meta.names[i] == layout.members[m].name) {
                    if (found != meta.names.size()) {
                        return BindFail(object, "member " + meta.names[i] + " appears twice");
                    }
                    found = i;
                }
            }
            if (found == meta.names.size()) {
                return BindFail(object, "class " + meta.name + " lacks member " +
                                            std::string(layout.members[m].name));
            }
            // The two indices differ on purpose: found is the place in the stream, m the place in
            // the schema. A stream listing Level before Chapter still fills the right fields.
            if (!BindMember(object, layout.members[m], object.values[found], fields[m])) {
                return false;
            }
        }
        return true;
    }

    bool BindInt(const Object& object, const MemberLayout& member, const Value& v, std::uint8_t expected,
                 std::int64_t& out) {
        // The type has to match exactly; an Int32 is not accepted for an Int64 member, although
        // its value would fit. That is also why the narrowing casts in BindMember lose nothing.
        if (v.kind != Value::Kind::Primitive || v.primitive != expected) {
            const std::string got = v.kind == Value::Kind::Null  ? "null"
                                    : v.kind == Value::Kind::Ref ? "an object reference"
                                                                 : PrimitiveName(v.primitive);
            return BindFail(object, "member " + std::string(member.name) + " is " + got + ", expected " +
                                        PrimitiveName(expected));
        }
        out = v.bits;
        return true;
    }

    bool BindMember(const Object& object, const MemberLayout& member, const Value& v, const FieldRef& field) {
        std::int64_t n = 0;
        switch (member.kind) {
        case MemberKind::Int16:
            if (!BindInt(object, member, v, kPtInt16, n)) {
                return false;
            }
            *field.i16 = static_cast<std::int16_t>(n);
            return true;
        case MemberKind::Int32:
            if (!BindInt(object, member, v, kPtInt32, n)) {
                return false;
            }
            *field.i32 = static_cast<std::int32_t>(n);
            return true;
        case MemberKind::Int64:
            if (!BindInt(object, member, v, kPtInt64, n)) {
                return false;
            }
            *field.i64 = n;
            return true;
        case MemberKind::String: {
            // A null string becomes an empty one, so the difference is gone after reading: writing
            // the object again produces a string record.
            if (v.kind == Value::Kind::Null) {
                field.str->clear();
                return true;
            }
            const Object* target = v.kind == Value::Kind::Ref ? Find(v.ref, object) : nullptr;
            // Find has already recorded its error here. Leaving at once keeps this case apart from
            // a value that exists but is no string.
            if (v.kind == Value::Kind::Ref && target == nullptr) {
                return false;
            }
            if (target == nullptr || target->kind != Object::Kind::String) {
                return BindFail(object, "member " + std::string(member.name) + " is not a string");
            }
            *field.str = target->text;
            return true;
        }
        case MemberKind::FrameArray:
            return BindFrames(object, member, v, *field.frames);
        }
        return false;
    }

    bool BindFrames(const Object& object, const MemberLayout& member, const Value& v,
                    std::optional<std::vector<Tumbrax::AFrameDate>>& out) {
        // A null array resets the optional, which keeps it distinct from an array without
        // elements.
        if (v.kind == Value::Kind::Null) {
            out.reset();
            return true;
        }
        if (v.kind != Value::Kind::Ref) {
            return BindFail(object, "member " + std::string(member.name) + " is not an array");
        }
        const Object* array = Find(v.ref, object);
        if (array == nullptr) {
            return false;
        }
        // Both accepted records can hold object references. For a kBinaryArray the declared
        // element type is not tested here; the loop below checks each element instead.
        if (array->kind != Object::Kind::Array ||
            (array->record != kBinaryArray && array->record != kArraySingleObject)) {
            return BindFail(object, "member " + std::string(member.name) + " is not an array of frames");
        }
        // The frames are gathered in a local list, so out changes only when every element has been
        // bound.
        std::vector<Tumbrax::AFrameDate> frames;
        frames.reserve(array->values.size());
        for (const Value& element : array->values) {
            Tumbrax::AFrameDate frame;
            if (element.kind == Value::Kind::Ref) {
                // Several elements may refer to the same object; each of them gets its own copy of
                // the values.
                const Object* target = Find(element.ref, *array);
                std::size_t index = 0;
                if (target == nullptr || !ClassOf(*target, index)) {
                    return false;
                }
                if (index != kFrameClass) {
                    return BindFail(*target,
                                    "array element is a " + target->meta->name + ", expected a frame");
                }
                if (!BindClass(*target, kFrameClass, Fields(frame))) {
                    return false;
                }
            } else if (element.kind == Value::Kind::Primitive) {
                return BindFail(*array, "array element is a primitive, expected a frame");
            }
            frames.push_back(frame); // a null element reads as a zero frame
        }
        out = std::move(frames);
        return true;
    }

    // Binds into a local value and moves it into root only on success. The pointers made by Fields
    // refer to that local, so they are used up before the move.
    template <typename T>
    bool BindAs(const Object& object, std::size_t index, TumbraxObject& root) {
        T value;
        if (!BindClass(object, index, Fields(value))) {
            return false;
        }
        root = std::move(value);
        return true;
    }

    // Starts from the root id given in the header. Objects that the root does not reach are never
    // bound, so their class names and members go unchecked.
    bool Bind(TumbraxObject& root) {
        const auto it = m_objects.find(m_rootId);
        if (it == m_objects.end()) {
            return Fail(kSerializedStreamHeader, 0,
                        "root object " + std::to_string(m_rootId) + " is not defined");
        }
        std::size_t index = 0;
        if (!ClassOf(it->second, index)) {
            return false;
        }
        // The case numbers are positions in kClasses and have to change together with that table.
        switch (index) {
        case 0:
            return BindAs<Tumbrax::GameShadow>(it->second, index, root);
        case 1:
            return BindAs<Tumbrax::AFrameDate>(it->second, index, root);
        case 2:
            return BindAs<Tumbrax::GameShadowRequest>(it->second, index, root);
        case 3:
            return BindAs<Tumbrax::GameShadowRequestList>(it->second, index, root);
        default:
            return BindAs<Tumbrax::GameUserChapterRankInfo>(it->second, index, root);
        }
    }

    // A view of the caller's bytes, which must stay in place until Read returns.
    std::span<const std::uint8_t> m_in;
    NrbfLimits m_limits;
    std::size_t m_pos = 0;
    // The record being read and its start, used as the place named in errors. Methods that read
    // embedded records set both back afterwards.
    std::uint8_t m_record = kSerializedStreamHeader;
    std::size_t m_recordOffset = 0;
    std::size_t m_totalValues = 0;
    std::string m_error;
    std::int32_t m_rootId = 0;
    std::unordered_map<std::int32_t, std::string> m_libraries;
    // Holds the class descriptions under the id of the object that introduced them; Object::meta
    // points into it.
    std::unordered_map<std::int32_t, std::unique_ptr<ClassMeta>> m_metas;
    std::unordered_map<std::int32_t, Object> m_objects;
};

} // namespace

std::vector<std::uint8_t> WriteNrbf(const TumbraxObject& root) {
    return std::visit(
        [&](const auto& value) {
            // The index of the active alternative doubles as the index into kClasses, so the order
            // of the variant's types and of that table must agree. A fresh writer for each call
            // starts the ids at 3 again.
            StreamWriter writer;
            return writer.Write(value, root.index());
        },
        root);
}

// Returns false with error set when the stream is malformed, exceeds a limit or does not match the
// schema. On success error is not touched, so the result, not the text, tells the outcome.
bool ReadNrbf(std::span<const std::uint8_t> bytes, TumbraxObject& root, std::string& error,
              const NrbfLimits& limits) {
    StreamReader reader(bytes, limits);
    return reader.Read(root, error);
}

} // namespace halvex::protocol
