#pragma once
// Staged answers to the disk questions asked before a transfer, so that full and FAT32 volumes can be
// played without having them.

#include "app/MainCommands.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace vx::test {

inline constexpr int64_t GiB = 1073741824;

// Answers per path; paths not staged have plenty of room on "ext4". Records what was asked.
class FakeDiskQuery : public IDiskQuery {
  public:
    int64_t FreeSpace(const std::string& path) override {
        FreeSpaceAsked.push_back(path);
        const auto it = Free.find(path);
        return it == Free.end() ? 1024 * GiB : it->second;
    }
    std::string FileSystemName(const std::string& path) override {
        FileSystemAsked.push_back(path);
        const auto it = FileSystems.find(path);
        return it == FileSystems.end() ? "ext4" : it->second;
    }

    std::map<std::string, int64_t> Free;
    std::map<std::string, std::string> FileSystems;
    std::vector<std::string> FreeSpaceAsked;
    std::vector<std::string> FileSystemAsked;
};

} // namespace vx::test
