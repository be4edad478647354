#pragma once
// The pixel size of an encoded PNG, JPEG, GIF or WebP image read from its header alone, so that an
// image can be judged before anything decodes it.

#include <cstddef>
#include <cstdint>

namespace vx {

// Bytes handed out one at a time (a decoder reads as little of its input as it is asked for).
class TvxByteReader {
  public:
    virtual ~TvxByteReader() = default;
    // False at the end of the bytes.
    virtual bool Next(uint8_t& byte) = 0;
    bool Read(uint8_t* out, size_t count);
    bool Skip(size_t count);
};

class TvxSpanReader : public TvxByteReader {
  public:
    TvxSpanReader(const uint8_t* data, size_t size) : FData(data), FEnd(data + size) {}
    bool Next(uint8_t& byte) override;

  private:
    const uint8_t* FData;
    const uint8_t* FEnd;
};

enum class TvxImageFormat { Unknown, PNG, JPEG, GIF, WebP };

// Enough leading bytes to tell the formats apart.
inline constexpr size_t ImageSignatureBytes = 12;
TvxImageFormat ImageFormatOf(const uint8_t* first, size_t count);

struct TvxImageHeader {
    TvxImageFormat Format = TvxImageFormat::Unknown;
    // The largest frame's extent (the canvas of an animation).
    int64_t Width = 0, Height = 0;
    // Pixels a decoder makes: every frame of an animated GIF counts.
    int64_t DecodedPixels = 0;
    // A known format whose header gave a size.
    bool Readable() const { return Format != TvxImageFormat::Unknown && Width > 0 && Height > 0; }
};

// Reads no further than the header needs: a JPEG's segments before its frame header, a GIF's blocks
// (to count its frames). Unknown or cut-short data gives a header that is not Readable.
TvxImageHeader ReadImageHeader(TvxByteReader& reader);

} // namespace vx
