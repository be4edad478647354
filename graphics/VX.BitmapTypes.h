#pragma once
// A view of a block of raw pixel memory (never its owner) with row and pixel cursors, fills and a flip,
// and the small types the bitmap classes and the pixel conversion share.

#include "graphics/VX.BitmapDataSource.h"
#include "toolkit/FMX.Colors.h"
#include "toolkit/FMX.Geometry.h"
#include "toolkit/FMX.Graphics.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace vx {

enum class TvxResampleQuality { rqLow, rqMedium, rqHigh };
enum class TvxBitmapType { btGUI, btSafe, btLocal };

struct TColorBGRA {
    uint8_t b, g, r, a;
};
struct TColorBGR {
    uint8_t b, g, r;
};
using PColorBGRA = TColorBGRA*;
using PBGRAList = TColorBGRA*; // index a row: list[x]
using PColorBGR = TColorBGR*;
using PBGRList = TColorBGR*;

// One 4-byte pixel in memory order (a BGRA word on little-endian machines).
struct TAlphaColorRec {
    uint8_t B, G, R, A;
};

struct LPoint {
    int64_t x = 0, y = 0;
};

// Bytes of one pixel as a TvxBitmapData stores it: the 24-bit formats are packed into 3 bytes.
int BitmapBytesPerPixel(tk::TPixelFormat format);

// Pixel buffers this system allocates keep this many bytes after their last row: the scaler reads and
// writes a little past the end of tightly packed rows.
inline constexpr size_t PixelBufferSpareBytes = 64;

class TvxAgg2DBase;
struct TvxBitmapData;

// Pixel memory allocated by this system: zeroed, with PixelBufferSpareBytes after the last row.
class TvxPixelBuffer {
  public:
    TvxPixelBuffer() = default;
    TvxPixelBuffer(int width, int height, tk::TPixelFormat format, int pitch = 0); // pitch 0: packed rows
    TvxBitmapData Data();
    uint8_t* Bytes() { return FBytes.data(); }
    size_t Size() const { return FBytes.empty() ? 0 : FBytes.size() - PixelBufferSpareBytes; }

  private:
    std::vector<uint8_t> FBytes;
    int FWidth = 0, FHeight = 0, FPitch = 0;
    tk::TPixelFormat FFormat = tk::TPixelFormat::None;
};

struct TvxBitmapData {
    tk::TPixelFormat FPixelFormat = tk::TPixelFormat::None;
    void* Data = nullptr;
    int32_t Pitch = 0;
    int32_t Width = 0;
    int32_t Height = 0;
    int32_t BytesPerPixel = 0;
    void* Line = nullptr;
    TAlphaColorRec* Pixel = nullptr;
    // Bytes after the pixels of the highest-addressed row that may be read and written; 0 for a
    // caller's memory, where nothing is known.
    int32_t SpareBytes = 0;

    static TvxBitmapData Create(const tk::TBitmapData& bitmapData);
    static TvxBitmapData Create(IvxBitmapDataSource& source);
    static TvxBitmapData Create(tk::TBitmapSurface& surface);
    static TvxBitmapData Create(void* data, int pitch, int width, int height, tk::TPixelFormat format);
    static TvxBitmapData CreateBGR(void* data, int pitch, int width, int height);

    tk::TPixelFormat PixelFormat() const { return FPixelFormat; }
    void SetPixelFormat(tk::TPixelFormat format);

    // Same shape: width, height and pixel format; the memory is not compared.
    bool operator==(const TvxBitmapData& other) const {
        return Width == other.Width && Height == other.Height && FPixelFormat == other.FPixelFormat;
    }

    tk::TRect Bounds() const { return tk::TRect(0, 0, Width, Height); }
    tk::TRectF BoundsF() const { return tk::TRectF(0, 0, float(Width), float(Height)); }
    tk::TSize Size() const { return tk::TSize{Width, Height}; }
    tk::TSizeF SizeF() const { return tk::TSizeF(float(Width), float(Height)); }

    // Cursors: plain pointer arithmetic, no bounds checks.
    void DataPtrResetToTop();
    void DataPtrSetLineToXY(int x, int y);
    void DataPtrSetLineToXY(const tk::TPoint& point) { DataPtrSetLineToXY(point.X, point.Y); }
    void DataPtrAdvLine();
    void DataPtrAdvPixel();
    uint8_t* LinePtr(int y) const { return static_cast<uint8_t*>(Data) + ptrdiff_t(y) * Pitch; }
    // The lowest address of the block: the first row, or the last one when the rows run upwards.
    uint8_t* LowestRow() const { return Pitch >= 0 ? LinePtr(0) : LinePtr(Height - 1); }
    // Bytes of pixels in one row, and from the lowest row to the end of the highest row's pixels.
    size_t RowBytes() const { return size_t(Width) * size_t(BytesPerPixel); }
    size_t SpanBytes() const;

    // The same memory seen upside down; a second flip restores the view.
    void Flip();

    void Clear() { Clear(0); }
    void Clear(tk::TAlphaColor color);
    // Fills the part of the rectangle inside the block with the colour, premultiplied.
    void ClearRect(const tk::TRect& rect, tk::TAlphaColor color);

    // Drawing through the AGG canvas; only RGBA, BGRA, L and A blocks are drawn into (nothing else).
    void AttachTo(TvxAgg2DBase& agg) const;
    void DrawLine(tk::TAlphaColor color, int x0, int y0, int x1, int y1);
    void DrawRectangle(tk::TAlphaColor borderColor, tk::TAlphaColor fillColor, const tk::TRect& r,
                       double lineWidth, int cornerRadius);
    void DrawCircle(tk::TAlphaColor borderColor, tk::TAlphaColor fillColor, const tk::TRect& r,
                    double lineWidth);
    void DrawPolygon(tk::TAlphaColor borderColor, tk::TAlphaColor fillColor, const tk::TPoint* points,
                     size_t count, double lineWidth);
    void DrawCaret(tk::TAlphaColor color, const tk::TPoint& pt1, const tk::TPoint& pt2,
                   const tk::TPoint& pt3);
};

} // namespace vx
