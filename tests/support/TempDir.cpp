/*
 * Implements the helpers declared with TempDir. These cover the folder's life from mkdtemp to
 * deletion of its whole tree, creating files and folders under it, whole-file reads, folder
 * listings, seeded noise bytes, permission bits and scoped environment variables. The helpers
 * share no state, and each TempDir holds only its own path.
 */
#include "tests/support/TempDir.h"

#include "runtime/Paths.h"

#include <cstdlib>
#include <dirent.h>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <sys/stat.h>

namespace vx::test {

TempDir::TempDir() {
    // mkdtemp replaces the six X characters in place, so the pattern must be a writable
    // std::string.
    std::string pattern = GetTempDirectory() + "vxtest.XXXXXX";
    if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    // The trailing slash lets Path() + relative and operator/ join without adding a separator.
    FPath = pattern + "/";
}

TempDir::~TempDir() {
    DeleteDirectoryTree(FPath);
}

std::string TempDir::WriteFile(const std::string& relative, const std::string& content) const {
    const std::string path = FPath + relative;
    ForceDirectories(ExtractFilePath(path));
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << content;
    if (!out) throw std::runtime_error("cannot write " + path);
    return path;
}

std::string TempDir::MakeDir(const std::string& relative) const {
    const std::string path = IncludeTrailingPathDelimiter(FPath + relative);
    if (!ForceDirectories(path)) throw std::runtime_error("cannot make " + path);
    return path;
}

std::string ReadWholeFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream content;
    // A file that cannot be opened yields the same empty string as an empty file.
    content << in.rdbuf();
    return content.str();
}

std::vector<std::string> ListingOf(const std::string& folder) {
    std::vector<std::string> names;
    DIR* directory = ::opendir(folder.c_str());
    if (!directory) return names;
    while (const dirent* entry = ::readdir(directory)) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..") names.push_back(name);
    }
    ::closedir(directory);
    return names;
}

std::string NoiseBytes(size_t size, uint32_t seed) {
    std::string bytes(size, '\0');
    // The seed is mixed before the first step, so seed 0 starts from state 1 rather than 0; each
    // byte then comes from one step of a 64-bit linear congruential generator.
    uint64_t state = seed * 0x9E3779B97F4A7C15ull + 1;
    for (char& byte : bytes) {
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        // Only the top byte of each 64-bit state is kept.
        byte = static_cast<char>(state >> 56);
    }
    return bytes;
}

unsigned FileMode(const std::string& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) return 0;
    return info.st_mode & 07777;
}

ScopedEnv::ScopedEnv(const char* name, const std::string& value) : FName(name) {
    const char* old = std::getenv(name);
    FHadOld = old != nullptr;
    if (old) FOld = old;
    ::setenv(name, value.c_str(), 1);
}

ScopedEnv::~ScopedEnv() {
    if (FHadOld)
        ::setenv(FName.c_str(), FOld.c_str(), 1);
    else
        ::unsetenv(FName.c_str());
}

} // namespace vx::test
