#pragma once
// An in-memory INI file whose save retries for a while when another process holds the file.

#include "runtime/IniFile.h"
#include "runtime/StringList.h"

namespace vx {

// The list an INI file is written through: asks for the written file to be flushed.
class TvxMemIniFileList : public TStringList {
  public:
    void SaveToStream(TStream& stream, const TEncoding* encoding) override;
};

class TvxMemIniFile : public TMemIniFile {
  public:
    explicit TvxMemIniFile(const std::string& fileName, const TEncoding* encoding = nullptr)
        : TMemIniFile(fileName, encoding) {}

    // Keeps trying for about 4 s, pausing 50 to 499 ms between attempts, then makes one last attempt
    // whose error reaches the caller.
    void UpdateFile() override;
};

} // namespace vx
