/*
 * Tests TvxFileList, which builds a list from a path mask and an attribute filter, optionally
 * going into sub-folders, then looks items up, sorts and edits them, and copies, moves, renames or
 * deletes the files it collected. AddSource returns how many entries that one call added. Each
 * item keeps its full name, its search record and the length of its root path, and RelativeName is
 * the part below the mask's folder. Progress goes to a callback set with SetOnProgressChanged.
 * Every test builds its tree in its own temporary folder.
 */
#include "foundation/VX.FileList.h"

#include "runtime/Exceptions.h"
#include "runtime/Paths.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <set>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace vx {
namespace {

// Collects the names in a set so that the assertions do not depend on the order in which the
// search returned entries.
std::set<std::string> RelativeNames(const TvxFileList& list) {
    std::set<std::string> names;
    for (int i = 0; i < list.Count(); ++i)
        names.insert(list.Items(i).RelativeName());
    return names;
}

// root/ holds files, a sub-folder tree, a hidden folder and a link to a folder outside the root.
class FileListTree : public ::testing::Test {
  protected:
    void SetUp() override {
        // Each file has a different length, so a size in a search record shows which file was
        // found; d.txt, for example, has 3 bytes.
        dir.WriteFile("root/a.txt", "a");
        dir.WriteFile("root/b.log", "b");
        dir.WriteFile("root/sub/c.txt", "cc");
        dir.WriteFile("root/sub/deep/d.txt", "ddd");
        // The folder name starts with a dot, so the folder counts as hidden, while e.txt inside it
        // does not.
        dir.WriteFile("root/.hid/e.txt", "e");
        // outside/ sits beside root/, so only the link leads to it; the delete test checks that
        // its content survives.
        dir.WriteFile("outside/x.txt", "keep me");
        ::symlink((dir / "outside").c_str(), (dir / "root/link").c_str());
    }

    test::TempDir dir;
};

TEST_F(FileListTree, RecursiveSourceSkipsLinksToFolders) {
    TvxFileList files;
    // The test expects .hid/e.txt to be left out here but listed under faAnyFile below, so a
    // hidden folder is entered only when the filter admits hidden entries; the link is not entered
    // either.
    EXPECT_EQ(files.AddSource(dir / "root/*.txt", faArchive, true), 3);
    EXPECT_EQ(RelativeNames(files), (std::set<std::string>{"a.txt", "sub/c.txt", "sub/deep/d.txt"}));
    // IndexOfFile takes the full path, not the relative name.
    const int deep = files.IndexOfFile(dir / "root/sub/deep/d.txt");
    ASSERT_GE(deep, 0);
    EXPECT_EQ(files.Items(deep).SearchRec.Size, 3);
    // RootPathLen counts the mask's folder including its trailing slash, which is where the
    // relative name begins.
    EXPECT_EQ(files.Items(deep).RootPathLen, (dir / "root/").size());

    TvxFileList everything;
    // With faAnyFile the mask still filters files, but folders and the link are listed whatever
    // their names: 8 = a.txt, sub, sub/c.txt, sub/deep, sub/deep/d.txt, .hid, .hid/e.txt, link;
    // b.log stays out.
    EXPECT_EQ(everything.AddSource(dir / "root/*.txt", faAnyFile, true), 8);
    EXPECT_EQ(RelativeNames(everything),
              (std::set<std::string>{"a.txt", "sub", "sub/c.txt", "sub/deep", "sub/deep/d.txt", ".hid",
                                     ".hid/e.txt", "link"}));

    TvxFileList flat;
    // Without recursion only the two top-level files remain; sub, .hid and the link fail the
    // faArchive filter.
    EXPECT_EQ(flat.AddSource(dir / "root/*", faArchive, false), 2);
    EXPECT_EQ(RelativeNames(flat), (std::set<std::string>{"a.txt", "b.log"}));

    TvxFileList folderItself;
    // A mask ending in a slash names the folder itself, and the stored FullName drops that slash.
    EXPECT_EQ(folderItself.AddSource(dir / "root/sub/", faAnyFile, false), 1);
    EXPECT_EQ(folderItself.Items(0).FullName, dir / "root/sub");
}

TEST(FileList, LimitCountsWhatEachCallAdded) {
    test::TempDir flat;
    for (const char* name : {"top1", "top2", "top3", "top4"})
        flat.WriteFile(name, "x");
    TvxFileList list;
    list.SetLimit(3);
    // The limit stops this call once it has added 3 of the 4 files.
    EXPECT_EQ(list.AddSource(flat / "*", faArchive, false), 3);

    // Each recursive call counts from zero: the first sub-folder gives 2, which is below the limit, so the
    // second is searched too and the call ends at 4.
    test::TempDir tree;
    for (const char* name : {"s1/a", "s1/b", "s2/a", "s2/b", "s3/a", "s3/b"})
        tree.WriteFile(name, "x");
    // Clear empties the list but keeps the limit of 3; without that limit all 6 files would be
    // added.
    list.Clear();
    EXPECT_EQ(list.AddSource(tree / "*", faArchive, true), 4);
}

TEST(FileList, LookupSortAndItems) {
    test::TempDir dir;
    for (const char* name : {"f10.txt", "f2.txt", "F1.TXT"})
        dir.WriteFile(name, "x");
    TvxFileList list;
    ASSERT_EQ(list.AddSource(dir / "*", faAnyFile, false), 3);
    // The test expects digit runs to compare by value, so f2 comes before f10; a plain character
    // compare would put f10 first.
    list.Sort();
    EXPECT_EQ(list.Items(0).FullName, dir / "F1.TXT");
    EXPECT_EQ(list.Items(1).FullName, dir / "f2.txt");
    EXPECT_EQ(list.Items(2).FullName, dir / "f10.txt");

    EXPECT_EQ(list.IndexOfFile(dir / "f2.txt"), 1);
    // Lookup by full name is case-sensitive, so F2.TXT finds nothing.
    EXPECT_EQ(list.IndexOfFile(dir / "F2.TXT"), -1);
    // The regex search ignores case: /f1\.txt$ finds F1.TXT at index 0, unlike IndexOfFile above.
    EXPECT_EQ(list.IndexOfFileRegex("/f1\\.txt$"), 0);
    // f1\d needs a digit after f1, so F1.TXT is skipped and f10.txt at index 2 is the first match.
    EXPECT_EQ(list.IndexOfFileRegex("f1\\d"), 2);
    EXPECT_EQ(list.IndexOfFileRegex("nothing"), -1);
    // An invalid pattern raises EArgumentException instead of returning -1.
    EXPECT_THROW(list.IndexOfFileRegex("(unclosed"), EArgumentException);

    // Items checks its index on both sides and raises EListError outside 0 to Count-1.
    EXPECT_THROW(list.Items(3), EListError);
    EXPECT_THROW(list.Items(-1), EListError);
    auto replacement = std::make_unique<TvxFileListObject>();
    replacement->FullName = "/elsewhere/z";
    // SetItems takes ownership of the replacement object at that index.
    list.SetItems(1, std::move(replacement));
    EXPECT_EQ(list.Items(1).FullName, "/elsewhere/z");
    // Delete shifts the later items down, so the replacement moves from index 1 to index 0.
    list.Delete(0);
    EXPECT_EQ(list.Count(), 2);
    EXPECT_EQ(list.Items(0).FullName, "/elsewhere/z");
    // After the delete only indices 0 and 1 are left.
    EXPECT_THROW(list.Delete(2), EListError);
}

TEST(FileList, CopyReportsProgressOncePerChange) {
    test::TempDir dir;
    for (const char* name : {"in/1.txt", "in/2.txt", "in/sub/3.txt", "in/sub/4.txt"})
        dir.WriteFile(name, name);
    // A stale file already at a target path must be overwritten by the copy.
    dir.WriteFile("out/sub/3.txt", "stale");
    TvxFileList list;
    ASSERT_EQ(list.AddSource(dir / "in/*.txt", faArchive, true), 4);
    std::vector<int32_t> progress;
    std::vector<std::string> names;
    list.SetOnProgressChanged([&](const std::string& fileName, const std::string&, int32_t percent) {
        // Repeated values are collapsed, so the checks see only the sequence of distinct
        // percentages and file names.
        if (progress.empty() || progress.back() != percent) progress.push_back(percent);
        if (!fileName.empty() && (names.empty() || names.back() != fileName)) names.push_back(fileName);
    });
    list.CopyFilesTo(dir / "out");
    // Four files give steps of 100 / 4 = 25 percent, starting from 0.
    EXPECT_EQ(progress, (std::vector<int32_t>{0, 25, 50, 75, 100}));
    EXPECT_EQ(names.size(), 4u);
    for (const char* name : {"1.txt", "2.txt", "sub/3.txt", "sub/4.txt"})
        EXPECT_EQ(test::ReadWholeFile(dir / "out/" + name), std::string("in/") + name);
    // Copying leaves the list as it was, unlike moving and renaming below.
    EXPECT_EQ(list.Count(), 4);

    // Setting a value it already has reports nothing.
    progress.clear();
    // 100 is already the value left by the copy, and the file name is set to its current value, so
    // neither setter may call the callback.
    list.SetProgress(100);
    list.SetProgressFileName(list.ProgressFileName());
    EXPECT_TRUE(progress.empty());
}

TEST(FileList, MoveAndRenameEmptyTheList) {
    test::TempDir dir;
    dir.WriteFile("in/a.txt", "a");
    dir.WriteFile("in/sub/b.txt", "b");
    TvxFileList list;
    ASSERT_EQ(list.AddSource(dir / "in/*.txt", faArchive, true), 2);
    // Each file keeps its relative path under the target, so the move has to create out/sub, and
    // moved items leave the list.
    list.MoveFilesTo(dir / "out/");
    EXPECT_EQ(list.Count(), 0);
    EXPECT_FALSE(FileExists(dir / "in/a.txt"));
    EXPECT_EQ(test::ReadWholeFile(dir / "out/sub/b.txt"), "b");

    ASSERT_EQ(list.AddSource(dir / "out/*.txt", faArchive, true), 2);
    // RenameFilesTo replaces the extension in place: a.txt becomes a.bak in the same folder.
    list.RenameFilesTo(".bak");
    EXPECT_EQ(list.Count(), 0);
    // Progress still ends at 100 though the list is now empty.
    EXPECT_EQ(list.Progress(), 100);
    EXPECT_EQ(test::ReadWholeFile(dir / "out/a.bak"), "a");
    EXPECT_EQ(test::ReadWholeFile(dir / "out/sub/b.bak"), "b");
}

TEST_F(FileListTree, DeleteAllFilesRemovesTheTreeButNeverGoesThroughALink) {
    ::chmod((dir / "root/sub/c.txt").c_str(), 0444);
    TvxFileList list;
    // 9 = the 8 entries of the faAnyFile case above plus b.log, because the mask here is * rather
    // than *.txt.
    ASSERT_EQ(list.AddSource(dir / "root/*", faAnyFile, true), 9);
    list.DeleteAllFiles();
    EXPECT_EQ(list.Progress(), 100);
    // Only the link (not a folder to rmdir) stays, and what it points at is untouched.
    ASSERT_EQ(list.Count(), 1);
    EXPECT_EQ(list.Items(0).FullName, dir / "root/link");
    EXPECT_FALSE(PathExists(dir / "root/sub", false));
    EXPECT_FALSE(PathExists(dir / "root/.hid", false));
    // The file outside shows that the delete did not follow the link.
    EXPECT_EQ(test::ReadWholeFile(dir / "outside/x.txt"), "keep me");
}

TEST_F(FileListTree, CancelledDeleteRemovesNothing) {
    TvxFileList list;
    ASSERT_EQ(list.AddSource(dir / "root/*", faArchive, false), 2);
    // Cancelled before the delete starts, so every file and every list item stays.
    list.SetCancelled(true);
    list.DeleteAllFiles();
    EXPECT_EQ(list.Count(), 2);
    EXPECT_TRUE(FileExists(dir / "root/a.txt"));
    // Progress still reaches 100 for a cancelled run.
    EXPECT_EQ(list.Progress(), 100);
}

} // namespace
} // namespace vx
