/*
 * Tests the manifest that lists the profiles in an archive, with its format version, creation
 * moment and source platform. Manifests are built through AddEntry and the setters, and the ToJSON
 * text is compared exactly. They are also sent through SaveToStream and LoadFromStream, and
 * LoadFromJSON is fed reordered, malformed, very deep or mistyped text. The fixture pins the time
 * zone for every test, so local times shift to UTC by a known offset. Element and WithProfiles
 * build input text, and EntriesOf flattens the entries that were read into comparable values.
 */
#include "archive/VX.ProfileManifest.h"
#include "archive/VX.ProfileTransferUtils.h"
#include "runtime/DateTime.h"
#include "runtime/Streams.h"
#include "runtime/Utf.h"
#include "tests/support/ScopedTimeZone.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <ctime>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace vx {
namespace {

using test::kBerlin;
using test::ScopedTimeZone;

// Converting to whole Unix milliseconds lets dates be compared as integers at the precision the
// document stores, not as fractional day counts.
int64_t Ms(TDateTime value) {
    return DateTimeToUnixMilliseconds(value);
}

// Keeps only the four values an entry stores. The written vsVersionPretty is left out because the
// reader ignores it. The defaulted == lets gtest compare whole vectors of entries.
struct EntryValues {
    std::string ProfileName;
    int32_t VSVersionIndex;
    bool HasResources;
    int64_t DataSizeBytes;
    bool operator==(const EntryValues&) const = default;
};

// Lets gtest print a mismatched entry in its failure message.
std::ostream& operator<<(std::ostream& out, const EntryValues& e) {
    return out << "{" << e.ProfileName << ", " << e.VSVersionIndex << ", " << e.HasResources << ", "
               << e.DataSizeBytes << "}";
}

std::vector<EntryValues> EntriesOf(const TvxProfileManifest& manifest) {
    std::vector<EntryValues> result;
    for (const auto& entry : manifest.Profiles())
        result.push_back(
            {entry->ProfileName(), entry->VSVersionIndex(), entry->HasResources(), entry->DataSizeBytes()});
    return result;
}

// A manifest nothing has overridden has version "1.0", platform "macOS", no profiles and a created
// date within one minute of now. TDateTime counts in days, hence 60/86400. Text the reader rejects
// without raising must also give these values.
void ExpectDefaults(const TvxProfileManifest& manifest) {
    EXPECT_EQ(manifest.Version(), "1.0");
    EXPECT_EQ(manifest.SourcePlatform(), "macOS");
    EXPECT_LT(std::fabs(manifest.CreatedDate() - Now()), 60.0 / 86400.0);
    EXPECT_TRUE(manifest.Profiles().empty());
}

class ProfileManifestTest : public ::testing::Test {
  protected:
    // Held for the whole test, so 14:30 on a July day in local time always writes as 12:30Z.
    ScopedTimeZone FZone{kBerlin};
};

TEST_F(ProfileManifestTest, NewManifestHasTheDefaults) {
    ExpectDefaults(TvxProfileManifest());
}

TEST_F(ProfileManifestTest, WritesTheExactDocument) {
    TvxProfileManifest manifest;
    manifest.SetCreatedDate(EncodeDateTime(2024, 7, 15, 14, 30, 45, 123)); // summer: UTC+2
    manifest.AddEntry("Müller – Präsentation", 2, true, 1234567890123);
    manifest.AddEntry("日本語/テスト \"q\" \\ \t\x01", 0, false, 0);
    // This overload takes the name and version index from the profile. Index 3 writes as "Vesperan
    // 8", and the negative size -5 is written unchanged.
    const TvxProfile profile(3, "Ωmega", "/nowhere/Ωmega.vsp", "");
    manifest.AddEntry(profile, true, -5);

    const std::string expected = R"({
  "version": "1.0",
  "createdDate": "2024-07-15T12:30:45.123Z",
  "sourcePlatform": "macOS",
  "profiles": [
    {
      "profileName": "Müller – Präsentation",
      "vsVersionIndex": 2,
      "vsVersionPretty": "Vesperan 7",
      "hasResources": true,
      "dataSizeBytes": 1234567890123
    },
    {
      "profileName": "日本語/テスト \"q\" \\ \t\u0001",
      "vsVersionIndex": 0,
      "vsVersionPretty": "Vesperan 2007-2009",
      "hasResources": false,
      "dataSizeBytes": 0
    },
    {
      "profileName": "Ωmega",
      "vsVersionIndex": 3,
      "vsVersionPretty": "Vesperan 8",
      "hasResources": true,
      "dataSizeBytes": -5
    }
  ]
})";
    EXPECT_EQ(manifest.ToJSON(), expected);

    // The leading "xy" shows that SaveToStream writes at the current position and keeps what is
    // before it. Skipping those two bytes leaves exactly the JSON, with no byte-order mark.
    TBytesStream stream;
    stream.WriteBuffer("xy", 2);
    manifest.SaveToStream(stream);
    const TBytes bytes = stream.Bytes();
    EXPECT_EQ(std::string(bytes.begin() + 2, bytes.end()), expected); // at the position, no byte-order mark
}

TEST_F(ProfileManifestTest, EmptyManifestHasAnEmptyProfilesArray) {
    TvxProfileManifest manifest;
    manifest.SetCreatedDate(EncodeDateTime(2025, 1, 2, 3, 4, 5, 6));
    // A list with no profiles is written as "[]" on the same line as its key.
    EXPECT_EQ(manifest.ToJSON(), R"({
  "version": "1.0",
  "createdDate": "2025-01-02T02:04:05.006Z",
  "sourcePlatform": "macOS",
  "profiles": []
})");
}

TEST_F(ProfileManifestTest, CreatedDateIsTheUtcMomentWithMilliseconds) {
    struct Case {
        TDateTime Local;
        const char* Expected;
    };
    // January is UTC+1, so 00:30 on the first falls back into the previous year. 03:00 on the day
    // clocks jump is already summer time, so UTC+2 gives 01:00. The millisecond value 7 is padded
    // to ".007".
    const Case cases[] = {
        {EncodeDateTime(2024, 7, 15, 14, 30, 45, 123), "2024-07-15T12:30:45.123Z"},
        {EncodeDateTime(2024, 1, 1, 0, 30, 0, 7), "2023-12-31T23:30:00.007Z"},
        {EncodeDateTime(2024, 3, 31, 3, 0, 0, 0), "2024-03-31T01:00:00.000Z"}, // first hour of summer time
        {EncodeDateTime(2000, 2, 29, 23, 59, 59, 999), "2000-02-29T22:59:59.999Z"},
    };
    for (const Case& c : cases) {
        TvxProfileManifest manifest;
        manifest.SetCreatedDate(c.Local);
        EXPECT_NE(manifest.ToJSON().find(std::string("\"createdDate\": \"") + c.Expected + "\""),
                  std::string::npos)
            << c.Expected;
    }
}

TEST_F(ProfileManifestTest, RoundTripKeepsEverything) {
    TvxProfileManifest written;
    written.SetVersion("2.7-beta");
    written.SetSourcePlatform("Linux/x86_64 «test»");
    written.SetCreatedDate(EncodeDateTime(2023, 11, 5, 8, 9, 10, 987));
    // The extreme int64 and int32 values and an empty name survive unchanged. Index 7 has no
    // pretty name, so that entry writes "vsVersionPretty": "".
    const std::vector<EntryValues> entries = {
        {"Sunday", 1, true, 42},
        {"Ärger & Sorgen", 3, false, std::numeric_limits<int64_t>::max()},
        {"", 0, true, std::numeric_limits<int64_t>::min()},
        {"out of range", 7, false, -1}, // stored and written as they are; no name exists for index 7
        {"negative", std::numeric_limits<int32_t>::min(), true, 0},
    };
    for (const EntryValues& e : entries)
        written.AddEntry(e.ProfileName, e.VSVersionIndex, e.HasResources, e.DataSizeBytes);

    TBytesStream stream;
    written.SaveToStream(stream);
    // Rewinding is needed because LoadFromStream reads from the current position, which sits at
    // the end after saving.
    stream.SetPosition(0);
    const auto read = TvxProfileManifest::LoadFromStream(stream);

    EXPECT_EQ(read->Version(), "2.7-beta");
    EXPECT_EQ(read->SourcePlatform(), "Linux/x86_64 «test»");
    EXPECT_EQ(Ms(read->CreatedDate()), Ms(written.CreatedDate()));
    EXPECT_EQ(EntriesOf(*read), entries);
    EXPECT_NE(written.ToJSON().find("\"vsVersionPretty\": \"\""), std::string::npos);
}

TEST_F(ProfileManifestTest, ReadsFromTheStreamPositionToItsEnd) {
    const std::string document = R"({"profiles": [{"profileName": "A", "vsVersionIndex": 1,
        "hasResources": false, "dataSizeBytes": 9}]})";
    test::TempDir dir;
    // "garbage" is seven bytes long, so position 7 is the opening brace. The reader takes
    // everything from there to the end.
    const std::string path = dir.WriteFile("manifest.json", "garbage" + document);
    TFileStream file(path, fmOpenRead);
    file.SetPosition(7);
    const auto manifest = TvxProfileManifest::LoadFromStream(file);
    EXPECT_EQ(EntriesOf(*manifest), (std::vector<EntryValues>{{"A", 1, false, 9}}));

    // An empty stream gives the default manifest rather than an error.
    TBytesStream empty;
    ExpectDefaults(*TvxProfileManifest::LoadFromStream(empty));
}

// Promises more bytes than it delivers, as a failing file would.
class TShortStream : public TBytesStream {
  public:
    explicit TShortStream(const std::string& text) : TBytesStream(TBytes(text.begin(), text.end())) {}
    // Hands back at most four bytes per call, whatever count was asked for. The test below expects
    // EReadError instead of a parse of truncated text.
    int64_t Read(void* buffer, int64_t count) override {
        return TBytesStream::Read(buffer, std::min<int64_t>(count, 4));
    }
};

TEST_F(ProfileManifestTest, AShortReadRaisesInsteadOfListingNothing) {
    TShortStream stream(R"({"profiles": []})");
    EXPECT_THROW(TvxProfileManifest::LoadFromStream(stream), EReadError);
}

TEST_F(ProfileManifestTest, KeysInAnyOrderAndUnknownKeysAreIgnored) {
    // The byte-order mark is skipped and keys may come in any order. Unknown keys, however nested,
    // are ignored, and so is vsVersionPretty even when it is a number.
    const std::string text = "\xEF\xBB\xBF" // a byte-order mark written by another tool is skipped
                             R"({
        "extra": {"nested": [1, 2, {"deep": null}]},
        "profiles": [
            {"dataSizeBytes": 100, "vsVersionPretty": 12, "hasResources": true, "profileName": "B",
             "comment": "x", "vsVersionIndex": 2},
            {"vsVersionIndex": 0, "profileName": "C", "hasResources": false, "dataSizeBytes": 0}
        ],
        "sourcePlatform": "Windows",
        "createdDate": "2024-07-15T14:30:45.123+02:00",
        "version": "1.1"
    })";
    const auto manifest = TvxProfileManifest::LoadFromJSON(text);
    EXPECT_EQ(manifest->Version(), "1.1");
    EXPECT_EQ(manifest->SourcePlatform(), "Windows");
    // The +02:00 offset matches summer time in the pinned zone, so the stored local moment is
    // 14:30:45.123.
    EXPECT_EQ(Ms(manifest->CreatedDate()), Ms(EncodeDateTime(2024, 7, 15, 14, 30, 45, 123))); // local time
    EXPECT_EQ(EntriesOf(*manifest), (std::vector<EntryValues>{{"B", 2, true, 100}, {"C", 0, false, 0}}));
}

TEST_F(ProfileManifestTest, HeaderKeysAreOptional) {
    // Only "profiles" is required. The header keys that are absent keep their defaults.
    const auto manifest = TvxProfileManifest::LoadFromJSON(R"({"profiles": []})");
    ExpectDefaults(*manifest);
}

// One "profiles" element with the four required keys; a value given as nullptr leaves its key out.
std::string Element(const char* name, const char* index, const char* resources, const char* size) {
    std::string text;
    // Values are raw JSON text, so a string must carry its own quotes, as in "\"A\"". A comma goes
    // before every key but the first.
    const auto add = [&](const char* key, const char* value) {
        if (!value) return;
        text += text.empty() ? "" : ", ";
        text += std::string("\"") + key + "\": " + value;
    };
    add("profileName", name);
    add("vsVersionIndex", index);
    add("hasResources", resources);
    add("dataSizeBytes", size);
    return "{" + text + "}";
}

std::string WithProfiles(const std::string& elements) {
    // Wraps the elements in a document with a version and a profiles array.
    return "{\"version\": \"1.0\", \"profiles\": [" + elements + "]}";
}

TEST_F(ProfileManifestTest, TextThatIsNotAnObjectGivesTheDefaultManifest) {
    const std::string deep(1000000, '[');
    // None of these has a well-formed object at the top. Some are not objects at all, some are
    // broken, have trailing text or hold a raw tab inside a string, and some nest a million levels
    // deep. Each must still give the default manifest without raising.
    const std::vector<std::string> inputs = {
        "",
        "   \n",
        "[]",
        "[{\"profiles\": []}]",
        "not json",
        "42",
        "\"text\"",
        "null",
        "{",
        "{\"profiles\": [}",
        "{\"profiles\": []} trailing",
        "{\"profileName\": \"tab\there\", \"profiles\": []}", // raw control character in a string
        deep + std::string(deep.size(), ']'),
        "{\"profiles\": [], \"extra\": " + deep + std::string(deep.size(), ']') + "}",
        "{\"profiles\": " + deep, // unterminated as well as deep
        WithProfiles(Element("\"A\"", "1", "true", (deep + std::string(deep.size(), ']')).c_str())),
    };
    for (const std::string& input : inputs) {
        // Only the first 40 characters are traced, which keeps failures readable when the input is
        // a million characters long.
        SCOPED_TRACE(input.substr(0, 40));
        ExpectDefaults(*TvxProfileManifest::LoadFromJSON(input));
    }
}

// Returns the message of an exception of type E, or "<no exception>" when the text loads.
// Exceptions of any other type leave this function and fail the test.
template <class E> std::string MessageOf(const std::string& text) {
    try {
        TvxProfileManifest::LoadFromJSON(text);
    } catch (const E& e) {
        return e.Message();
    }
    return "<no exception>";
}

TEST_F(ProfileManifestTest, MissingOrMistypedKeysRaiseWithTheirMessages) {
    const std::string good = Element("\"A\"", "1", "true", "10");
    struct Case {
        std::string Input;
        std::string Message;
    };
    // Key names are case-sensitive, so "Profiles" counts as missing. Booleans accept neither 1 nor
    // "yes". 2147483648 is too large for the index, and 9223372036854775808 is too large for the
    // size. Values are quoted in compact form, so the array prints without spaces. A missing key
    // in the second element raises even though the first element is complete.
    const Case cases[] = {
        {"{}", "Value 'profiles' not found"},
        {"{\"version\": \"1.0\", \"Profiles\": []}", "Value 'profiles' not found"},
        {WithProfiles(Element(nullptr, "1", "true", "10")), "Value 'profileName' not found"},
        {WithProfiles(Element("\"A\"", nullptr, "true", "10")), "Value 'vsVersionIndex' not found"},
        {WithProfiles(Element("\"A\"", "1", nullptr, "10")), "Value 'hasResources' not found"},
        {WithProfiles(good + ", " + Element("\"B\"", "1", "true", nullptr)),
         "Value 'dataSizeBytes' not found"},
        {WithProfiles(Element("\"A\"", "1", "\"yes\"", "10")),
         "string (yes) is not a valid Boolean value or conversion is not supported"},
        {WithProfiles(Element("\"A\"", "1", "1", "10")),
         "number (1) is not a valid Boolean value or conversion is not supported"},
        {WithProfiles(Element("12", "1", "true", "10")),
         "number (12) is not a valid string value or conversion is not supported"},
        {WithProfiles(Element("null", "1", "true", "10")),
         "null (null) is not a valid string value or conversion is not supported"},
        {WithProfiles(Element("\"A\"", "\"2\"", "true", "10")),
         "string (2) is not a valid Integer value or conversion is not supported"},
        {WithProfiles(Element("\"A\"", "1.5", "true", "10")),
         "number (1.5) is not a valid Integer value or conversion is not supported"},
        {WithProfiles(Element("\"A\"", "2147483648", "true", "10")),
         "number (2147483648) is not a valid Integer value or conversion is not supported"},
        {WithProfiles(Element("\"A\"", "1", "true", "9223372036854775808")),
         "number (9223372036854775808) is not a valid Int64 value or conversion is not supported"},
        {WithProfiles(Element("\"A\"", "1", "true", "[1, \"ü/\"]")),
         "array ([1,\"ü/\"]) is not a valid Int64 value or conversion is not supported"},
        {WithProfiles("5"), "number (5) is not a valid object value or conversion is not supported"},
        {"{\"profiles\": {\"a\": 1}}",
         "object ({\"a\":1}) is not a valid array value or conversion is not supported"},
        {"{\"version\": 2, \"profiles\": []}",
         "number (2) is not a valid string value or conversion is not supported"},
        {"{\"sourcePlatform\": false, \"profiles\": []}",
         "boolean (false) is not a valid string value or conversion is not supported"},
        {"{\"createdDate\": 45000.5, \"profiles\": []}",
         "number (45000.5) is not a valid string value or conversion is not supported"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MessageOf<EJSONException>(c.Input), c.Message) << c.Input;
}

TEST_F(ProfileManifestTest, UnreadableCreatedDateRaisesTheDateConversionError) {
    // The month 13 and the empty text also fail, and the message quotes the text as given.
    for (const char* date : {"yesterday", "2024-13-01T00:00:00Z", ""})
        EXPECT_EQ(
            MessageOf<EConvertError>(std::string("{\"createdDate\": \"") + date + "\", \"profiles\": []}"),
            std::string("'") + date + "' is not a valid date and time");
}

TEST_F(ProfileManifestTest, TextThatIsNotUtf8NeitherCrashesTheWriterNorHidesTheReader) {
    TvxProfileManifest manifest;
    // 0xFF and 0xFE are each invalid, and 0xC3 is a lead byte with nothing after it. The writer
    // emits one U+FFFD for each of these bytes, so the text stays valid UTF-8.
    manifest.AddEntry("bad\xFF\xFE name", 1, false, 3);
    manifest.SetSourcePlatform("\xC3");
    const std::string text = manifest.ToJSON();
    EXPECT_TRUE(IsValidUtf8(text));
    EXPECT_NE(text.find("\"profileName\": \"bad\uFFFD\uFFFD name\""), std::string::npos);
    EXPECT_NE(text.find("\"sourcePlatform\": \"\uFFFD\""), std::string::npos);

    // Bytes that are not UTF-8 inside a name read as U+FFFD, one per byte; the manifest stays readable.
    const auto read =
        TvxProfileManifest::LoadFromJSON(WithProfiles(Element("\"x\xE2\x82y\xC0\xAF\"", "2", "true", "1")));
    EXPECT_EQ(EntriesOf(*read), (std::vector<EntryValues>{{"x\uFFFD\uFFFDy\uFFFD\uFFFD", 2, true, 1}}));
}

} // namespace
} // namespace vx
