#pragma once
// The in-memory INI file: the whole file is read when the object is made and written back only by
// UpdateFile. Section and key names match without regard to letter case; their order is kept.

#include "runtime/Encoding.h"
#include "runtime/StringList.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace vx {

class TMemIniFile {
  public:
    // A missing file gives an empty INI; one that exists but cannot be read raises EFOpenError. With an
    // encoding, that encoding's byte-order mark is skipped; without one a mark chooses the encoding.
    explicit TMemIniFile(const std::string& fileName, const TEncoding* encoding = nullptr);
    virtual ~TMemIniFile() = default;
    TMemIniFile(const TMemIniFile&) = delete;
    TMemIniFile& operator=(const TMemIniFile&) = delete;

    std::string ReadString(std::string_view section, std::string_view key,
                           std::string_view defaultValue) const;
    void WriteString(std::string_view section, std::string_view key, std::string_view value);
    // Text that is not a decimal 32-bit integer gives the default.
    int32_t ReadInteger(std::string_view section, std::string_view key, int32_t defaultValue) const;
    void WriteInteger(std::string_view section, std::string_view key, int32_t value);
    bool ValueExists(std::string_view section, std::string_view key) const;
    bool SectionExists(std::string_view section) const;

    // These clear the list first.
    void ReadSection(std::string_view section, TStringList& keys) const;
    void ReadSections(TStringList& sections) const;
    void EraseSection(std::string_view section);
    void DeleteKey(std::string_view section, std::string_view key);

    // "[section]", then its "key=value" lines, with a blank line between sections.
    void GetStrings(TStringList& lines) const;
    // Replaces the content with the INI text in lines.
    void SetStrings(const TStringList& lines);
    void Clear();

    const std::string& FileName() const { return FFileName; }
    const TEncoding* Encoding() const { return FEncoding; }

    // Writes the whole content to the file in the encoding (TEncoding::Default when none was given).
    virtual void UpdateFile();

  private:
    struct TKey {
        std::string Name;
        std::string Value;
    };
    struct TSection {
        std::string Name;
        std::vector<TKey> Keys;
        std::unordered_map<std::string, size_t> KeyIndex; // folded name -> position in Keys
    };

    static constexpr size_t kNone = static_cast<size_t>(-1);
    size_t SectionPosition(std::string_view name) const;
    static size_t KeyPosition(const TSection& section, std::string_view key);
    const TKey* FindKey(std::string_view section, std::string_view key) const;
    // Answers the position of the section, adding it at the end when missing.
    size_t AddSection(std::string_view name);
    // Parses one trimmed "key=value" line; the first of several equal keys wins, as for reading.
    void AddKeyLine(TSection& section, std::string_view line);

    std::string FFileName;
    const TEncoding* FEncoding;
    std::vector<TSection> FSections;
    std::unordered_map<std::string, size_t> FSectionIndex; // folded name -> position in FSections
};

} // namespace vx
