#pragma once
// Brushes, fonts and text settings, paths, bitmaps (premultiplied BGRA) with their codecs, and the
// canvas that paints them. The default canvas class paints with Qt; another class can be installed
// per bitmap or as the default.

#include "toolkit/FMX.Bounds.h"
#include "toolkit/FMX.Types.h"

#include "runtime/Streams.h"

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace tk {

class TBitmap;
class TCanvas;

VX_DECLARE_EXCEPTION(EBitmapLoadingFailed, Exception)
VX_DECLARE_EXCEPTION(EBitmapSavingFailed, Exception)
VX_DECLARE_EXCEPTION(EBitmapSizeTooBig, Exception)
VX_DECLARE_EXCEPTION(ECanvasError, Exception)

// ---------------------------------------------------------------- brushes

enum class TBrushKind { None, Solid, Gradient, Bitmap, Resource };
enum class TGradientStyle { Linear, Radial };
enum class TWrapMode { Tile, TileOriginal, TileStretch };
enum class TStrokeCap { Flat, Round };
enum class TStrokeJoin { Miter, Round, Bevel };
enum class TStrokeDash { Solid, Dash, Dot, DashDot, DashDotDot, Custom };

struct TGradientPoint {
    TAlphaColor Color = 0;
    float Offset = 0;
    bool operator==(const TGradientPoint&) const = default;
};

// Layouts write the points as a collection: "Points = < item Color = ... Offset = ... end >".
class TGradient : public TPersistent {
  public:
    TK_CLASS(TGradient)
    TGradient();
    // In offset order; call Change after editing.
    std::vector<TGradientPoint> Points{{0xFF000000, 0}, {0xFFFFFFFF, 1}};
    TGradientStyle Style() const { return FStyle; }
    void SetStyle(TGradientStyle s);
    // The line of a linear gradient, relative to the filled rectangle (0,0 top left, 1,1 bottom right).
    TPosition* StartPosition() const { return FStartPosition.get(); }
    TPosition* StopPosition() const { return FStopPosition.get(); }
    TAlphaColor InterpolateColor(float offset) const;
    void Assign(const TPersistent* source) override;
    bool operator==(const TGradient& o) const {
        return Points == o.Points && FStyle == o.FStyle &&
               FStartPosition->Point() == o.FStartPosition->Point() &&
               FStopPosition->Point() == o.FStopPosition->Point();
    }
    std::function<void()> OnChanged;
    void Change() {
        if (OnChanged) OnChanged();
    }

  private:
    TGradientStyle FStyle = TGradientStyle::Linear;
    std::unique_ptr<TPosition> FStartPosition, FStopPosition;
};

class TBrushBitmap : public TPersistent {
  public:
    TK_CLASS(TBrushBitmap)
    TBrushBitmap();
    ~TBrushBitmap() override;
    TBitmap* Bitmap() const { return FBitmap.get(); }
    TWrapMode WrapMode() const { return FWrapMode; }
    void SetWrapMode(TWrapMode m);
    void Assign(const TPersistent* source) override;
    std::function<void()> OnChanged;

  private:
    std::unique_ptr<TBitmap> FBitmap;
    TWrapMode FWrapMode = TWrapMode::Tile;
};

class TBrush : public TPersistent {
  public:
    TK_CLASS(TBrush)
    TBrush(TBrushKind kind = TBrushKind::Solid, TAlphaColor color = TAlphaColors::White);
    TBrushKind Kind() const { return FKind; }
    void SetKind(TBrushKind k);
    TAlphaColor Color() const { return FColor; }
    void SetColor(TAlphaColor c);
    TGradient* Gradient() const { return FGradient.get(); }
    TBrushBitmap* Bitmap() const { return FBitmap.get(); }
    void Assign(const TPersistent* source) override;
    bool Equals(const TBrush& other) const;
    std::function<void()> OnChanged;

  protected:
    void Change();

  private:
    TBrushKind FKind;
    TAlphaColor FColor;
    std::unique_ptr<TGradient> FGradient;
    std::unique_ptr<TBrushBitmap> FBitmap;
};

class TStrokeBrush : public TBrush {
  public:
    TK_CLASS(TStrokeBrush)
    TStrokeBrush(TBrushKind kind = TBrushKind::Solid, TAlphaColor color = TAlphaColors::Black);
    float Thickness() const { return FThickness; }
    void SetThickness(float v);
    TStrokeCap Cap() const { return FCap; }
    void SetCap(TStrokeCap v);
    TStrokeJoin Join() const { return FJoin; }
    void SetJoin(TStrokeJoin v);
    TStrokeDash Dash() const { return FDash; }
    void SetDash(TStrokeDash v);
    // Dash lengths in units of the thickness (Custom dashes).
    std::vector<float> DashArray;
    void Assign(const TPersistent* source) override;

  private:
    float FThickness = 1;
    TStrokeCap FCap = TStrokeCap::Flat;
    TStrokeJoin FJoin = TStrokeJoin::Miter;
    TStrokeDash FDash = TStrokeDash::Solid;
};

// ---------------------------------------------------------------- text

enum TFontStyleFlag : uint32_t { fsBold = 1, fsItalic = 2, fsUnderline = 4, fsStrikeOut = 8 };
using TFontStyles = uint32_t;
enum class TTextAlign { Center, Leading, Trailing };
enum class TTextTrimming { None, Character, Word };

class TFont : public TPersistent {
  public:
    TK_CLASS(TFont)
    std::string Family() const { return FFamily; }
    void SetFamily(const std::string& f);
    float Size() const { return FSize; }
    void SetSize(float s);
    TFontStyles Style() const { return FStyle; }
    void SetStyle(TFontStyles s);
    void Assign(const TPersistent* source) override;
    bool operator==(const TFont& o) const {
        return FFamily == o.FFamily && FSize == o.FSize && FStyle == o.FStyle;
    }
    std::function<void()> OnChanged;
    // The family used when none is given.
    static std::string DefaultFamily() { return "DejaVu Sans"; }

  private:
    friend class TTextSettings;
    void Change() {
        if (OnChanged) OnChanged();
    }
    std::string FFamily = DefaultFamily();
    float FSize = 12;
    TFontStyles FStyle = 0;
};

class TTextSettings : public TPersistent {
  public:
    TK_CLASS(TTextSettings)
    TTextSettings();
    TFont* Font() const { return FFont.get(); }
    TAlphaColor FontColor() const { return FFontColor; }
    void SetFontColor(TAlphaColor c);
    TTextAlign HorzAlign() const { return FHorzAlign; }
    void SetHorzAlign(TTextAlign a);
    TTextAlign VertAlign() const { return FVertAlign; }
    void SetVertAlign(TTextAlign a);
    bool WordWrap() const { return FWordWrap; }
    void SetWordWrap(bool w);
    TTextTrimming Trimming() const { return FTrimming; }
    void SetTrimming(TTextTrimming t);
    void Assign(const TPersistent* source) override;
    // Takes from `changed` each setting in which it differs from `base`, in one change.
    void AssignChanges(const TTextSettings& base, const TTextSettings& changed);
    std::function<void()> OnChanged;

  private:
    void Change() {
        if (OnChanged) OnChanged();
    }
    std::unique_ptr<TFont> FFont;
    TAlphaColor FFontColor = TAlphaColors::Black;
    TTextAlign FHorzAlign = TTextAlign::Leading, FVertAlign = TTextAlign::Center;
    bool FWordWrap = false;
    // Text that does not fit ends with an ellipsis, never cut inside a word or a letter.
    TTextTrimming FTrimming = TTextTrimming::Character;
};

// The box that text of these settings takes inside `bounds` (word wrap within its width, trimming,
// alignment); the text's own height when bounds has no height.
TRectF MeasureText(const std::string& text, const TFont& font, const TRectF& bounds, bool wordWrap,
                   TTextAlign horz = TTextAlign::Leading, TTextAlign vert = TTextAlign::Leading,
                   TTextTrimming trimming = TTextTrimming::None);
// The family the font system actually uses for the font (empty when nothing resolved).
std::string ResolvedFontFamily(const TFont& font);

// ---------------------------------------------------------------- paths

enum class TPathPointKind { MoveTo, LineTo, CurveTo, Close };

struct TPathPoint {
    TPathPointKind Kind;
    TPointF Point;
    bool operator==(const TPathPoint&) const = default;
};

class TPathData : public TPersistent {
  public:
    TK_CLASS(TPathData)
    void MoveTo(const TPointF& p);
    void LineTo(const TPointF& p);
    // A cubic segment: three points of kind CurveTo (two controls, then the end).
    void CurveTo(const TPointF& c1, const TPointF& c2, const TPointF& end);
    // Stored as the equivalent cubic.
    void QuadCurveTo(const TPointF& control, const TPointF& end);
    void ClosePath();
    void AddEllipse(const TRectF& r);
    void AddRectangle(const TRectF& r);
    void Clear();
    bool IsEmpty() const { return FPoints.empty(); }
    int Count() const { return int(FPoints.size()); }
    const std::vector<TPathPoint>& Points() const { return FPoints; }
    TPointF LastPoint() const;
    TRectF GetBounds() const; // of every stored point (controls included); empty path: empty rect
    void ApplyMatrix(const TMatrix& m);
    void Translate(float dx, float dy) { ApplyMatrix(TMatrix::CreateTranslation(dx, dy)); }
    // Scales and moves the path so its bounds fill r.
    void FitToRect(const TRectF& r);
    // Curves become line runs; figures are separated by PolygonPointBreak; a closed figure repeats
    // its first point.
    TPolygon FlattenToPolygon(float flatness = 0.25f) const;
    // The SVG-like text "M 0 0 L 10 0 C ... Z" (also the layout format's Data property).
    std::string Data() const;
    void SetData(const std::string& text); // raises EPropertyError on malformed text
    void Assign(const TPersistent* source) override;
    std::function<void()> OnChanged;

  private:
    void Change() {
        if (OnChanged) OnChanged();
    }
    std::vector<TPathPoint> FPoints;
    TPointF FStart; // start of the current figure
};

// ---------------------------------------------------------------- device range

// Device coordinates, in pixels of either sign, that reach a canvas class. AGG rasterises in 24.8 fixed
// point and subtracts coordinates in int: points within 2^21 pixels, and strokes at most 2^21 pixels
// wide around them, stay clear of its overflow; any bitmap lies far inside.
inline constexpr double MaxDeviceCoordinate = 2097152;
inline constexpr double MaxDeviceStroke = 2097152;

// The path a canvas draws for `path` under `toDevice` (user space to device pixels), in user space.
// Empty optional: `path` as it is, every point landing within MaxDeviceCoordinate. An empty path:
// nothing to draw, since a point (or the matrix) is not finite, or the matrix flattens the plane.
// Otherwise the path clipped to that square: out there curves become lines and lines run along its
// edge, so every pixel near a bitmap is covered as by the whole path. `forFill` clips every figure as
// closed (as filling closes it); stroking keeps open figures open.
std::optional<TPathData> PathInDeviceRange(const TPathData& path, const TMatrix& toDevice, bool forFill);
// A stroke thickness no wider than MaxDeviceStroke device pixels under `toDevice`; 0 for one that is not
// a number.
float StrokeInDeviceRange(float thickness, const TMatrix& toDevice);
// A dashed stroke of lines reaching out of `view` (device pixels, grown by what a stroke reaches beyond
// its line) cut to the pieces inside it, so that no dash is made out there; every piece starts where
// the pattern of `patternLength` (in user space, starting at 0 in every figure) begins again, so the
// dashes inside stay where they were. Empty optional: the path as it is (it lies within the view, or
// it has curves).
std::optional<TPathData> DashedPathInView(const TPathData& path, const TMatrix& toDevice, const TRectF& view,
                                          double patternLength);

// ---------------------------------------------------------------- bitmaps

enum class TPixelFormat {
    None,
    RGB,
    RGBA,
    BGR,
    BGRA,
    RGBA16,
    BGR_565,
    BGRA4,
    BGR4,
    BGR5_A1,
    BGR5,
    BGR10_A2,
    RGB10_A2,
    L,
    LA,
    LA4,
    L16,
    A,
    R16F,
    RG16F,
    RGBA16F,
    R32F,
    RG32F,
    RGBA32F
};
int PixelFormatBytes(TPixelFormat f); // the toolkit's table: 4 for RGB and BGR

enum class TMapAccess { Read, Write, ReadWrite };

// A mapped view of a bitmap's pixels; valid until Unmap.
struct TBitmapData {
    uint8_t* Data = nullptr;
    int Pitch = 0;
    int Width = 0, Height = 0;
    TPixelFormat PixelFormat = TPixelFormat::None;
    uint8_t* GetScanline(int y) const { return Data + ptrdiff_t(y) * Pitch; }
    // BGRA words as ARGB values (premultiplied).
    TAlphaColor GetPixel(int x, int y) const;
    void SetPixel(int x, int y, TAlphaColor premultiplied);
};

using TCanvasFactory = std::function<std::unique_ptr<TCanvas>(TBitmap& target)>;

class TBitmap : public TPersistent {
  public:
    TK_CLASS(TBitmap)
    TBitmap() = default;
    TBitmap(int width, int height);
    ~TBitmap() override;

    int Width() const { return FWidth; }
    int Height() const { return FHeight; }
    void SetSize(int width, int height);
    void SetWidth(int w) { SetSize(w, FHeight); }
    void SetHeight(int h) { SetSize(FWidth, h); }
    bool IsEmpty() const { return FWidth <= 0 || FHeight <= 0; }
    float BitmapScale() const { return FScale; }
    void SetBitmapScale(float s);
    TPixelFormat PixelFormat() const { return TPixelFormat::BGRA; }
    TRectF BoundsF() const { return TRectF(0, 0, float(FWidth), float(FHeight)); }

    // The pixels: premultiplied BGRA, rows top to bottom, pitch = 4 x width.
    bool Map(TMapAccess access, TBitmapData& data);
    // Virtual, so that bitmap classes can refresh what they derive from the pixels.
    virtual void Unmap(TBitmapData& data);
    virtual void Clear(TAlphaColor color);
    // The pixel at (x, y) un-premultiplied, as ARGB (reading without a map).
    TAlphaColor Pixel(int x, int y) const;

    // The canvas (made on first use with the bitmap's canvas class, else the default class).
    TCanvas& Canvas();
    bool HasCanvas() const { return bool(FCanvas); }
    void SetCanvasFactory(TCanvasFactory factory);
    static void SetDefaultCanvasFactory(TCanvasFactory factory); // nullptr: the Qt canvas
    static TCanvasFactory DefaultCanvasFactory();

    // Re-entrant lock of this bitmap's whole-image operations.
    void Lock() { FLock.lock(); }
    void Unlock() { FLock.unlock(); }

    void Assign(const TPersistent* source) override;
    void LoadFromFile(const std::string& path);
    void SaveToFile(const std::string& path) const;
    void LoadFromStream(vx::TStream& stream);
    void SaveToStream(vx::TStream& stream, const std::string& extension = ".png") const;
    // Draws the bitmap scaled into a new size (smooth).
    void Resize(int width, int height);

    std::function<void(TBitmap*)> OnChange;
    void BitmapChanged();

    const std::vector<uint8_t>& Bits() const { return FBits; }
    // The image encoded as PNG (empty for an empty bitmap): the layout format's "PNG" property.
    vx::TBytes PngData() const;
    // Decodes any format the codec manager reads; empty data empties the bitmap.
    void SetPngData(const vx::TBytes& data);

  private:
    std::vector<uint8_t> FBits;
    int FWidth = 0, FHeight = 0;
    float FScale = 1;
    std::unique_ptr<TCanvas> FCanvas;
    TCanvasFactory FCanvasFactory;
    std::recursive_mutex FLock;
    int FMapCount = 0;
};

// Load and save by format (Qt's image I/O; giflib writes GIF).
class TBitmapCodecManager {
  public:
    // The largest width or height a decoded bitmap may have: larger images are refused before their
    // pixels are allocated.
    static constexpr int MaxBitmapSize = 16384;
    // ".gif", ".bmp", ".png", ".tiff" or ".jpg" from the first four bytes, empty when none matches;
    // the stream's position is left as it was.
    static std::string ImageTypeOf(vx::TStream& stream);
    // The same for a file; a file whose first bytes match nothing answers its extension (lower case).
    static std::string ImageTypeOfFile(const std::string& path);
    static bool IsCodecSupported(const std::string& extension); // ".png", "jpg" ...
    static bool LoadFromFile(const std::string& path, TBitmap& bitmap);
    static bool LoadFromStream(vx::TStream& stream, TBitmap& bitmap);
    static bool SaveToFile(const std::string& path, const TBitmap& bitmap, int quality = 90);
    static bool SaveToStream(vx::TStream& stream, const TBitmap& bitmap, const std::string& extension,
                             int quality = 90);
    // Image size without decoding the pixels; false when the data is no known image.
    static bool GetImageSize(const std::string& path, TSize& size);
};

// A bitmap's pixels held apart from any bitmap (for codecs and conversions).
class TBitmapSurface {
  public:
    void SetSize(int width, int height);
    int Width() const { return FWidth; }
    int Height() const { return FHeight; }
    int Pitch() const { return FWidth * 4; }
    uint8_t* Bits() { return FBits.data(); }
    const uint8_t* Bits() const { return FBits.data(); }
    TPixelFormat PixelFormat() const { return TPixelFormat::BGRA; }
    void Assign(TBitmap& bitmap);
    void AssignTo(TBitmap& bitmap) const;

  private:
    std::vector<uint8_t> FBits;
    int FWidth = 0, FHeight = 0;
};

// ---------------------------------------------------------------- canvas

enum TCornerFlag : uint32_t { crTopLeft = 1, crTopRight = 2, crBottomLeft = 4, crBottomRight = 8 };
using TCorners = uint32_t;
inline constexpr TCorners AllCorners = crTopLeft | crTopRight | crBottomLeft | crBottomRight;
enum class TCornerType { Round, Bevel, InnerRound, InnerLine };
enum TSideFlag : uint32_t { sdTop = 1, sdLeft = 2, sdBottom = 4, sdRight = 8 };
using TSides = uint32_t;
inline constexpr TSides AllSides = sdTop | sdLeft | sdBottom | sdRight;

// Where the figures of one path overlap or nest: even-odd leaves a hole wherever a point lies inside an
// even number of them (as the hit test PtInPolygon counts), non-zero adds up their directions.
enum class TFillRule { EvenOdd, NonZero };

class TCanvas {
  public:
    explicit TCanvas(TBitmap* bitmap) : FBitmap(bitmap) {}
    virtual ~TCanvas() = default;
    TCanvas(const TCanvas&) = delete;
    TCanvas& operator=(const TCanvas&) = delete;

    // Nested: only the outermost pair starts and ends the scene. False when the canvas cannot
    // draw now (no target); EndScene must then not be called.
    bool BeginScene();
    void EndScene();
    int BeginSceneCount() const { return FSceneCount; }
    TBitmap* Bitmap() const { return FBitmap; }
    float Scale() const { return FScale; }
    void SetScale(float s) { FScale = s > 0 ? s : 1; }
    int Width() const;
    int Height() const;

    // Open to change: the saved states that do not hold a copy yet take one first.
    TBrush& Fill() {
        KeepSavedState();
        return FFill;
    }
    TStrokeBrush& Stroke() {
        KeepSavedState();
        return FStroke;
    }
    TFont& Font() {
        KeepSavedState();
        return FFont;
    }

    void SetMatrix(const TMatrix& m);
    const TMatrix& Matrix() const { return FMatrix; }
    void SaveState();
    void RestoreState();
    virtual void IntersectClipRect(const TRectF& r) = 0;

    virtual void Clear(TAlphaColor color) = 0;
    virtual void ClearRect(const TRectF& r, TAlphaColor color) = 0;
    void FillRect(const TRectF& r, float xRadius, float yRadius, TCorners corners, float opacity,
                  TCornerType type = TCornerType::Round);
    void DrawRect(const TRectF& r, float xRadius, float yRadius, TCorners corners, float opacity,
                  TCornerType type = TCornerType::Round);
    void FillRect(const TRectF& r, float opacity) { FillRect(r, 0, 0, AllCorners, opacity); }
    void DrawRectSides(const TRectF& r, float xRadius, float yRadius, TCorners corners, float opacity,
                       TSides sides, TCornerType type = TCornerType::Round);
    void FillEllipse(const TRectF& r, float opacity);
    void DrawEllipse(const TRectF& r, float opacity);
    void DrawLine(const TPointF& a, const TPointF& b, float opacity);
    // Every canvas class fills by the rule asked for; without one, even-odd.
    virtual void FillPath(const TPathData& path, float opacity, const TBrush& brush, TFillRule rule) = 0;
    virtual void DrawPath(const TPathData& path, float opacity, const TStrokeBrush& brush) = 0;
    void FillPath(const TPathData& path, float opacity, const TBrush& brush) {
        FillPath(path, opacity, brush, TFillRule::EvenOdd);
    }
    void FillPath(const TPathData& path, float opacity) { FillPath(path, opacity, FFill); }
    void DrawPath(const TPathData& path, float opacity) { DrawPath(path, opacity, FStroke); }
    virtual void DrawBitmap(const TBitmap& bitmap, const TRectF& src, const TRectF& dst, float opacity,
                            bool highSpeed = false) = 0;
    // Text in the canvas font and Fill colour.
    virtual void FillText(const TRectF& r, const std::string& text, bool wordWrap, float opacity,
                          TTextAlign horz, TTextAlign vert, TTextTrimming trimming = TTextTrimming::None) = 0;
    void MeasureText(TRectF& r, const std::string& text, bool wordWrap, TTextAlign horz, TTextAlign vert);
    float TextWidth(const std::string& text);
    float TextHeight(const std::string& text);

    // Rounds to the device pixel grid under the current matrix and scale.
    TRectF AlignToPixel(const TRectF& r) const;
    // The rounded rectangle path FillRect uses.
    static TPathData RoundRectPath(const TRectF& r, float xRadius, float yRadius, TCorners corners,
                                   TCornerType type);
    // The part of that outline that DrawRectSides strokes.
    static TPathData RoundRectSidesPath(const TRectF& r, float xRadius, float yRadius, TCorners corners,
                                        TCornerType type, TSides sides);

  protected:
    virtual bool DoBeginScene() = 0;
    virtual void DoEndScene() = 0;
    virtual void MatrixChanged() = 0;
    virtual void DoSaveState() = 0;
    virtual void DoRestoreState() = 0;
    // User space to device pixels: the matrix, then the bitmap scale.
    TMatrix DeviceMatrix() const { return FMatrix * TMatrix::CreateScaling(FScale, FScale); }
    // For reading by the canvas classes, leaving the saved states as they are.
    const TBrush& CurrentFill() const { return FFill; }
    const TFont& CurrentFont() const { return FFont; }

    TBitmap* FBitmap;

  private:
    int FSceneCount = 0;
    float FScale = 1;
    TBrush FFill{TBrushKind::Solid, TAlphaColors::Black};
    TStrokeBrush FStroke{TBrushKind::Solid, TAlphaColors::Black};
    TFont FFont;
    TMatrix FMatrix;
    struct TSaved {
        TMatrix Matrix;
        TBrush Fill;
        TStrokeBrush Stroke;
        TFont Font;
        // Fill, stroke and font are copied only once they are open to change after the save: most
        // controls paint with their own brushes, and theirs are left as they were.
        bool Kept = false;
    };
    void KeepSavedState();
    // Entries up to FSavedCount are in use; the rest stay allocated for the next SaveState, since
    // painting saves and restores once per control.
    std::vector<std::unique_ptr<TSaved>> FSaved;
    size_t FSavedCount = 0;
    // The entries below it hold their copies (every entry above it has none).
    size_t FKeptCount = 0;
};

// The Qt canvas on a bitmap (the default class).
std::unique_ptr<TCanvas> CreateQtBitmapCanvas(TBitmap& bitmap);
// The glyph outlines of text laid out as the Qt canvas's FillText lays it out in r (for canvases that
// fill text as paths).
TPathData TextToPath(const std::string& text, const TFont& font, const TRectF& r, bool wordWrap,
                     TTextAlign horz, TTextAlign vert, TTextTrimming trimming = TTextTrimming::None);

} // namespace tk
