// Archives that are damaged or built to mislead, and disks that fill up: a clear error, nothing written
// outside the temporary folder and the target data folders, and nothing temporary left behind.

#include "tests/archive/ProfileArchiverTestSupport.h"

#include "archive/System.Zip2.h"
#include "archive/VX.ProfileArchiver.h"
#include "runtime/Exceptions.h"
#include "runtime/Paths.h"
#include "tests/archive/ZipTestSupport.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace vx {
namespace {

using test::ProgressLog;
using ::testing::HasSubstr;

// Writes a deflated zip at argv[1], taking the later arguments as name and text pairs. The archive
// is built by Python's zipfile rather than by the code under test, so it can hold names and
// layouts that the archiver would never write.
constexpr const char* kWriteZip = R"(
import sys, zipfile
with zipfile.ZipFile(sys.argv[1], 'w', zipfile.ZIP_DEFLATED) as z:
    for i in range(2, len(sys.argv), 2):
        z.writestr(sys.argv[i], sys.argv[i + 1])
)";

// Entries as JSON objects: name, text, and optionally "dos" (made on a DOS host) and "unicodePath" (an
// Info-ZIP Unicode Path field naming the entry otherwise).
constexpr const char* kWriteZipOfJson = R"(
import json, struct, sys, zipfile, zlib
with zipfile.ZipFile(sys.argv[1], 'w', zipfile.ZIP_DEFLATED) as z:
    for e in json.loads(sys.argv[2]):
        info = zipfile.ZipInfo(e['name'], (2024, 5, 1, 10, 0, 0))
        info.compress_type = zipfile.ZIP_DEFLATED
        if e.get('dos'):
            info.create_system = 0
        if 'unicodePath' in e:
            path = e['unicodePath'].encode()
            body = b'\x01' + struct.pack('<I', zlib.crc32(e['name'].encode())) + path
            info.extra = struct.pack('<HH', 0x7075, len(body)) + body
        z.writestr(info, e['text'])
)";

// Wraps a comma-separated run of profile objects in a manifest with fixed version, date and
// platform fields. For example, Manifest(Entry("\"A\"")) lists one profile, A. The caller must
// pass valid JSON text for the profiles.
std::string Manifest(const std::string& profilesJson) {
    return R"({"version": "1.0", "createdDate": "2024-05-01T10:00:00.000Z", "sourcePlatform": "macOS", )"
           R"("profiles": [)" +
           profilesJson + "]}";
}

std::string Entry(const std::string& nameJson) {
    return R"({"profileName": )" + nameJson +
           R"(, "vsVersionIndex": 3, "hasResources": true, "dataSizeBytes": 4})";
}

// Fixture for archives built by hand or damaged on purpose. Every such archive is written to, and
// read from, in/bad.vsprofile below the test root.
class ProfileArchiverBadInput : public test::TransferFixture {
  protected:
    std::string ArchiveIn() const { return FRoot / "in/bad.vsprofile"; }

    // An archive of (name, text) entries written by Python's zipfile.
    void WriteZip(const std::vector<std::pair<std::string, std::string>>& entries) const {
        // Most cases delete the in folder when they finish, so it is made again before each write.
        ForceDirectories(FRoot / "in");
        std::vector<std::string> arguments = {test::kPython, "-c", kWriteZip, ArchiveIn()};
        for (const auto& [name, text] : entries) {
            arguments.push_back(name);
            arguments.push_back(text);
        }
        const test::ToolResult result = test::RunTool(arguments);
        // A non-zero exit from Python fails the test and shows the tool's output.
        ASSERT_EQ(result.ExitCode, 0) << result.Output;
    }

    // An archive of entries given as a JSON array (see kWriteZipOfJson).
    void WriteZipOfJson(const std::string& entries) const {
        ForceDirectories(FRoot / "in");
        const test::ToolResult result =
            test::RunTool({test::kPython, "-c", kWriteZipOfJson, ArchiveIn(), entries});
        ASSERT_EQ(result.ExitCode, 0) << result.Output;
    }

    // What an exported archive becomes after `damage`.
    void WriteDamagedExport(const std::function<void(TBytes&)>& damage) {
        // A real export of the fixture's store, resources included, gives a sound archive whose
        // bytes are then damaged.
        Export(true);
        const std::string text = test::ReadWholeFile(ArchivePath());
        TBytes bytes(text.begin(), text.end());
        damage(bytes);
        test::WriteBinary(ArchiveIn(), test::ToText(bytes));
        // The sound archive is removed together with its folder, so the damaged copy in the in
        // folder is the only archive left for the import.
        DeleteDirectoryTree(FRoot / "out");
    }

    // Imports every index and answers the message of the exception (empty when there was none); the
    // whole tree must be as it was before.
    std::string ImportChangingNothing() {
        // The whole test root is snapshotted, so a write anywhere under it is caught, including
        // the target profiles and data folders.
        const auto before = test::Snapshot(FRoot.Path());
        std::string message;
        try {
            // Ticks indexes 0 to 4, which covers all five profiles of an exported fixture store.
            Import({0, 1, 2, 3, 4}, nullptr, nullptr, ArchiveIn());
        } catch (const Exception& e) {
            message = e.Message();
        }
        EXPECT_TRUE(test::Snapshot(FRoot.Path()) == before) << "the import changed the tree";
        EXPECT_TRUE(TempIsEmpty());
        return message;
    }

    // The import of these indexes refused with message, the tree left as it was.
    void ExpectImportRefused(const std::vector<int32_t>& indexes, const std::string& message) {
        const auto before = test::Snapshot(FRoot.Path());
        try {
            Import(indexes, nullptr, nullptr, ArchiveIn());
            // Reached only when the import returned without throwing.
            ADD_FAILURE() << "no exception";
        } catch (const Exception& e) {
            EXPECT_EQ(e.Message(), message);
        }
        EXPECT_TRUE(test::Snapshot(FRoot.Path()) == before) << "the import changed the tree";
        EXPECT_TRUE(TempIsEmpty());
    }

    // Returns the manifest reader's exception message, or an empty string when the reader
    // succeeded.
    std::string ReadManifestMessage() const {
        try {
            TvxProfileArchiver::ReadArchiveManifest(ArchiveIn());
        } catch (const Exception& e) {
            return e.Message();
        }
        return "";
    }

    // Paths added to the tree by an import, sorted.
    std::vector<std::string> ImportAdds(const std::vector<int32_t>& indexes, ProgressLog* log = nullptr) {
        const auto before = test::Snapshot(FRoot.Path());
        // Here the import must succeed; an exception propagates out of the helper and fails the
        // test.
        Import(indexes, log, nullptr, ArchiveIn());
        std::vector<std::string> added;
        for (const auto& [path, content] : test::Snapshot(FRoot.Path())) {
            const auto old = before.find(path);
            // Files that already existed may not change. Only paths that were absent before are
            // collected, folders included, as the trailing slashes in the expected lists show.
            EXPECT_TRUE(old == before.end() || old->second == content) << "changed: " << path;
            if (old == before.end()) added.push_back(path);
        }
        EXPECT_TRUE(TempIsEmpty());
        return added;
    }
};

// Offset of an entry's compressed data in archive bytes.
size_t DataOffsetOf(const TBytes& bytes, const std::string& entryName, uint16_t method,
                    uint64_t& compressedSize) {
    // The archive's own central directory, read through TZipFile, gives the entry's local header
    // offset and its compressed size.
    TMemoryStream stream;
    stream.WriteBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
    TZipFile zip;
    zip.Open(stream, zmRead);
    const int index = zip.IndexOf(entryName);
    EXPECT_GE(index, 0) << entryName;
    const TZipHeader header = zip.GetFileInfo(index);
    // Confirms that the entry is stored with the method the case expects, so the damage reaches
    // the intended path: inflating for deflated entries, the CRC check for stored ones.
    EXPECT_EQ(header.CompressionMethod, method);
    zip.Close();
    compressedSize = header.CompressedSize64();
    const size_t local = static_cast<size_t>(header.LocalHeaderOffset64());
    // A local file header is 30 fixed bytes followed by the name and the extra field, whose
    // lengths sit at offsets 26 and 28. For example, a header at 100 with a 20-byte name and no
    // extra field puts the data at 150.
    return local + 30 + test::Get16(bytes, local + 26) + test::Get16(bytes, local + 28);
}

TEST_F(ProfileArchiverBadInput, NoArchiveOrNoManifestIsReportedAndChangesNothing) {
    // This is the import's message when the zip cannot be opened or has no manifest.json. In those
    // cases the listing reports the lower-level reader error instead.
    const char* kNoManifest = "Archive does not contain a valid manifest file.";
    struct Case {
        const char* Name;
        std::function<void()> Make;
        std::string ImportMessage;
        std::string ReadMessage;
    };
    // Each case builds one broken input, then both imports it and reads its manifest. Both must
    // fail with the words given, and the tree must stay as it was.
    const Case cases[] = {
        {"not a zip", [&] { test::WriteBinary(ArchiveIn(), "PK\x03\x04 but then just text"); }, kNoManifest,
         "Error reading zip file"},
        {"empty file", [&] { test::WriteBinary(ArchiveIn(), ""); }, "Stream read error", "Stream read error"},
        {"cut in half", [&] { WriteDamagedExport([](TBytes& b) { b.resize(b.size() / 2); }); }, kNoManifest,
         "Error reading zip file"},
        {"last byte missing", [&] { WriteDamagedExport([](TBytes& b) { b.pop_back(); }); }, kNoManifest,
         "Error reading zip file"},
        {"no manifest.json",
         [&] {
             WriteZip({{"profiles/Good/Good.vsp", "[Profile]\n"}});
         },
         kNoManifest, "The specified file was not found"},
        {"manifest without profiles",
         [&] {
             WriteZip({{"manifest.json", R"({"version": "1.0"})"}});
         },
         "Value 'profiles' not found", "Value 'profiles' not found"},
        {"entry without dataSizeBytes",
         [&] {
             WriteZip({{"manifest.json",
                        Manifest(R"({"profileName": "A", "vsVersionIndex": 3, "hasResources": true})")}});
         },
         "Value 'dataSizeBytes' not found", "Value 'dataSizeBytes' not found"},
        {"hasResources as text",
         [&] {
             WriteZip(
                 {{"manifest.json",
                   Manifest(
                       R"({"profileName": "A", "vsVersionIndex": 3, "hasResources": "yes", "dataSizeBytes": 1})")}});
         },
         "string (yes) is not a valid Boolean value or conversion is not supported",
         "string (yes) is not a valid Boolean value or conversion is not supported"},
        {"unreadable createdDate",
         [&] {
             // The date cannot be parsed and the profiles list is empty. The expected messages are
             // left empty because the loop checks this case by substring instead.
             WriteZip({{"manifest.json", R"({"createdDate": "yesterday", "profiles": []})"}});
         },
         "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        c.Make();
        const std::string importMessage = ImportChangingNothing();
        const std::string readMessage = ReadManifestMessage();
        if (std::string(c.Name) == "unreadable createdDate") {
            // The date conversion's own message, whatever its words: it must name the text.
            EXPECT_THAT(importMessage, HasSubstr("yesterday"));
            EXPECT_THAT(readMessage, HasSubstr("yesterday"));
        } else {
            EXPECT_EQ(importMessage, c.ImportMessage);
            EXPECT_EQ(readMessage, c.ReadMessage);
        }
        // Clears the in folder so that the next case starts without the previous archive.
        DeleteDirectoryTree(FRoot / "in");
    }
}

TEST_F(ProfileArchiverBadInput, CorruptDataStopsTheImportBeforeAnythingIsInstalled) {
    struct Case {
        std::string Entry;
        uint16_t Method;
        testing::Matcher<std::string> Message;
    };
    // One case damages a deflated text file with non-ASCII names, the other a stored image. Each
    // must make the import fail, naming both the entry and the archive.
    const Case cases[] = {
        // Inflating fails, or the check of the CRC-32 does.
        {"profiles/Café Montag/Café Montag Data/Lieder/日曜.txt", zcDeflate,
         HasSubstr("Zip entry \"profiles/Café Montag/Café Montag Data/Lieder/日曜.txt\" is corrupt")},
        {"profiles/Sunday/Sunday Data/Resources/Images/bg.jpg", zcStored,
         HasSubstr("Zip entry \"profiles/Sunday/Sunday Data/Resources/Images/bg.jpg\" is corrupt")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Entry);
        WriteDamagedExport([&](TBytes& bytes) {
            uint64_t size = 0;
            const size_t data = DataOffsetOf(bytes, c.Entry, c.Method, size);
            // The data must be longer than 4 bytes so that size / 2 lands inside it. For example,
            // 10 bytes of data puts the changed byte at offset 5.
            ASSERT_GT(size, 4u);
            // XOR with a non-zero value always changes the byte.
            bytes[data + size / 2] ^= 0x55;
        });
        const std::string message = ImportChangingNothing();
        EXPECT_THAT(message, c.Message);
        EXPECT_THAT(message, HasSubstr("in the archive \"" + ArchiveIn() + "\""));
        // The manifest itself is sound and still lists the profiles.
        EXPECT_EQ(TvxProfileArchiver::ReadArchiveManifest(ArchiveIn())->Profiles().size(), 5u);
    }
}

// Manifest text that is malformed, an array, empty or a bare string gives an empty profile list
// rather than an error. An import then adds nothing and still ends with Import complete.
TEST_F(ProfileArchiverBadInput, AManifestThatIsNotAnObjectListsAndInstallsNothing) {
    for (const char* text : {"{not json", "[]", "", "\"profiles\""}) {
        SCOPED_TRACE(text);
        WriteZip({{"manifest.json", text}, {"profiles/A/A.vsp", "[Profile]\n"}});
        EXPECT_TRUE(TvxProfileArchiver::ReadArchiveManifest(ArchiveIn())->Profiles().empty());
        ProgressLog log;
        // Nothing is added even though index 0 is ticked.
        EXPECT_TRUE(ImportAdds({0}, &log).empty());
        ASSERT_FALSE(log.Events.empty());
        EXPECT_EQ(log.Events.back().Text, "Import complete");
        DeleteDirectoryTree(FRoot / "in");
    }
}

TEST_F(ProfileArchiverBadInput, AnEntryThatWouldLeaveTheTemporaryFolderRefusesTheArchive) {
    // Each name climbs out of, or lies outside, the temporary extraction folder: parent steps at
    // the start or deep inside, an absolute path below the test root, or a manifest one level up.
    const std::string names[] = {
        "../escaped.txt",          "profiles/../../escaped.txt",
        FRoot / "abs/escaped.txt", "profiles/Good/Good Data/../../../../escaped.txt",
        "../manifest.json",
    };
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        // The good entries come first, so that the refusal meets a half-filled temporary folder.
        WriteZip({
            {"profiles/Good/Good Data/file.txt", "data"},
            {"profiles/Good/Good.vsp", "[Profile]\nAppInstDataDir=/old/\n"},
            {name, "escaped"},
            {"manifest.json", Manifest(Entry("\"Good\""))},
        });
        // The message quotes the name as it stands in the archive. ImportChangingNothing also
        // proves that the good entries extracted before it were cleared away.
        EXPECT_EQ(ImportChangingNothing(), "Zip entry name \"" + name + "\" leaves the target folder");
        DeleteDirectoryTree(FRoot / "in");
    }
}

// A profile name is used as one folder's name: a ticked row whose name cannot be one refuses the import
// by name, as a profile without its settings file does, and installs nothing, not even the sound ones.
// Unticked, such a row is no obstacle.
TEST_F(ProfileArchiverBadInput, NamesThatAreNoSingleFolderNameAreRefusedByName) {
    // The manifest's order gives the indexes: 0 is empty, 1 is a dot, 2 is two dots, 3 is a/b, 4
    // holds a NUL, 5 is ../Up and 6 is Good. Only Good and a/b have files in the archive.
    WriteZip({
        {"profiles/Good/Good Data/file.txt", "data"},
        {"profiles/Good/Good.vsp", "[Profile]\nAppInstDataDir=/old/\n"},
        {"profiles/a/b/a/b.vsp", "[Profile]\n"},
        {"manifest.json",
         Manifest(Entry(R"("")") + "," + Entry(R"(".")") + "," + Entry(R"("..")") + "," + Entry(R"("a/b")") +
                  "," + Entry(R"("x\u0000y")") + "," + Entry(R"("../Up")") + "," + Entry(R"("Good")"))},
    });
    const auto one = [](const std::string& quoted) {
        return "The archive lists a profile under the name " + quoted +
               ", which cannot be a folder name. Nothing was imported.";
    };
    // Each case ticks one bad name, alone or beside Good or the out-of-range index 20, and only
    // that name is quoted. When all seven are ticked, six names are bad: the first five are quoted
    // and the sixth is counted as 1 more.
    const struct {
        std::vector<int32_t> Indexes;
        std::string Message;
    } cases[] = {
        {{2, 6}, one("\"..\"")},
        {{6, 3}, one("\"a/b\"")},
        {{5}, one("\"../Up\"")},
        {{0}, one("\"\"")},
        {{4, 20}, one("\"x\xEF\xBF\xBDy\"")}, // the control character shown as U+FFFD
        {{0, 1, 2, 3, 4, 5, 6},
         "The archive lists profiles under the names \"\", \".\", \"..\", \"a/b\", \"x\xEF\xBF\xBDy\" and 1 "
         "more, which cannot be folder names. Nothing was imported."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Message);
        ExpectImportRefused(c.Indexes, c.Message);
    }

    // Ticking Good with the out-of-range 20 installs Good alone.
    ProgressLog log;
    const std::string data = "b/users/Shared/Quillmark/Vesperan/";
    // Snapshot paths are relative to the test root, where the target store lies below b. The data
    // root carries no version suffix; the profiles folder for index 3 does.
    const std::string profiles = "b/users/Shared/Quillmark/Vesperan.v8/Profiles/";
    EXPECT_EQ(ImportAdds({20, 6}, &log), (std::vector<std::string>{profiles, profiles + "Good.vsp", data,
                                                                   data + "Good/", data + "Good/file.txt"}));
    // The installed settings now lead AppInstDataDir to Good's new data folder instead of /old/.
    EXPECT_EQ(test::ReadWholeFile(FRoot / profiles + "Good.vsp"),
              "[Profile]\nAppInstDataDir=" + TargetDataRoot() + "Good/\n");
    // Collects the Importing progress steps with their percentages: Good alone is announced, at
    // 90.
    std::vector<std::string> installing;
    for (const test::ProgressEvent& event : log.Events)
        if (event.Text.starts_with("Importing: "))
            installing.push_back(std::to_string(event.Percent) + " " + event.Text);
    EXPECT_EQ(installing, (std::vector<std::string>{"90 Importing: Good"}));
    EXPECT_EQ(log.Events.back().Text, "Import complete");
}

// A profile the manifest lists but whose settings file the archive lacks would be a data folder that
// the product never finds: the import names it and installs nothing, not even the sound ones.
TEST_F(ProfileArchiverBadInput, AListedProfileWithoutItsSettingsFileIsNamedAndNothingIsInstalled) {
    // Each case leaves a ticked profile without profiles/<name>/<name>.vsp: no files at all, data
    // only, a settings file under another name, or one a folder deeper.
    struct Case {
        const char* Name;
        std::vector<std::pair<std::string, std::string>> Entries;
        std::vector<int32_t> Indexes;
        std::string Message;
    };
    const std::string good = Entry(R"("Good")");
    const std::vector<std::pair<std::string, std::string>> goodEntries = {
        {"profiles/Good/Good Data/file.txt", "data"},
        {"profiles/Good/Good.vsp", "[Profile]\nAppInstDataDir=/old/\n"}};
    // Puts Good's two entries first and appends the manifest built from json, so every case also
    // holds a sound profile that must stay uninstalled.
    const auto with = [&](std::vector<std::pair<std::string, std::string>> entries, const std::string& json) {
        entries.insert(entries.begin(), goodEntries.begin(), goodEntries.end());
        entries.push_back({"manifest.json", Manifest(json)});
        return entries;
    };
    const std::string one = "The archive lists the profile \"Missing\" but does not hold its settings file. "
                            "Nothing was imported.";
    // Good followed by seven profiles, M0 to M6, that have no files. Ticking indexes 0 to 7 leaves
    // seven missing: five are named and 2 are counted.
    std::string many = good;
    for (int i = 0; i < 7; ++i)
        many += "," + Entry("\"M" + std::to_string(i) + "\"");
    const Case cases[] = {
        {"no entry at all", with({}, good + "," + Entry(R"("Missing")")), {0, 1}, one},
        {"data without settings",
         with({{"profiles/Missing/Missing Data/a.txt", "a"}}, Entry(R"("Missing")") + "," + good),
         {1, 0},
         one},
        {"settings of another name",
         with({{"profiles/Missing/Other.vsp", "[Profile]\nAppInstDataDir=/old/\n"}},
              good + "," + Entry(R"("Missing")")),
         {0, 1},
         one},
        {"settings in a folder below",
         with({{"profiles/Missing/deeper/Missing.vsp", "[Profile]\nAppInstDataDir=/old/\n"}},
              good + "," + Entry(R"("Missing")")),
         {0, 1},
         one},
        {"many, the first five named",
         with({}, many),
         {0, 1, 2, 3, 4, 5, 6, 7},
         "The archive lists the profiles \"M0\", \"M1\", \"M2\", \"M3\", \"M4\" and 2 more but does not "
         "hold their settings files. Nothing was imported."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        WriteZip(c.Entries);
        ExpectImportRefused(c.Indexes, c.Message);
        DeleteDirectoryTree(FRoot / "in");
    }
    // Unticked, the profile is no obstacle; the extension may come in any letter case.
    WriteZip(with({{"profiles/Upper/Upper.VSP", "[Profile]\nAppInstDataDir=/old/\n"}},
                  good + "," + Entry(R"("Missing")") + "," + Entry(R"("Upper")")));
    // Good (0) and Upper (2) are ticked, Missing (1) is not. Upper's settings file ends in .VSP,
    // yet it is installed as Upper.vsp.
    Import({0, 2}, nullptr, nullptr, ArchiveIn());
    EXPECT_EQ(DataFolders(), (std::vector<std::string>{"Good", "Upper"}));
    EXPECT_EQ(SettingsFiles(), (std::vector<std::string>{"Good.vsp", "Upper.vsp"}));
}

TEST_F(ProfileArchiverBadInput, SettingsMustLeadTheStoreToTheNewDataFolder) {
    struct Case {
        const char* Name;
        std::string Settings;
        bool Installs;
    };
    // Evil's settings decide whether its AppInstDataDir can be led to the new data folder. Section
    // and key match in any letter case and a repeated key is accepted. No key, a key outside any
    // [Profile] section, or UTF-16 text refuses Evil.
    const Case cases[] = {
        {"key in lower case", "[Profile]\nappinstdatadir=/X/\n", true},
        {"key in another section first", "[Other]\nAppInstDataDir=/X/\n[Profile]\nAppInstDataDir=/X/\n",
         true},
        {"section in lower case, key twice", "[profile]\nAppInstDataDir=/X/\nAPPINSTDATADIR=/Y/\n", true},
        {"no key", "[Profile]\nName=x\n", false},
        {"key outside any section", "AppInstDataDir=/X/\n", false},
        {"key only in another section", "[Other]\nAppInstDataDir=/X/\n", false},
        {"UTF-16, which the store does not read",
         test::Utf16LEWithMark("[Profile]\r\nAppInstDataDir=/X/\r\n"), false},
    };
    const std::string profiles = TargetProfilesFolder(3);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        test::WriteArchive(ArchiveIn(),
                           {
                               {"profiles/Good/Good.vsp", "[Profile]\nAppInstDataDir=/old/\n"},
                               {"profiles/Evil/Evil Data/file.txt", "data"},
                               {"profiles/Evil/Evil.vsp", c.Settings},
                               {"manifest.json", Manifest(Entry("\"Good\"") + "," + Entry("\"Evil\""))},
                           });
        ProgressLog log;
        std::string message;
        try {
            Import({0, 1}, &log, nullptr, ArchiveIn());
        } catch (const Exception& e) {
            message = e.Message();
        }
        // The temporary folder is emptied whether Evil installs or is refused.
        EXPECT_TRUE(TempIsEmpty());
        // Good came first and stays installed either way.
        EXPECT_EQ(TvxProfile(3, "Good", profiles + "Good.vsp").AppInstDataDir(), TargetDataRoot() + "Good/");
        if (c.Installs) {
            EXPECT_EQ(message, "");
            EXPECT_EQ(TvxProfile(3, "Evil", profiles + "Evil.vsp").AppInstDataDir(),
                      TargetDataRoot() + "Evil/");
            EXPECT_EQ(test::ReadWholeFile(TargetDataRoot() + "Evil/file.txt"), "data");
        } else {
            EXPECT_EQ(
                message,
                "Cannot import profile \"Evil\": its settings file does not lead to its new data folder.");
            // The refusal comes before the final progress step and leaves neither Evil's settings
            // file nor its data folder behind.
            EXPECT_FALSE(log.Saw("Import complete"));
            EXPECT_FALSE(PathExists(profiles + "Evil.vsp", false));
            EXPECT_FALSE(PathExists(TargetDataRoot() + "Evil", false));
        }
        DeleteDirectoryTree(FRoot / "in");
        // Both target folders are removed so that each case installs Good afresh.
        DeleteDirectoryTree(TargetDataRoot());
        DeleteDirectoryTree(profiles);
    }
}

TEST_F(ProfileArchiverBadInput, EntriesThatLandOnOneNameOrDifferOnlyInCaseWhereItMattersAreRefused) {
    const std::string alpha = Manifest(Entry("\"Alpha\""));
    const std::string beta = Manifest(Entry("\"Beta\""));
    const std::string settings = "[Profile]\nAppInstDataDir=/old/\n";
    struct Case {
        const char* Name;
        std::string Entries; // JSON
        std::string Message;
    };
    // Turns a list of entry objects into the JSON array that kWriteZipOfJson reads.
    const auto json = [](std::vector<nlohmann::json> entries) { return nlohmann::json(entries).dump(); };
    // A ./ prefix, a Unicode Path extra field and backslashes in an entry made on DOS each change
    // the name an entry is extracted under, so each clashes with the plain entry. Capitals clash
    // only where letter case matters: the manifest and the profile folders.
    const Case cases[] = {
        {"manifest twice",
         json({{{"name", "manifest.json"}, {"text", alpha}}, {{"name", "manifest.json"}, {"text", beta}}}),
         "The archive holds two entries extracted as \"manifest.json\""},
        {"manifest beside ./manifest",
         json({{{"name", "manifest.json"}, {"text", alpha}}, {{"name", "./manifest.json"}, {"text", beta}}}),
         "The archive holds two entries extracted as \"manifest.json\""},
        {"a Unicode Path naming the manifest",
         json({{{"name", "manifest.json"}, {"text", alpha}},
               {{"name", "other.json"}, {"text", beta}, {"unicodePath", "manifest.json"}}}),
         "The archive holds two entries extracted as \"manifest.json\""},
        {"manifest in capitals beside it",
         json({{{"name", "manifest.json"}, {"text", alpha}}, {{"name", "MANIFEST.JSON"}, {"text", beta}}}),
         "The archive holds \"manifest.json\" and \"MANIFEST.JSON\", which differ only in letter case"},
        {"profile folders that differ in case",
         json({{{"name", "profiles/Alpha/Alpha.vsp"}, {"text", settings}},
               {{"name", "profiles/ALPHA/ALPHA.vsp"}, {"text", settings}},
               {{"name", "manifest.json"}, {"text", alpha}}}),
         "The archive holds \"profiles/Alpha\" and \"profiles/ALPHA\", which differ only in letter case"},
        {"a DOS name with backslashes",
         json({{{"name", "profiles/Alpha/Alpha.vsp"}, {"text", settings}},
               {{"name", "profiles\\Alpha\\Alpha.vsp"},
                {"text", "[Profile]\nAppInstDataDir=/X/\n"},
                {"dos", true}},
               {{"name", "manifest.json"}, {"text", alpha}}}),
         "The archive holds two entries extracted as \"profiles/Alpha/Alpha.vsp\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        WriteZipOfJson(c.Entries);
        // The import and the listing must refuse with the same message.
        EXPECT_EQ(ImportChangingNothing(), c.Message);
        EXPECT_EQ(ReadManifestMessage(), c.Message);
        DeleteDirectoryTree(FRoot / "in");
    }
}

TEST_F(ProfileArchiverBadInput, TheListingReadsTheManifestByTheNameItIsExtractedUnder) {
    const std::string settings = "[Profile]\nAppInstDataDir=/old/\n";
    // A manifest stored as ./manifest.json is still found. Two data files that differ only in
    // letter case are both extracted, because case differences there are allowed.
    WriteZipOfJson(nlohmann::json({
                                      {{"name", "./manifest.json"}, {"text", Manifest(Entry("\"Alpha\""))}},
                                      {{"name", "profiles/Alpha/Alpha.vsp"}, {"text", settings}},
                                      // Ordinary files may differ in case: two files.
                                      {{"name", "profiles/Alpha/Alpha Data/notes.txt"}, {"text", "lower"}},
                                      {{"name", "profiles/Alpha/Alpha Data/Notes.txt"}, {"text", "upper"}},
                                  })
                       .dump());
    const auto manifest = TvxProfileArchiver::ReadArchiveManifest(ArchiveIn());
    ASSERT_EQ(manifest->Profiles().size(), 1u);
    EXPECT_EQ(manifest->Profiles()[0]->ProfileName(), "Alpha");
    Import({0}, nullptr, nullptr, ArchiveIn());
    EXPECT_EQ(test::ReadWholeFile(TargetDataRoot() + "Alpha/notes.txt"), "lower");
    EXPECT_EQ(test::ReadWholeFile(TargetDataRoot() + "Alpha/Notes.txt"), "upper");
    EXPECT_TRUE(FileExists(TargetProfilesFolder(3) + "Alpha.vsp"));
}

// ---- full disks

class ProfileArchiverFullDisk : public test::TransferFixture {};

TEST_F(ProfileArchiverFullDisk, ExportIntoAFullTemporaryFolder) {
    // The temporary folder becomes a 2 MB tmpfs, too small for the export. The run is skipped when
    // the mount is not possible.
    test::ScopedTmpfs disk(FTemp, "2m");
    if (!disk.Mounted()) GTEST_SKIP() << "cannot mount a tmpfs here";
    // An older archive already at the target path must survive the failed export untouched.
    test::WriteBinary(ArchivePath(), "an archive from before");
    try {
        Export(true);
        ADD_FAILURE() << "no exception";
    } catch (const Exception& e) {
        EXPECT_THAT(e.Message(), testing::StartsWith("Stream write error"));
    }
    EXPECT_TRUE(TempIsEmpty());
    // Only the older archive is left in the out folder, with no partial or temporary file beside
    // it.
    EXPECT_EQ(test::ListingOf(FRoot / "out"), std::vector<std::string>{"Profiles.vsprofile"});
    EXPECT_EQ(test::ReadWholeFile(ArchivePath()), "an archive from before");
}

TEST_F(ProfileArchiverFullDisk, ExportOntoAFullDestination) {
    // This time the destination folder is the full one, so the system's own No space left on
    // device text must reach the message.
    test::ScopedTmpfs disk(FRoot / "out", "2m");
    if (!disk.Mounted()) GTEST_SKIP() << "cannot mount a tmpfs here";
    test::WriteBinary(ArchivePath(), "an archive from before");
    try {
        Export(true);
        ADD_FAILURE() << "no exception";
    } catch (const Exception& e) {
        EXPECT_THAT(e.Message(), HasSubstr("No space left on device"));
    }
    EXPECT_TRUE(TempIsEmpty());
    EXPECT_EQ(test::ListingOf(FRoot / "out"), std::vector<std::string>{"Profiles.vsprofile"});
    EXPECT_EQ(test::ReadWholeFile(ArchivePath()), "an archive from before");
}

// The entries' declared sizes are checked before anything is extracted, whatever the manifest says.
TEST_F(ProfileArchiverFullDisk, ImportThroughAFullTemporaryFolderIsRefusedBeforeExtracting) {
    Export(true);
    // A second archive whose manifest claims 4 data bytes while its zip entry declares 3 MB, more
    // than the 2 MB temporary folder.
    const std::string understated = FRoot / "in/understated.vsprofile";
    test::WriteArchive(understated, {{"profiles/A/A Data/zeros.bin", std::string(3 * 1048576, '\0')},
                                     {"profiles/A/A.vsp", "[Profile]\nAppInstDataDir=/old/\n"},
                                     {"manifest.json", Manifest(Entry("\"A\""))}});
    // The tmpfs is mounted only after both archives are written, so only the import meets the
    // limit.
    test::ScopedTmpfs disk(FTemp, "2m");
    if (!disk.Mounted()) GTEST_SKIP() << "cannot mount a tmpfs here";
    for (const std::string& archive : {ArchivePath(), understated}) {
        SCOPED_TRACE(archive);
        ProgressLog log;
        try {
            Import({0, 1, 2, 3, 4}, &log, nullptr, archive);
            ADD_FAILURE() << "no exception";
        } catch (const Exception& e) {
            EXPECT_THAT(e.Message(),
                        testing::StartsWith("Not enough space on the temporary drive.\nRequired: "));
            // The message gives the required amount and names the temporary folder as the
            // location.
            EXPECT_THAT(e.Message(), HasSubstr("\nLocation: " + FTemp));
        }
        // The missing Extracting step shows that the refusal came before extraction.
        EXPECT_FALSE(log.Saw("Extracting archive..."));
        EXPECT_TRUE(TempIsEmpty());
        EXPECT_FALSE(DirectoryExists(TargetDataRoot()));
    }
}

// What the ticked profiles bring is checked against the data root's drive before anything is extracted.
TEST_F(ProfileArchiverFullDisk, ImportOntoAFullDataDriveIsRefusedBeforeExtracting) {
    Export(true);
    // Good alone, and two profiles in reverse tick order, are each tried against a fresh 2 MB data
    // drive.
    for (const std::vector<int32_t>& indexes : {std::vector<int32_t>{0}, std::vector<int32_t>{1, 0}}) {
        SCOPED_TRACE(testing::PrintToString(indexes));
        // The tmpfs is mounted inside the loop, over the target shared folder, so each tick list
        // meets an empty drive.
        test::ScopedTmpfs disk(TargetShared(), "2m");
        if (!disk.Mounted()) GTEST_SKIP() << "cannot mount a tmpfs here";
        ProgressLog log;
        try {
            Import(indexes, &log);
            ADD_FAILURE() << "no exception";
        } catch (const Exception& e) {
            EXPECT_THAT(e.Message(),
                        testing::StartsWith("Not enough space on the destination drive.\nRequired: "));
            // The message ends with the target shared folder as the location.
            EXPECT_THAT(e.Message(), testing::EndsWith("\nLocation: " + TargetShared()));
        }
        EXPECT_FALSE(log.Saw("Extracting archive..."));
        EXPECT_TRUE(TempIsEmpty());
        // Nothing was written on the data drive.
        EXPECT_TRUE(test::ListingOf(TargetShared()).empty());
    }
}

} // namespace
} // namespace vx
