#pragma once
// The platform searcher behind TvxFileSearch: one folder read with readdir, each entry examined with
// stat (links followed) and lstat.

#include "foundation/VX.FileSearch.h"

#include <cstdint>
#include <dirent.h>
#include <string>

namespace vx {

class TPosixFileSearch {
  public:
    TPosixFileSearch() = default;
    ~TPosixFileSearch() { FindClose(); }
    TPosixFileSearch(const TPosixFileSearch&) = delete;
    TPosixFileSearch& operator=(const TPosixFileSearch&) = delete;

    // 0 with record filled when an entry was found, -1 when none is left.
    int32_t FindFirst(const std::string& path, uint32_t attr, TvxFindData& record);
    int32_t FindNext(TvxFindData& record);
    void FindClose();

  private:
    bool NameMatches(const std::string& name) const;
    // Fills record from the entry; answers whether the entry is a symbolic link.
    bool Examine(const dirent& entry, TvxFindData& record) const;
    bool Accepts(uint32_t attr) const;

    DIR* FDirectory = nullptr;
    std::string FFolder;
    uint32_t FAttr = 0;
    std::string FMask;
};

} // namespace vx
