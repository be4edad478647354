#pragma once
// A temporary folder for one test, removed with everything in it when the object goes.

#include <cstdint>
#include <string>
#include <vector>

namespace vx::test {

class TempDir {
  public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    // The folder, with a trailing "/".
    const std::string& Path() const { return FPath; }
    // Path() + relative.
    std::string operator/(const std::string& relative) const { return FPath + relative; }

    // Writes a file (making its folders) and answers its full path.
    std::string WriteFile(const std::string& relative, const std::string& content) const;
    std::string MakeDir(const std::string& relative) const;

  private:
    std::string FPath;
};

std::string ReadWholeFile(const std::string& path);
// The names of a folder as the directory listing yields them, without "." and "..".
std::vector<std::string> ListingOf(const std::string& folder);
// Incompressible bytes, the same for the same seed.
std::string NoiseBytes(size_t size, uint32_t seed);
// Permission bits (with set-id and sticky bits) of a path, links followed; 0 when it cannot be examined.
unsigned FileMode(const std::string& path);

// Sets an environment variable for the lifetime of the object, then restores it.
class ScopedEnv {
  public:
    ScopedEnv(const char* name, const std::string& value);
    ~ScopedEnv();

  private:
    std::string FName;
    std::string FOld;
    bool FHadOld;
};

} // namespace vx::test
