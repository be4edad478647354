#include "runtime/Base64.h"

#include <gtest/gtest.h>

namespace vx {
namespace {

TBytes Bytes(std::string_view text) {
    return TBytes(text.begin(), text.end());
}

// Every byte value, in an order that is not the alphabet's.
TBytes Pattern(size_t size) {
    TBytes bytes(size);
    for (size_t i = 0; i < size; ++i)
        bytes[i] = uint8_t(i * 167 + 13);
    return bytes;
}

TEST(Base64, EncodesTheRfc4648Vectors) {
    const std::pair<const char*, const char*> cases[] = {
        {"", ""},
        {"f", "Zg=="},
        {"fo", "Zm8="},
        {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="},
        {"fooba", "Zm9vYmE="},
        {"foobar", "Zm9vYmFy"},
        {"\xFF\xFE\xFD", "//79"},
    };
    for (const auto& [plain, encoded] : cases) {
        EXPECT_EQ(EncodeBase64(Bytes(plain)), encoded) << plain;
        EXPECT_EQ(DecodeBase64(encoded), Bytes(plain)) << encoded;
    }
}

TEST(Base64, BreaksLinesAt76WithCrLfAndNoneAfterTheLast) {
    // 57 bytes fill one line exactly.
    EXPECT_EQ(EncodeBase64(Pattern(57)).size(), 76u);
    EXPECT_EQ(EncodeBase64(Pattern(57)).find('\r'), std::string::npos);
    const std::string two = EncodeBase64(Pattern(58));
    ASSERT_EQ(two.size(), 76u + 2 + 4);
    EXPECT_EQ(two.substr(76, 2), "\r\n");
    EXPECT_EQ(two.substr(80), "==");
    const std::string many = EncodeBase64(Pattern(1000));
    size_t start = 0;
    for (size_t end; (end = many.find("\r\n", start)) != std::string::npos; start = end + 2)
        EXPECT_EQ(end - start, 76u);
    EXPECT_LE(many.size() - start, 76u);
    EXPECT_EQ(EncodeBase64(Pattern(1000), 0).find('\r'), std::string::npos);
}

TEST(Base64, RoundTripsEverySizeAndByte) {
    for (size_t size = 0; size < 300; ++size) {
        const TBytes bytes = Pattern(size);
        EXPECT_EQ(DecodeBase64(EncodeBase64(bytes)), bytes) << size;
        EXPECT_EQ(DecodeBase64(EncodeBase64(bytes, 4)), bytes) << size;
    }
}

TEST(Base64, DecodingTakesLineBreaksAnywhereAndPaddingLeftOut) {
    const std::pair<const char*, const char*> cases[] = {
        {"Zm9v\r\nYmFy", "foobar"},
        {"Zm\n9vYmFy\n", "foobar"},
        {"\r\nZg==\r\n", "f"},
        {"Zg", "f"},
        {"Zm8", "fo"},
        {"Zg=\r\n=", "f"},
        {"", ""},
        {"\r\n", ""},
    };
    for (const auto& [encoded, plain] : cases)
        EXPECT_EQ(DecodeBase64(encoded), Bytes(plain)) << encoded;
}

TEST(Base64, DecodingRefusesWhatIsNotBase64) {
    const std::string_view cases[] = {
        "Zm9v YmFy",    // a space is not a line break
        "Zm9v\tYmFy",   // nor is a tab
        "Zm9v-_",       // the URL alphabet
        "Zg==Zg==",     // a digit after padding
        "Zm9=v",        // padding in the middle
        "Zg===",        // three padding characters
        "Zm9vY",        // a digit short of a byte
        "Zg=",          // padding that stops short of a group
        "Z===",         // a lone digit, padded
        "Zm9v\xC3\xA9", // not ASCII
        std::string_view("Zm\0v", 4),
        "%5A%67", // escapes are a URL's business
        "<svg/>",
    };
    for (const std::string_view encoded : cases)
        EXPECT_FALSE(DecodeBase64(encoded)) << encoded;
}

TEST(Base64, DecodingAllocatesNoMoreThanThreeQuartersOfTheText) {
    for (const size_t size : {1u, 2u, 3u, 57u, 58u, 4096u}) {
        const std::string text = EncodeBase64(Pattern(size));
        const auto bytes = DecodeBase64(text);
        ASSERT_TRUE(bytes);
        EXPECT_LE(bytes->capacity(), text.size() * 3 / 4) << size;
    }
    // A limit refuses before anything is made; the exact size passes.
    const std::string text = EncodeBase64(Pattern(100));
    EXPECT_FALSE(DecodeBase64(text, 99));
    EXPECT_EQ(DecodeBase64(text, 100), Pattern(100));
    EXPECT_FALSE(DecodeBase64("Zm8", 1));
}

TEST(Base64, DigitWriterAndReaderCarryAnyWidth) {
    std::string digits;
    TBase64DigitWriter<std::string> writer(digits);
    writer.Put(0x65E5, 16);
    writer.Put(0x672C, 16);
    writer.Flush();
    EXPECT_EQ(digits, "ZeVnLA");
    TBase64DigitReader reader;
    uint32_t unit = 0;
    std::vector<uint32_t> units;
    for (const char c : digits) {
        reader.Put(Base64Value(uint8_t(c)));
        if (reader.Take(16, unit)) units.push_back(unit);
    }
    EXPECT_EQ(units, (std::vector<uint32_t>{0x65E5, 0x672C}));
    EXPECT_EQ(Base64Value('A'), 0);
    EXPECT_EQ(Base64Value('/'), 63);
    EXPECT_EQ(Base64Value('='), -1);
}

} // namespace
} // namespace vx
