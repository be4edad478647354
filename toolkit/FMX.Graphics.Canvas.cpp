/*
 * Implements the shared part of a canvas, with the drawing itself left to the Do hooks and
 * FillPath or DrawPath. Scenes nest by count, and only the outermost BeginScene and EndScene reach
 * the hooks. SaveState records the matrix at once but copies fill, stroke and font only when
 * KeepSavedState is called, and RestoreState puts back only what was copied. Rectangle, ellipse
 * and line helpers build a TPathData and pass it on with the current fill or stroke. Text
 * measuring goes to the free MeasureText with the current font, and AlignToPixel snaps a rectangle
 * to the device pixel grid.
 */
#include "toolkit/FMX.Graphics.h"

#include <algorithm>
#include <cmath>

namespace tk {

// ---------------------------------------------------------------- canvas

bool TCanvas::BeginScene() {
    // Only the outermost begin calls the hook and resets the matrix; a failed begin leaves the
    // count unchanged, so a following EndScene is ignored.
    if (FSceneCount == 0) {
        if (!DoBeginScene()) return false;
        FMatrix = TMatrix::Identity();
        MatrixChanged();
    }
    ++FSceneCount;
    return true;
}

void TCanvas::EndScene() {
    // An EndScene without a matching begin does nothing.
    if (FSceneCount == 0) return;
    if (--FSceneCount == 0) {
        // Any states still saved when the outermost scene ends are discarded.
        FSavedCount = 0;
        FKeptCount = 0;
        DoEndScene();
        if (FBitmap) FBitmap->BitmapChanged();
    }
}

int TCanvas::Width() const {
    return FBitmap ? FBitmap->Width() : 0;
}
int TCanvas::Height() const {
    return FBitmap ? FBitmap->Height() : 0;
}

void TCanvas::SetMatrix(const TMatrix& m) {
    FMatrix = m;
    MatrixChanged();
}

void TCanvas::SaveState() {
    // Saved entries are reused and the vector only grows; Kept stays false until KeepSavedState
    // copies fill, stroke and font into the entry.
    if (FSavedCount == FSaved.size()) FSaved.push_back(std::make_unique<TSaved>());
    TSaved& saved = *FSaved[FSavedCount++];
    saved.Matrix = FMatrix;
    saved.Kept = false;
    DoSaveState();
}

// Nothing could change fill, stroke or font since the saves without a copy, so the current ones
// are what each of them saved.
void TCanvas::KeepSavedState() {
    // FKeptCount marks how many saves already hold copies: with three saves and one kept, entries
    // 1 and 2 are filled in.
    for (; FKeptCount < FSavedCount; ++FKeptCount) {
        TSaved& saved = *FSaved[FKeptCount];
        saved.Fill.Assign(&FFill);
        saved.Stroke.Assign(&FStroke);
        saved.Font.Assign(&FFont);
        saved.Kept = true;
    }
}

void TCanvas::RestoreState() {
    if (FSavedCount == 0) return;
    const TSaved& saved = *FSaved[--FSavedCount];
    // An entry that was never kept saw no change to fill, stroke or font, so they stay as they
    // are.
    if (saved.Kept) {
        FFill.Assign(&saved.Fill);
        FStroke.Assign(&saved.Stroke);
        FFont.Assign(&saved.Font);
    }
    // Lowering the kept mark lets a later save at this index be copied again.
    FKeptCount = std::min(FKeptCount, FSavedCount);
    DoRestoreState();
    FMatrix = saved.Matrix;
    MatrixChanged();
}

TPathData TCanvas::RoundRectPath(const TRectF& r, float xRadius, float yRadius, TCorners corners,
                                 TCornerType type) {
    TPathData path;
    // Radii are clamped to 0..half the side: a 100 x 40 rectangle with radius 30 gets rx 30 and ry
    // 20.
    const float rx = std::min(std::max(xRadius, 0.0f), r.Width() / 2);
    const float ry = std::min(std::max(yRadius, 0.0f), r.Height() / 2);
    if (rx <= 0 || ry <= 0 || corners == 0) {
        path.AddRectangle(r);
        return path;
    }
    // The round factor is the usual cubic approximation of a quarter ellipse; for other curved
    // types k is 0, so the control points sit at the ends and the curve is straight.
    const float k = type == TCornerType::Round ? 0.5522847498f : 0;
    auto corner = [&](bool on, TPointF from, TPointF cornerPt, TPointF to) {
        // A corner left square is reached straight at its point.
        if (!on) {
            path.LineTo(cornerPt);
            return;
        }
        path.LineTo(from);
        if (type == TCornerType::Bevel || type == TCornerType::InnerLine)
            path.LineTo(to);
        else
            path.CurveTo(from + (cornerPt - from) * k, to + (cornerPt - to) * k, to);
    };
    // The path starts on the top edge, after the top-left rounding if there is one, and runs
    // clockwise.
    path.MoveTo({r.Left + ((corners & crTopLeft) ? rx : 0), r.Top});
    corner(corners & crTopRight, {r.Right - rx, r.Top}, {r.Right, r.Top}, {r.Right, r.Top + ry});
    corner(corners & crBottomRight, {r.Right, r.Bottom - ry}, {r.Right, r.Bottom}, {r.Right - rx, r.Bottom});
    corner(corners & crBottomLeft, {r.Left + rx, r.Bottom}, {r.Left, r.Bottom}, {r.Left, r.Bottom - ry});
    corner(corners & crTopLeft, {r.Left, r.Top + ry}, {r.Left, r.Top}, {r.Left + rx, r.Top});
    path.ClosePath();
    return path;
}

void TCanvas::FillRect(const TRectF& r, float xRadius, float yRadius, TCorners corners, float opacity,
                       TCornerType type) {
    FillPath(RoundRectPath(r, xRadius, yRadius, corners, type), opacity, FFill);
}

void TCanvas::DrawRect(const TRectF& r, float xRadius, float yRadius, TCorners corners, float opacity,
                       TCornerType type) {
    DrawPath(RoundRectPath(r, xRadius, yRadius, corners, type), opacity, FStroke);
}

void TCanvas::DrawRectSides(const TRectF& r, float xRadius, float yRadius, TCorners corners, float opacity,
                            TSides sides, TCornerType type) {
    // All four sides give the same closed outline as DrawRect.
    if (sides == AllSides) return DrawRect(r, xRadius, yRadius, corners, opacity, type);
    DrawPath(RoundRectSidesPath(r, xRadius, yRadius, corners, type, sides), opacity, FStroke);
}

// The outline of RoundRectPath with only the given sides, each corner with a stroked side beside it
// following the rounded fill.
TPathData TCanvas::RoundRectSidesPath(const TRectF& r, float xRadius, float yRadius, TCorners corners,
                                      TCornerType type, TSides sides) {
    const float rx = std::min(std::max(xRadius, 0.0f), r.Width() / 2);
    const float ry = std::min(std::max(yRadius, 0.0f), r.Height() / 2);
    // Corners are rounded only when both radii are positive.
    const bool rounded = rx > 0 && ry > 0;
    struct TCornerShape {
        bool On;
        TPointF From, Point, To;
    };
    // Clockwise from the top right; side i (top, right, bottom, left) runs into corner i.
    const TCornerShape shapes[4] = {
        {rounded && (corners & crTopRight), {r.Right - rx, r.Top}, {r.Right, r.Top}, {r.Right, r.Top + ry}},
        {rounded && (corners & crBottomRight),
         {r.Right, r.Bottom - ry},
         {r.Right, r.Bottom},
         {r.Right - rx, r.Bottom}},
        {rounded && (corners & crBottomLeft),
         {r.Left + rx, r.Bottom},
         {r.Left, r.Bottom},
         {r.Left, r.Bottom - ry}},
        {rounded && (corners & crTopLeft), {r.Left, r.Top + ry}, {r.Left, r.Top}, {r.Left + rx, r.Top}},
    };
    const TSides sideFlags[4] = {sdTop, sdRight, sdBottom, sdLeft};
    const float k = type == TCornerType::Round ? 0.5522847498f : 0;
    auto from = [&](const TCornerShape& c) { return c.On ? c.From : c.Point; };
    auto to = [&](const TCornerShape& c) { return c.On ? c.To : c.Point; };
    TPathData path;
    bool penDown = false;
    auto penAt = [&](const TPointF& p) {
        if (!penDown) path.MoveTo(p);
        penDown = true;
    };
    // Each present side runs from the previous corner's end to this corner's start, with the pen
    // lifted where a side is missing.
    for (int i = 0; i < 4; ++i) {
        const TCornerShape& c = shapes[i];
        const bool side = sides & sideFlags[i];
        if (side) {
            // A pen already down continues from where the previous corner ended.
            penAt(to(shapes[(i + 3) % 4]));
            path.LineTo(from(c));
        } else {
            penDown = false;
        }
        if (!c.On) continue; // a square corner: the sides meet at its point
        // A rounded corner is drawn when either side beside it is drawn: with only the top side,
        // the top-right and top-left roundings are drawn with it.
        if (!side && !(sides & sideFlags[(i + 1) % 4])) {
            penDown = false;
            continue;
        }
        penAt(c.From);
        if (type == TCornerType::Bevel || type == TCornerType::InnerLine)
            path.LineTo(c.To);
        else
            path.CurveTo(c.From + (c.Point - c.From) * k, c.To + (c.Point - c.To) * k, c.To);
    }
    return path;
}

void TCanvas::FillEllipse(const TRectF& r, float opacity) {
    TPathData p;
    p.AddEllipse(r);
    FillPath(p, opacity, FFill);
}

void TCanvas::DrawEllipse(const TRectF& r, float opacity) {
    TPathData p;
    p.AddEllipse(r);
    DrawPath(p, opacity, FStroke);
}

void TCanvas::DrawLine(const TPointF& a, const TPointF& b, float opacity) {
    TPathData p;
    p.MoveTo(a);
    p.LineTo(b);
    DrawPath(p, opacity, FStroke);
}

void TCanvas::MeasureText(TRectF& r, const std::string& text, bool wordWrap, TTextAlign horz,
                          TTextAlign vert) {
    // r is both the box to lay text into and the measured result.
    r = tk::MeasureText(text, FFont, r, wordWrap, horz, vert);
}

float TCanvas::TextWidth(const std::string& text) {
    // The large box with wrapping off gives the extent of the text laid out unwrapped.
    return tk::MeasureText(text, FFont, TRectF(0, 0, 1e6f, 1e6f), false).Width();
}

float TCanvas::TextHeight(const std::string& text) {
    return tk::MeasureText(text, FFont, TRectF(0, 0, 1e6f, 1e6f), false).Height();
}

TRectF TCanvas::AlignToPixel(const TRectF& r) const {
    // Includes the canvas scale, so at scale 2 a left edge of 0.3 maps to 0.6, rounds to 1 and
    // returns as 0.5.
    const TMatrix toDevice = FMatrix * TMatrix::CreateScaling(FScale, FScale);
    const TRectF device = toDevice.TransformRect(r);
    const TRectF snapped(std::round(device.Left), std::round(device.Top), std::round(device.Right),
                         std::round(device.Bottom));
    // A matrix that flattens the plane has no grid to align to.
    const std::optional<TMatrix> fromDevice = toDevice.TryInverse();
    return fromDevice ? fromDevice->TransformRect(snapped) : r;
}

} // namespace tk
