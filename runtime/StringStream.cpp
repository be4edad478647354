/*
 * A memory stream whose text goes in through its encoding's GetBytes and comes back whole through
 * GetString; construction writes, then rewinds.
 */
#include "runtime/StringStream.h"

namespace vx {

TStringStream::TStringStream(std::string_view text, const TEncoding& encoding) : FEncoding(&encoding) {
    WriteString(text);
    // Rewound so that a reader of a freshly built stream starts at the first encoded byte, not
    // after the last.
    SetPosition(0);
}

std::string TStringStream::DataString() const {
    return FEncoding->GetString(ToBytes());
}

void TStringStream::WriteString(std::string_view text) {
    WriteBytes(FEncoding->GetBytes(text));
}

} // namespace vx
