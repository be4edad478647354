/*
 * Builds and works on TvxBitmapData views of raw pixel memory. The format size table feeds
 * SetPixelFormat, and the BytesPerPixel it sets drives every cursor step, span, fill and flip. All
 * Create overloads gather memory, pitch, size and format from their source and pass them to one
 * constructor, which also sets the cursors to the top. TvxPixelBuffer owns zeroed memory and hands
 * out a view that reports its spare bytes. Fills clamp to the block and write a premultiplied
 * pixel row by row; drawing goes through an AGG canvas for RGBA, BGRA, L and A blocks, and does
 * nothing for other blocks.
 */
#include "graphics/VX.BitmapTypes.h"

#include "graphics/VX.Agg2DBase.h"
#include "graphics/VX.PixelFormats.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <optional>

namespace vx {

using tk::TPixelFormat;

int BitmapBytesPerPixel(TPixelFormat format) {
    switch (format) {
    case TPixelFormat::None:
        return 0;
    case TPixelFormat::RGB:
    case TPixelFormat::BGR:
        return 3;
    case TPixelFormat::L:
    case TPixelFormat::LA4:
    case TPixelFormat::A:
        return 1;
    case TPixelFormat::BGR_565:
    case TPixelFormat::BGRA4:
    case TPixelFormat::BGR4:
    case TPixelFormat::BGR5_A1:
    case TPixelFormat::BGR5:
    case TPixelFormat::LA:
    case TPixelFormat::L16:
    case TPixelFormat::R16F:
        return 2;
    case TPixelFormat::RGBA:
    case TPixelFormat::BGRA:
    case TPixelFormat::BGR10_A2:
    case TPixelFormat::RGB10_A2:
    case TPixelFormat::RG16F:
    case TPixelFormat::R32F:
        return 4;
    case TPixelFormat::RGBA16:
    case TPixelFormat::RGBA16F:
    case TPixelFormat::RG32F:
        return 8;
    case TPixelFormat::RGBA32F:
        return 16;
    }
    // A format the switch does not name gets 0, so RowBytes and SpanBytes come out 0 and ClearRect
    // returns before writing.
    return 0;
}

TvxBitmapData TvxBitmapData::Create(void* data, int pitch, int width, int height, TPixelFormat format) {
    TvxBitmapData d;
    d.Data = data;
    d.Pitch = pitch;
    d.Width = width;
    d.Height = height;
    d.SetPixelFormat(format);
    // The cursors start at Data so that DataPtrAdvLine and DataPtrAdvPixel walk from row 0; a view
    // built without Create leaves Line and Pixel null.
    d.DataPtrResetToTop();
    return d;
}

TvxBitmapData TvxBitmapData::Create(const tk::TBitmapData& bitmapData) {
    return Create(bitmapData.Data, bitmapData.Pitch, bitmapData.Width, bitmapData.Height,
                  bitmapData.PixelFormat);
}

TvxBitmapData TvxBitmapData::Create(IvxBitmapDataSource& source) {
    void* data = nullptr;
    int pitch = 0, width = 0, height = 0;
    // Everything starts zeroed, so a source that fills in nothing yields an empty view with no
    // memory and BytesPerPixel 0.
    TPixelFormat format = TPixelFormat::None;
    source.GetBitmapData(data, pitch, width, height, format);
    return Create(data, pitch, width, height, format);
}

TvxBitmapData TvxBitmapData::Create(tk::TBitmapSurface& surface) {
    return Create(surface.Bits(), surface.Pitch(), surface.Width(), surface.Height(), surface.PixelFormat());
}

TvxBitmapData TvxBitmapData::CreateBGR(void* data, int pitch, int width, int height) {
    return Create(data, pitch, width, height, TPixelFormat::BGR);
}

TvxPixelBuffer::TvxPixelBuffer(int width, int height, TPixelFormat format, int pitch)
    : FWidth(std::max(width, 0)), FHeight(std::max(height, 0)), FFormat(format) {
    // A pitch of 0 or less means packed rows: width 10 in BGR gives pitch 30, and with height 4
    // the buffer holds 120 bytes plus the 64 spare ones. Negative sizes were already clamped to 0.
    FPitch = pitch > 0 ? pitch : FWidth * BitmapBytesPerPixel(format);
    FBytes.assign(size_t(FPitch) * size_t(FHeight) + PixelBufferSpareBytes, 0);
}

TvxBitmapData TvxPixelBuffer::Data() {
    TvxBitmapData d = TvxBitmapData::Create(FBytes.data(), FPitch, FWidth, FHeight, FFormat);
    // Only buffers allocated here report spare bytes; views made by Create keep 0.
    d.SpareBytes = int32_t(PixelBufferSpareBytes);
    return d;
}

size_t TvxBitmapData::SpanBytes() const {
    if (Width <= 0 || Height <= 0) return 0;
    // The highest row's padding is not counted: height 3, pitch -40, width 8 at 4 bytes gives 2*40
    // + 32 = 112 bytes. The abs lets flipped views be measured the same way.
    return size_t(Height - 1) * size_t(std::abs(Pitch)) + RowBytes();
}

void TvxBitmapData::SetPixelFormat(TPixelFormat format) {
    FPixelFormat = format;
    BytesPerPixel = BitmapBytesPerPixel(format);
}

void TvxBitmapData::DataPtrResetToTop() {
    Line = Data;
    Pixel = static_cast<TAlphaColorRec*>(Data);
}

void TvxBitmapData::DataPtrSetLineToXY(int x, int y) {
    // x is scaled by BytesPerPixel, so in a 3-byte format Pixel points at the start of a packed
    // pixel even though its type is the 4-byte record.
    Line = LinePtr(y) + ptrdiff_t(x) * BytesPerPixel;
    Pixel = static_cast<TAlphaColorRec*>(Line);
}

void TvxBitmapData::DataPtrAdvLine() {
    // After Flip the pitch is negative, so this step moves to a lower address.
    Line = static_cast<uint8_t*>(Line) + Pitch;
    Pixel = static_cast<TAlphaColorRec*>(Line);
}

void TvxBitmapData::DataPtrAdvPixel() {
    Pixel = reinterpret_cast<TAlphaColorRec*>(reinterpret_cast<uint8_t*>(Pixel) + BytesPerPixel);
}

void TvxBitmapData::Flip() {
    // Data must move using the old pitch before the pitch is negated: with height 4 and pitch 40,
    // Data moves forward 120 bytes and the pitch becomes -40, so row 3 of the new view is row 0 of
    // the old one.
    Data = LinePtr(Height - 1);
    Pitch = -Pitch;
    DataPtrResetToTop();
}

void TvxBitmapData::Clear(tk::TAlphaColor color) {
    ClearRect(Bounds(), color);
}

namespace {

tk::TRect ClampToBlock(tk::TRect r, int width, int height) {
    r.Left = std::max(r.Left, 0);
    r.Top = std::max(r.Top, 0);
    r.Right = std::min(r.Right, width);
    r.Bottom = std::min(r.Bottom, height);
    // Raising Bottom and Right back to Top and Left makes a rectangle outside the block empty:
    // Left 50 on width 20 gives Right 50, width 0.
    r.Bottom = std::max(r.Bottom, r.Top);
    r.Right = std::max(r.Right, r.Left);
    return r;
}

bool AllBytesAre(const uint8_t* bytes, int count, uint8_t value) {
    return std::all_of(bytes, bytes + count, [value](uint8_t b) { return b == value; });
}

} // namespace

void TvxBitmapData::ClearRect(const tk::TRect& rect, tk::TAlphaColor color) {
    const tk::TRect r = ClampToBlock(rect, Width, Height);
    if (r.IsEmpty() || BytesPerPixel <= 0 || !Data) return;
    // A word of the pixel's own size: wide formats get all their bytes from the colour.
    uint8_t word[MaxPixelBytes] = {};
    // The word starts zeroed, so bytes the conversion does not write stay 0.
    AlphaColorToPixel(PremultiplyAlpha(color), word, FPixelFormat);
    const size_t span = size_t(r.Width()) * BytesPerPixel;
    uint8_t* row = LinePtr(r.Top) + ptrdiff_t(r.Left) * BytesPerPixel;
    // When every byte of the pixel is 0 or every byte is 0xFF, each row is filled by one memset
    // instead of pixel-by-pixel copies.
    std::optional<uint8_t> fillByte;
    if (AllBytesAre(word, BytesPerPixel, 0))
        fillByte = 0;
    else if (AllBytesAre(word, BytesPerPixel, 0xFF))
        fillByte = 0xFF;
    for (int y = r.Top; y < r.Bottom; ++y, row += Pitch) {
        if (fillByte) {
            std::memset(row, *fillByte, span);
        } else if (BytesPerPixel == 4) {
            // A fixed-size copy is one 32-bit store, also where rows are not 4-byte aligned.
            for (size_t offset = 0; offset < span; offset += 4)
                std::memcpy(row + offset, word, 4);
        } else {
            // The span is a whole number of pixels, so no copy writes a partial pixel.
            for (size_t offset = 0; offset < span; offset += size_t(BytesPerPixel))
                std::memcpy(row + offset, word, size_t(BytesPerPixel));
        }
    }
}

// ---------------------------------------------------------------- drawing

namespace {

// Only the layouts AGG writes as they are: 4-byte RGBA and BGRA, 1-byte grey for L and A.
std::optional<TAggPixelFormat> AggPixelFormat(TPixelFormat format) {
    switch (format) {
    case TPixelFormat::BGRA:
        return TAggPixelFormat::pfBGRA;
    case TPixelFormat::RGBA:
        return TAggPixelFormat::pfRGBA;
    case TPixelFormat::L:
    case TPixelFormat::A:
        return TAggPixelFormat::pfGray;
    default:
        return std::nullopt;
    }
}

template <typename Draw> void DrawWithAgg(const TvxBitmapData& data, Draw&& draw) {
    const std::optional<TAggPixelFormat> format = AggPixelFormat(data.FPixelFormat);
    // With no AGG layout, no memory or an empty size, no canvas is made and the draw call returns
    // without drawing.
    if (!format || !data.Data || data.Width <= 0 || data.Height <= 0) return;
    TvxAgg2DBase agg(*format);
    data.AttachTo(agg);
    draw(agg);
}

tk::TRectF ToRectF(const tk::TRect& r) {
    return tk::TRectF(float(r.Left), float(r.Top), float(r.Right), float(r.Bottom));
}

} // namespace

void TvxBitmapData::AttachTo(TvxAgg2DBase& agg) const {
    // The canvas gets the lowest address with the signed pitch, not Data, which after Flip points
    // at the highest row.
    agg.Attach(LowestRow(), Width, Height, Pitch);
}

void TvxBitmapData::DrawLine(tk::TAlphaColor color, int x0, int y0, int x1, int y1) {
    DrawWithAgg(*this, [&](TvxAgg2DBase& agg) {
        // The width of 1 is fixed; callers cannot choose the line width.
        agg.DrawLine(TvxAgg2DBase::ColorToAggColor(color), x0, y0, x1, y1, 1);
    });
}

void TvxBitmapData::DrawRectangle(tk::TAlphaColor borderColor, tk::TAlphaColor fillColor, const tk::TRect& r,
                                  double lineWidth, int cornerRadius) {
    DrawWithAgg(*this, [&](TvxAgg2DBase& agg) {
        agg.DrawRectangle(TvxAgg2DBase::ColorToAggColor(borderColor),
                          TvxAgg2DBase::ColorToAggColor(fillColor), ToRectF(r), lineWidth, cornerRadius);
    });
}

void TvxBitmapData::DrawCircle(tk::TAlphaColor borderColor, tk::TAlphaColor fillColor, const tk::TRect& r,
                               double lineWidth) {
    DrawWithAgg(*this, [&](TvxAgg2DBase& agg) {
        agg.DrawCircle(TvxAgg2DBase::ColorToAggColor(borderColor), TvxAgg2DBase::ColorToAggColor(fillColor),
                       ToRectF(r), lineWidth);
    });
}

void TvxBitmapData::DrawPolygon(tk::TAlphaColor borderColor, tk::TAlphaColor fillColor,
                                const tk::TPoint* points, size_t count, double lineWidth) {
    DrawWithAgg(*this, [&](TvxAgg2DBase& agg) {
        agg.DrawPolygon(TvxAgg2DBase::ColorToAggColor(borderColor), TvxAgg2DBase::ColorToAggColor(fillColor),
                        points, count, lineWidth);
    });
}

void TvxBitmapData::DrawCaret(tk::TAlphaColor color, const tk::TPoint& pt1, const tk::TPoint& pt2,
                              const tk::TPoint& pt3) {
    DrawWithAgg(*this, [&](TvxAgg2DBase& agg) {
        const TAggRgba8 c = TvxAgg2DBase::ColorToAggColor(color);
        // Both segments go into one path between BeginPath and EndPath, and that path is then
        // stroked only, with no fill.
        agg.BeginPath();
        agg.DrawLine(c, pt1.X, pt1.Y, pt2.X, pt2.Y, 1);
        agg.DrawLine(c, pt2.X, pt2.Y, pt3.X, pt3.Y, 1);
        agg.EndPath();
        agg.DrawPath(TAggDrawPathFlag::dpfStrokeOnly);
    });
}

} // namespace vx
