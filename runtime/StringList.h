#pragma once
// An ordered list of strings with text-file loading and saving in a chosen encoding.

#include "runtime/Encoding.h"
#include "runtime/Streams.h"

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace vx {

class TStringList {
  public:
    // Answers <0, 0 or >0 for the strings at two indexes of the list.
    using TCompareFunc = std::function<int(TStringList& list, int index1, int index2)>;

    TStringList() = default;
    virtual ~TStringList() = default;
    TStringList(const TStringList&) = default;
    TStringList& operator=(const TStringList&) = default;

    // Answers the index of the new string.
    int Add(std::string text);
    // Index may equal Count (append). Out-of-range indexes raise EListError.
    void Insert(int index, std::string text);
    void Delete(int index);
    void Clear() { FItems.clear(); }
    int Count() const { return static_cast<int>(FItems.size()); }

    const std::string& operator[](int index) const { return Strings(index); }
    const std::string& Strings(int index) const;
    void SetStrings(int index, std::string text);
    std::vector<std::string>::const_iterator begin() const { return FItems.begin(); }
    std::vector<std::string>::const_iterator end() const { return FItems.end(); }

    // Comparisons ignore letter case unless CaseSensitive is set.
    bool CaseSensitive() const { return FCaseSensitive; }
    void SetCaseSensitive(bool value) { FCaseSensitive = value; }
    // First index of an equal string, -1 when none.
    int IndexOf(std::string_view text) const;
    int CompareStrings(std::string_view a, std::string_view b) const;

    // Both sorts are stable. CustomSort calls compare with indexes into the list as it stood before the
    // sort; the list is reordered once all comparisons are made.
    void Sort();
    void CustomSort(const TCompareFunc& compare);

    // Every line followed by a line feed.
    std::string Text() const;
    // Splits at CR LF, LF or CR; a last line without a line end counts, an empty text has no lines.
    void SetText(std::string_view text);

    // Without an encoding a byte-order mark chooses it, else UTF-8 (TEncoding::Default); with one, its own
    // byte-order mark is skipped when present. Encoding() then answers the encoding used. A file that is
    // missing or cannot be read raises EFOpenError.
    void LoadFromFile(const std::string& fileName, const TEncoding* encoding = nullptr);
    // Reads from the stream's position to its end.
    virtual void LoadFromStream(TStream& stream, const TEncoding* encoding = nullptr);
    // Without an encoding: the one found by the last load, else TEncoding::Default. Creates or truncates
    // the file and writes through SaveToStream.
    void SaveToFile(const std::string& fileName, const TEncoding* encoding = nullptr);
    // The encoding's byte-order mark, then every line followed by a line feed.
    virtual void SaveToStream(TStream& stream, const TEncoding* encoding);

    const TEncoding* Encoding() const { return FEncoding; }

  private:
    void CheckIndex(int index, int count) const;
    const TEncoding& SaveEncoding(const TEncoding* encoding) const;

    std::vector<std::string> FItems;
    bool FCaseSensitive = false;
    const TEncoding* FEncoding = nullptr;
};

} // namespace vx
