#pragma once
// The recursive file listing: every file below a folder, hidden ones included, in the order the
// directory yields them (the files of a folder before its sub-folders).

#include <cstdint>
#include <functional>
#include <string>
#include <sys/stat.h>

namespace vx {

// Called with the file's full path and its size; -1 when the file cannot be examined (a dangling link).
using TWalkFileEvent = std::function<void(const std::string& path, int64_t size)>;

// Links to folders are not followed (no cycles); links to files report their target's size. Sub-folders
// that cannot be opened and entries that vanish are passed over. A folder that cannot be opened at the
// top raises EInOutError.
void WalkFiles(const std::string& folder, const TWalkFileEvent& onFile);

// One entry of a folder as readdir yields it. The directory's own type is used where it has one, so a
// listing examines only what it needs.
class TFolderEntry {
  public:
    TFolderEntry(int dirFd, const char* name, unsigned char type) : FDirFd(dirFd), FName(name), FType(type) {}
    const char* Name() const { return FName; }
    // A folder itself, not a link to one.
    bool IsRealFolder() const;
    // The entry's attributes, links followed; false when it cannot be examined.
    bool Examine(struct stat& info) const;

  private:
    int FDirFd;
    const char* FName;
    unsigned char FType;
};

// Every entry of folder but "." and "..", in the order the directory yields them, until onEntry answers
// false. The folder stays open during the calls. Answers false when the folder cannot be listed.
bool ForEachFolderEntry(const std::string& folder, const std::function<bool(const TFolderEntry&)>& onEntry);

} // namespace vx
