/*
 * Tests the options file and the in-memory ini file. TvxOptionsFile creates its file only when
 * forced, holding just a UTF-8 byte order mark; reads go through a tree chosen with SetTree and
 * match section and key names in any letter case; writes stay in memory until SaveChanges.
 * TvxMemIniFile::UpdateFile keeps retrying a save whose folder is missing, succeeds once the
 * folder appears and throws EFCreateError after about four seconds.
 */
#include "foundation/VX.OptionsFile.h"
#include "runtime/Exceptions.h"
#include "runtime/Paths.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace vx {
namespace {

using Clock = std::chrono::steady_clock;

double MillisecondsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

TEST(OptionsFile, ForceCreateWritesJustTheByteOrderMark) {
    test::TempDir dir;
    { TvxOptionsFile options(dir / "new.vsp", true); }
    EXPECT_EQ(test::ReadWholeFile(dir / "new.vsp"), "\xEF\xBB\xBF");
    { TvxOptionsFile options(dir / "untouched.vsp", false); }
    // Without the force flag, constructing and destroying the object creates no file.
    EXPECT_FALSE(PathExists(dir / "untouched.vsp"));
}

TEST(OptionsFile, ReadsKeysOfTheTreeInAnyLetterCase) {
    test::TempDir dir;
    const std::string path = dir.WriteFile("p.vsp", "[Other]\nappinstdatadir=/wrong/\n[profile]\n"
                                                    "appinstdatadir=/right/\nCount=12\nBad=x1\n");
    TvxOptionsFile options(path, false);
    // Before SetTree no tree is chosen, so even the key under [Other] is not found and the empty
    // default comes back.
    EXPECT_EQ(options.ReadString("AppInstDataDir"), "");
    options.SetTree("Profile");
    EXPECT_EQ(options.ReadString("AppInstDataDir"), "/right/");
    EXPECT_TRUE(options.ValueExists("APPINSTDATADIR"));
    EXPECT_FALSE(options.ValueExists("Missing"));
    EXPECT_EQ(options.ReadString("Missing", "fallback"), "fallback");
    EXPECT_EQ(options.ReadInteger("Count"), 12);
    // "x1" is not a whole integer, so the given default 7 is returned.
    EXPECT_EQ(options.ReadInteger("Bad", 7), 7);
}

TEST(OptionsFile, WritesReachTheFileOnlyThroughSaveChanges) {
    test::TempDir dir;
    const std::string original = "[Profile]\nAppInstDataDir=/old/\n";
    const std::string path = dir.WriteFile("p.vsp", original);
    {
        TvxOptionsFile options(path, false);
        options.SetTree("Profile");
        options.WriteString("AppInstDataDir", "/new/");
    }
    // Destruction without SaveChanges leaves the file byte for byte as it was.
    EXPECT_EQ(test::ReadWholeFile(path), original);

    TvxOptionsFile options(path, false);
    options.SetTree("Profile");
    options.WriteString("AppInstDataDir", "/new/");
    options.SaveChanges();
    EXPECT_EQ(test::ReadWholeFile(path).substr(0, 3), "\xEF\xBB\xBF");
    TvxOptionsFile reread(path, false);
    reread.SetTree("Profile");
    EXPECT_EQ(reread.ReadString("AppInstDataDir"), "/new/");
}

TEST(MemIniFile, SaveRetriesUntilTheFolderAppears) {
    test::TempDir dir;
    const std::string folder = dir / "later/";
    TvxMemIniFile ini(folder + "settings.ini", &TEncoding::UTF8());
    ini.WriteString("Profile", "Key", "Value");
    std::thread maker([&] {
        // The 20 ms delay makes the first save attempt fail, forcing at least one retry.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        ForceDirectories(folder);
    });
    const auto start = Clock::now();
    // Blocks in its retry loop until the folder made by the other thread lets the write succeed.
    ini.UpdateFile();
    const double elapsed = MillisecondsSince(start);
    maker.join();
    EXPECT_GE(elapsed, 50.0); // at least one pause
    EXPECT_LT(elapsed, 3000.0);
    EXPECT_NE(test::ReadWholeFile(folder + "settings.ini").find("Key=Value"), std::string::npos);
}

TEST(MemIniFile, SaveThatKeepsFailingGivesUpAfterAboutFourSeconds) {
    test::TempDir dir;
    TvxMemIniFile ini(dir / "missing-folder/settings.ini", &TEncoding::UTF8());
    ini.WriteString("S", "K", "V");
    const auto start = Clock::now();
    EXPECT_THROW(ini.UpdateFile(), EFCreateError);
    const double elapsed = MillisecondsSince(start);
    // The save must have kept trying for the full four seconds before throwing.
    EXPECT_GE(elapsed, 4000.0);
    EXPECT_LT(elapsed, 4000.0 + 500.0 + 2000.0); // one last pause, with room for a slow machine
}

} // namespace
} // namespace vx
