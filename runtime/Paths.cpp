/*
 * Pure string functions split and join "/"-separated paths without touching the disk. A private
 * stat wrapper answers every existence and type question, following links or not as asked. The
 * folder, delete and rename helpers report success as a bool instead of raising. The
 * std::filesystem calls take an error_code rather than throwing on file-system failure, and
 * ForceDirectories and DeleteDirectoryTree judge success by checking the disk afterwards. The
 * environment helpers fall back to fixed or system values when a variable is unset or empty.
 */
#include "runtime/Paths.h"

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vx {

std::string ExtractFilePath(std::string_view path) {
    const size_t slash = path.rfind('/');
    // Keeps the slash so the result joins a file name directly: "a/b/c.txt" gives "a/b/", and
    // "c.txt" gives "".
    return slash == std::string_view::npos ? std::string() : std::string(path.substr(0, slash + 1));
}

std::string ExtractFileName(std::string_view path) {
    const size_t slash = path.rfind('/');
    // With no slash the whole path is the name; a path ending in "/" gives "".
    return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

std::string ExtractFileExt(std::string_view path) {
    const size_t dot = path.rfind('.');
    const size_t slash = path.rfind('/');
    // A dot before the last slash belongs to a folder name, so "dir.d/file" has no extension,
    // while "a/.bashrc" gives ".bashrc".
    if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash)) return {};
    return std::string(path.substr(dot));
}

std::string ChangeFileExt(std::string_view path, std::string_view extension) {
    const std::string ext = ExtractFileExt(path);
    // Cuts exactly the old extension's length off the end, so "a/b.txt" with ".md" gives "a/b.md",
    // and a path without an extension just gets it appended.
    return std::string(path.substr(0, path.size() - ext.size())) + std::string(extension);
}

std::string IncludeTrailingPathDelimiter(std::string_view path) {
    std::string result(path);
    // An empty path becomes "/".
    if (result.empty() || result.back() != '/') result += '/';
    return result;
}

std::string ExcludeTrailingPathDelimiter(std::string_view path) {
    std::string result(path);
    // Stops at one character, so "/" and "///" both end as "/" rather than an empty string.
    while (result.size() > 1 && result.back() == '/')
        result.pop_back();
    return result;
}

std::string CombinePath(std::string_view a, std::string_view b) {
    // An empty a gives b untouched, leading slashes included.
    if (a.empty()) return std::string(b);
    std::string result = IncludeTrailingPathDelimiter(a);
    // Strips b's leading slashes so "a/" with "/b" yields "a/b", not "a//b".
    while (!b.empty() && b.front() == '/')
        b.remove_prefix(1);
    return result + std::string(b);
}

namespace {
bool StatPath(const std::string& path, bool followLink, struct stat& info) {
    if (path.empty()) return false;
    // stat reports on a link's target and lstat on the link itself; an empty path is refused
    // before either call.
    return (followLink ? ::stat(path.c_str(), &info) : ::lstat(path.c_str(), &info)) == 0;
}
} // namespace

bool FileExists(const std::string& path, bool followLink) {
    struct stat info;
    // Anything that is not a folder counts as a file here, pipes, devices and sockets included;
    // IsRegularFile is narrower.
    return StatPath(path, followLink, info) && !S_ISDIR(info.st_mode);
}

bool DirectoryExists(const std::string& path, bool followLink) {
    struct stat info;
    return StatPath(path, followLink, info) && S_ISDIR(info.st_mode);
}

bool PathExists(const std::string& path, bool followLink) {
    struct stat info;
    return StatPath(path, followLink, info);
}

bool IsRegularFile(const std::string& path) {
    struct stat info;
    return StatPath(path, true, info) && S_ISREG(info.st_mode);
}

bool IsSpecialFile(const std::string& path) {
    struct stat info;
    // When following the link fails, the path may still be a dangling link, which lstat finds, so
    // it counts as special.
    if (!StatPath(path, true, info)) return PathExists(path, false);
    return !S_ISREG(info.st_mode) && !S_ISDIR(info.st_mode);
}

bool IsSymbolicLink(const std::string& path) {
    struct stat info;
    return StatPath(path, false, info) && S_ISLNK(info.st_mode);
}

int64_t FileSizeOf(const std::string& path) {
    struct stat info;
    if (!StatPath(path, true, info)) return -1;
    return static_cast<int64_t>(info.st_size);
}

bool ForceDirectories(const std::string& path) {
    if (path.empty()) return false;
    std::error_code error;
    // The error code is not read; the result comes from checking the disk afterwards, so a folder
    // that already existed counts as success.
    std::filesystem::create_directories(ExcludeTrailingPathDelimiter(path), error);
    return DirectoryExists(path);
}

bool DeleteFile(const std::string& path) {
    // unlink removes files and links but not folders; rmdir in RemoveDir handles those and
    // succeeds only on empty ones.
    return !path.empty() && ::unlink(path.c_str()) == 0;
}

bool RemoveDir(const std::string& path) {
    return !path.empty() && ::rmdir(path.c_str()) == 0;
}

bool RenameFile(const std::string& oldName, const std::string& newName) {
    return ::rename(oldName.c_str(), newName.c_str()) == 0;
}

bool DeleteDirectoryTree(const std::string& path) {
    std::error_code error;
    std::filesystem::remove_all(ExcludeTrailingPathDelimiter(path), error); // never follows links
    // Success needs no error and nothing left at path, checked without following links, so a
    // leftover link also counts as failure.
    return !error && !PathExists(path, false);
}

std::string GetTempDirectory() {
    const char* tmp = std::getenv("TMPDIR");
    // An unset or empty TMPDIR falls back to "/tmp"; either way the result ends with "/".
    return IncludeTrailingPathDelimiter(tmp && *tmp ? tmp : "/tmp");
}

std::string GetHomeDirectory() {
    if (const char* home = std::getenv("HOME"); home && *home) return home;
    // The password database is consulted only when HOME is unset or empty; an empty result means
    // neither source answered.
    if (const passwd* entry = ::getpwuid(::getuid()); entry && entry->pw_dir) return entry->pw_dir;
    return {};
}

std::string GetCurrentDirectory() {
    std::error_code error;
    const auto path = std::filesystem::current_path(error);
    // A failure yields an empty string instead of an exception.
    return error ? std::string() : path.string();
}

} // namespace vx
