#pragma once
// What the zip container tests share: the zip unit, paths and temporary folders, a fixture that registers
// the methods, raw little-endian access to archive bytes, the external zip tools (run by RunTool),
// and the check that a corrupt entry is refused by every reading route.

#include "archive/System.Zip2.h"
#include "runtime/Paths.h"
#include "tests/support/RunTool.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace vx::test {

class ZipTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { InitializeSystemZip2(); }
};

inline TBytes ToBytes(std::string_view text) {
    return TBytes(text.begin(), text.end());
}
inline std::string ToText(const TBytes& bytes) {
    return std::string(bytes.begin(), bytes.end());
}

inline uint16_t Get16(const TBytes& b, size_t at) {
    return static_cast<uint16_t>(b.at(at) | b.at(at + 1) << 8);
}
inline uint32_t Get32(const TBytes& b, size_t at) {
    return Get16(b, at) | static_cast<uint32_t>(Get16(b, at + 2)) << 16;
}
inline uint64_t Get64(const TBytes& b, size_t at) {
    return Get32(b, at) | static_cast<uint64_t>(Get32(b, at + 4)) << 32;
}
inline void Set16(TBytes& b, size_t at, uint16_t v) {
    b.at(at) = static_cast<uint8_t>(v);
    b.at(at + 1) = static_cast<uint8_t>(v >> 8);
}
inline void Set32(TBytes& b, size_t at, uint32_t v) {
    Set16(b, at, static_cast<uint16_t>(v));
    Set16(b, at + 2, static_cast<uint16_t>(v >> 16));
}
inline void Set64(TBytes& b, size_t at, uint64_t v) {
    Set32(b, at, static_cast<uint32_t>(v));
    Set32(b, at + 4, static_cast<uint32_t>(v >> 32));
}

// Offset of the first occurrence of a 32-bit signature at or after `from`; npos when none.
inline size_t FindSignature(const TBytes& b, uint32_t signature, size_t from = 0) {
    for (size_t i = from; i + 4 <= b.size(); ++i)
        if (Get32(b, i) == signature) return i;
    return std::string::npos;
}

// Builds an archive in memory with the given adds and answers its bytes.
template <typename Adds> TBytes BuildArchive(Adds&& adds) {
    TMemoryStream stream;
    TZipFile zip;
    zip.Open(stream, zmWrite);
    adds(zip);
    zip.Close();
    return stream.ToBytes();
}

inline const std::string kPython = "/usr/bin/python3";

// The message of the exception that the action raises, "no exception" when it raises none.
inline std::string MessageOf(const std::function<void()>& action) {
    try {
        action();
    } catch (const Exception& e) {
        return e.Message();
    }
    return "no exception";
}

// Every checked reading route must refuse entry 0, "victim.txt", for the reason; Extract must leave no
// file behind, and entry 1 must still read as "after".
inline void ExpectRefusedEverywhere(const TBytes& bytes, const std::string& reason) {
    TBytesStream archive(bytes);
    TZipFile zip;
    zip.Open(archive, zmRead);
    TempDir dir;
    const std::string message = MessageOf([&] { zip.Extract(0, dir.Path(), true); });
    EXPECT_NE(message.find("\"victim.txt\""), std::string::npos) << message;
    EXPECT_NE(message.find(reason), std::string::npos) << message;
    EXPECT_FALSE(PathExists(dir / "victim.txt"));
    TBytes read;
    EXPECT_NE(MessageOf([&] { zip.Read(0, read); }).find(reason), std::string::npos);
    TMemoryStream sink;
    EXPECT_NE(MessageOf([&] { zip.ExtractStream(0, sink); }).find(reason), std::string::npos);
    std::unique_ptr<TStream> stream;
    TZipHeader local;
    zip.Read(0, stream, local);
    TBytes buffer(static_cast<size_t>(stream->Size()) + 1);
    EXPECT_NE(MessageOf([&] {
                  while (stream->Read(buffer.data(), 4096) > 0) {
                  }
              }).find(reason),
              std::string::npos);
    // The archive's other entry is unharmed.
    zip.Read(1, read);
    EXPECT_EQ(ToText(read), "after");
}

} // namespace vx::test

// The zip tests live in namespace vx and call these by their plain names.
namespace vx {
using test::ExpectRefusedEverywhere;
using test::FindSignature;
using test::Get16;
using test::Get32;
using test::Get64;
using test::MessageOf;
using test::Set16;
using test::Set32;
using test::Set64;
using test::ToBytes;
using test::ToText;
} // namespace vx
