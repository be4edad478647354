#pragma once
// A memory stream that holds text in one encoding.

#include "runtime/Encoding.h"
#include "runtime/Streams.h"

#include <string>
#include <string_view>

namespace vx {

class TStringStream : public TMemoryStream {
  public:
    TStringStream() = default;
    // Holds the encoded bytes of text (no byte-order mark), positioned at the start.
    explicit TStringStream(std::string_view text, const TEncoding& encoding = TEncoding::UTF8());

    // Every byte of the stream, decoded.
    std::string DataString() const;
    // Writes the encoded text at the current position.
    void WriteString(std::string_view text);
    const TEncoding& Encoding() const { return *FEncoding; }

  private:
    const TEncoding* FEncoding = &TEncoding::UTF8();
};

} // namespace vx
