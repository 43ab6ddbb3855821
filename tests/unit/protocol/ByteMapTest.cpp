/*
 * Checks the in-place byte substitution in both directions and the numbering of message keys, on
 * the tables directly and through MapSend and MapRecv.
 */
#include "protocol/ByteMap.h"

#include "protocol/MessageId.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace halvex::protocol;

TEST(ByteMap, TablesAreInversePermutations) {
    // The counter is an int because a std::uint8_t would wrap from 255 to 0 and never end the
    // loop.
    for (int b = 0; b < 256; ++b) {
        EXPECT_EQ(g_RecvByteMap[g_SendByteMap[b]], b);
        EXPECT_EQ(g_SendByteMap[g_RecvByteMap[b]], b);
    }
}

TEST(ByteMap, MappingHidesTheTextAndComesBack) {
    std::string body = R"({"KindID":4,"Machine":"abc","rankType":1})";
    const std::string original = body;
    MapSend(std::span<char>(body));
    EXPECT_EQ(body.size(), original.size());
    // One byte replaces one byte, so the size stays while readable names disappear.
    EXPECT_EQ(body.find("Machine"), std::string::npos);
    MapRecv(std::span<char>(body));
    EXPECT_EQ(body, original);

    // The fixed values: a change here would break every installed game.
    std::vector<std::uint8_t> bytes = {0x00, 0x7B, 0xFF};
    MapSend(bytes);
    EXPECT_EQ(bytes, (std::vector<std::uint8_t>{0xF5, 0x81, 0x29}));
}

TEST(MessageIds, KeysAreMainTimesTenThousandPlusSub) {
    // 2 * 10000 + 5 = 20005.
    EXPECT_EQ(MessageKey(MessageID::MainID_Game, MessageID::SubID_RankSend), 20005u);
    EXPECT_EQ(MessageKey(MessageID::MainID_Game, MessageID::SubID_LevelRank), 20011u);
    EXPECT_TRUE(IsBinaryMessage(20009));
    EXPECT_TRUE(IsBinaryMessage(20010));
    EXPECT_FALSE(IsBinaryMessage(20006));
}

} // namespace
