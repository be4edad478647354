#include "tests/support/HostileSVG.h"

#include "runtime/Base64.h"

#include <zlib.h>

#include <cstdint>

namespace vx::test {

namespace {

const std::string Root = "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 100 100\">";

// A fresh raw deflate stream over `count` zeros, flushed to a byte boundary: its output does not
// depend on what came before it, so copies of it in a row inflate to their zeros in a row.
std::string RawDeflatedZeros(size_t count, int flush) {
    z_stream z{};
    deflateInit2(&z, Z_BEST_COMPRESSION, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY);
    std::string zeros(count, '\0'), out(deflateBound(&z, count) + 64, '\0');
    z.next_in = reinterpret_cast<Bytef*>(zeros.data());
    z.avail_in = uInt(count);
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = uInt(out.size());
    deflate(&z, flush);
    out.resize(out.size() - z.avail_out);
    deflateEnd(&z);
    return out;
}

// A zlib stream of that many zeros, made in a few milliseconds whatever the count.
std::string ZlibOfZeros(uint64_t count) {
    constexpr size_t Segment = 1 << 20;
    const std::string segment = RawDeflatedZeros(Segment, Z_FULL_FLUSH);
    std::string out = "\x78\x01";
    for (uint64_t i = 0; i < count / Segment; ++i)
        out += segment;
    out += RawDeflatedZeros(size_t(count % Segment), Z_FULL_FLUSH) + RawDeflatedZeros(0, Z_FINISH);
    // Adler-32 of zeros: the first sum stays 1, the second counts the bytes.
    const uint32_t adler = uint32_t(count % 65521) << 16 | 1;
    for (int shift = 24; shift >= 0; shift -= 8)
        out += char(adler >> shift);
    return out;
}

std::string BigEndian32(uint32_t value) {
    std::string out;
    for (int shift = 24; shift >= 0; shift -= 8)
        out += char(value >> shift);
    return out;
}

std::string Chunk(const std::string& type, const std::string& data) {
    const std::string typed = type + data;
    const uLong crc = crc32(0, reinterpret_cast<const Bytef*>(typed.data()), uInt(typed.size()));
    return BigEndian32(uint32_t(data.size())) + typed + BigEndian32(uint32_t(crc));
}

} // namespace

std::string Base64(const std::string& bytes) {
    return EncodeBase64(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), 0);
}

std::string PNGOfZeros(int width, int height) {
    // Grey, 8 bits; each row is its filter byte (none) and its pixels, all zero.
    const std::string header =
        BigEndian32(uint32_t(width)) + BigEndian32(uint32_t(height)) + std::string("\x08\x00\x00\x00\x00", 5);
    return "\x89PNG\r\n\x1A\n" + Chunk("IHDR", header) +
           Chunk("IDAT", ZlibOfZeros(uint64_t(height) * (uint64_t(width) + 1))) + Chunk("IEND", "");
}

std::string EntityExpansionSVG() {
    std::string svg = "<?xml version=\"1.0\"?><!DOCTYPE svg [<!ENTITY e \"" + std::string(100000, 'a') +
                      "\">]>" + Root + "<text x=\"0\" y=\"50\">";
    for (int i = 0; i < 20000; ++i)
        svg += "&e;";
    return svg + "</text></svg>";
}

namespace {

// A document declaring one entity of that value, with `body` inside its root.
std::string EntitySVG(const std::string& value, const std::string& body) {
    return "<?xml version=\"1.0\"?><!DOCTYPE svg [<!ENTITY e \"" + value + "\">]>" + Root + body + "</svg>";
}

std::string References(const std::string& name, int count) {
    std::string references;
    for (int i = 0; i < count; ++i)
        references += "&" + name + ";";
    return references;
}

} // namespace

std::string EntityExpansionInAnAttributeSVG() {
    return EntitySVG(std::string(100000, 'a'), "<g class=\"" + References("e", 20000) + "\"/>");
}

std::string EntityExpansionInAStyleSheetSVG() {
    std::string rules;
    while (rules.size() < 100000)
        rules += "a{fill:red}";
    return EntitySVG(rules, "<style>" + References("e", 20000) + "</style>");
}

std::string BillionLaughsSVG() {
    std::string subset = "<!ENTITY l0 \"lol\">";
    for (int level = 1; level < 10; ++level)
        subset += "<!ENTITY l" + std::to_string(level) + " \"" +
                  References("l" + std::to_string(level - 1), 10) + "\">";
    return "<?xml version=\"1.0\"?><!DOCTYPE svg [" + subset + "]>" + Root + "<text>&l9;</text></svg>";
}

std::string ExternalEntitySVG() {
    return "<?xml version=\"1.0\"?><!DOCTYPE svg [<!ENTITY e SYSTEM \"file:///etc/passwd\">]>" + Root +
           "<text>&e;</text></svg>";
}

std::string ParameterEntitySVG() {
    return "<?xml version=\"1.0\"?><!DOCTYPE svg [<!ENTITY % p \"<!ENTITY e 'x'>\"> %p;]>" + Root +
           "<text>&e;</text></svg>";
}

std::string LongTextSVG(int characters) {
    return Root + "<text x=\"0\" y=\"50\" font-size=\"2\">" + std::string(size_t(characters), 'a') +
           "</text></svg>";
}

std::string ImageSVG(const std::string& dataURL) {
    return Root + "<image width=\"100\" height=\"100\" href=\"" + dataURL + "\"/></svg>";
}

std::string HugeEmbeddedPNGSVG() {
    return ImageSVG("data:image/png;base64," + Base64(PNGOfZeros(20000, 20000)));
}

} // namespace vx::test
