#pragma once
// Removes a folder with everything in it, at whatever depth it goes: the walk keeps its way down in
// memory rather than on the stack or in open handles (two at a time), names every entry relative to the
// folder that holds it, so no path grows too long, and never follows a link.

#include <functional>
#include <string>
#include <vector>

namespace vx {

struct TvxFolderEntry {
    std::string Name;
    unsigned char Type; // as readdir gives it: DT_UNKNOWN where the file system does not say
};

// The entries of the folder open as folder (but "." and ".."), listed whole before the caller changes
// anything, so that removing entries cannot disturb the listing; empty where it cannot be read.
std::vector<TvxFolderEntry> FolderEntriesAt(int folder);

// Removes the folder name inside the folder open as parent (a handle, or AT_FDCWD) with all it holds.
// accept is asked first, with a handle of the folder opened without following a link; false leaves it
// untouched. Each folder gets the owner's permission bits its emptying needs, so a read-only folder
// inside goes too. The walk climbs back only into the very folders it came down from: one moved away
// meanwhile ends it. True when the folder is gone.
bool RemoveFolderTreeAt(int parent, const std::string& name, const std::function<bool(int folder)>& accept);

} // namespace vx
