#pragma once
// Small file and folder helpers: the machine-wide shared folder, name helpers, copy, move, attributes.

#include <atomic>
#include <cstdint>
#include <string>

namespace vx {

// Search-path directories and domains that GetSystemDirectoryPath knows.
inline constexpr uint32_t vxUsersDirectory = 7;
inline constexpr uint32_t vxLocalDomain = 2;

// Reported after each block that FileCopy wrote.
using TvxCopyProgressEvent = void (*)(void* data, int64_t fileSize, int64_t amountWritten);

// The path of a system directory in a domain, without a trailing "/"; "" for one the system lacks.
std::string GetSystemDirectoryPath(uint32_t directory, uint32_t domain);
// The folder that every user of the computer shares, with a trailing "/".
std::string GetSharedFolderPath();

// path without its extension (from the last "." after the last "/").
std::string RemoveFileExt(const std::string& path);
// The name part of path (after the last "/") without its extension.
std::string ExtractFileNameNoExt(const std::string& path);

// Copies one file with its permission bits and times; fails when dest exists or source is not a
// regular file, and leaves no dest behind when it fails, with errno telling why. Once cancel is raised
// the copy stops at the next block and fails with ECANCELED, so that a large file stops part-way.
bool FileCopy(const std::string& source, const std::string& dest, TvxCopyProgressEvent onProgress = nullptr,
              void* data = nullptr, const std::atomic<bool>* cancel = nullptr);
// Renames source to dest, replacing an existing file at dest.
bool FileMove(const std::string& source, const std::string& dest);
// faReadOnly takes the write permission away; without it the owner may write again.
bool FileSetAttributes(const std::string& path, uint32_t attributes);
// The platform writes through on close; nothing to do.
bool FileFlush(int handle);

} // namespace vx
