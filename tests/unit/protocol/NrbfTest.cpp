#include "protocol/Nrbf.h"

#include "unit/protocol/NrbfBytes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace {

using halvex::protocol::NrbfLimits;
using halvex::protocol::ReadNrbf;
using halvex::protocol::ReadNrbfAs;
using halvex::protocol::TumbraxObject;
using halvex::protocol::WriteNrbf;
using halvex::test::NrbfBytes;

Tumbrax::GameShadow SampleShadow() {
    Tumbrax::GameShadow s;
    s.PackageName = "com.halvex.game";
    s.Machine = "m1";
    s.TypeID = 4;
    s.CarID = 3;
    s.Chapter = 1;
    s.Level = 2;
    s.GameScore = 12345;
    s.by = std::vector<Tumbrax::AFrameDate>{{100, -200, 900}, {-32768, 32767, 0}};
    return s;
}

// The stream of SampleShadow(), derived field by field from the format description.
std::vector<std::uint8_t> GoldenShadow() {
    NrbfBytes b;
    // SerializationHeaderRecord
    b.Raw({0x00});                   // RecordTypeEnum 0 = SerializedStreamHeader
    b.Raw({0x01, 0x00, 0x00, 0x00}); // RootId 1: the GameShadow object
    b.Raw({0xFF, 0xFF, 0xFF, 0xFF}); // HeaderId -1
    b.Raw({0x01, 0x00, 0x00, 0x00}); // MajorVersion 1
    b.Raw({0x00, 0x00, 0x00, 0x00}); // MinorVersion 0
    // BinaryLibrary
    b.Raw({0x0C});                   // RecordTypeEnum 12 = BinaryLibrary
    b.Raw({0x02, 0x00, 0x00, 0x00}); // LibraryId 2
    b.Raw({0x3E}).Text("Tumbrax, Version=1.0.0.0, Culture=neutral, PublicKeyToken=null"); // 62 bytes
    // ClassWithMembersAndTypes of the root
    b.Raw({0x05});                              // RecordTypeEnum 5 = ClassWithMembersAndTypes
    b.Raw({0x01, 0x00, 0x00, 0x00});            // ClassInfo.ObjectId 1
    b.Raw({0x12}).Text("Tumbrax.GameShadow");   // ClassInfo.Name, 18 bytes
    b.Raw({0x08, 0x00, 0x00, 0x00});            // ClassInfo.MemberCount 8
    b.Raw({0x0B}).Text("PackageName");          // MemberNames[0], 11 bytes
    b.Raw({0x07}).Text("Machine");              // MemberNames[1]
    b.Raw({0x06}).Text("TypeID");               // MemberNames[2]
    b.Raw({0x05}).Text("CarID");                // MemberNames[3]
    b.Raw({0x07}).Text("Chapter");              // MemberNames[4]
    b.Raw({0x05}).Text("Level");                // MemberNames[5]
    b.Raw({0x09}).Text("GameScore");            // MemberNames[6]
    b.Raw({0x02}).Text("by");                   // MemberNames[7]
    b.Raw({0x01, 0x01});                        // BinaryTypeEnums: String, String
    b.Raw({0x00, 0x00, 0x00, 0x00, 0x00});      // BinaryTypeEnums: Primitive x5
    b.Raw({0x04});                              // BinaryTypeEnum: Class (the frame array)
    b.Raw({0x08, 0x08, 0x08, 0x08});            // AdditionalInfos: PrimitiveTypeEnum Int32 x4
    b.Raw({0x09});                              // AdditionalInfo: PrimitiveTypeEnum Int64
    b.Raw({0x14}).Text("Tumbrax.AFrameDate[]"); // AdditionalInfo: ClassTypeInfo.TypeName, 20 bytes
    b.Raw({0x02, 0x00, 0x00, 0x00});            // ClassTypeInfo.LibraryId 2
    b.Raw({0x02, 0x00, 0x00, 0x00});            // LibraryId 2
    b.Raw({0x06, 0x03, 0x00, 0x00, 0x00});      // PackageName: BinaryObjectString, ObjectId 3
    b.Raw({0x0F}).Text("com.halvex.game");      //   Value, 15 bytes
    b.Raw({0x06, 0x04, 0x00, 0x00, 0x00});      // Machine: BinaryObjectString, ObjectId 4
    b.Raw({0x02}).Text("m1");                   //   Value, 2 bytes
    b.Raw({0x04, 0x00, 0x00, 0x00});            // TypeID 4
    b.Raw({0x03, 0x00, 0x00, 0x00});            // CarID 3
    b.Raw({0x01, 0x00, 0x00, 0x00});            // Chapter 1
    b.Raw({0x02, 0x00, 0x00, 0x00});            // Level 2
    b.Raw({0x39, 0x30, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}); // GameScore 12345 = 0x3039
    b.Raw({0x09, 0x05, 0x00, 0x00, 0x00});                   // by: MemberReference to object 5
    // BinaryArray of the frames
    b.Raw({0x07});                            // RecordTypeEnum 7 = BinaryArray
    b.Raw({0x05, 0x00, 0x00, 0x00});          // ObjectId 5
    b.Raw({0x00});                            // BinaryArrayTypeEnum 0 = Single
    b.Raw({0x01, 0x00, 0x00, 0x00});          // Rank 1
    b.Raw({0x02, 0x00, 0x00, 0x00});          // Lengths[0] 2
    b.Raw({0x04});                            // TypeEnum: Class
    b.Raw({0x12}).Text("Tumbrax.AFrameDate"); // ClassTypeInfo.TypeName
    b.Raw({0x02, 0x00, 0x00, 0x00});          // ClassTypeInfo.LibraryId 2
    b.Raw({0x09, 0x06, 0x00, 0x00, 0x00});    // element 0: MemberReference to object 6
    b.Raw({0x09, 0x07, 0x00, 0x00, 0x00});    // element 1: MemberReference to object 7
    // The first frame with its class record
    b.Raw({0x05});                            // ClassWithMembersAndTypes
    b.Raw({0x06, 0x00, 0x00, 0x00});          // ObjectId 6
    b.Raw({0x12}).Text("Tumbrax.AFrameDate"); // Name
    b.Raw({0x03, 0x00, 0x00, 0x00});          // MemberCount 3
    b.Raw({0x01}).Text("X").Raw({0x01}).Text("Y").Raw({0x01}).Text("R");
    b.Raw({0x00, 0x00, 0x00});       // BinaryTypeEnums: Primitive x3
    b.Raw({0x07, 0x07, 0x07});       // PrimitiveTypeEnum Int16 x3
    b.Raw({0x02, 0x00, 0x00, 0x00}); // LibraryId 2
    b.Raw({0x64, 0x00});             // X 100
    b.Raw({0x38, 0xFF});             // Y -200 = 0xFF38
    b.Raw({0x84, 0x03});             // R 900 = 0x0384
    // The second frame, by class id
    b.Raw({0x01});                   // RecordTypeEnum 1 = ClassWithId
    b.Raw({0x07, 0x00, 0x00, 0x00}); // ObjectId 7
    b.Raw({0x06, 0x00, 0x00, 0x00}); // MetadataId 6
    b.Raw({0x00, 0x80});             // X -32768
    b.Raw({0xFF, 0x7F});             // Y 32767
    b.Raw({0x00, 0x00});             // R 0
    b.Raw({0x0B});                   // MessageEnd
    return b.Bytes();
}

// The standing reply {UserRank 7, GameScore 6543, Chapter 1, Level 3}, derived by hand.
std::vector<std::uint8_t> GoldenRankInfo() {
    NrbfBytes b;
    b.Raw({0x00, 0x01, 0x00, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
           0x00});
    //     header, RootId 1,           HeaderId -1,             Major 1,                Minor 0
    b.Raw({0x0C, 0x02, 0x00, 0x00, 0x00}); // BinaryLibrary, LibraryId 2
    b.Raw({0x3E}).Text("Tumbrax, Version=1.0.0.0, Culture=neutral, PublicKeyToken=null");
    b.Raw({0x05, 0x01, 0x00, 0x00, 0x00});                 // ClassWithMembersAndTypes, ObjectId 1
    b.Raw({0x1F}).Text("Tumbrax.GameUserChapterRankInfo"); // 31 bytes
    b.Raw({0x04, 0x00, 0x00, 0x00});                       // MemberCount 4
    b.Raw({0x08})
        .Text("UserRank")
        .Raw({0x09})
        .Text("GameScore")
        .Raw({0x07})
        .Text("Chapter")
        .Raw({0x05})
        .Text("Level");
    b.Raw({0x00, 0x00, 0x00, 0x00});                         // BinaryTypeEnums: Primitive x4
    b.Raw({0x08, 0x09, 0x08, 0x08});                         // Int32, Int64, Int32, Int32
    b.Raw({0x02, 0x00, 0x00, 0x00});                         // LibraryId 2
    b.Raw({0x07, 0x00, 0x00, 0x00});                         // UserRank 7
    b.Raw({0x8F, 0x19, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}); // GameScore 6543 = 0x198F
    b.Raw({0x01, 0x00, 0x00, 0x00});                         // Chapter 1
    b.Raw({0x03, 0x00, 0x00, 0x00});                         // Level 3
    b.Raw({0x0B});                                           // MessageEnd
    return b.Bytes();
}

TEST(NrbfGolden, WriterProducesTheHandDerivedStreams) {
    EXPECT_EQ(WriteNrbf(SampleShadow()), GoldenShadow());
    EXPECT_EQ(WriteNrbf(Tumbrax::GameUserChapterRankInfo{7, 6543, 1, 3}), GoldenRankInfo());
}

TEST(NrbfGolden, ReaderReadsTheHandDerivedStreams) {
    std::string error;
    Tumbrax::GameShadow shadow;
    ASSERT_TRUE(ReadNrbfAs(GoldenShadow(), shadow, error)) << error;
    EXPECT_EQ(shadow, SampleShadow());
    Tumbrax::GameUserChapterRankInfo info;
    ASSERT_TRUE(ReadNrbfAs(GoldenRankInfo(), info, error)) << error;
    EXPECT_EQ(info, (Tumbrax::GameUserChapterRankInfo{7, 6543, 1, 3}));
}

TEST(NrbfGolden, NullFrameArrayIsObjectNull) {
    Tumbrax::GameShadow s = SampleShadow();
    s.by.reset();
    const std::vector<std::uint8_t> bytes = WriteNrbf(s);
    // Without frames the root record ends with ObjectNull (10) for `by`, followed by MessageEnd.
    ASSERT_GE(bytes.size(), 2u);
    EXPECT_EQ(bytes[bytes.size() - 2], 0x0A);
    EXPECT_EQ(bytes.back(), 0x0B);
    Tumbrax::GameShadow back;
    std::string error;
    ASSERT_TRUE(ReadNrbfAs(bytes, back, error)) << error;
    EXPECT_FALSE(back.by.has_value());
}

// ---- other record forms a conforming writer may use ----------------------------------------------

// GameShadowRequest {PackageName "p", Machine "p" (the same string by reference), Chapter 1, Level 2}
// with untyped ClassWithMembers: every value is a record of its own (MemberPrimitiveTyped for ints).
std::vector<std::uint8_t> UntypedRequest() {
    NrbfBytes b;
    b.Header().Library();
    b.U8(0x03).I32(1).Lps("Tumbrax.GameShadowRequest").I32(4); // ClassWithMembers, id 1, 4 members
    b.Lps("PackageName").Lps("Machine").Lps("Chapter").Lps("Level");
    b.I32(2);                   // LibraryId (no member types in this record kind)
    b.String(3, "p");           // PackageName: BinaryObjectString id 3
    b.Ref(3);                   // Machine: MemberReference to the same string
    b.U8(0x08).U8(0x08).I32(1); // Chapter: MemberPrimitiveTyped, Int32, 1
    b.U8(0x08).U8(0x08).I32(2); // Level: MemberPrimitiveTyped, Int32, 2
    b.End();
    return b.Bytes();
}

// GameShadowRequestList whose frames are an ArraySingleObject holding the frame records inline, the
// second by ClassWithId, then a run of nulls in both null-run forms and a single ObjectNull.
std::vector<std::uint8_t> InlineFramesList() {
    NrbfBytes b;
    b.Header().Library();
    b.U8(0x05).I32(1).Lps("Tumbrax.GameShadowRequestList").I32(5);
    b.Lps("Rank").Lps("Chapter").Lps("Level").Lps("CarID").Lps("by");
    b.Raw({0x00, 0x00, 0x00, 0x00, 0x02});             // Primitive x4, Object (any reference type)
    b.Raw({0x08, 0x08, 0x08, 0x08}).I32(2);            // Int32 x4; LibraryId 2
    b.I32(3).I32(1).I32(4).I32(2);                     // Rank 3, Chapter 1, Level 4, CarID 2
    b.Ref(9);                                          // by: the array, defined after this record
    b.U8(0x10).I32(9).I32(7);                          // ArraySingleObject, ObjectId 9, Length 7
    b.FrameClass(10).I16(1).I16(2).I16(3);             //   [0] inline class record, id 10: (1, 2, 3)
    b.U8(0x01).I32(11).I32(10).I16(-4).I16(5).I16(-6); // [1] ClassWithId 11 of 10: (-4, 5, -6)
    b.U8(0x0D).U8(2);                                  //   [2], [3] ObjectNullMultiple256, count 2
    b.U8(0x0E).I32(1);                                 //   [4] ObjectNullMultiple, count 1
    b.Null();                                          //   [5] ObjectNull
    b.Ref(12);                                         //   [6] forward reference to object 12
    b.U8(0x01).I32(12).I32(10).I16(7).I16(8).I16(9);   // object 12, after the array
    b.End();
    return b.Bytes();
}

// A GameShadow whose members come in another order, whose strings are null, whose library record
// stands in a value position just before the frame class and whose root follows its array.
std::vector<std::uint8_t> ReorderedShadow() {
    NrbfBytes b;
    b.Header(1).Library(2);
    // The array first (object 5), its frame class in library 3 declared inline.
    b.U8(0x07).I32(5).U8(0x00).I32(1).I32(1).U8(0x04).Lps("Tumbrax.AFrameDate").I32(3);
    b.Library(3);                               // BinaryLibrary before the class record it serves
    b.FrameClass(6, 3).I16(11).I16(12).I16(13); // element 0 inline
    b.U8(0x05).I32(1).Lps("Tumbrax.GameShadow").I32(8);
    b.Lps("by")
        .Lps("GameScore")
        .Lps("Level")
        .Lps("Chapter")
        .Lps("CarID")
        .Lps("TypeID")
        .Lps("Machine")
        .Lps("PackageName");
    b.Raw({0x04, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01, 0x01});
    b.Lps("Tumbrax.AFrameDate[]").I32(2).Raw({0x09, 0x08, 0x08, 0x08, 0x08}).I32(2);
    b.Ref(5).I64(std::numeric_limits<std::int64_t>::max()).I32(9).I32(8).I32(7).I32(4);
    b.Null().Null(); // Machine, PackageName
    b.End();
    return b.Bytes();
}

TEST(NrbfForms, ConformingAlternativesReadAsTheSameObjects) {
    std::string error;
    Tumbrax::GameShadowRequest request;
    ASSERT_TRUE(ReadNrbfAs(UntypedRequest(), request, error)) << error;
    EXPECT_EQ(request, (Tumbrax::GameShadowRequest{"p", "p", 1, 2}));

    Tumbrax::GameShadowRequestList list;
    ASSERT_TRUE(ReadNrbfAs(InlineFramesList(), list, error)) << error;
    EXPECT_EQ(list.Rank, 3);
    EXPECT_EQ(list.Level, 4);
    ASSERT_TRUE(list.by.has_value());
    // Null elements read as zero frames, keeping the positions of the others.
    const std::vector<Tumbrax::AFrameDate> frames = {{1, 2, 3}, {-4, 5, -6}, {}, {}, {}, {}, {7, 8, 9}};
    EXPECT_EQ(*list.by, frames);

    Tumbrax::GameShadow shadow;
    ASSERT_TRUE(ReadNrbfAs(ReorderedShadow(), shadow, error)) << error;
    EXPECT_EQ(shadow.PackageName, "");
    EXPECT_EQ(shadow.Machine, "");
    EXPECT_EQ(shadow.TypeID, 4);
    EXPECT_EQ(shadow.CarID, 7);
    EXPECT_EQ(shadow.Chapter, 8);
    EXPECT_EQ(shadow.Level, 9);
    EXPECT_EQ(shadow.GameScore, std::numeric_limits<std::int64_t>::max());
    ASSERT_TRUE(shadow.by.has_value());
    EXPECT_EQ(*shadow.by, (std::vector<Tumbrax::AFrameDate>{{11, 12, 13}}));
}

TEST(NrbfForms, RootOfAnotherClassIsRefusedByTheTypedReader) {
    std::string error;
    Tumbrax::GameShadow shadow;
    EXPECT_FALSE(ReadNrbfAs(GoldenRankInfo(), shadow, error));
    EXPECT_NE(error.find("not of the expected class"), std::string::npos) << error;
}

// ---- round trips ------------------------------------------------------------------------------------

TEST(NrbfRoundTrip, BoundaryValuesSurvive) {
    const std::string longText(300, 'x'); // a length prefix of two bytes (300 = 0xAC 0x02)
    std::vector<Tumbrax::AFrameDate> many(1000);
    for (std::size_t i = 0; i < many.size(); ++i) {
        many[i] = {static_cast<std::int16_t>(i), static_cast<std::int16_t>(-static_cast<int>(i)), 3600};
    }
    const std::vector<TumbraxObject> cases = {
        Tumbrax::GameShadow{}, // empty strings, zeros, null frames
        Tumbrax::GameShadow{"", "", 0, 0, 0, 0, 0, std::vector<Tumbrax::AFrameDate>{}}, // empty array
        Tumbrax::GameShadow{"包名", "Ünïcødé 🚗", INT32_MIN, INT32_MAX, -1, 1,
                            std::numeric_limits<std::int64_t>::min(), many},
        Tumbrax::GameShadow{longText, longText, 4, 1, 1, 1, std::numeric_limits<std::int64_t>::max(),
                            std::vector<Tumbrax::AFrameDate>{{INT16_MIN, INT16_MAX, -1}}},
        Tumbrax::AFrameDate{INT16_MIN, 0, INT16_MAX},
        Tumbrax::GameShadowRequest{"com.halvex.game", "0123456789abcdef0123456789abcdef", 1, 1},
        Tumbrax::GameShadowRequest{},
        Tumbrax::GameShadowRequestList{INT32_MAX, 1, 2, 3, std::nullopt},
        Tumbrax::GameShadowRequestList{1, 1, 1, 0, many},
        Tumbrax::GameUserChapterRankInfo{999, std::numeric_limits<std::int64_t>::min(), INT32_MIN, INT32_MAX},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const std::vector<std::uint8_t> bytes = WriteNrbf(cases[i]);
        TumbraxObject back;
        std::string error;
        ASSERT_TRUE(ReadNrbf(bytes, back, error)) << "case " << i << ": " << error;
        EXPECT_EQ(back, cases[i]) << "case " << i;
    }
}

// ---- corrupt and truncated input --------------------------------------------------------------------

struct CorruptCase {
    const char* name;
    std::vector<std::uint8_t> bytes;
    const char* message; // a part of the expected error
};

std::vector<std::uint8_t> Replace(std::vector<std::uint8_t> bytes, std::size_t at,
                                  std::vector<std::uint8_t> with) {
    for (std::size_t i = 0; i < with.size(); ++i) {
        bytes.at(at + i) = with[i];
    }
    return bytes;
}

std::vector<CorruptCase> CorruptCases() {
    const std::vector<std::uint8_t> golden = GoldenShadow();
    const std::size_t rootRecord = 17 + 5 + 63; // header, library id, library name
    std::vector<CorruptCase> cases;
    cases.push_back({"empty", {}, "truncated"});
    cases.push_back(
        {"no header", Replace(golden, 0, {0x0C}), "does not start with a SerializationHeaderRecord"});
    cases.push_back({"version 2.0", Replace(golden, 9, {0x02}), "unsupported version"});
    {
        std::vector<std::uint8_t> b = golden;
        b.pop_back();
        cases.push_back({"no end record", b, "without a MessageEnd"});
    }
    {
        std::vector<std::uint8_t> b = golden;
        b.push_back(0x00);
        cases.push_back({"bytes after the end", b, "follow the end record"});
    }
    cases.push_back(
        {"unknown record type", NrbfBytes().Header().U8(0x20).End().Bytes(), "unknown record at offset 17"});
    cases.push_back(
        {"method call", NrbfBytes().Header().U8(0x15).End().Bytes(), "BinaryMethodCall at offset 17"});
    cases.push_back({"member reference at top level", NrbfBytes().Header().Ref(1).End().Bytes(),
                     "MemberReference at offset 17: not valid at the top level"});
    cases.push_back({"root never defined", NrbfBytes().Header(5).Library().End().Bytes(), "root object 5"});
    cases.push_back(
        {"root is a string", NrbfBytes().Header(1).String(1, "x").End().Bytes(), "expected a class"});
    {
        // Class name "Tumbrax.GameShadox" instead of "...Shadow".
        std::vector<std::uint8_t> b = golden;
        b.at(rootRecord + 1 + 4 + 1 + 17) = 'x';
        cases.push_back({"unknown class", b, "unknown class \"Tumbrax.GameShadox\""});
    }
    cases.push_back({"foreign library",
                     NrbfBytes()
                         .Header()
                         .Library(2, "Other, Version=1.0.0.0")
                         .FrameClass(1)
                         .I16(0)
                         .I16(0)
                         .I16(0)
                         .End()
                         .Bytes(),
                     "belongs to library \"Other"});
    cases.push_back({"undefined library",
                     NrbfBytes().Header().FrameClass(1, 9).I16(0).I16(0).I16(0).End().Bytes(),
                     "library id 9"});
    {
        // GameScore declared Int32 (8) instead of Int64 (9): the value is then 4 bytes short.
        NrbfBytes b;
        b.Header().Library().U8(0x05).I32(1).Lps("Tumbrax.GameUserChapterRankInfo").I32(4);
        b.Lps("UserRank")
            .Lps("GameScore")
            .Lps("Chapter")
            .Lps("Level")
            .Raw({0, 0, 0, 0})
            .Raw({8, 8, 8, 8})
            .I32(2);
        b.I32(1).I32(2).I32(3).I32(4).End();
        cases.push_back({"wrong primitive type", b.Bytes(), "member GameScore is Int32, expected Int64"});
    }
    {
        NrbfBytes b;
        b.Header().Library().U8(0x05).I32(1).Lps("Tumbrax.AFrameDate").I32(2).Lps("X").Lps("Y");
        b.Raw({0, 0}).Raw({7, 7}).I32(2).I16(1).I16(2).End();
        cases.push_back({"missing member", b.Bytes(), "has 2 members, expected 3"});
    }
    {
        NrbfBytes b;
        b.Header().Library().U8(0x05).I32(1).Lps("Tumbrax.AFrameDate").I32(3).Lps("X").Lps("Y").Lps("Q");
        b.Raw({0, 0, 0}).Raw({7, 7, 7}).I32(2).I16(1).I16(2).I16(3).End();
        cases.push_back({"unknown member", b.Bytes(), "lacks member R"});
    }
    cases.push_back({"duplicate object id", NrbfBytes().Header().String(1, "a").String(1, "b").End().Bytes(),
                     "object id 1 is defined twice"});
    cases.push_back({"object id 0", NrbfBytes().Header().String(0, "a").End().Bytes(), "object id 0"});
    {
        std::vector<std::uint8_t> b = golden;
        // The `by` member: MemberReference (9) to object 5, right before the BinaryArray (7).
        const std::vector<std::uint8_t> by = {0x09, 0x05, 0x00, 0x00, 0x00, 0x07};
        const auto at = std::search(b.begin(), b.end(), by.begin(), by.end());
        if (at != b.end()) {
            *(at + 1) = 99;
        }
        cases.push_back({"dangling reference", b, "reference to undefined object 99"});
    }
    cases.push_back({"class id of nothing", NrbfBytes().Header().U8(0x01).I32(1).I32(42).End().Bytes(),
                     "metadata id 42 names no earlier class record"});
    cases.push_back({"negative array length", NrbfBytes().Header().U8(0x10).I32(1).I32(-1).End().Bytes(),
                     "negative array length"});
    cases.push_back({"array over the limit", NrbfBytes().Header().U8(0x10).I32(1).I32(1 << 30).End().Bytes(),
                     "more elements than the limit"});
    cases.push_back({"null run overruns the array",
                     NrbfBytes().Header().U8(0x10).I32(1).I32(2).U8(0x0D).U8(3).End().Bytes(),
                     "overruns the array"});
    cases.push_back({"null run as a member",
                     NrbfBytes()
                         .Header()
                         .Library()
                         .U8(0x03)
                         .I32(1)
                         .Lps("Tumbrax.AFrameDate")
                         .I32(1)
                         .Lps("X")
                         .I32(2)
                         .U8(0x0D)
                         .U8(1)
                         .End()
                         .Bytes(),
                     "a run of nulls stands for a class member"});
    cases.push_back({"string length over 31 bits",
                     NrbfBytes().Header().U8(0x06).I32(1).Raw({0xFF, 0xFF, 0xFF, 0xFF, 0x7F}).End().Bytes(),
                     "does not fit 31 bits"});
    cases.push_back({"string longer than the input",
                     NrbfBytes().Header().U8(0x06).I32(1).Raw({0xFF, 0xFF, 0xFF, 0x07}).Bytes(),
                     "truncated"});
    cases.push_back({"invalid UTF-8",
                     NrbfBytes().Header().U8(0x06).I32(1).Raw({0x02, 0xC3, 0x28}).End().Bytes(),
                     "not valid UTF-8"});
    cases.push_back({"invalid primitive type",
                     NrbfBytes().Header().U8(0x0F).I32(1).I32(1).U8(0x04).End().Bytes(),
                     "invalid primitive type 4"});
    {
        // Arrays nested inline in arrays, deeper than the limit.
        NrbfBytes b;
        b.Header();
        for (int i = 0; i < 100; ++i) {
            b.U8(0x10).I32(i + 1).I32(1);
        }
        b.Null().End();
        cases.push_back({"nesting too deep", b.Bytes(), "nested deeper than 64"});
    }
    {
        NrbfBytes b;
        b.Header().Library().U8(0x05).I32(1).Lps("Tumbrax.GameShadowRequestList").I32(5);
        b.Lps("Rank")
            .Lps("Chapter")
            .Lps("Level")
            .Lps("CarID")
            .Lps("by")
            .Raw({0, 0, 0, 0, 2})
            .Raw({8, 8, 8, 8})
            .I32(2);
        b.I32(0).I32(0).I32(0).I32(0).Ref(2).U8(0x0F).I32(2).I32(1).U8(0x08).I32(5).End();
        cases.push_back({"frames as a primitive array", b.Bytes(), "not an array of frames"});
    }
    return cases;
}

TEST(NrbfCorrupt, EveryCaseFailsWithItsReason) {
    for (const CorruptCase& c : CorruptCases()) {
        TumbraxObject out;
        std::string error;
        EXPECT_FALSE(ReadNrbf(c.bytes, out, error)) << c.name;
        EXPECT_NE(error.find(c.message), std::string::npos) << c.name << ": " << error;
        EXPECT_EQ(error.rfind("NRBF: ", 0), 0u) << c.name << ": " << error;
    }
}

TEST(NrbfCorrupt, EveryTruncationFailsCleanly) {
    for (const std::vector<std::uint8_t>& stream : {GoldenShadow(), GoldenRankInfo(), InlineFramesList()}) {
        for (std::size_t n = 0; n < stream.size(); ++n) {
            TumbraxObject out;
            std::string error;
            const std::vector<std::uint8_t> prefix(stream.begin(),
                                                   stream.begin() + static_cast<std::ptrdiff_t>(n));
            EXPECT_FALSE(ReadNrbf(prefix, out, error)) << "prefix of " << n;
            EXPECT_FALSE(error.empty());
        }
    }
}

TEST(NrbfCorrupt, LimitsBoundTheWork) {
    NrbfLimits tight;
    tight.maxBytes = 64;
    TumbraxObject out;
    std::string error;
    EXPECT_FALSE(ReadNrbf(GoldenShadow(), out, error, tight));
    EXPECT_NE(error.find("exceeds the limit"), std::string::npos) << error;

    // Many arrays of many nulls: few bytes each, so only the value budget stops them.
    NrbfBytes b;
    b.Header();
    for (int i = 0; i < 64; ++i) {
        b.U8(0x10).I32(i + 1).I32(1 << 20).U8(0x0E).I32(1 << 20);
    }
    b.End();
    error.clear();
    EXPECT_FALSE(ReadNrbf(b.Bytes(), out, error));
    EXPECT_NE(error.find("more values than the limit"), std::string::npos) << error;
}

// A deterministic stand-in for the fuzz target: thousands of mutations of the valid streams must
// never crash, and whatever still reads must write back to a stream that reads the same.
TEST(NrbfFuzzSmoke, MutatedStreamsNeverCrash) {
    std::mt19937 rng(20009);
    const std::vector<std::vector<std::uint8_t>> seeds = {GoldenShadow(), GoldenRankInfo(), UntypedRequest(),
                                                          InlineFramesList(), ReorderedShadow()};
    int accepted = 0;
    for (int round = 0; round < 20000; ++round) {
        std::vector<std::uint8_t> bytes = seeds[static_cast<std::size_t>(round) % seeds.size()];
        const int edits = 1 + static_cast<int>(rng() % 4);
        for (int e = 0; e < edits && !bytes.empty(); ++e) {
            const std::size_t at = rng() % bytes.size();
            switch (rng() % 4) {
            case 0:
                bytes[at] = static_cast<std::uint8_t>(rng());
                break;
            case 1:
                bytes[at] ^= static_cast<std::uint8_t>(1u << (rng() % 8));
                break;
            case 2:
                bytes.erase(bytes.begin() + static_cast<std::ptrdiff_t>(at));
                break;
            default:
                bytes.insert(bytes.begin() + static_cast<std::ptrdiff_t>(at),
                             static_cast<std::uint8_t>(rng()));
            }
        }
        TumbraxObject out;
        std::string error;
        if (ReadNrbf(bytes, out, error)) {
            ++accepted;
            TumbraxObject again;
            ASSERT_TRUE(ReadNrbf(WriteNrbf(out), again, error)) << error;
            EXPECT_EQ(again, out);
        } else {
            EXPECT_EQ(error.rfind("NRBF: ", 0), 0u) << error;
        }
    }
    // Value bytes change without breaking the structure, so some mutants must still read.
    EXPECT_GT(accepted, 0);
}

} // namespace
