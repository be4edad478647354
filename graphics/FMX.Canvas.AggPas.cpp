/*
 * Draws toolkit paths, text and bitmaps into a bitmap's pixels through an AGG 2D renderer.
 * DoBeginScene maps the bitmap read-write and attaches its pixels to FAgg, and DoEndScene detaches
 * and unmaps them. Drawing calls check that mapping through BeginDrawing. Every path passes
 * through PathDataToAgg, which bounds it to the device range and, for a dashed stroke, to what the
 * stroke can reach. It also remembers an unchanged source path, so a fill followed by a stroke of
 * the same path reuses AGG's path. Clipping is a single device rectangle in FClipRect, which
 * DoSaveState and DoRestoreState stack.
 */
#include "graphics/FMX.Canvas.AggPas.h"

#include <algorithm>
#include <cmath>

namespace vx {

using namespace tk;

TCanvasAggPas::TCanvasAggPas(TBitmap& bitmap) : TCanvas(&bitmap) {}

TCanvasAggPas::~TCanvasAggPas() {
    // Unmaps only while the mapped pixel pointer is set, as it is between a successful
    // DoBeginScene and the unmapping in DoEndScene.
    if (FBitmapData.Data) FBitmap->Unmap(FBitmapData);
}

std::unique_ptr<TCanvas> CreateAggPasCanvas(TBitmap& bitmap) {
    return std::make_unique<TCanvasAggPas>(bitmap);
}

TAggRgba8 TCanvasAggPas::ColorToAgg(TAlphaColor color) {
    // A straight channel-for-channel copy; nothing is premultiplied here.
    return TAggRgba8(RedOf(color), GreenOf(color), BlueOf(color), AlphaOf(color));
}

TAggRgba8 TCanvasAggPas::ColorToAggWithOpacity(TAlphaColor color, float opacity) {
    TAggRgba8 c = ColorToAgg(color);
    // Worked example: opacity 0.5 on alpha 255 gives trunc(127.5) = 127. An opacity above 1
    // saturates at 255, and a negative one gives 0.
    c.a = agg::int8u(std::clamp(std::trunc(opacity * c.a), 0.0f, 255.0f));
    return c;
}

// ---------------------------------------------------------------- scene

bool TCanvasAggPas::DoBeginScene() {
    TBitmap& bitmap = *FBitmap;
    // If mapping fails, the scene does not begin and no pixels are attached.
    if (!bitmap.Map(TMapAccess::ReadWrite, FBitmapData)) return false;
    // Attach must come before ResetClipRect, because the clip box is taken from the attached width
    // and height.
    FAgg.Attach(FBitmapData.Data, FBitmapData.Width, FBitmapData.Height, FBitmapData.Pitch);
    SetScale(bitmap.BitmapScale());
    // Clip rectangles saved in an earlier scene do not carry over.
    FSavedClipRects.clear();
    ResetClipRect();
    return true;
}

void TCanvasAggPas::DoEndScene() {
    // Forgets the remembered path, so the first path of the next scene is built afresh.
    FAggPathIsSource = false;
    FAggPathPoints.clear();
    FAgg.Attach(nullptr, 0, 0, 0);
    FBitmap->Unmap(FBitmapData);
}

void TCanvasAggPas::MatrixChanged() {
    const TMatrix m = DeviceMatrix();
    // The toolkit's row-vector matrix (x' = m11·x + m21·y + m31) maps onto AGG's order (sx, shy,
    // shx, sy, tx, ty).
    FAgg.SetTransform(agg::trans_affine(m.m11, m.m12, m.m21, m.m22, m.m31, m.m32));
}

void TCanvasAggPas::DoSaveState() {
    // The clip rectangle is the only state this canvas pushes here.
    FSavedClipRects.push_back(FClipRect);
}

void TCanvasAggPas::DoRestoreState() {
    // A restore with nothing saved keeps the current clip.
    if (FSavedClipRects.empty()) return;
    ApplyClipRect(FSavedClipRects.back());
    FSavedClipRects.pop_back();
}

// ---------------------------------------------------------------- clipping

TRectF TCanvasAggPas::MapRect(const TRectF& r) const {
    return DeviceMatrix().TransformRect(r);
}

void TCanvasAggPas::ApplyClipRect(const TRectF& r) {
    FClipRect = r;
    // AGG clips in the same device pixels that FClipRect holds.
    FAgg.ClipBox(r.Left, r.Top, r.Right, r.Bottom);
}

void TCanvasAggPas::ResetClipRect() {
    // The whole attached bitmap.
    ApplyClipRect(TRectF(0, 0, float(FAgg.Width()), float(FAgg.Height())));
}

void TCanvasAggPas::SetClipRects(const std::vector<TRectF>& rects) {
    if (rects.empty()) return;
    TRectF all;
    for (const TRectF& r : rects) {
        const TRectF mapped = MapRect(r);
        if (!mapped.IsEmpty()) all = TRectF::Union(all, mapped); // a rectangle without area adds none
    }
    // Cut to the bitmap, so the clip never reaches past the attached pixels.
    ApplyClipRect(TRectF::Intersect(all, TRectF(0, 0, float(FAgg.Width()), float(FAgg.Height()))));
}

void TCanvasAggPas::IntersectClipRect(const TRectF& r) {
    // Clips only shrink: the new rectangle is mapped to device space and intersected with the
    // current clip.
    ApplyClipRect(TRectF::Intersect(FClipRect, MapRect(r)));
}

// ---------------------------------------------------------------- clearing

namespace {
// The pixels hold premultiplied colours; copies bypass the blender, so they premultiply here.
TAggRgba8 Premultiplied(TAlphaColor color) {
    TAggRgba8 c = TCanvasAggPas::ColorToAgg(color);
    c.premultiply();
    return c;
}
} // namespace

void TCanvasAggPas::Clear(TAlphaColor color) {
    // Fills every pixel and ignores the clip rectangle.
    FAgg.ClearAll(Premultiplied(color));
}

void TCanvasAggPas::ClearRect(const TRectF& r, TAlphaColor color) {
    // r is taken as device pixels as it stands, not mapped by the matrix, and is cut to the clip
    // first.
    const TRectF area = TRectF::Intersect(r, FClipRect);
    if (area.IsEmpty()) return;
    // Halves round to even, so a half-pixel edge goes the way the toolkit rounds it.
    FAgg.CopyBar(int(std::nearbyint(area.Left)), int(std::nearbyint(area.Top)),
                 int(std::nearbyint(area.Right)), int(std::nearbyint(area.Bottom)), Premultiplied(color));
}

// ---------------------------------------------------------------- paths and brushes

TRectF TCanvasAggPas::StrokeReach(float thickness) const {
    const TMatrix m = DeviceMatrix();
    // The larger column length of the matrix's linear part, so the reach covers the most stretched
    // axis.
    const double scale =
        std::max(std::hypot(double(m.m11), double(m.m12)), std::hypot(double(m.m21), double(m.m22)));
    // A miter is cut two widths from its corner (see SetupStroke), and a pixel more for anti-aliasing.
    const float reach = float(std::min(2 * thickness * scale + 2, MaxDeviceCoordinate));
    TRectF r = FClipRect;
    r.Inflate(reach, reach);
    return r;
}

bool TCanvasAggPas::PathDataToAgg(const TPathData& source, bool forFill, TRectF& bounds, double dashPattern,
                                  float thickness) {
    if (source.IsEmpty()) return false;
    // No value means the source is used as given. A value is the path cut to the device range, and
    // an empty value means nothing of it lies in range.
    std::optional<TPathData> bounded = PathInDeviceRange(source, DeviceMatrix(), forFill);
    if (bounded && bounded->IsEmpty()) return false;
    // Bounds are taken before dashing, so a gradient spans the whole path and not only its visible
    // dashes.
    bounds = (bounded ? *bounded : source).GetBounds();
    if (dashPattern > 0)
        if (std::optional<TPathData> cut = DashedPathInView(bounded ? *bounded : source, DeviceMatrix(),
                                                            StrokeReach(thickness), dashPattern))
            bounded = std::move(cut);
    const TPathData& path = bounded ? *bounded : source;
    if (path.IsEmpty()) return false;
    // Reuse happens only when both this path and AGG's current one are uncut sources with equal
    // points, such as a DrawPath that follows a FillPath of the same path.
    if (!bounded && FAggPathIsSource && source.Points() == FAggPathPoints) return true;
    FAggPathIsSource = !bounded;
    if (FAggPathIsSource) FAggPathPoints = source.Points();
    FAgg.ResetPath();
    const auto& pts = path.Points();
    for (size_t i = 0; i < pts.size(); ++i) {
        const TPointF p = pts[i].Point;
        switch (pts[i].Kind) {
        case TPathPointKind::MoveTo:
            FAgg.MoveTo(p.X, p.Y);
            break;
        case TPathPointKind::LineTo:
            FAgg.LineTo(p.X, p.Y);
            break;
        case TPathPointKind::Close:
            FAgg.ClosePolygon();
            break;
        case TPathPointKind::CurveTo:
            // A curve takes three points: this first control point, the next one as the second
            // control point, and the one after as the end. Example: at i = 1 it reads points 2 and
            // 3, and the loop resumes at 4. A curve without two following points is dropped.
            if (i + 2 < pts.size()) {
                const TPointF c2 = pts[i + 1].Point, end = pts[i + 2].Point;
                FAgg.CubicCurveTo(p.X, p.Y, c2.X, c2.Y, end.X, end.Y);
                i += 2;
            }
            break;
        }
    }
    return true;
}

bool TCanvasAggPas::SetupGradient(const TGradient& gradient, const TRectF& r, bool forLine) {
    TAggGradientColors colors;
    agg::trans_affine gradientToUser;
    double d2 = 100;
    const bool radial = gradient.Style() == TGradientStyle::Radial;
    if (radial) {
        // The gradient distance runs from 0 to half the shorter side. A rectangle without area, or
        // with a NaN side, sets no gradient.
        d2 = std::min(r.Width(), r.Height()) * 0.5;
        if (!(d2 > 0)) return false;
        for (int i = 0; i < 256; ++i)
            colors[i] = ColorToAgg(gradient.InterpolateColor(1 - i / 255.0f));
        const double s = 0.5 / d2;
        // Example: r of 200×100 gives d2 = 50 and s = 0.01, so the scales are 2 and 1, and a
        // circle of radius 50 becomes an ellipse of 100×50 centred on r.
        gradientToUser *= agg::trans_affine_scaling(r.Width() * s, r.Height() * s);
        gradientToUser *= agg::trans_affine_translation(r.Left + 0.5 * r.Width(), r.Top + 0.5 * r.Height());
    } else {
        for (int i = 0; i < 256; ++i)
            colors[i] = ColorToAgg(gradient.InterpolateColor(i / 255.0f));
        const TPointF s = gradient.StartPosition()->Point(), e = gradient.StopPosition()->Point();
        const double dx = e.X - s.X, dy = e.Y - s.Y;
        // The gradient line's length in user pixels, with start and stop given as fractions of r's
        // size.
        const double d = std::hypot(r.Width() * dx, r.Height() * dy);
        // A gradient line of no length keeps the identity matrix and the default range.
        if (d > 0) {
            // Example: start (0,0), stop (1,0) and r of 100×50 at the origin give d = 100 and d2 =
            // 100, no rotation, scales (1, 0.5), and no translation, so gradient distance 0–100
            // spans x 0–100.
            d2 = std::hypot(d * dx, d * dy);
            gradientToUser *= agg::trans_affine_rotation(std::atan2(dy, dx));
            gradientToUser *= agg::trans_affine_scaling(r.Width() / d, r.Height() / d);
            gradientToUser *=
                agg::trans_affine_translation(r.Left + r.Width() * s.X, r.Top + r.Height() * s.Y);
        }
    }
    const TAggGradientKind kind = radial ? TAggGradientKind::gkRadial : TAggGradientKind::gkLinear;
    // The same colours and matrix go either to the stroke or to the fill.
    if (forLine)
        FAgg.LineGradient(kind, colors, gradientToUser, 0, d2);
    else
        FAgg.FillGradient(kind, colors, gradientToUser, 0, d2);
    return true;
}

bool TCanvasAggPas::PrepareBrush(const TRectF& bounds, const TBrush& brush, float opacity, bool forLine) {
    switch (brush.Kind()) {
    case TBrushKind::Solid: {
        // The opacity sits in the colour's alpha here and is also applied as coverage in
        // BeginDrawing.
        const TAggRgba8 c = ColorToAggWithOpacity(brush.Color(), opacity);
        forLine ? FAgg.LineColor(c) : FAgg.FillColor(c);
        // False when alpha truncates to 0 (for example opacity 0.003 × 255 = 0.765), so the caller
        // draws nothing.
        return c.a != 0;
    }
    case TBrushKind::Gradient:
        // Gradient colours keep their own alpha; the opacity reaches them only through the
        // coverage.
        return SetupGradient(*brush.Gradient(), bounds, forLine);
    case TBrushKind::None:
    case TBrushKind::Bitmap:
    case TBrushKind::Resource:
        break;
    }
    return false;
}

std::vector<std::pair<float, float>> TCanvasAggPas::DashPairs(const TStrokeBrush& brush) {
    // The toolkit's standard dashes, the same as its default canvas draws them.
    static const std::vector<float> standard[] = {{}, {4, 2}, {1, 2}, {4, 2, 1, 2}, {4, 2, 1, 2, 1, 2}};
    const std::vector<float>& values =
        brush.Dash() == TStrokeDash::Custom ? brush.DashArray : standard[int(brush.Dash())];
    std::vector<std::pair<float, float>> pairs;
    const size_t n = values.size();
    // An odd count runs through the values twice, so every value is once a dash and once a gap.
    const size_t count = n % 2 ? 2 * n : n;
    // Example: {4, 2, 1} has n = 3 and count = 6, giving (4,2), (1,4) and (2,1). An empty list
    // runs no loop and yields a solid line, which also avoids a modulo by zero.
    for (size_t i = 0; i < count; i += 2) {
        const float dash = values[i % n], gap = values[(i + 1) % n];
        // A zero dash anywhere turns the whole stroke solid.
        if (dash == 0) return {};
        pairs.emplace_back(dash, gap);
    }
    return pairs;
}

void TCanvasAggPas::SetupStroke(const TStrokeBrush& brush, float thickness) {
    FAgg.LineWidth(thickness);
    static const TAggLineJoin joins[] = {TAggLineJoin::ljMiter, TAggLineJoin::ljRound, TAggLineJoin::ljBevel};
    // The enum's value indexes miter, round and bevel, in that order.
    FAgg.LineJoin(joins[int(brush.Join())]);
    // Every cap other than round is drawn butt.
    FAgg.LineCap(brush.Cap() == TStrokeCap::Round ? TAggLineCap::lcRound : TAggLineCap::lcButt);
    // AGG counts the limit in half widths from the corner point: 4 cuts a miter two widths out, where
    // the toolkit's default canvas cuts it. A limit below 1 would fling the miters of a flattened
    // curve's nearly straight joins far out of the outline.
    FAgg.MiterLimit(4);
    FAgg.RemoveAllDashes();
    for (const auto& [dash, gap] : DashPairs(brush))
        FAgg.AddDash(dash * thickness, gap * thickness);
    // Each path's dashes start at the beginning of the pattern.
    FAgg.DashStart(0);
}

bool TCanvasAggPas::BeginDrawing(float opacity) {
    // Nothing is drawn outside a scene, or for an opacity that is zero, negative or NaN.
    if (!FBitmapData.Data || !(opacity > 0)) return false;
    // Coverage is capped at 1.
    FAgg.SetCoverage(std::min(opacity, 1.0f));
    return true;
}

void TCanvasAggPas::FillPath(const TPathData& path, float opacity, const TBrush& brush, TFillRule rule) {
    TRectF bounds;
    if (!BeginDrawing(opacity) || !PathDataToAgg(path, true, bounds)) return;
    // Set on each fill, since FillText changes it to non-zero.
    FAgg.FillEvenOdd(rule == TFillRule::EvenOdd);
    if (PrepareBrush(bounds, brush, opacity, false)) FAgg.DrawPath(TAggDrawPathFlag::dpfFillOnly);
}

void TCanvasAggPas::DrawPath(const TPathData& path, float opacity, const TStrokeBrush& brush) {
    // The thickness is kept within the device range for this matrix before anything uses it.
    const float thickness = StrokeInDeviceRange(brush.Thickness(), DeviceMatrix());
    double pattern = 0;
    for (const auto& [dash, gap] : DashPairs(brush))
        pattern += double(dash * thickness) + double(gap * thickness); // as SetupStroke hands them to AGG
    TRectF bounds;
    // A stroke with a thickness of zero or NaN builds no path and draws nothing.
    if (!BeginDrawing(opacity) || !(thickness > 0) || !PathDataToAgg(path, false, bounds, pattern, thickness))
        return;
    SetupStroke(brush, thickness);
    if (PrepareBrush(bounds, brush, opacity, true)) FAgg.DrawPath(TAggDrawPathFlag::dpfStrokeOnly);
}

// ---------------------------------------------------------------- bitmaps and text

void TCanvasAggPas::DrawBitmap(const TBitmap& bitmap, const TRectF& src, const TRectF& dst, float opacity,
                               bool) {
    if (src.IsEmpty() || dst.IsEmpty() || bitmap.IsEmpty() || !BeginDrawing(opacity)) return;
    // The area drawn is the destination kept within the device range as a fill is; the image stays
    // mapped onto the whole destination.
    TPathData area;
    // Only this rectangle's outline is filled; the bounds it yields go unused.
    area.AddRectangle(dst);
    TRectF bounds;
    if (!PathDataToAgg(area, true, bounds)) return;
    // Rows are taken as Width × 4 bytes apart, with four bytes per pixel.
    const TAgg2DImage image(const_cast<uint8_t*>(bitmap.Bits().data()), bitmap.Width(), bitmap.Height(),
                            bitmap.Width() * 4);
    // Three corners of dst (top-left, top-right and bottom-right) define where the source
    // rectangle lands.
    const double parallelogram[6] = {dst.Left, dst.Top, dst.Right, dst.Top, dst.Right, dst.Bottom};
    // Source edges are rounded to whole pixels, with halves rounded away from zero.
    FAgg.TransformImagePath(image, int(std::lround(src.Left)), int(std::lround(src.Top)),
                            int(std::lround(src.Right)), int(std::lround(src.Bottom)), parallelogram);
}

void TCanvasAggPas::FillText(const TRectF& r, const std::string& text, bool wordWrap, float opacity,
                             TTextAlign horz, TTextAlign vert, TTextTrimming trimming) {
    if (text.empty() || !BeginDrawing(opacity)) return;
    // The text is laid out in r as glyph outlines, and those outlines are filled like any path.
    const TPathData outlines = TextToPath(text, Font(), r, wordWrap, horz, vert, trimming);
    TRectF bounds;
    if (!PathDataToAgg(outlines, true, bounds)) return;
    const TRectF clip = FClipRect;
    // The previous clip is kept so it can be restored after the glyphs are cut to r.
    IntersectClipRect(r);
    // Glyph outlines are drawn for non-zero filling: overlapping contours of one glyph stay filled.
    FAgg.FillEvenOdd(false);
    // The brush spans the layout rectangle r, not the outlines' bounds, so a gradient covers the
    // text box.
    if (PrepareBrush(r, Fill(), opacity, false)) FAgg.DrawPath(TAggDrawPathFlag::dpfFillOnly);
    ApplyClipRect(clip);
}

} // namespace vx
