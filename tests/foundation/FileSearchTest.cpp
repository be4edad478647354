/*
 * Tests TvxFileSearch, which walks the entries of one folder that match a name mask and an
 * attribute filter. The constructor starts the search, Found tells whether there is a current
 * entry, FindNext moves to the next one and FindClose ends the search. Name, Attr, Size and the
 * time stamps read the current entry, and SearchRec copies them into a record. Dot names count as
 * hidden, entries without write permission as read-only, and links carry faSymLink along with a
 * folder or file kind, a dangling link counting as an empty file.
 */
#include "foundation/VX.FileSearch.h"

#include "runtime/DateTime.h"
#include "runtime/Paths.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <ctime>
#include <fcntl.h>
#include <map>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

namespace vx {
namespace {

// The attributes and size of one entry, compared as a pair by the defaulted operator.
struct TFound {
    uint32_t Attr;
    int64_t Size;
    bool operator==(const TFound&) const = default;
};

// Runs a search to its end and keys each result by name, so the comparison does not depend on the
// order of the listing.
std::map<std::string, TFound> List(const std::string& path, uint32_t attr) {
    std::map<std::string, TFound> found;
    // Found is checked before each read, so a search that matches nothing leaves the map empty.
    for (TvxFileSearch search(path, attr); search.Found(); search.FindNext())
        found[search.Name()] = {search.Attr(), search.Size()};
    return found;
}

std::set<std::string> Names(const std::string& path, uint32_t attr) {
    std::set<std::string> names;
    for (const auto& [name, found] : List(path, attr))
        names.insert(name);
    return names;
}

// A folder with plain, upper-case, read-only and hidden files, a plain and a hidden sub-folder, and links
// to a folder, to a file and to nothing.
class FileSearchFilters : public ::testing::Test {
  protected:
    void SetUp() override {
        dir.WriteFile("a.txt", "abc");
        dir.WriteFile("B.TXT", "12345");
        // c.log is empty so that a size of 0 is checked for a real file, not only for folders.
        dir.WriteFile("c.log", "");
        ::chmod(dir.WriteFile("ro.txt", "r").c_str(), 0444);
        dir.WriteFile(".hidden", "hh");
        dir.MakeDir("sub");
        dir.MakeDir(".hdir");
        ::symlink((dir / "sub").c_str(), (dir / "link_to_sub").c_str());
        ::symlink((dir / "a.txt").c_str(), (dir / "link_to_a").c_str());
        ::symlink((dir / "missing").c_str(), (dir / "dangling").c_str());
    }

    test::TempDir dir;
};

TEST_F(FileSearchFilters, EveryEntryWithItsAttributesAndSize) {
    const std::map<std::string, TFound> expected = {
        {"a.txt", {faArchive | faNormal, 3}},
        {"B.TXT", {faArchive | faNormal, 5}},
        {"c.log", {faArchive | faNormal, 0}},
        {"ro.txt", {faReadOnly | faArchive, 1}},
        {".hidden", {faHidden | faArchive, 2}},
        {"sub", {faDirectory, 0}},
        {".hdir", {faHidden | faDirectory, 0}},
        {"link_to_sub", {faDirectory | faSymLink, 0}},
        {"link_to_a", {faArchive | faNormal | faSymLink, 3}},
        {"dangling", {faArchive | faNormal | faSymLink, 0}},
    };
    // Folders and links to folders report size 0, and a link to a file reports the size of the
    // file it leads to: 3 for link_to_a.
    EXPECT_EQ(List(dir / "*", faAnyFile), expected);
    // *.* also matches names without a dot, such as sub and dangling, so it gives the same entries
    // as *.
    EXPECT_EQ(List(dir / "*.*", faAnyFile), expected);
}

TEST_F(FileSearchFilters, AttributeFiltersAndMasks) {
    using TNames = std::set<std::string>;
    // Files with neither the hidden nor the read-only flag, including the file link and the
    // dangling link.
    const TNames plainFiles = {"a.txt", "B.TXT", "c.log", "link_to_a", "dangling"};
    struct TCase {
        const char* mask;
        uint32_t attr;
        TNames expected;
    };
    // A hidden entry appears only when the filter holds faHidden (.hidden has faArchive but is
    // missing from that case), and masks ignore case, so *.txt, *.TXT and [ab].* all match B.TXT.
    const TCase cases[] = {
        {"*", faArchive, {"a.txt", "B.TXT", "c.log", "ro.txt", "link_to_a", "dangling"}},
        {"*", faDirectory, {"sub", "link_to_sub"}},
        {"*", faReadOnly, {"ro.txt"}},
        {"*", faHidden, {".hidden", ".hdir"}},
        {"*", faNormal, plainFiles},
        {"*", faHidden | faDirectory, {".hidden", ".hdir", "sub", "link_to_sub"}},
        {"*.txt", faArchive, {"a.txt", "B.TXT", "ro.txt"}},
        {"*.TXT", faArchive, {"a.txt", "B.TXT", "ro.txt"}},
        {"?.txt", faAnyFile, {"a.txt", "B.TXT"}},
        {"[ab].*", faAnyFile, {"a.txt", "B.TXT"}},
        {"link_*", faAnyFile, {"link_to_sub", "link_to_a"}},
        {"s*", faArchive, {}},
        {"*.vsp", faAnyFile, {}},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(Names(dir / c.mask, c.attr), c.expected) << c.mask << " with filter " << c.attr;
}

TEST_F(FileSearchFilters, FolderThatCannotBeListedFindsNothing) {
    // A missing folder and a path through a file both give an empty search instead of an error.
    EXPECT_FALSE(TvxFileSearch(dir / "nowhere/*", faAnyFile).Found());
    EXPECT_FALSE(TvxFileSearch(dir / "a.txt/*", faAnyFile).Found());
    EXPECT_FALSE(TvxFileSearch(dir.Path(), faAnyFile).Found()); // empty mask
}

TEST_F(FileSearchFilters, EmptyFolderPartSearchesTheCurrentDirectory) {
    const std::string previous = GetCurrentDirectory();
    // A mask with no folder part is searched in the current directory, which is restored before
    // the assertion so that a failure does not leave it changed.
    ASSERT_EQ(::chdir((dir / "sub").c_str()), 0);
    dir.WriteFile("sub/here.txt", "");
    const std::set<std::string> names = Names("*.txt", faAnyFile);
    ASSERT_EQ(::chdir(previous.c_str()), 0);
    EXPECT_EQ(names, std::set<std::string>{"here.txt"});
}

TEST(FileSearch, TimeStampsAndRecord) {
    test::TempDir dir;
    const std::string path = dir.WriteFile("stamped.vsp", "0123456789");
    const int64_t seconds = 1700000000; // 2023-11-14 22:13:20 UTC
    const timespec times[2] = {{seconds, 0}, {seconds, 999999999}};
    // Both times get the same whole second, and the modification time also gets 999999999
    // nanoseconds, which must not round the stamp up to the next second.
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);

    TvxFileSearch search(dir / "*.vsp", faAnyFile);
    ASSERT_TRUE(search.Found());
    {
        // Central European winter time is one hour ahead of UTC; fractions of a second are dropped.
        const test::ScopedEnv zone("TZ", "Europe/Berlin");
        ::tzset();
        // TimeStamp is local time counted in days, so one hour is 1/24.
        EXPECT_NEAR(search.TimeStamp(), UnixToDateTime(seconds) + 1.0 / 24, 1e-9);
        EXPECT_NEAR(search.TimeStampUTC(), UnixToDateTime(seconds), 1e-9);
    }
    ::tzset();
    // SearchRec copies the current entry's fields into one record.
    const TvxSearchRec rec = search.SearchRec();
    EXPECT_EQ(rec.Name, "stamped.vsp");
    EXPECT_EQ(rec.Size, 10);
    EXPECT_EQ(rec.Attr, faArchive | faNormal);
    EXPECT_DOUBLE_EQ(rec.TimeStamp, search.TimeStamp());
    EXPECT_DOUBLE_EQ(rec.TimeStampUTC, search.TimeStampUTC());

    // The setters change the record only.
    search.SetName("other");
    search.SetSize(1);
    search.SetAttr(faHidden);
    search.SetExcludeAttr(faDirectory);
    EXPECT_EQ(search.SearchRec().Name, "other");
    EXPECT_EQ(search.Size(), 1);
    EXPECT_EQ(search.Attr(), faHidden);
    EXPECT_EQ(search.ExcludeAttr(), faDirectory);
    EXPECT_EQ(test::ReadWholeFile(path), "0123456789");

    // Only one .vsp file exists, so the next step finds nothing, and FindNext after FindClose also
    // returns false instead of failing.
    EXPECT_FALSE(search.FindNext());
    search.FindClose();
    EXPECT_FALSE(search.FindNext());
}

} // namespace
} // namespace vx
