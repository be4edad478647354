/*
 * Checks the string stream. Building it from text stores that text encoded without a preamble,
 * with the position at 0 and UTF-8 used when no encoding is given. WriteString writes encoded text
 * at the current position, over existing bytes or past the end, and DataString decodes the whole
 * content back.
 */
#include "runtime/StringStream.h"

#include <gtest/gtest.h>

namespace vx {
namespace {

TEST(StringStream, HoldsEncodedBytesWithoutPreamble) {
    TStringStream stream("h\u00E9", TEncoding::Unicode());
    // The bytes are two-byte little-endian units with no mark in front.
    EXPECT_EQ(stream.ToBytes(), (TBytes{'h', 0x00, 0xE9, 0x00}));
    EXPECT_EQ(stream.Position(), 0);
    EXPECT_EQ(&stream.Encoding(), &TEncoding::Unicode());
    EXPECT_EQ(stream.DataString(), "h\u00E9");
}

TEST(StringStream, WriteStringWritesAtThePosition) {
    TStringStream stream("abcdef");
    EXPECT_EQ(&stream.Encoding(), &TEncoding::UTF8());
    stream.SetPosition(2);
    // The two-byte UTF-8 character overwrites the two bytes "cd", so the length stays the same.
    stream.WriteString("\u00FC");
    EXPECT_EQ(stream.DataString(), "ab\u00FCef");
    // Seeking 0 from the end moves past the last byte, so the next write appends.
    stream.Seek(0, TSeekOrigin::soEnd);
    stream.WriteString("!");
    EXPECT_EQ(stream.DataString(), "ab\u00FCef!");

    TStringStream empty;
    EXPECT_EQ(empty.DataString(), "");
}

} // namespace
} // namespace vx
