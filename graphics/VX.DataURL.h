#pragma once
// "data:" URLs: the media type, the payload, and its bytes decoded (percent escapes, then base64 when
// the URL says so) as far as they are asked for.

#include "graphics/VX.ImageHeader.h"
#include "runtime/Base64.h"

#include <optional>
#include <string>
#include <string_view>

namespace vx {

struct TvxDataURL {
    std::string_view MediaType;
    bool Base64 = false;
    std::string_view Payload;
};

// url begins with "data:" in any letter case; none without the comma that ends the media type.
std::optional<TvxDataURL> ParseDataURL(std::string_view url);

// Decodes lazily: reading the first bytes of a large payload costs only those bytes. Base64 skips
// white space and ends at padding or at a character outside its alphabet.
class TvxDataURLDecoder : public TvxByteReader {
  public:
    explicit TvxDataURLDecoder(const TvxDataURL& url) : FURL(url) {}
    bool Next(uint8_t& byte) override;

  private:
    bool NextPayloadByte(uint8_t& byte);
    bool NextBase64Byte(uint8_t& byte);

    TvxDataURL FURL;
    size_t FPos = 0;
    TBase64DigitReader FDigits;
    bool FEnded = false;
};

std::string DecodeDataURL(const TvxDataURL& url);

} // namespace vx
