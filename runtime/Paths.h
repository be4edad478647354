#pragma once
// Path text helpers ("/" separated) and the file-system questions the program asks of paths.

#include <cstdint>
#include <string>
#include <string_view>

namespace vx {

// Up to and including the last "/"; "" when there is none.
std::string ExtractFilePath(std::string_view path);
// After the last "/".
std::string ExtractFileName(std::string_view path);
// From the last "." after the last "/", the "." included; "" when there is none.
std::string ExtractFileExt(std::string_view path);
std::string ChangeFileExt(std::string_view path, std::string_view extension);
std::string IncludeTrailingPathDelimiter(std::string_view path);
std::string ExcludeTrailingPathDelimiter(std::string_view path);
// a + "/" + b with exactly one "/" between them (b is returned when a is empty).
std::string CombinePath(std::string_view a, std::string_view b);

// Links are followed unless told otherwise.
bool FileExists(const std::string& path, bool followLink = true);
bool DirectoryExists(const std::string& path, bool followLink = true);
bool PathExists(const std::string& path, bool followLink = true);
bool IsSymbolicLink(const std::string& path);
// A regular file, or a link to one: pipes, sockets, devices and dangling links are not.
bool IsRegularFile(const std::string& path);
// A pipe, socket, device or dangling link: there, but neither a regular file nor a folder.
bool IsSpecialFile(const std::string& path);
// Size in bytes of a file, -1 when it cannot be examined.
int64_t FileSizeOf(const std::string& path);

bool ForceDirectories(const std::string& path);
bool DeleteFile(const std::string& path);
bool RemoveDir(const std::string& path);
bool RenameFile(const std::string& oldName, const std::string& newName);
// Removes a folder and everything below it without following links; false when something stayed.
bool DeleteDirectoryTree(const std::string& path);

// $TMPDIR, else "/tmp/", always with a trailing "/".
std::string GetTempDirectory();
// $HOME, else the password database's home folder.
std::string GetHomeDirectory();
std::string GetCurrentDirectory();

} // namespace vx
