#pragma once
// A UTF-8 INI file with a current section (the tree) and typed reads and writes of its keys.

#include "foundation/VX.MemIniFile.h"

#include <memory>
#include <string>

namespace vx {

class TvxOptionsFile {
  public:
    // With forceCreate, a missing file is written at once (just the UTF-8 byte-order mark).
    TvxOptionsFile(const std::string& fileName, bool forceCreate);

    const std::string& Tree() const { return FTree; }
    void SetTree(const std::string& tree) { FTree = tree; }
    const std::string& FileName() const { return FFileName; }

    void SaveChanges();
    bool ValueExists(const std::string& key) const;
    int32_t ReadInteger(const std::string& key, int32_t defaultValue = 0) const;
    std::string ReadString(const std::string& key, const std::string& defaultValue = "") const;
    // Changes the value in memory only.
    void WriteString(const std::string& key, const std::string& value);

  private:
    std::unique_ptr<TvxMemIniFile> FIniFile;
    std::string FFileName;
    std::string FTree;
};

} // namespace vx
