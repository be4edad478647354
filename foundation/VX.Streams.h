#pragma once
// Memory, string and file streams with loading, saving and opening retried, for files that another
// process may hold for a moment.

#include "runtime/Streams.h"
#include "runtime/StringStream.h"

#include <cstdint>
#include <memory>
#include <string>

namespace vx {

class TvxMemoryStream : public TMemoryStream {
  public:
    // False at once when no file exists there (links followed); false after five failed attempts.
    bool LoadFromFileRetry(const std::string& fileName);
    // False after five failed attempts.
    bool SaveToFileRetry(const std::string& fileName);
    using TMemoryStream::SetPointer;

    // Writes the text's UTF-7 bytes at the current position.
    void WriteString(const std::string& text);
    // The next Size() bytes from the current position (fewer near the end), which the read moves past:
    // decoded as UTF-7, as they are, and as an 8-bit string.
    std::string DataString();
    TBytes Bytes();
    std::string ByteString();
};

class TvxStringStream : public TStringStream {
  public:
    using TStringStream::TStringStream;
    bool LoadFromFileRetry(const std::string& fileName);
    bool SaveToFileRetry(const std::string& fileName);
};

class TvxFileStream : public TFileStream {
  public:
    using TFileStream::TFileStream;
    // The constructor retried up to five times; nullptr when every attempt failed. Without rights a new
    // file gets the usual 0666 (less the umask).
    static std::unique_ptr<TvxFileStream> CreateRetry(const std::string& fileName, uint32_t mode);
    static std::unique_ptr<TvxFileStream> CreateRetry(const std::string& fileName, uint32_t mode,
                                                      uint32_t rights);
};

} // namespace vx
