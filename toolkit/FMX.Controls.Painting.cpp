// The paint pass of a control: the clip tests that skip controls outside the painted area, and the
// walk that prepares and paints the tree.

#include "toolkit/FMX.Controls.h"

#include "toolkit/FMX.Graphics.h"

namespace tk {

namespace {

TRectF UnboundedClip() {
    return TRectF(-1e9f, -1e9f, 1e9f, 1e9f);
}

} // namespace

bool TControl::MissesClip(const TMatrix& absolute, const TRectF& clip) const {
    return !absolute.TransformRect(LocalRect()).Inflated(PaintOverhang()).IntersectsWith(clip);
}

// A cheap rejection before the child's matrix is made, exact for an unrotated child of a parent
// that neither rotates nor scales (the rows of a long list): keeps a pass over many clipped
// children at a few comparisons each.
bool TControl::ChildOutsideClip(const TControl& child, const TMatrix& parent, const TRectF& clip) {
    if (!child.FVisible) return true;
    if (child.FRotationAngle != 0 || parent.m11 != 1 || parent.m22 != 1 || parent.m12 != 0 || parent.m21 != 0)
        return false;
    const float x = parent.m31 + child.FPosition->X(), y = parent.m32 + child.FPosition->Y();
    return !TRectF(x, y, x + child.Width(), y + child.Height())
                .Inflated(child.PaintOverhang())
                .IntersectsWith(clip);
}

void TControl::PrepareTree(const TRectF& clip) {
    PrepareTree(AbsoluteMatrix(), clip);
}

void TControl::PrepareTree(const TMatrix& absolute, const TRectF& clip) {
    if (!FVisible || IsDestroying() || MissesClip(absolute, clip)) return;
    PrepareForPaint();
    for (TControl* c : Controls())
        if (!ChildOutsideClip(*c, absolute, clip)) c->PrepareTree(c->LocalMatrix() * absolute, clip);
}

void TControl::PaintTree(TCanvas& canvas) {
    PaintTree(canvas, AbsoluteMatrix(), UnboundedClip());
}

void TControl::PaintTree(TCanvas& canvas, const TRectF& clip) {
    PaintTree(canvas, AbsoluteMatrix(), clip);
}

// Children take their matrix from the parent's rather than walking up the tree each.
void TControl::PaintTree(TCanvas& canvas, const TMatrix& absolute, const TRectF& clip) {
    if (!FVisible || IsDestroying() || MissesClip(absolute, clip)) return;
    canvas.SaveState();
    FPaintingCanvas = &canvas;
    // Also when a paint handler raises: the canvas gets its state back and the control lets it go.
    struct TPaintScope {
        TControl& Control;
        TCanvas& Canvas;
        ~TPaintScope() {
            Control.FPaintingCanvas = nullptr;
            Canvas.RestoreState();
        }
    } scope{*this, canvas};
    FPaintingMatrix = absolute;
    FPaintingClip = clip;
    FPaintedRect = absolute.TransformRect(LocalRect());
    canvas.SetMatrix(absolute);
    if (FClipChildren) {
        canvas.IntersectClipRect(LocalRect());
        FPaintingClip = TRectF::Intersect(clip, FPaintedRect);
    }
    Painting();
    if (OnPainting) OnPainting(this, canvas, LocalRect());
    Paint();
    if (OnPaint) OnPaint(this, canvas, LocalRect());
    PaintChildren(canvas);
    canvas.SetMatrix(absolute);
    AfterPaint();
}

void TControl::PaintChildren(TCanvas& canvas) {
    for (TControl* c : Controls())
        if (!ChildOutsideClip(*c, FPaintingMatrix, FPaintingClip))
            c->PaintTree(canvas, c->LocalMatrix() * FPaintingMatrix, FPaintingClip);
}

} // namespace tk
