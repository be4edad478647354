// The default canvas: QPainter over a bitmap's premultiplied BGRA pixels; text laid out with
// QTextLayout and QFontMetricsF.

#include "toolkit/FMX.Platform.Qt.h"

#include <QApplication>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QTextLayout>

#include <cmath>

namespace tk {

namespace qt {

void EnsureGuiApplication() {
    // Creates the application only when none exists, so an application made by the host program is
    // used as it is.
    if (QGuiApplication::instance()) return;
    // argc and argv are static because QApplication keeps references to them for as long as it
    // lives.
    static int argc = 1;
    static char name[] = "vx";
    static char* argv[] = {name, nullptr};
    // A QApplication, not a bare QGuiApplication: the file dialogs are widgets and abort without one.
    new QApplication(argc, argv); // lives for the process; Qt owns global state through it
}

float FontPixelSize(const TFont& font) {
    // Qt gets a whole pixel size of at least 1: 12.4 gives 12, while 0.3 and 0 give 1.
    return float(std::max(1L, std::lround(font.Size())));
}

float FontScale(const TFont& font) {
    // The factor from that whole size back to the requested one, e.g. 12.4 / 12 is about 1.033; a
    // size of zero or less gives 1.
    return font.Size() > 0 ? font.Size() / FontPixelSize(font) : 1.0f;
}

QFont ToQFont(const TFont& font) {
    // An empty family falls back to the toolkit's default family.
    QFont f(ToQString(font.Family().empty() ? TFont::DefaultFamily() : font.Family()));
    f.setPixelSize(int(FontPixelSize(font)));
    f.setBold(font.Style() & fsBold);
    f.setItalic(font.Style() & fsItalic);
    f.setUnderline(font.Style() & fsUnderline);
    f.setStrikeOut(font.Style() & fsStrikeOut);
    f.setHintingPreference(QFont::PreferNoHinting);
    return f;
}

QImage WrapBitmap(TBitmap& bitmap) {
    // No copy is made: the image points into the bitmap's pixels with 4 bytes per pixel and no row
    // padding. The bitmap must keep its buffer and size while the image is in use.
    return QImage(const_cast<uint8_t*>(bitmap.Bits().data()), bitmap.Width(), bitmap.Height(),
                  bitmap.Width() * 4, QImage::Format_ARGB32_Premultiplied);
}

QImage WrapBitmap(const TBitmap& bitmap) {
    // Built from a const pointer, the image is treated by Qt as read-only, and Qt detaches it into
    // its own copy before any write.
    return QImage(bitmap.Bits().data(), bitmap.Width(), bitmap.Height(), bitmap.Width() * 4,
                  QImage::Format_ARGB32_Premultiplied);
}

void ImageToBitmap(const QImage& image, TBitmap& bitmap) {
    // Any source format is converted first so the rows copy byte for byte into the bitmap's
    // layout.
    const QImage converted = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    bitmap.SetSize(converted.width(), converted.height());
    TBitmapData data;
    // If mapping fails, the bitmap keeps its new size but gets none of the pixels.
    if (!bitmap.Map(TMapAccess::Write, data)) return;
    // Copied row by row through GetScanline, so the bitmap's row pitch need not match the image's.
    for (int y = 0; y < data.Height; ++y)
        std::memcpy(data.GetScanline(y), converted.constScanLine(y), size_t(data.Width) * 4);
    bitmap.Unmap(data);
}

QStringList WrapLines(const QString& text, const QFont& font, qreal width) {
    QStringList lines;
    for (const QString& paragraph : text.split('\n')) {
        // A width of zero, less or NaN means no wrapping: each paragraph is one line.
        if (!(width > 0)) {
            lines.push_back(paragraph);
            continue;
        }
        QTextLayout layout(paragraph, font);
        QTextOption option;
        // Breaks at spaces, and inside a word only when the word alone is wider than the width.
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout.setTextOption(option);
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(width);
            // Trimmed so the spaces at a break do not count in the widths measured later.
            lines.push_back(paragraph.mid(line.textStart(), line.textLength()).trimmed());
        }
        layout.endLayout();
        if (paragraph.isEmpty()) lines.push_back(QString());
    }
    return lines;
}

} // namespace qt

using namespace qt;

namespace {

// ---------------------------------------------------------------- text layout

struct TTextLine {
    QString Text;
    // In the Qt font's units until LayoutText multiplies it by the scale.
    float Width;
};

struct TTextBlock {
    std::vector<TTextLine> Lines;
    // Both are already multiplied by the font scale.
    float LineHeight = 0, Ascent = 0;
    // The box around the aligned lines, sized by the widest one, in the caller's coordinates.
    TRectF Bounds;
};

// Shortens text to width with an ellipsis; `force` adds the ellipsis also when the text fits (the
// lines after it were cut away).
QString Elide(const QFontMetricsF& fm, const QString& text, float width, TTextTrimming trimming, bool force) {
    // With no trimming the text is returned as is, even when too wide.
    if (trimming == TTextTrimming::None || (!force && fm.horizontalAdvance(text) <= width)) return text;
    const QString ellipsis = QString(QChar(0x2026));
    QString cut = text;
    // Cuts from the end until the text plus the ellipsis fits; if nothing fits, only the ellipsis
    // is left. Word trimming drops back to the last space and chops one character when there is
    // none, e.g. a too-wide "one two three" becomes "one two" and the ellipsis.
    while (!cut.isEmpty() && fm.horizontalAdvance(cut + ellipsis) > width) {
        const qsizetype space = trimming == TTextTrimming::Word ? cut.lastIndexOf(' ') : -1;
        cut = space > 0 ? cut.left(space).trimmed() : cut.chopped(1);
    }
    return cut + ellipsis;
}

std::vector<TTextLine> BreakLines(const QString& text, const QFont& font, float width, bool wordWrap) {
    std::vector<TTextLine> lines;
    const QFontMetricsF fm(font);
    // Without word wrap the width passed is 0, so only the newlines in the text break lines.
    for (const QString& line : WrapLines(text, font, wordWrap ? width : 0))
        lines.push_back({line, float(fm.horizontalAdvance(line))});
    return lines;
}

float Offset(TTextAlign align, float room) {
    // room can be negative when the content is wider: Center with room -20 shifts by -10, so the
    // overflow spreads over both sides.
    switch (align) {
    case TTextAlign::Center:
        return room / 2;
    case TTextAlign::Trailing:
        return room;
    case TTextAlign::Leading:
        break;
    }
    return 0;
}

// Lays the text out with the Qt font (a whole pixel size) in a space scaled by `scale`, so that a
// fractional size measures and paints as itself; the block is in the caller's coordinates.
TTextBlock LayoutText(const std::string& text, const QFont& font, float scale, const TRectF& r, bool wordWrap,
                      TTextAlign horz, TTextAlign vert, TTextTrimming trimming) {
    TTextBlock block;
    const QFontMetricsF fm(font);
    // Measured with the whole-pixel font and scaled into the caller's units, e.g. a height of 15
    // at scale 1.033 gives about 15.5.
    block.LineHeight = float(fm.height()) * scale;
    block.Ascent = float(fm.ascent()) * scale;
    // The width is divided by the scale because lines are broken in the font's own units: a width
    // of 100 at scale 1.25 wraps at 80.
    block.Lines = BreakLines(ToQString(text), font, r.Width() / scale, wordWrap);
    if (trimming != TTextTrimming::None) {
        bool cutAway = false;
        // fit is the number of whole lines the height holds, at least 1; the 0.01 lets a height of
        // exactly n lines still hold n despite rounding. For example, height 50 and line height 16
        // give 3. A height of zero or less holds all lines.
        const size_t fit =
            r.Height() > 0 ? std::max<size_t>(1, size_t(std::floor(r.Height() / block.LineHeight + 0.01f)))
                           : block.Lines.size();
        if (block.Lines.size() > fit) {
            QString rest;
            for (size_t i = fit - 1; i < block.Lines.size(); ++i)
                rest += (rest.isEmpty() ? "" : " ") + block.Lines[i].Text;
            block.Lines.resize(fit);
            block.Lines.back().Text = rest;
            cutAway = true;
        }
        for (size_t i = 0; i < block.Lines.size(); ++i) {
            TTextLine& line = block.Lines[i];
            // The ellipsis is forced only on the last line and only when lines were cut away,
            // marking the lost text even when the merged line happens to fit.
            line.Text =
                Elide(fm, line.Text, r.Width() / scale, trimming, cutAway && i + 1 == block.Lines.size());
            // Remeasured after eliding, still in font units; the loop below scales it.
            line.Width = float(fm.horizontalAdvance(line.Text));
        }
    }
    for (TTextLine& line : block.Lines)
        line.Width *= scale;
    float width = 0;
    for (const TTextLine& line : block.Lines)
        width = std::max(width, line.Width);
    const float height = block.LineHeight * float(block.Lines.size());
    // The block is aligned as a whole on its widest line; FillText and TextToPath align each line
    // again on its own width.
    const float x = r.Left + Offset(horz, r.Width() - width);
    // Vertical alignment needs a positive height; otherwise the block starts at r.Top.
    const float y = r.Top + (r.Height() > 0 ? Offset(vert, r.Height() - height) : 0);
    block.Bounds = TRectF(x, y, x + width, y + height);
    return block;
}

// ---------------------------------------------------------------- the canvas

class TCanvasQt final : public TCanvas {
  public:
    explicit TCanvasQt(TBitmap& bitmap) : TCanvas(&bitmap) {}
    ~TCanvasQt() override {
        // Ends a scene that is still open, so the painter is not destroyed while active on FImage.
        if (FPainter.isActive()) FPainter.end();
    }

    void IntersectClipRect(const TRectF& r) override {
        FPainter.setClipRect(QRectF(r.Left, r.Top, r.Width(), r.Height()), Qt::IntersectClip);
    }

    void Clear(TAlphaColor color) override {
        FPainter.save();
        // Clear covers the whole image in device pixels, ignoring transform and clip; the save and
        // restore keep both for the drawing that follows.
        FPainter.resetTransform();
        FPainter.setClipping(false);
        // Source mode writes the color, alpha included, over the pixels instead of blending, so a
        // transparent color really clears.
        FPainter.setCompositionMode(QPainter::CompositionMode_Source);
        FPainter.fillRect(QRect(0, 0, FImage.width(), FImage.height()), ToQColor(color));
        FPainter.restore();
    }

    void ClearRect(const TRectF& r, TAlphaColor color) override {
        FPainter.save();
        // Unlike in Clear, the transform and clip stay in force, so r is in user coordinates.
        FPainter.setCompositionMode(QPainter::CompositionMode_Source);
        FPainter.fillRect(QRectF(r.Left, r.Top, r.Width(), r.Height()), ToQColor(color));
        FPainter.restore();
    }

    using TCanvas::FillPath;
    void FillPath(const TPathData& path, float opacity, const TBrush& brush, TFillRule rule) override {
        if (brush.Kind() == TBrushKind::None || path.IsEmpty() || !FPainter.isActive()) return;
        const std::optional<TPathData> bounded = PathInDeviceRange(path, DeviceMatrix(), true);
        // When PathInDeviceRange returns a path, that one is drawn instead of the original; an
        // empty result leaves nothing to draw.
        const TPathData& drawn = bounded ? *bounded : path;
        if (drawn.IsEmpty()) return;
        QPainterPath& qpath = QPathOf(drawn);
        // The fill rule is set on every call because the cached path is shared with strokes and
        // earlier fills.
        qpath.setFillRule(rule == TFillRule::NonZero ? Qt::WindingFill : Qt::OddEvenFill);
        FPainter.setOpacity(std::clamp(opacity, 0.0f, 1.0f));
        FPainter.fillPath(qpath, FillBrushOf(brush, drawn));
    }

    void DrawPath(const TPathData& path, float opacity, const TStrokeBrush& brush) override {
        // Converted first so a stroke whose device thickness is zero, negative or NaN is skipped.
        const float thickness = StrokeInDeviceRange(brush.Thickness(), DeviceMatrix());
        if (brush.Kind() == TBrushKind::None || path.IsEmpty() || !(thickness > 0) || !FPainter.isActive())
            return;
        const std::optional<TPathData> bounded = PathInDeviceRange(path, DeviceMatrix(), false);
        const TPathData& drawn = bounded ? *bounded : path;
        if (drawn.IsEmpty()) return;
        FPainter.setOpacity(std::clamp(opacity, 0.0f, 1.0f));
        FPainter.strokePath(QPathOf(drawn), PenOf(brush, thickness, drawn));
    }

    void DrawBitmap(const TBitmap& bitmap, const TRectF& src, const TRectF& dst, float opacity,
                    bool highSpeed) override {
        if (bitmap.IsEmpty() || !FPainter.isActive()) return;
        FPainter.setOpacity(std::clamp(opacity, 0.0f, 1.0f));
        // highSpeed turns off smooth scaling, giving nearest-pixel sampling.
        FPainter.setRenderHint(QPainter::SmoothPixmapTransform, !highSpeed);
        // From the corners, in double: the width of a rectangle reaching far both ways overflows a float.
        FPainter.drawImage(QRectF(QPointF(dst.Left, dst.Top), QPointF(dst.Right, dst.Bottom)),
                           WrapBitmap(bitmap), QRectF(src.Left, src.Top, src.Width(), src.Height()));
    }

    void FillText(const TRectF& r, const std::string& text, bool wordWrap, float opacity, TTextAlign horz,
                  TTextAlign vert, TTextTrimming trimming) override {
        if (text.empty() || CurrentFill().Kind() == TBrushKind::None || !FPainter.isActive()) return;
        const QFont font = ToQFont(CurrentFont());
        // With a fractional size the whole-pixel font is drawn under a scale, e.g. 12.4 is drawn
        // as 12 px scaled by about 1.033.
        const float scale = FontScale(CurrentFont());
        const TTextBlock block = LayoutText(text, font, scale, r, wordWrap, horz, vert, trimming);
        FPainter.save();
        // Clipped to r, so text wider or taller than r is cut at its edges.
        FPainter.setClipRect(QRectF(r.Left, r.Top, r.Width(), r.Height()), Qt::IntersectClip);
        FPainter.setOpacity(std::clamp(opacity, 0.0f, 1.0f));
        FPainter.setFont(font);
        // QPainter draws text with the pen, so the fill brush goes into a pen; a gradient is laid
        // over r.
        FPainter.setPen(QPen(ToQBrush(CurrentFill(), r), 1));
        float y = block.Bounds.Top;
        for (const TTextLine& line : block.Lines) {
            const float x = r.Left + Offset(horz, r.Width() - line.Width);
            // Each line is drawn at its baseline, y plus the scaled ascent. With a scale, the
            // painter is moved to the baseline and scaled there, then its transform is put back
            // for the next line.
            if (scale == 1) {
                FPainter.drawText(QPointF(x, y + block.Ascent), line.Text);
            } else {
                const QTransform unscaled = FPainter.transform();
                FPainter.translate(x, y + block.Ascent);
                FPainter.scale(scale, scale);
                FPainter.drawText(QPointF(0, 0), line.Text);
                FPainter.setTransform(unscaled);
            }
            y += block.LineHeight;
        }
        FPainter.restore();
    }

  protected:
    bool DoBeginScene() override {
        TBitmap& bitmap = *Bitmap();
        if (bitmap.IsEmpty()) return false;
        EnsureGuiApplication();
        // Locked for the whole scene; unlocked when begin fails, or in DoEndScene.
        bitmap.Lock();
        // The image (and the paint engine Qt keeps in it) serves every scene over the same pixels.
        if (FImage.constBits() != bitmap.Bits().data() || FImage.width() != bitmap.Width() ||
            FImage.height() != bitmap.Height())
            FImage = WrapBitmap(bitmap);
        if (!FPainter.begin(&FImage)) {
            bitmap.Unlock();
            return false;
        }
        SetScale(bitmap.BitmapScale());
        FPainter.setRenderHint(QPainter::Antialiasing, true);
        FPainter.setRenderHint(QPainter::TextAntialiasing, true);
        return true;
    }

    void DoEndScene() override {
        FLastPoints.clear();
        FLastQPath = QPainterPath();
        FPainter.end();
        Bitmap()->Unlock();
    }

    void MatrixChanged() override {
        // The user matrix is combined with the scaling by Scale(), so for a bitmap of scale 2 a
        // unit of the caller covers 2 pixels.
        if (FPainter.isActive())
            FPainter.setTransform(ToQTransform(Matrix() * TMatrix::CreateScaling(Scale(), Scale())));
    }
    void DoSaveState() override { FPainter.save(); }
    void DoRestoreState() override { FPainter.restore(); }

  private:
    // Qt's brush and pen for ours. A solid one like the last is the last one again: the paint engine
    // sets itself up anew only for a brush or pen it has not seen last (it tells them by identity).
    const QBrush& FillBrushOf(const TBrush& brush, const TPathData& path) {
        const bool solid = brush.Kind() == TBrushKind::Solid;
        // Rebuilt when this brush or the last one is not solid, since gradients and bitmaps depend
        // on the path bounds, or when the color changed.
        if (!solid || !FLastFillSolid || brush.Color() != FLastFillColor)
            FLastFillBrush = ToQBrush(brush, path.GetBounds());
        FLastFillSolid = solid;
        FLastFillColor = brush.Color();
        return FLastFillBrush;
    }

    const QPen& PenOf(const TStrokeBrush& brush, float thickness, const TPathData& path) {
        const bool solid = brush.Kind() == TBrushKind::Solid && brush.Dash() == TStrokeDash::Solid;
        const TPenKey key{brush.Color(), thickness, brush.Cap(), brush.Join()};
        // A pen is reused only when this one and the last are both solid, with equal color,
        // thickness, cap and join.
        if (solid && FLastPenSolid && key == FLastPenKey) return FLastPen;
        FLastPenSolid = solid;
        FLastPenKey = key;
        QPen& pen = FLastPen = QPen(ToQBrush(brush, path.GetBounds()), thickness);
        pen.setCapStyle(brush.Cap() == TStrokeCap::Round ? Qt::RoundCap : Qt::FlatCap);
        pen.setJoinStyle(brush.Join() == TStrokeJoin::Round   ? Qt::RoundJoin
                         : brush.Join() == TStrokeJoin::Bevel ? Qt::BevelJoin
                                                              : Qt::MiterJoin);
        static const Qt::PenStyle styles[] = {Qt::SolidLine,   Qt::DashLine,       Qt::DotLine,
                                              Qt::DashDotLine, Qt::DashDotDotLine, Qt::CustomDashLine};
        // Indexed by the TStrokeDash value, so this table follows that enum's order.
        pen.setStyle(styles[int(brush.Dash())]);
        if (brush.Dash() == TStrokeDash::Custom) {
            QList<qreal> pattern(brush.DashArray.begin(), brush.DashArray.end());
            // Qt takes dash and gap in pairs; an odd pattern repeats its last entry, e.g. 4,2,1
            // becomes 4,2,1,1.
            if (pattern.size() % 2) pattern.append(pattern.isEmpty() ? 1 : pattern.back());
            pen.setDashPattern(pattern);
        }
        return pen;
    }

    // The path in Qt's form: a path filled and then stroked (the common case) is converted once, and
    // Qt keeps its own conversion of it with it.
    QPainterPath& QPathOf(const TPathData& path) {
        // Compared point for point; the cache is cleared at the end of each scene.
        if (path.Points() != FLastPoints) {
            FLastPoints = path.Points();
            FLastQPath = ToQPath(path);
        }
        return FLastQPath;
    }

    static QPainterPath ToQPath(const TPathData& path) {
        QPainterPath q;
        const auto& pts = path.Points();
        for (size_t i = 0; i < pts.size(); ++i) {
            const TPointF p = pts[i].Point;
            switch (pts[i].Kind) {
            case TPathPointKind::MoveTo:
                q.moveTo(p.X, p.Y);
                break;
            case TPathPointKind::LineTo:
                q.lineTo(p.X, p.Y);
                break;
            case TPathPointKind::Close:
                q.closeSubpath();
                break;
            case TPathPointKind::CurveTo:
                // A curve takes this point and the next two as its control points and end; a curve
                // short of points at the end is dropped.
                if (i + 2 < pts.size()) {
                    q.cubicTo(p.X, p.Y, pts[i + 1].Point.X, pts[i + 1].Point.Y, pts[i + 2].Point.X,
                              pts[i + 2].Point.Y);
                    i += 2;
                }
                break;
            }
        }
        return q;
    }

    static QBrush ToQBrush(const TBrush& brush, const TRectF& bounds) {
        switch (brush.Kind()) {
        case TBrushKind::Gradient: {
            const TGradient& g = *brush.Gradient();
            // Gradient points are relative to the bounds: in (10,10,110,60), (0.5,0.5) maps to
            // (60,35).
            auto at = [&](TPointF rel) {
                return QPointF(bounds.Left + rel.X * bounds.Width(), bounds.Top + rel.Y * bounds.Height());
            };
            QGradientStops stops;
            for (const TGradientPoint& p : g.Points)
                stops.append({p.Offset, ToQColor(p.Color)});
            if (g.Style() == TGradientStyle::Radial) {
                // A radial gradient is centred, with a radius of half the larger side (50 for a
                // 100 by 50 box), whatever the gradient's start and stop are.
                QRadialGradient rg(at({0.5f, 0.5f}), std::max(bounds.Width(), bounds.Height()) / 2);
                rg.setStops(stops);
                return QBrush(rg);
            }
            QLinearGradient lg(at(g.StartPosition()->Point()), at(g.StopPosition()->Point()));
            lg.setStops(stops);
            return QBrush(lg);
        }
        case TBrushKind::Bitmap: {
            const TBitmap& b = *brush.Bitmap()->Bitmap();
            if (b.IsEmpty()) return QBrush();
            // copy() gives the brush its own pixels instead of a view into the bitmap.
            QBrush qb(WrapBitmap(b).copy());
            // TileStretch stretches one image over the bounds: a 50 by 50 image in a 200 by 100
            // box is scaled 4 by 2 and moved to the box's corner. Other modes tile it unscaled
            // from the painter's origin.
            if (brush.Bitmap()->WrapMode() == TWrapMode::TileStretch)
                qb.setTransform(
                    QTransform::fromScale(bounds.Width() / b.Width(), bounds.Height() / b.Height()) *
                    QTransform::fromTranslate(bounds.Left, bounds.Top));
            return qb;
        }
        case TBrushKind::Solid:
        // A resource brush paints with its Color().
        case TBrushKind::Resource:
            return QBrush(ToQColor(brush.Color()));
        case TBrushKind::None:
            break;
        }
        return QBrush();
    }

    QImage FImage;
    QPainter FPainter;
    std::vector<TPathPoint> FLastPoints;
    QPainterPath FLastQPath;
    // Everything besides solidity that decides whether a solid pen can be reused, compared with
    // the defaulted operator==.
    struct TPenKey {
        TAlphaColor Color = 0;
        float Thickness = 0;
        TStrokeCap Cap = TStrokeCap::Flat;
        TStrokeJoin Join = TStrokeJoin::Miter;
        bool operator==(const TPenKey&) const = default;
    };
    QBrush FLastFillBrush;
    TAlphaColor FLastFillColor = 0;
    bool FLastFillSolid = false;
    QPen FLastPen;
    TPenKey FLastPenKey;
    bool FLastPenSolid = false;
};

} // namespace

std::unique_ptr<TCanvas> CreateQtBitmapCanvas(TBitmap& bitmap) {
    return std::make_unique<TCanvasQt>(bitmap);
}

TRectF MeasureText(const std::string& text, const TFont& font, const TRectF& bounds, bool wordWrap,
                   TTextAlign horz, TTextAlign vert, TTextTrimming trimming) {
    EnsureGuiApplication();
    // Empty text measures as a zero-size rectangle at the top-left of bounds.
    if (text.empty()) return TRectF(bounds.Left, bounds.Top, bounds.Left, bounds.Top);
    return LayoutText(text, ToQFont(font), FontScale(font), bounds, wordWrap, horz, vert, trimming).Bounds;
}

namespace {
void AppendQPath(const QPainterPath& q, TPathData& path) {
    for (int i = 0; i < q.elementCount(); ++i) {
        const QPainterPath::Element e = q.elementAt(i);
        switch (e.type) {
        case QPainterPath::MoveToElement:
            // Qt starts each glyph contour with a MoveTo; the contour before it is closed first,
            // and the last one is closed after the loop.
            if (i > 0) path.ClosePath();
            path.MoveTo(TPointF(float(e.x), float(e.y)));
            break;
        case QPainterPath::LineToElement:
            path.LineTo(TPointF(float(e.x), float(e.y)));
            break;
        case QPainterPath::CurveToElement:
            // Qt stores a cubic as a CurveToElement followed by two CurveToDataElements holding
            // the second control point and the end; they are consumed together here.
            if (i + 2 < q.elementCount()) {
                const QPainterPath::Element c2 = q.elementAt(i + 1), end = q.elementAt(i + 2);
                path.CurveTo(TPointF(float(e.x), float(e.y)), TPointF(float(c2.x), float(c2.y)),
                             TPointF(float(end.x), float(end.y)));
                i += 2;
            }
            break;
        case QPainterPath::CurveToDataElement:
            break;
        }
    }
    if (!path.IsEmpty()) path.ClosePath();
}
} // namespace

TPathData TextToPath(const std::string& text, const TFont& font, const TRectF& r, bool wordWrap,
                     TTextAlign horz, TTextAlign vert, TTextTrimming trimming) {
    EnsureGuiApplication();
    TPathData path;
    if (text.empty()) return path;
    const QFont qfont = ToQFont(font);
    const float scale = FontScale(font);
    const TTextBlock block = LayoutText(text, qfont, scale, r, wordWrap, horz, vert, trimming);
    QPainterPath outlines;
    float y = block.Bounds.Top;
    for (const TTextLine& line : block.Lines) {
        const float x = r.Left + Offset(horz, r.Width() - line.Width);
        QPainterPath glyphs;
        // Outlined at the origin, then scaled by the font scale and moved so the baseline lands at
        // the rounded y plus ascent, e.g. y 10 and ascent 9.6 give 20.
        glyphs.addText(QPointF(0, 0), qfont, line.Text);
        // On a whole pixel, where the painter's glyph cache puts the baseline of drawn text.
        outlines.addPath(QTransform(scale, 0, 0, scale, x, std::round(y + block.Ascent)).map(glyphs));
        y += block.LineHeight;
    }
    AppendQPath(outlines, path);
    return path;
}

std::string ResolvedFontFamily(const TFont& font) {
    EnsureGuiApplication();
    // QFontInfo reports the family the font database actually matched, which differs from the
    // requested one when that family is not installed.
    const QFontInfo info(ToQFont(font));
    return FromQString(info.family());
}

} // namespace tk
