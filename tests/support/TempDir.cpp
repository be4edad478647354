#include "tests/support/TempDir.h"

#include "runtime/Paths.h"

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <sys/stat.h>

namespace vx::test {

TempDir::TempDir() {
    std::string pattern = GetTempDirectory() + "vxtest.XXXXXX";
    if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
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
    content << in.rdbuf();
    return content.str();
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
