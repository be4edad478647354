/*
 * Tells PNG, JPEG, GIF and WebP apart by their first twelve bytes, then reads on through a
 * TvxByteReader only as far as the pixel size needs. ReadImageHeader consumes those twelve bytes
 * first, so each format reader starts just past them. JPEG and GIF are handed the bytes as well,
 * since their data begins inside that span. A failure before any size is found returns a header
 * with the format set and zero sides, which Readable rejects.
 */
#include "graphics/VX.ImageHeader.h"

#include <algorithm>
#include <cstring>

namespace vx {

bool TvxByteReader::Read(uint8_t* out, size_t count) {
    for (size_t i = 0; i < count; ++i)
        if (!Next(out[i])) return false;
    return true;
}

bool TvxByteReader::Skip(size_t count) {
    uint8_t byte;
    for (size_t i = 0; i < count; ++i)
        if (!Next(byte)) return false;
    return true;
}

bool TvxSpanReader::Next(uint8_t& byte) {
    if (FData == FEnd) return false;
    byte = *FData++;
    return true;
}

namespace {

// Reads 1 to 4 bytes, most significant first: bytes 01 02 give 0x0102.
uint32_t BigEndian(const uint8_t* p, int bytes) {
    uint32_t value = 0;
    for (int i = 0; i < bytes; ++i)
        value = value << 8 | p[i];
    return value;
}

uint32_t LittleEndian(const uint8_t* p, int bytes) {
    uint32_t value = 0;
    for (int i = bytes - 1; i >= 0; --i)
        value = value << 8 | p[i];
    return value;
}

bool StartsWith(const uint8_t* data, size_t count, const char* signature, size_t offset = 0) {
    const size_t length = std::strlen(signature);
    return count >= offset + length && std::memcmp(data + offset, signature, length) == 0;
}

// Sides are held below 2^31 (no format allows more), so that their product stays in range.
TvxImageHeader Sized(TvxImageFormat format, int64_t width, int64_t height) {
    // Capping, not rejecting: a side of 2^32-1 becomes 2^31, and two such sides multiply to 2^62,
    // still within int64.
    constexpr int64_t Largest = int64_t(1) << 31;
    width = std::min(width, Largest);
    height = std::min(height, Largest);
    return TvxImageHeader{format, width, height, width * height};
}

// The signature and the first chunk's length are in hand; the first chunk is IHDR: width, height.
TvxImageHeader ReadPNG(TvxByteReader& reader) {
    uint8_t type[4];
    // The reader sits after the 8-byte signature and the 4-byte chunk length, so the next four
    // bytes are the chunk type.
    if (!reader.Read(type, 4) || std::memcmp(type, "IHDR", 4) != 0) return {TvxImageFormat::PNG};
    uint8_t size[8];
    if (!reader.Read(size, 8)) return {TvxImageFormat::PNG};
    return Sized(TvxImageFormat::PNG, BigEndian(size, 4), BigEndian(size + 4, 4));
}

bool IsStartOfFrame(uint8_t marker) {
    return marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
}

// Segments up to the first frame header; the signature's bytes after the start of image come first.
TvxImageHeader ReadJPEG(const uint8_t* head, TvxByteReader& reader) {
    // The span holds the ten bytes after the two-byte start of image; they are the start of the
    // first segment and are replayed before the reader continues.
    TvxSpanReader rest(head + 2, ImageSignatureBytes - 2);
    auto next = [&](uint8_t& byte) { return rest.Next(byte) || reader.Next(byte); };
    auto read = [&](uint8_t* out, size_t count) {
        for (size_t i = 0; i < count; ++i)
            if (!next(out[i])) return false;
        return true;
    };
    uint8_t byte = 0;
    for (;;) {
        if (!next(byte) || byte != 0xFF) return {TvxImageFormat::JPEG};
        uint8_t marker = 0xFF;
        while (marker == 0xFF)
            if (!next(marker)) return {TvxImageFormat::JPEG};
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD8)) continue; // no length
        uint8_t length[2];
        // End of image or start of scan before any frame header means no size can be found.
        if (marker == 0xD9 || marker == 0xDA || !read(length, 2)) return {TvxImageFormat::JPEG};
        const uint32_t size = BigEndian(length, 2);
        if (size < 2) return {TvxImageFormat::JPEG};
        if (IsStartOfFrame(marker)) {
            uint8_t frame[5];
            if (size < 7 || !read(frame, 5)) return {TvxImageFormat::JPEG};
            // The frame header holds precision, height, then width, so width comes from offset 3
            // and height from offset 1.
            return Sized(TvxImageFormat::JPEG, BigEndian(frame + 3, 2), BigEndian(frame + 1, 2));
        }
        // Skips the rest of the segment; its length counts the two length bytes already read.
        for (uint32_t i = 2; i < size; ++i)
            if (!next(byte)) return {TvxImageFormat::JPEG};
    }
}

bool SkipSubBlocks(TvxByteReader& reader) {
    uint8_t length = 0;
    do {
        if (!reader.Next(length) || !reader.Skip(length)) return false;
    } while (length != 0);
    return true;
}

// The logical screen, then every block: each frame is decoded onto the screen (grown to hold it).
TvxImageHeader ReadGIF(const uint8_t* head, TvxByteReader& reader) {
    uint8_t screen[13];
    // The 12 signature bytes plus one more: bytes 6-9 are the screen's width and height, byte 10
    // its flags.
    std::memcpy(screen, head, ImageSignatureBytes);
    if (!reader.Next(screen[12])) return {TvxImageFormat::GIF};
    TvxImageHeader header{TvxImageFormat::GIF, LittleEndian(screen + 6, 2), LittleEndian(screen + 8, 2), 0};
    const auto colourTable = [](uint8_t flags) {
        // With the table flag set, the table holds 3 bytes for each of 2^(n+1) entries, where n is
        // the low three bits: n = 7 gives 768 bytes.
        return (flags & 0x80) ? size_t(3) << ((flags & 7) + 1) : 0;
    };
    if (!reader.Skip(colourTable(screen[10]))) return {TvxImageFormat::GIF};
    uint8_t block = 0;
    while (reader.Next(block) && block != 0x3B) {
        if (block == 0x21) {
            if (!reader.Skip(1) || !SkipSubBlocks(reader)) break;
            continue;
        }
        uint8_t frame[9];
        if (block != 0x2C || !reader.Read(frame, 9)) break;
        // Frame left plus width and top plus height grow the canvas: a frame at left 10 of width
        // 100 on a 50-wide screen makes it 110.
        header.Width = std::max<int64_t>(header.Width, LittleEndian(frame, 2) + LittleEndian(frame + 4, 2));
        header.Height =
            std::max<int64_t>(header.Height, LittleEndian(frame + 2, 2) + LittleEndian(frame + 6, 2));
        // Each frame adds the canvas as it stands at that point, so the count grows with every
        // frame.
        header.DecodedPixels += header.Width * header.Height;
        // One byte more than the local colour table: the code-size byte that precedes the image
        // data sub-blocks.
        if (!reader.Skip(colourTable(frame[8]) + 1) || !SkipSubBlocks(reader)) break;
    }
    // A picture cut short still decodes what it has: it counts at least once.
    header.DecodedPixels = std::max(header.DecodedPixels, header.Width * header.Height);
    return header;
}

// The first chunk: a lossy frame, a lossless one, or the extended header with the canvas size.
TvxImageHeader ReadWebP(TvxByteReader& reader) {
    uint8_t chunk[18];
    if (!reader.Read(chunk, sizeof chunk)) return {TvxImageFormat::WebP};
    const uint8_t* data = chunk + 8;
    // Lossy frame: after the 4-byte chunk size come three frame-tag bytes and three start-code
    // bytes, then 14-bit width and height.
    if (std::memcmp(chunk, "VP8 ", 4) == 0 && data[3] == 0x9D && data[4] == 0x01 && data[5] == 0x2A)
        return Sized(TvxImageFormat::WebP, LittleEndian(data + 6, 2) & 0x3FFF,
                     LittleEndian(data + 8, 2) & 0x3FFF);
    if (std::memcmp(chunk, "VP8L", 4) == 0 && data[0] == 0x2F) {
        const uint32_t bits = LittleEndian(data + 1, 4);
        // Width-1 sits in the low 14 bits and height-1 in the next 14.
        return Sized(TvxImageFormat::WebP, (bits & 0x3FFF) + 1, ((bits >> 14) & 0x3FFF) + 1);
    }
    if (std::memcmp(chunk, "VP8X", 4) == 0)
        return Sized(TvxImageFormat::WebP, LittleEndian(data + 4, 3) + 1, LittleEndian(data + 7, 3) + 1);
    return {TvxImageFormat::WebP};
}

} // namespace

TvxImageFormat ImageFormatOf(const uint8_t* first, size_t count) {
    if (StartsWith(first, count, "\x89PNG\r\n\x1A\n")) return TvxImageFormat::PNG;
    if (count >= 3 && first[0] == 0xFF && first[1] == 0xD8 && first[2] == 0xFF) return TvxImageFormat::JPEG;
    if (StartsWith(first, count, "GIF87a") || StartsWith(first, count, "GIF89a")) return TvxImageFormat::GIF;
    if (StartsWith(first, count, "RIFF") && StartsWith(first, count, "WEBP", 8)) return TvxImageFormat::WebP;
    return TvxImageFormat::Unknown;
}

TvxImageHeader ReadImageHeader(TvxByteReader& reader) {
    uint8_t head[ImageSignatureBytes];
    // Fewer than twelve bytes in all gives an Unknown header, even when the signature itself is
    // complete.
    if (!reader.Read(head, sizeof head)) return {};
    switch (ImageFormatOf(head, sizeof head)) {
    case TvxImageFormat::PNG:
        return ReadPNG(reader);
    case TvxImageFormat::JPEG:
        return ReadJPEG(head, reader);
    case TvxImageFormat::GIF:
        return ReadGIF(head, reader);
    case TvxImageFormat::WebP:
        return ReadWebP(reader);
    case TvxImageFormat::Unknown:
        break;
    }
    return {};
}

} // namespace vx
