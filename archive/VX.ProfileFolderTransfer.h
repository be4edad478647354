#pragma once
// Bringing a profile's data folder into place: copied file by file, or, where source and destination
// share a file system, moved file by file. Either way the result is the same: the folders are made anew
// inside the destination (so they get what it hands down, such as a default ACL) and each file keeps its
// content, permission bits and times.

#include <atomic>
#include <string>

namespace vx {

enum class TFolderTransferKind { Copy, Move };

struct TFolderTransfer {
    TFolderTransferKind Kind = TFolderTransferKind::Copy;
    bool IncludeResources = true;
    const std::atomic<bool>* Cancel = nullptr;
};

// Every regular file below source (links to files are copied, never moved) into the same place below
// dest; folders reached through links, special files and, unless included, folders named "Resources"
// are passed over. A cancel stops within the file in hand, which is left out. A file that cannot be brought
// raises EFCreateError.
void TransferFolder(const std::string& source, const std::string& dest, const TFolderTransfer& how);
void CopyFolder(const std::string& source, const std::string& dest, bool includeResources,
                const std::atomic<bool>* cancel);
// Whether two existing paths lie on one file system, so that a rename can move between them.
bool OnSameFileSystem(const std::string& a, const std::string& b);

} // namespace vx
