/*
 * Checks the string list's line splitting, editing with index checks, case-aware lookup and
 * sorting, custom sorts, and loading and saving through files and streams with encoding detection.
 * Two helpers turn a list into a vector of its lines and build raw file content from an encoding's
 * preamble followed by its encoded text. Most tests build a fresh list, feed it text, a file or a
 * stream, and compare the resulting lines. The loading tests write their temporary files before
 * reading them. A subclass records the encoding passed to the stream save, which shows that saving
 * to a file goes through that overridable method.
 */
#include "runtime/StringList.h"
#include "runtime/Exceptions.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

namespace vx {
namespace {

// Copies the lines in iteration order, so each comparison checks both content and order.
std::vector<std::string> Lines(const TStringList& list) {
    return {list.begin(), list.end()};
}

// Builds raw file content: the preamble comes first and the encoded text after it, returned as
// bytes inside a std::string. An encoding with an empty preamble yields only the encoded body.
std::string WithPreamble(const TEncoding& encoding, std::string_view text) {
    TBytes bytes = encoding.GetPreamble();
    const TBytes body = encoding.GetBytes(text);
    // Appending after the preamble keeps the mark ahead of the text, where a file carries it.
    bytes.insert(bytes.end(), body.begin(), body.end());
    return std::string(bytes.begin(), bytes.end());
}

TEST(StringList, SetTextSplitsAtEveryLineEnd) {
    struct Case {
        std::string text;
        std::vector<std::string> lines;
    };
    // A line end is CR LF, LF or a lone CR. A final line end adds no extra empty line, so "a\n"
    // gives one line and "\n" gives one empty line, while "" gives no lines at all.
    const Case cases[] = {
        {"a\r\nb\nc\rd", {"a", "b", "c", "d"}},
        {"last line has no end", {"last line has no end"}},
        {"a\n", {"a"}},
        {"a\r", {"a"}},
        {"a\r\n\r\nb", {"a", "", "b"}},
        {"\n\r", {"", ""}}, // LF then CR are two line ends, not one
        {"\n", {""}},
        {"", {}},
    };
    for (const Case& c : cases) {
        TStringList list;
        list.SetText(c.text);
        // Streaming the input text into the failure message shows which case failed.
        EXPECT_EQ(Lines(list), c.lines) << c.text;
    }
    TStringList list;
    list.SetText("x\r\ny");
    // Text() joins the lines with LF and ends every line with LF, so a CR LF input comes back as
    // "x\ny\n".
    EXPECT_EQ(list.Text(), "x\ny\n");
}

TEST(StringList, EditingAndIndexChecks) {
    TStringList list;
    // Add returns the index of the new string: 0 and then 1.
    EXPECT_EQ(list.Add("one"), 0);
    EXPECT_EQ(list.Add("Three"), 1);
    list.Insert(1, "two");
    // Inserting at an index equal to Count appends. Once only three strings remain, Insert(4)
    // below is past that limit.
    list.Insert(3, "four");
    EXPECT_EQ(Lines(list), (std::vector<std::string>{"one", "two", "Three", "four"}));
    // Index 3 holds "four" after the two inserts. After Delete(0) the list is two, Three, FOUR.
    list.SetStrings(3, "FOUR");
    list.Delete(0);
    EXPECT_EQ(Lines(list), (std::vector<std::string>{"two", "Three", "FOUR"}));
    EXPECT_EQ(list[1], "Three");
    // With three strings, Insert accepts indexes 0 to 3 and Delete accepts 0 to 2, so 4 and 3
    // raise EListError.
    EXPECT_THROW(list.Insert(4, "x"), EListError);
    EXPECT_THROW(list.Delete(3), EListError);
    EXPECT_THROW(list.Strings(-1), EListError);
    try {
        list.SetStrings(7, "x");
        FAIL();
    } catch (const EListError& e) {
        // The message embeds the rejected index exactly as it was passed, here 7.
        EXPECT_EQ(e.Message(), "List index out of bounds (7)");
    }
}

TEST(StringList, IndexOfAndSortIgnoreCaseUnlessCaseSensitive) {
    TStringList list;
    // The two accented entries differ from each other only in letter case, so a case-insensitive
    // match must fold letters beyond ASCII.
    for (const char* text : {"b", "\u00C9t\u00E9", "B", "a", "A", "\u00E9T\u00C9"})
        list.Add(text);
    // "A" first matches "a" at index 3 when case is ignored, not the "A" stored at index 4.
    EXPECT_EQ(list.IndexOf("A"), 3);
    EXPECT_EQ(list.IndexOf("\u00E9t\u00E9"), 1);
    EXPECT_EQ(list.IndexOf("c"), -1);
    list.Sort(); // stable: equal strings keep their order
    EXPECT_EQ(Lines(list), (std::vector<std::string>{"a", "A", "b", "B", "\u00C9t\u00E9", "\u00E9T\u00C9"}));

    // In the sorted list, "B" now matches only itself at index 3, and the accented text no longer
    // matches the entry that differs from it in case.
    list.SetCaseSensitive(true);
    EXPECT_EQ(list.IndexOf("B"), 3);
    EXPECT_EQ(list.IndexOf("\u00E9t\u00E9"), -1);
    list.Sort();
    // The case-sensitive order puts uppercase ASCII before lowercase and the accented strings
    // after both, matching byte order.
    EXPECT_EQ(Lines(list), (std::vector<std::string>{"A", "B", "a", "b", "\u00C9t\u00E9", "\u00E9T\u00C9"}));
}

TEST(StringList, CustomSortIsStableAndPassesValidIndexes) {
    TStringList list;
    for (const char* text : {"ccc", "a", "bb", "x", "dd", "e", "ffff", "g"})
        list.Add(text);
    int calls = 0;
    // The callback receives the list and two indexes and returns a negative, zero or positive
    // value like a comparison. Here it compares string lengths.
    list.CustomSort([&](TStringList& sorted, int index1, int index2) {
        ++calls;
        EXPECT_TRUE(index1 >= 0 && index1 < sorted.Count() && index2 >= 0 && index2 < sorted.Count());
        return static_cast<int>(sorted[index1].size()) - static_cast<int>(sorted[index2].size());
    });
    EXPECT_GT(calls, 0);
    // The single-letter strings a, x, e and g are equal under this comparison and stay in their
    // insertion order.
    EXPECT_EQ(Lines(list), (std::vector<std::string>{"a", "x", "e", "g", "bb", "dd", "ccc", "ffff"}));
    // A callback that contradicts itself may give any order but must not lose or break strings.
    list.CustomSort([](TStringList&, int, int) { return -1; });
    // The plain sort afterwards shows that all eight strings are still present and intact.
    list.Sort();
    EXPECT_EQ(Lines(list), (std::vector<std::string>{"a", "bb", "ccc", "dd", "e", "ffff", "g", "x"}));
}

TEST(StringList, LoadFindsTheEncodingAndSaveKeepsIt) {
    test::TempDir dir;
    for (const TEncoding* encoding :
         {&TEncoding::UTF8(), &TEncoding::Unicode(), &TEncoding::BigEndianUnicode(), &TEncoding::Default()}) {
        const std::string source =
            dir.WriteFile("in.txt", WithPreamble(*encoding, "k\u00E9y=1\r\ntwo\nthree"));
        TStringList list;
        list.LoadFromFile(source);
        // Encoding() returns a pointer to the shared encoding instance, so the test compares
        // identity.
        EXPECT_EQ(list.Encoding(), encoding) << encoding->Name();
        EXPECT_EQ(Lines(list), (std::vector<std::string>{"k\u00E9y=1", "two", "three"})) << encoding->Name();
        list.SaveToFile(dir / "out.txt");
        // Saving writes the found encoding's preamble again and normalises every line end to LF,
        // ending with a final LF.
        EXPECT_EQ(test::ReadWholeFile(dir / "out.txt"), WithPreamble(*encoding, "k\u00E9y=1\ntwo\nthree\n"))
            << encoding->Name();
    }
}

TEST(StringList, GivenEncodingSkipsOnlyItsOwnMark) {
    test::TempDir dir;
    TStringList list;
    // The leading mark bytes, the same three that saving with UTF-8 writes, are dropped and not
    // read as text.
    list.LoadFromFile(dir.WriteFile("bom.txt", "\xEF\xBB\xBF[S]\n"), &TEncoding::UTF8());
    EXPECT_EQ(Lines(list), std::vector<std::string>{"[S]"});
    list.LoadFromFile(dir.WriteFile("le.txt", WithPreamble(TEncoding::Unicode(), "w")),
                      &TEncoding::Unicode());
    EXPECT_EQ(Lines(list), std::vector<std::string>{"w"});
    // Without its own mark the given encoding is still used.
    list.LoadFromFile(dir.WriteFile("bare.txt", std::string("h\0i\0", 4)), &TEncoding::Unicode());
    EXPECT_EQ(Lines(list), std::vector<std::string>{"hi"});
    EXPECT_EQ(list.Encoding(), &TEncoding::Unicode());
    // An explicit encoding on saving wins over the one found.
    list.SaveToFile(dir / "out.txt", &TEncoding::UTF8());
    // The output starts with the UTF-8 preamble even though the file was loaded as Unicode.
    EXPECT_EQ(test::ReadWholeFile(dir / "out.txt"), "\xEF\xBB\xBFhi\n");
}

TEST(StringList, LoadFromStreamReadsFromThePosition) {
    TBytesStream stream(TBytes{'s', 'k', 'i', 'p', '\n', 'k', 'e', 'p', 't'});
    // Position 5 is just past "skip\n", so only "kept" is read.
    stream.SetPosition(5);
    TStringList list;
    list.LoadFromStream(stream);
    EXPECT_EQ(Lines(list), std::vector<std::string>{"kept"});
}

TEST(StringList, UnreadableFilesRaise) {
    test::TempDir dir;
    TStringList list;
    // Both a missing file and a directory fail to open. A path under folders that do not exist
    // fails to create.
    EXPECT_THROW(list.LoadFromFile(dir / "missing.txt"), EFOpenError);
    EXPECT_THROW(list.LoadFromFile(dir.MakeDir("folder")), EFOpenError);
    EXPECT_THROW(list.SaveToFile(dir / "no/such/folder/out.txt"), EFCreateError);
}

class TRecordingList : public TStringList {
  public:
    // Records the encoding it receives, then defers to the base save so the file is still written.
    void SaveToStream(TStream& stream, const TEncoding* encoding) override {
        SavedWith = encoding;
        TStringList::SaveToStream(stream, encoding);
    }
    const TEncoding* SavedWith = nullptr;
};

TEST(StringList, SaveToFileWritesThroughTheOverridableSave) {
    test::TempDir dir;
    TRecordingList list;
    list.Add("x");
    // WriteFile returns the path of a file that already holds longer content, so the check below
    // shows that saving replaces it entirely.
    list.SaveToFile(dir.WriteFile("out.txt", "old content that must go"));
    // With no encoding given and none loaded, SaveToFile passes the default encoding on to
    // SaveToStream.
    EXPECT_EQ(list.SavedWith, &TEncoding::Default());
    EXPECT_EQ(test::ReadWholeFile(dir / "out.txt"), "x\n");
}

} // namespace
} // namespace vx
