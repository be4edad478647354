/*
 * TStringList keeps its strings in one vector, and each indexed access runs through CheckIndex,
 * which throws EListError outside the allowed range. Comparisons go through CompareStrings, so
 * Sort, IndexOf and case sensitivity agree. Loading reads the stream's remaining bytes and picks
 * an encoding from the argument, a byte-order mark or the default. It remembers that encoding in
 * FEncoding and splits the decoded text into lines. Saving writes the chosen encoding's preamble
 * and bytes, falling back to the remembered encoding when none is given.
 */
#include "runtime/StringList.h"

#include "runtime/Exceptions.h"
#include "runtime/Utf.h"

#include <algorithm>
#include <cerrno>
#include <numeric>
#include <sys/stat.h>

namespace vx {

int TStringList::Add(std::string text) {
    FItems.push_back(std::move(text));
    // The new string is last, so its index is Count - 1.
    return Count() - 1;
}

void TStringList::Insert(int index, std::string text) {
    // The limit is Count + 1 so index Count is allowed and appends.
    CheckIndex(index, Count() + 1);
    FItems.insert(FItems.begin() + index, std::move(text));
}

void TStringList::Delete(int index) {
    CheckIndex(index, Count());
    FItems.erase(FItems.begin() + index);
}

const std::string& TStringList::Strings(int index) const {
    CheckIndex(index, Count());
    return FItems[static_cast<size_t>(index)];
}

void TStringList::SetStrings(int index, std::string text) {
    CheckIndex(index, Count());
    FItems[static_cast<size_t>(index)] = std::move(text);
}

void TStringList::CheckIndex(int index, int count) const {
    // count is the exclusive upper bound; negative indexes fail the same way.
    if (index < 0 || index >= count) throw EListError(Format("List index out of bounds (%d)", index));
}

int TStringList::CompareStrings(std::string_view a, std::string_view b) const {
    // Case-sensitive mode compares bytes with string_view::compare; otherwise the folded
    // comparison decides.
    return FCaseSensitive ? a.compare(b) : CompareTextFolded(a, b);
}

int TStringList::IndexOf(std::string_view text) const {
    // A linear scan from the front, so among duplicates the lowest index wins.
    for (int i = 0; i < Count(); ++i)
        if (CompareStrings(FItems[static_cast<size_t>(i)], text) == 0) return i;
    return -1;
}

void TStringList::Sort() {
    // Sort is CustomSort over CompareStrings, so it honours CaseSensitive.
    CustomSort([](TStringList& list, int a, int b) { return list.CompareStrings(list[a], list[b]); });
}

// A bottom-up merge sort of indexes: it stays stable and within bounds whatever the callback answers.
void TStringList::CustomSort(const TCompareFunc& compare) {
    const int count = Count();
    std::vector<int> order(static_cast<size_t>(count));
    std::iota(order.begin(), order.end(), 0);
    std::vector<int> merged(order.size());
    // Runs of width 1, 2, 4 and so on are merged pairwise; with 5 items the widths are 1, 2 and 4,
    // and the last run at a width may be short or lack a partner.
    for (int width = 1; width < count; width *= 2) {
        for (int low = 0; low < count; low += 2 * width) {
            const int middle = std::min(low + width, count);
            const int high = std::min(low + 2 * width, count);
            int left = low, right = middle, out = low;
            while (left < middle && right < high)
                merged[out++] =
                    compare(*this, order[right], order[left]) < 0 ? order[right++] : order[left++];
            while (left < middle)
                merged[out++] = order[left++];
            while (right < high)
                merged[out++] = order[right++];
        }
        // Every position is written in each pass, so swapping makes the merged order the next
        // pass's input.
        order.swap(merged);
    }
    // The callback receives the list and could change it; reordering with indexes into a list of
    // another length would go out of range, so that case throws.
    if (Count() != count) throw EListError("List changed while being sorted");
    std::vector<std::string> sorted;
    sorted.reserve(FItems.size());
    for (const int index : order)
        sorted.push_back(std::move(FItems[static_cast<size_t>(index)]));
    FItems.swap(sorted);
}

std::string TStringList::Text() const {
    std::string text;
    for (const std::string& line : FItems) {
        text += line;
        // The last line also gets a line feed, so lines "a" and "b" give "a", LF, "b", LF.
        text += '\n';
    }
    return text;
}

void TStringList::SetText(std::string_view text) {
    FItems.clear();
    size_t start = 0;
    while (start < text.size()) {
        const size_t end = text.find_first_of("\r\n", start);
        if (end == std::string_view::npos) {
            FItems.emplace_back(text.substr(start));
            break;
        }
        FItems.emplace_back(text.substr(start, end - start));
        // CR LF counts as one line end and a lone CR or LF as one each; a text ending in a line
        // end adds no empty last line, while two line ends in a row keep an empty line.
        start = end + (text.compare(end, 2, "\r\n") == 0 ? 2 : 1);
    }
}

void TStringList::LoadFromFile(const std::string& fileName, const TEncoding* encoding) {
    TFileStream file(fileName, fmOpenRead | fmShareDenyWrite);
    // A folder opens for reading on this system but holds no text.
    struct stat info {};
    if (::fstat(file.Handle(), &info) == 0 && S_ISDIR(info.st_mode))
        throw EFOpenError(
            Format("Cannot open file \"%s\". %s", fileName.c_str(), SysErrorMessage(EISDIR).c_str()));
    LoadFromStream(file, encoding);
}

void TStringList::LoadFromStream(TStream& stream, const TEncoding* encoding) {
    // Reading starts at the current position; a position past the end reads nothing instead of a
    // negative count.
    const int64_t remaining = std::max<int64_t>(0, stream.Size() - stream.Position());
    TBytes bytes(static_cast<size_t>(remaining));
    stream.ReadBuffer(bytes.data(), remaining);
    size_t skip = 0;
    if (encoding == nullptr) {
        encoding = TEncoding::DetectPreamble(bytes.data(), bytes.size(), skip);
        if (encoding == nullptr) encoding = &TEncoding::Default();
    } else if (encoding->StartsWithPreamble(bytes.data(), bytes.size())) {
        skip = encoding->GetPreamble().size();
    }
    // Remembered so saving without an encoding writes back in the same one.
    FEncoding = encoding;
    SetText(encoding->GetString(bytes.data() + skip, bytes.size() - skip));
}

const TEncoding& TStringList::SaveEncoding(const TEncoding* encoding) const {
    if (encoding) return *encoding;
    // An explicit argument wins, then the encoding of the last load, then the default.
    return FEncoding ? *FEncoding : TEncoding::Default();
}

void TStringList::SaveToFile(const std::string& fileName, const TEncoding* encoding) {
    TFileStream file(fileName, fmCreate);
    SaveToStream(file, &SaveEncoding(encoding));
}

void TStringList::SaveToStream(TStream& stream, const TEncoding* encoding) {
    const TEncoding& chosen = SaveEncoding(encoding);
    // The preamble goes first, then the text with every line terminated.
    stream.WriteBytes(chosen.GetPreamble());
    stream.WriteBytes(chosen.GetBytes(Text()));
}

} // namespace vx
