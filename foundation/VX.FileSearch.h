#pragma once
// Directory search with a first-and-next loop over the entries of one folder, filtered by a wildcard
// mask and attribute bits.

#include "runtime/DateTime.h"

#include <cstdint>
#include <memory>
#include <string>

namespace vx {

inline constexpr uint32_t faReadOnly = 1;
inline constexpr uint32_t faHidden = 2;
inline constexpr uint32_t faDirectory = 0x10;
inline constexpr uint32_t faArchive = 0x20;
inline constexpr uint32_t faNormal = 0x80;
inline constexpr uint32_t faSymLink = 0x400;
// As a filter: every entry.
inline constexpr uint32_t faAnyFile = 0x1FF;

struct TvxSearchRec {
    int64_t Size = 0;
    uint32_t Attr = 0;
    std::string Name;
    TDateTime TimeStamp = 0; // local
    TDateTime TimeStampUTC = 0;
};

// The entry as the platform searcher fills it.
struct TvxFindData {
    int64_t Time = 0; // modification, whole seconds since 1970-01-01 UTC
    int64_t Size = 0;
    uint32_t Attr = 0;
    std::string Name;
    uint32_t ExcludeAttr = 0; // kept for callers; the search does not use it
};

class TPosixFileSearch;

class TvxFileSearch {
  public:
    // path is a folder, "/" and a mask ("*" any run, "?" one character, [sets]; letter case ignored).
    // An empty folder part means the current directory. A folder that cannot be listed finds nothing;
    // "." and ".." are never listed. Links count as what they point at, with faSymLink added; a dangling
    // link is a file of size 0.
    TvxFileSearch(const std::string& path, uint32_t attr);
    ~TvxFileSearch();
    TvxFileSearch(const TvxFileSearch&) = delete;
    TvxFileSearch& operator=(const TvxFileSearch&) = delete;

    bool FindNext();
    void FindClose();

    bool Found() const { return FFound; }
    int64_t Size() const { return FSearchRec.Size; }
    uint32_t Attr() const { return FSearchRec.Attr; }
    const std::string& Name() const { return FSearchRec.Name; }
    uint32_t ExcludeAttr() const { return FSearchRec.ExcludeAttr; }
    TDateTime TimeStamp() const;
    TDateTime TimeStampUTC() const;
    TvxSearchRec SearchRec() const;

    // These change only the record, not the entry on disk.
    void SetSize(int64_t value) { FSearchRec.Size = value; }
    void SetAttr(uint32_t value) { FSearchRec.Attr = value; }
    void SetName(std::string value) { FSearchRec.Name = std::move(value); }
    void SetExcludeAttr(uint32_t value) { FSearchRec.ExcludeAttr = value; }

  private:
    TvxFindData FSearchRec;
    std::unique_ptr<TPosixFileSearch> FSearcher;
    bool FFound = false;
};

} // namespace vx
