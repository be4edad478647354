/*
 * Splits a "data:" URL into views of the caller's string (media type, base64 flag and payload), so
 * that string must outlive the result. The decoder produces payload bytes on demand: each call
 * reads one percent escape or one literal character. In base64 mode it feeds those bytes as digits
 * into FDigits until 8 bits can be taken. DecodeDataURL pulls bytes until the decoder stops.
 */
#include "graphics/VX.DataURL.h"

#include "runtime/Base64.h"

#include <cctype>
#include <strings.h>

namespace vx {

namespace {

constexpr std::string_view Scheme = "data:";
constexpr std::string_view Base64Suffix = ";base64";

bool EndsWithIgnoringCase(std::string_view text, std::string_view suffix) {
    return text.size() >= suffix.size() &&
           strncasecmp(text.data() + text.size() - suffix.size(), suffix.data(), suffix.size()) == 0;
}

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    c = char(std::tolower(static_cast<unsigned char>(c)));
    return c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
}

bool IsAsciiSpace(uint8_t c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}

} // namespace

std::optional<TvxDataURL> ParseDataURL(std::string_view url) {
    if (url.size() < Scheme.size() || strncasecmp(url.data(), Scheme.data(), Scheme.size()) != 0)
        return std::nullopt;
    url.remove_prefix(Scheme.size());
    const size_t comma = url.find(',');
    if (comma == std::string_view::npos) return std::nullopt;
    TvxDataURL result;
    result.MediaType = url.substr(0, comma);
    // "data:text/plain;BASE64,SGk=" gives MediaType "text/plain", Base64 true and Payload "SGk=";
    // with no media type, MediaType is empty.
    result.Base64 = EndsWithIgnoringCase(result.MediaType, Base64Suffix);
    if (result.Base64) result.MediaType.remove_suffix(Base64Suffix.size());
    result.Payload = url.substr(comma + 1);
    return result;
}

bool TvxDataURLDecoder::NextPayloadByte(uint8_t& byte) {
    const std::string_view payload = FURL.Payload;
    if (FPos >= payload.size()) return false;
    // Only a '%' followed by two hex digits is an escape: "%4a" gives 4 * 16 + 10 = 74, while
    // "%zz", or a '%' in the last two places, passes through as a literal character.
    if (payload[FPos] == '%' && FPos + 2 < payload.size() && HexValue(payload[FPos + 1]) >= 0 &&
        HexValue(payload[FPos + 2]) >= 0) {
        byte = uint8_t(HexValue(payload[FPos + 1]) * 16 + HexValue(payload[FPos + 2]));
        FPos += 3;
        return true;
    }
    byte = uint8_t(payload[FPos++]);
    return true;
}

bool TvxDataURLDecoder::NextBase64Byte(uint8_t& byte) {
    uint32_t bits = 0;
    // Any bits left over, fewer than 8, are dropped when the payload runs out.
    while (!FDigits.Take(8, bits)) {
        uint8_t c = 0;
        if (FEnded || !NextPayloadByte(c)) return false;
        if (IsAsciiSpace(c)) continue;
        const int value = Base64Value(c);
        if (value < 0) {
            FEnded = true; // padding or a stray character: what came before is the data
            return false;
        }
        FDigits.Put(value);
    }
    byte = uint8_t(bits);
    return true;
}

bool TvxDataURLDecoder::Next(uint8_t& byte) {
    return FURL.Base64 ? NextBase64Byte(byte) : NextPayloadByte(byte);
}

std::string DecodeDataURL(const TvxDataURL& url) {
    std::string bytes;
    // Three bytes per four base64 characters is only an estimate; white space and escapes make the
    // real count smaller.
    bytes.reserve(url.Base64 ? url.Payload.size() / 4 * 3 : url.Payload.size());
    TvxDataURLDecoder decoder(url);
    uint8_t byte = 0;
    while (decoder.Next(byte))
        bytes.push_back(char(byte));
    return bytes;
}

} // namespace vx
