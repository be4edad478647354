/*
 * Draws a DrawingML shape onto a canvas, onto a bitmap it owns or borrows, or into a grey mask. It
 * can also measure the shape without painting, flatten its fills into polygons, or copy its paths
 * into another shape's DrawingML. Each public entry sets mode flags and calls Run, which prepares
 * matrices, paint style and transformer in BeginRun. Run then brackets the canvas scene around a
 * parser built on this object, and clears per-run state in EndRun. The Path_* methods build
 * FCurrentPath in path units, and Path_PathEnd maps it to device space through PathMatrix before
 * painting, measuring, writing or recording it. When the transformer has handles, a frame and
 * handles are drawn around the shape.
 */
#include "shapes/VX.Shape.FMX.DrawingMLRender.h"

#include "shapes/VX.Shape.AdjustmentHandleList.h"
#include "shapes/VX.Shape.Color.h"
#include "shapes/VX.Shape.DrawingML.AdjustHandles.h"
#include "shapes/VX.Shape.DrawingML.GeomEdit.h"
#include "shapes/VX.Shape.DrawingML.PaintStyle.h"
#include "shapes/VX.Shape.DrawingML.RenderParser.h"
#include "shapes/VX.Shape.DrawingML.Utils.h"
#include "shapes/VX.Shape.FMX.HandleRender.h"
#include "shapes/VX.Shape.FMX.Utils.h"

#include "graphics/VX.Bitmap.h"
#include "graphics/VX.PolygonUtils.h"

#include <cmath>
#include <limits>

namespace vx {

namespace {

using tk::TMatrix;
using tk::TPathPointKind;
using tk::TPointF;
using tk::TRectF;

// Measuring and target-writing runs use every layer, so strokes and decorations count toward their
// extents.
const TvxShapeRenderLayers AllLayers{srlFill, srlStroke, srlHandles};
// Shared message for both places that need the inverse of a device matrix: InverseOfDeviceMatrix
// and the transform-matrix constructor.
const char* const DeviceMatrixRefusal = "The shape's device matrix cannot be inverted";

// Divides a side by another; 0 where the divisor is 0 (a shape squeezed flat stays flat).
float SideRatio(float side, float divisor) {
    // Example: a side of 200 over a divisor of 100 gives 2, and over 0 it gives 0.
    return divisor == 0 ? 0.0f : side / divisor;
}

// NaN becomes 0 and values beyond the limit are pinned to it; with a limit of 10, 15 gives 10 and
// -15 gives -10.
float Clamped(float v, float limit) {
    if (std::isnan(v)) return 0;
    return v > limit ? limit : v < -limit ? -limit : v;
}

// The negated <= test makes NaN fail, because every comparison with NaN is false, so NaN counts as
// out of range along with infinities.
bool IsWithin(const tk::TPathData& path, float limit) {
    for (const tk::TPathPoint& p : path.Points())
        if (!(std::fabs(p.Point.X) <= limit) || !(std::fabs(p.Point.Y) <= limit)) return false;
    return true;
}

// The path with every coordinate clamped into +-limit (NaN as 0).
tk::TPathData ClampedPath(const tk::TPathData& path, float limit) {
    tk::TPathData clamped;
    const auto& points = path.Points();
    // Reads point i with both coordinates clamped.
    auto at = [&](size_t i) {
        return TPointF(Clamped(points[i].Point.X, limit), Clamped(points[i].Point.Y, limit));
    };
    for (size_t i = 0; i < points.size(); ++i) {
        switch (points[i].Kind) {
        case TPathPointKind::MoveTo:
            clamped.MoveTo(at(i));
            break;
        case TPathPointKind::LineTo:
            clamped.LineTo(at(i));
            break;
        // A CurveTo spans three points (two controls, then the end), so the loop skips the two it
        // has just read; a curve with fewer than three points left is dropped.
        case TPathPointKind::CurveTo:
            if (i + 2 < points.size()) clamped.CurveTo(at(i), at(i + 1), at(i + 2));
            i += 2;
            break;
        case TPathPointKind::Close:
            clamped.ClosePath();
            break;
        }
    }
    return clamped;
}

// Overflowing device points become the largest floats (NaN 0), so that every extent stays finite.
void MakeFinite(tk::TPathData& path) {
    // With the largest float as the limit, only infinities and NaN fall outside, turning into the
    // largest finite float and 0 respectively.
    const float limit = std::numeric_limits<float>::max();
    // The path is rebuilt only when needed, so in-range paths are left as they are.
    if (!IsWithin(path, limit)) path = ClampedPath(path, limit);
}

// The first path's bounds replace the run's empty extent; later ones join them, also when the first
// were a line's (of zero height or width).
void ExtendRunExtent(TRectF& extent, bool& started, const TRectF& by) {
    // A started flag is used rather than IsEmpty because a line's bounds have zero width or height
    // and would otherwise be thrown away.
    if (started)
        UniteRect(extent, by);
    else
        extent = by;
    started = true;
}

// The frame or the handles extend the run's extent by what they cover, when they cover anything.
void ExtendByDecoration(TRectF& extent, bool& started, const TRectF& covered) {
    // An empty rectangle, where nothing was covered, leaves both the extent and its started flag
    // unchanged.
    if (!covered.IsEmpty()) ExtendRunExtent(extent, started, covered);
}

tk::TStrokeCap StrokeCapOf(TvxShapePaintLineCap cap) {
    // Every cap other than round maps to flat.
    return cap == slcRound ? tk::TStrokeCap::Round : tk::TStrokeCap::Flat;
}

tk::TStrokeJoin StrokeJoinOf(TvxShapePaintLineJoin join) {
    switch (join) {
    case sljRound:
        return tk::TStrokeJoin::Round;
    case sljBevel:
        return tk::TStrokeJoin::Bevel;
    default:
        // Miter and any other value fall back to a miter join.
        return tk::TStrokeJoin::Miter;
    }
}

// The trace pen is a solid line of one pixel in the trace colour, not scaled by zoom.
tk::TStrokeBrush TraceStroke(const IvxShapePaintStylePtr& style) {
    tk::TStrokeBrush brush(tk::TBrushKind::Solid, style->GetTraceColor()->GetAlphaColor());
    brush.SetThickness(1);
    brush.SetCap(tk::TStrokeCap::Flat);
    brush.SetJoin(tk::TStrokeJoin::Bevel);
    return brush;
}

std::shared_ptr<IvxShapeDrawingMLSupport> DrawingMLSupportOf(const IvxShapePtr& shape, const char* message) {
    auto support = std::dynamic_pointer_cast<IvxShapeDrawingMLSupport>(shape);
    // The caller's message says which shape lacked DrawingML support.
    if (!support) throw Exception(message);
    return support;
}

const char* const NoDrawingMLSupport = "This shape does not support IvxShapeDrawingMLSupport";

} // namespace

// The renderer owns this bitmap through FOwnedBitmap, while FBitmap and the canvas point into it,
// so they live as long as the renderer does.
std::shared_ptr<TvxDrawingMLShapeFMXRender> TvxDrawingMLShapeFMXRender::CreateMem(int width, int height) {
    std::shared_ptr<TvxDrawingMLShapeFMXRender> render(new TvxDrawingMLShapeFMXRender);
    render->FOwnedBitmap = TvxBitmap::CreateBitmap(TvxBitmapType::btSafe, width, height);
    render->FBitmap = render->FOwnedBitmap.get();
    render->FTargetCanvas = &render->FBitmap->Canvas();
    return render;
}

// The bitmap is borrowed, so the caller must keep it alive while the renderer draws.
std::shared_ptr<TvxDrawingMLShapeFMXRender> TvxDrawingMLShapeFMXRender::CreateBmp(tk::TBitmap& destBitmap) {
    std::shared_ptr<TvxDrawingMLShapeFMXRender> render(new TvxDrawingMLShapeFMXRender);
    render->FBitmap = &destBitmap;
    render->FTargetCanvas = &destBitmap.Canvas();
    return render;
}

// Only a canvas is given, so FBitmap stays unset.
std::shared_ptr<TvxDrawingMLShapeFMXRender>
TvxDrawingMLShapeFMXRender::CreateCanvas(tk::TCanvas& destCanvas) {
    std::shared_ptr<TvxDrawingMLShapeFMXRender> render(new TvxDrawingMLShapeFMXRender);
    render->FTargetCanvas = &destCanvas;
    return render;
}

TvxDrawingMLShapeFMXRender::~TvxDrawingMLShapeFMXRender() = default;

void TvxDrawingMLShapeFMXRender::Render(const IvxShapePtr& shape, const TvxShapeRenderLayers& renderLayers) {
    // Draws at origin (0, 0) with zoom and window scale both 1.
    Render(shape, TPointF(0, 0), renderLayers, 1, 1);
}

void TvxDrawingMLShapeFMXRender::Render(const IvxShapePtr& shape, TPointF origin,
                                        const TvxShapeRenderLayers& renderLayers, float zoom,
                                        float windowScale) {
    // These mode flags may have been left set by an earlier measuring run, so they are cleared
    // before drawing.
    FSkipRasterization = false;
    FMasking = false;
    Run(shape, {origin, shape->GetSize(), true, renderLayers, zoom, windowScale});
}

void TvxDrawingMLShapeFMXRender::RenderMask(const IvxShapePtr& shape, TPointF origin,
                                            const TvxShapeRenderLayers& renderLayers, float zoom,
                                            float windowScale) {
    // Support is checked before any field changes, so a refusal leaves the renderer as it was.
    auto support = DrawingMLSupportOf(shape, NoDrawingMLSupport);
    FSkipRasterization = false;
    FMasking = true;
    // TRestore runs on every exit, exceptions included. It puts back the transformer handles it
    // saved, ends masking and drops the cloned style.
    struct TRestore {
        TvxDrawingMLShapeFMXRender& Render;
        std::optional<TvxShapeTransformerHandles> Handles;
        ~TRestore() {
            if (Handles) Render.FTransformer->SetSupportHandles(*Handles);
            Render.FMasking = false;
            Render.FMasking_PaintStyle.reset();
        }
    } restore{*this, std::nullopt};
    // The style is cloned so that changing the mask fill does not alter the shape's own paint
    // style.
    FMasking_PaintStyle = support->GetPaintStyle()->Clone();
    const TvxShapePaintFillStyle brightest =
        GetMaxFillStyle(support, support->GetDrawingML()->GetShapeNode());
    // Shapes whose brightest fill is clear mask as transparent black.
    if (brightest == spfsClear) {
        FMasking_PaintStyle->SetFillColor(TvxShapeColor::FromIntegers(0, 0, 0, 0));
    } else {
        int r, g, b, a;
        FMasking_PaintStyle->GetFillColor()->GetRGBA(r, g, b, a);
        // The grey is ceil(255 / factor) and keeps the fill's alpha; a factor of 2 gives
        // ceil(127.5) = 128.
        const int grey = int(std::ceil(255.0 / FillStyleLuminanceFactor(brightest)));
        FMasking_PaintStyle->SetFillColor(TvxShapeColor::FromIntegers(grey, grey, grey, a));
    }
    // Handles are saved for TRestore and then cleared, so the mask run paints neither handles nor
    // a frame.
    if (FTransformer) {
        restore.Handles = FTransformer->GetSupportHandles();
        FTransformer->SetSupportHandles({});
    }
    Run(shape, {origin, shape->GetSize(), true, renderLayers, zoom, windowScale});
}

tk::TRectF TvxDrawingMLShapeFMXRender::Calculate(const IvxShapePtr& shape, TPointF origin, float zoom,
                                                 float windowScale) {
    // The fill-only extent is computed but not returned.
    TRectF fillOnly;
    return Calculate2(shape, origin, fillOnly, zoom, windowScale);
}

tk::TRectF TvxDrawingMLShapeFMXRender::Calculate2(const IvxShapePtr& shape, TPointF origin, TRectF& fillOnly,
                                                  float zoom, float windowScale) {
    // This is a measuring run with no painting, yet Run still needs a target canvas. The flag
    // stays set afterwards until Render or RenderMask clears it.
    FSkipRasterization = true;
    Run(shape, {origin, shape->GetSize(), true, AllLayers, zoom, windowScale});
    // The fill extent covers filled paths only; the full extent also adds half the stroke width
    // and any frame or handles.
    fillOnly = FRenderFillExtent;
    return FRenderExtent;
}

TvxPolygons TvxDrawingMLShapeFMXRender::RenderFillsToPolygons(const IvxShapePtr& sourceShape) {
    // Polygons are collected without painting; TRestore clears FPolygonsRender on every exit,
    // while FSkipRasterization stays set.
    FSkipRasterization = true;
    FPolygonsRender = true;
    FTargetPolygons.clear();
    struct TRestore {
        bool& Flag;
        ~TRestore() { Flag = false; }
    } restore{FPolygonsRender};
    // Only the fill layer is used, at origin (0, 0) and zoom 1, stretched to the shape's own size.
    Run(sourceShape, {TPointF(0, 0), sourceShape->GetSize(), true, {srlFill}, 1, 1});
    return std::move(FTargetPolygons);
}

tk::TRectF TvxDrawingMLShapeFMXRender::RenderToDrawingMLShape(const IvxShapePtr& sourceShape,
                                                              const IvxShapePtr& targetShape, bool stretch,
                                                              float emuOffX, float emuOffY,
                                                              float windowScale) {
    // The target is checked before any field changes.
    auto target = DrawingMLSupportOf(targetShape, "DrawingML not supported in TargetShape");
    FSkipRasterization = true;
    FTargetDrawingML = target->GetDrawingML();
    FTargetDMLExtents = TRectF();
    FTargetDMLExtentsStarted = false;
    // The target is dropped on every exit, so later runs do not write into it.
    struct TRestore {
        IvxShapeDrawingMLPtr& Target;
        ~TRestore() { Target.reset(); }
    } restore{FTargetDrawingML};
    // The run size is the target's EMU extent, so with stretch the source is scaled onto the
    // target, and the EMU offsets become the origin.
    const tk::TSizeF size = FTargetDrawingML->GetEmuExtent();
    Run(sourceShape, {TPointF(emuOffX, emuOffY), size, stretch, AllLayers, 1, windowScale});
    return FTargetDMLExtents;
}

void TvxDrawingMLShapeFMXRender::Run(const IvxShapePtr& shape, const TRun& run) {
    // Nothing runs without a target canvas, not even a measuring run.
    if (!FTargetCanvas) return;
    try {
        BeginRun(shape, run);
    } catch (...) {
        // EndRun releases the per-run references even when preparation fails.
        EndRun();
        throw;
    }
    if (!FTargetCanvas->BeginScene()) {
        // A failed BeginScene still ends the run before throwing.
        EndRun();
        throw Exception("Unable to begin scene on canvas");
    }
    try {
        DrawScene();
    } catch (...) {
        // On failure the scene is closed before EndRun, in the same order as the normal exit.
        FTargetCanvas->EndScene();
        EndRun();
        throw;
    }
    FTargetCanvas->EndScene();
    EndRun();
}

void TvxDrawingMLShapeFMXRender::DrawScene() {
    // A shape counts as decorated when its transformer has any support handles.
    const bool decorated = FTransformer && !FTransformer->GetSupportHandles().IsEmpty();
    const bool paintsHandles = decorated && FRenderingLayers.Contains(srlHandles);
    // Only transformers with outside adjust handles get a frame, and it is drawn before the shape.
    // The painting call receives the skip flag and reports the covered area in frame.
    if (paintsHandles && std::dynamic_pointer_cast<IvxShapeOutsideAdjustHandles>(FTransformer)) {
        TRectF frame;
        PaintTransformerBorder(*FTargetCanvas, FTransformer, FSkipRasterization, frame);
        ExtendByDecoration(FRenderExtent, FRenderExtentStarted, frame);
    }
    TvxShapeDrawingMLParser parser(*this);
    parser.ParseDrawingML(FDrawingML);
    // Without handles, no inside adjust handles are built.
    if (!decorated) return;
    // Resetting the path scale leaves PathMatrix as shape-to-device only when the handles are
    // built.
    FCurrentPathScale = TMatrix::Identity();
    BuildInsideHandles();
    if (paintsHandles) {
        TRectF handles;
        // Handles are painted after the shape, so they sit on top of it.
        PaintTransformerHandles(*FTargetCanvas, FTransformer, FSkipRasterization, handles);
        ExtendByDecoration(FRenderExtent, FRenderExtentStarted, handles);
    }
}

void TvxDrawingMLShapeFMXRender::BeginRun(const IvxShapePtr& shape, const TRun& run) {
    // The support check throws before any per-run field is touched.
    auto support = DrawingMLSupportOf(shape, NoDrawingMLSupport);
    FRenderExtent = TRectF();
    FRenderFillExtent = TRectF();
    FRenderExtentStarted = false;
    FRenderFillExtentStarted = false;
    FOrigin = run.Origin;
    FZoom = run.Zoom;
    FRenderingLayers = run.Layers;
    FRenderSize = run.Size;
    FWindowScale = run.WindowScale;
    FDrawingML = support->GetDrawingML();
    FPaintStyle = support->GetPaintStyle();
    FEmuExt = FDrawingML->GetEmuExtent();
    // Pen-edit path ends are diverted only in painting and measuring runs, not when writing to a
    // target or building polygons, and only if the style asks for it.
    FCheckSpecialPathEnd = !FTargetDrawingML && !FPolygonsRender && FPaintStyle->GetAlwaysTracePenPathEnd();
    // Fill colours and the stroke brush are cached per run, because each run may use another
    // style.
    FFillColors.fill(std::nullopt);
    FStrokeBrush.reset();
    FOriginMatrix = TMatrix::CreateTranslation(run.Origin.X, run.Origin.Y);
    FCurrentPathScale = TMatrix::Identity();
    // Example: a size of 200x100 over an EMU extent of 400x400 at zoom 2 gives a stretch of (1,
    // 0.5). Without stretch the factor is (1, 1) and zoom is not applied here.
    const TPointF stretch = run.Stretch ? TPointF(SideRatio(run.Size.cx, FEmuExt.cx) * run.Zoom,
                                                  SideRatio(run.Size.cy, FEmuExt.cy) * run.Zoom)
                                        : TPointF(1, 1);
    FShapeMatrix = ShapeMatrix(shape, stretch);
    // After the transformer took the shape, which gives it the maker of records for that shape.
    StartRecording();
    FCurrentPath.Clear();
    FAlternateTracePath.reset();
    FInPath = false;
    // The transformer gets the device-to-shape inverse of PathMatrix at identity path scale; this
    // throws if the matrix is singular.
    if (FTransformer) FTransformer->InitShapeUserMatrix(shape, InverseOfDeviceMatrix(PathMatrix()));
}

void TvxDrawingMLShapeFMXRender::StartRecording() {
    // The recorder is set only when the transformer offers a path extension and that extension is
    // the FMXML kind.
    FPathExt.reset();
    if (auto support = std::dynamic_pointer_cast<IvxShapeTransformerPathExtSupport>(FTransformer))
        FPathExt = std::dynamic_pointer_cast<IvxShapeFMXMLPathExt>(support->GetPathExt(true));
    FCurrentPathStep.Clear();
}

void TvxDrawingMLShapeFMXRender::RecordStep(const IXMLNodePtr& node) {
    // With no recorder, steps are not kept.
    if (!FPathExt) return;
    const TMatrix pathMatrix = PathMatrix();
    tk::TPathData device;
    // The step is mapped into a device-space copy, so FCurrentPathStep stays in path units.
    device.Assign(&FCurrentPathStep);
    device.ApplyMatrix(pathMatrix);
    MakeFinite(device);
    FPathExt->AddPathStep(FDrawingML, node, device, pathMatrix);
    // The next step starts from where this one ended.
    const TPointF last = FCurrentPathStep.LastPoint();
    FCurrentPathStep.Clear();
    FCurrentPathStep.MoveTo(last);
}

bool TvxDrawingMLShapeFMXRender::GetsInsideHandle(const IXMLNodePtr& handleNode,
                                                  const IXMLNodePtr& selectedHandleNode,
                                                  const TvxShapeTransformerHandles& handles) const {
    // A handle with no line anchor always gets an inside handle.
    if (!HasHandleLineAnchor(handleNode)) return true;
    // Hiding control points overrides the request to show them all.
    if (handles.Contains(stfHideControlPoints)) return false;
    // Control points show only beside the point they belong to, unless all are asked for.
    return handles.Contains(stfAllControlPoints) || HandlesShareGuides(handleNode, selectedHandleNode);
}

// The list is always set, even when empty, so handles from an earlier run are replaced.
// lastPenPathPoint ends up as the last pen-edit handle in node order.
void TvxDrawingMLShapeFMXRender::BuildInsideHandles() {
    auto inside = std::dynamic_pointer_cast<IvxShapeInsideAdjustHandles>(FTransformer);
    if (!inside) return;
    const IvxShapeAdjustmentHandlesPtr list = NewAdjustmentHandleList();
    IvxShapeAdjustmentHandlePtr lastPenPathPoint;
    const TvxShapeTransformerHandles handles = FTransformer->GetSupportHandles();
    const IInterfaceList handleNodes = FDrawingML->GetAdjustHandleNodes();
    // Handles are made only when the shape has handle nodes and the transformer asks for inside
    // adjust handles.
    if (!handleNodes.empty() && handles.Contains(stfInsideAdjust)) {
        // One device mapping is shared by every handle; it throws if PathMatrix cannot be
        // inverted.
        const auto toDevice = std::make_shared<TDrawingMLShapeFMXTransformMatrix>(FOrigin, PathMatrix());
        const IXMLNodePtr selected = GetDrawingMLHandleNode(FTransformer->GetSelectedHandle());
        for (const IInterfacePtr& item : handleNodes) {
            auto handleNode = std::dynamic_pointer_cast<IXMLNode>(item);
            // Items that are not XML nodes, and handles that GetsInsideHandle rejects, are
            // skipped.
            if (!handleNode || !GetsInsideHandle(handleNode, selected, handles)) continue;
            IvxShapeAdjustmentHandlePtr handle =
                NewDrawingMLAdjustHandle(FDrawingML, handleNode, toDevice, FWindowScale, FOrigin);
            list->AddHandle(handle);
            if (IsPenEditHandle(handleNode)) lastPenPathPoint = handle;
        }
    }
    inside->SetInsideAdjustHandles(list);
    inside->SetInsideAdjustHandleLastPenPathPoint(lastPenPathPoint);
}

// Flip, stretch, then the transformer's live translation and rotation about the shape's centre.
TMatrix TvxDrawingMLShapeFMXRender::ShapeMatrix(const IvxShapePtr& shape, const TPointF& stretch) const {
    // Without a transformer the matrix is only the stretch.
    const TMatrix scaling = TMatrix::CreateScaling(stretch.X, stretch.Y);
    if (!FTransformer) return scaling;
    // InitShape is called here, which is why BeginRun starts recording only after this.
    FTransformer->InitShape(shape, FOrigin, FZoom);
    const TPointF live = FTransformer->GetLiveAdjustmentTranslate();
    const float rotation = FTransformer->GetRotation();
    // With no rotation the centre is set to (0, 0), since the two centre translations would cancel
    // anyway.
    const TPointF centre =
        rotation != 0 ? TPointF(FTransformer->GetCenterX() * FZoom, FTransformer->GetCenterY() * FZoom)
                      : TPointF(0, 0);
    // The flip maps x to the EMU width minus x; with a width of 1000, x = 200 becomes 800.
    const TMatrix flip = FTransformer->GetIsFlipped()
                             ? TMatrix::CreateScaling(-1, 1) * TMatrix::CreateTranslation(FEmuExt.cx, 0)
                             : TMatrix::Identity();
    // The live translation is scaled by zoom, and the rotation turns about the zoomed centre.
    return flip * scaling * TMatrix::CreateTranslation(-centre.X, -centre.Y) *
           TMatrix::CreateTranslation(live.X * FZoom, live.Y * FZoom) * TMatrix::CreateRotation(rotation) *
           TMatrix::CreateTranslation(centre.X, centre.Y);
}

TMatrix TvxDrawingMLShapeFMXRender::PathMatrix() const {
    // The path scale takes path units to shape EMU, the shape matrix applies flip, stretch and
    // rotation, and the origin translation comes last.
    return FCurrentPathScale * FShapeMatrix * FOriginMatrix;
}

void TvxDrawingMLShapeFMXRender::EndRun() {
    // The extents, the transformer, the recorder and the caches stay in place, so callers can read
    // the extents after the run.
    FDrawingML.reset();
    FPaintStyle.reset();
    FRenderSize = tk::TSizeF(0, 0);
    FCurrentPath.Clear();
    FAlternateTracePath.reset();
    FCurrentPathStep.Clear();
    FInPath = false;
}

void TvxDrawingMLShapeFMXRender::Path_ListNew(const IXMLNodePtr&) {
    // Starting a new path list while a path is still open is refused.
    if (FInPath) throw Exception("Invalid geometry.");
    FCurrentPathScale = TMatrix::Identity();
}

void TvxDrawingMLShapeFMXRender::Path_PathBegin(const IXMLNodePtr&, const tk::TSizeF& pathEmuExtents) {
    // Paths cannot nest.
    if (FInPath) throw Exception("Nested paths are not valid");
    FInPath = true;
    // A side of 0 is read as absent: 1:1 to the shape's extent.
    const float sx = pathEmuExtents.cx == 0 ? 1.0f : FEmuExt.cx / pathEmuExtents.cx;
    const float sy = pathEmuExtents.cy == 0 ? 1.0f : FEmuExt.cy / pathEmuExtents.cy;
    FCurrentPathScale = TMatrix::CreateScaling(sx, sy);
    FCurrentPathStep.Clear();
}

void TvxDrawingMLShapeFMXRender::Path_MoveTo(const IXMLNodePtr&, float x, float y) {
    // Points outside a path are ignored.
    if (!FInPath) return;
    FCurrentPath.MoveTo(TPointF(x, y));
    if (FPathExt) FCurrentPathStep.MoveTo(TPointF(x, y));
}

bool TvxDrawingMLShapeFMXRender::DivertsToTrace(const IXMLNodePtr& node) {
    // Only pen-edit path ends are diverted, and only when this run checks for them.
    if (!FCheckSpecialPathEnd || !IsPenEditPathEnd(node)) return false;
    // The first diverted segment creates the trace path. It copies the whole current path when all
    // paths are traced, and otherwise starts it at the current point.
    if (!FAlternateTracePath) {
        FAlternateTracePath.emplace();
        if (FPaintStyle->GetTracePaths())
            FAlternateTracePath->Assign(&FCurrentPath);
        else
            FAlternateTracePath->MoveTo(FCurrentPath.LastPoint());
    }
    return true;
}

void TvxDrawingMLShapeFMXRender::Path_LineTo(const IXMLNodePtr& node, float x, float y) {
    const TPointF point(x, y);
    // The first segment of an empty path becomes its MoveTo, and zero-length segments are dropped.
    if (!FInPath || StartsFigure(point) || SameShapePoint(point, FCurrentPath.LastPoint())) return;
    if (DivertsToTrace(node)) {
        // The diverted segment goes to the trace path, and the painted path jumps to its end,
        // leaving a gap there.
        FAlternateTracePath->LineTo(point);
        FCurrentPath.MoveTo(point);
    } else {
        FCurrentPath.LineTo(point);
    }
    if (!FPathExt) return;
    FCurrentPathStep.LineTo(point);
    RecordStep(node);
}

// Returns true when the path was empty, after turning the segment's end into the figure's start.
bool TvxDrawingMLShapeFMXRender::StartsFigure(const TPointF& end) {
    if (!FCurrentPath.IsEmpty()) return false;
    FCurrentPath.MoveTo(end);
    if (FPathExt) FCurrentPathStep.MoveTo(end);
    return true;
}

void TvxDrawingMLShapeFMXRender::Path_CubicCurveTo(const IXMLNodePtr& node, float x1, float y1, float x2,
                                                   float y2, float x3, float y3) {
    // Cubic and quadratic curves skip the zero-length check that LineTo makes.
    if (!FInPath || StartsFigure(TPointF(x3, y3))) return;
    if (DivertsToTrace(node)) {
        FAlternateTracePath->CurveTo(TPointF(x1, y1), TPointF(x2, y2), TPointF(x3, y3));
        FCurrentPath.MoveTo(TPointF(x3, y3));
    } else {
        FCurrentPath.CurveTo(TPointF(x1, y1), TPointF(x2, y2), TPointF(x3, y3));
    }
    if (!FPathExt) return;
    FCurrentPathStep.CurveTo(TPointF(x1, y1), TPointF(x2, y2), TPointF(x3, y3));
    RecordStep(node);
}

void TvxDrawingMLShapeFMXRender::Path_QuadCurveTo(const IXMLNodePtr& node, float x1, float y1, float x2,
                                                  float y2) {
    if (!FInPath || StartsFigure(TPointF(x2, y2))) return;
    if (DivertsToTrace(node)) {
        FAlternateTracePath->QuadCurveTo(TPointF(x1, y1), TPointF(x2, y2));
        FCurrentPath.MoveTo(TPointF(x2, y2));
    } else {
        FCurrentPath.QuadCurveTo(TPointF(x1, y1), TPointF(x2, y2));
    }
    if (!FPathExt) return;
    FCurrentPathStep.QuadCurveTo(TPointF(x1, y1), TPointF(x2, y2));
    RecordStep(node);
}

void TvxDrawingMLShapeFMXRender::Path_ArcTo(const IXMLNodePtr& node, float widthRadius, float heightRadius,
                                            float startRadians, float swingRadians) {
    if (!FInPath) return;
    // An arc needs a current point to start from.
    if (FCurrentPath.IsEmpty()) throw Exception("Invalid geometry: ArcTo cannot begin a path.");
    PathArcTo(FCurrentPath, widthRadius, heightRadius, startRadians, swingRadians);
    if (!FPathExt) return;
    PathArcTo(FCurrentPathStep, widthRadius, heightRadius, startRadians, swingRadians);
    RecordStep(node);
}

void TvxDrawingMLShapeFMXRender::Path_Close(const IXMLNodePtr& node) {
    // Close is ignored when there is nothing to close: the path is empty or ends in a MoveTo.
    if (!FInPath || FCurrentPath.IsEmpty() || FCurrentPath.Points().back().Kind == TPathPointKind::MoveTo)
        return;
    const TPointF start = GetLastMoveToPoint(FCurrentPath);
    FCurrentPath.ClosePath();
    // Moving back to the start lets the next segments continue from the figure's first point. The
    // recorder gets an explicit line to that point instead of a close.
    FCurrentPath.MoveTo(start);
    if (!FPathExt) return;
    FCurrentPathStep.LineTo(start);
    RecordStep(node);
}

void TvxDrawingMLShapeFMXRender::Path_PathEnd(const IXMLNodePtr& pathNode, TvxShapePaintFillStyle fillStyle,
                                              bool stroke, bool) {
    // FInPath is cleared first, so a new path can begin even when this one was empty.
    FInPath = false;
    if (!FCurrentPath.IsEmpty()) {
        const TMatrix pathMatrix = PathMatrix();
        // The path stays in path units while it is built and is mapped to device space once, here.
        FCurrentPath.ApplyMatrix(pathMatrix);
        MakeFinite(FCurrentPath);
        if (FAlternateTracePath) {
            FAlternateTracePath->ApplyMatrix(pathMatrix);
            MakeFinite(*FAlternateTracePath);
        }
        // Target writing, polygon collection, painting and recording all see the same device-space
        // path.
        if (FTargetDrawingML) WritePathToTarget(pathNode);
        // Only filled paths become polygons.
        if (FPolygonsRender && fillStyle != spfsClear) FTargetPolygons.push_back(PathToPolygon(FCurrentPath));
        PaintPath(fillStyle, stroke);
        if (FPathExt)
            FPathExt->AddRenderedPath(FDrawingML, pathNode, FCurrentPath, stroke, fillStyle != spfsClear,
                                      pathMatrix);
        FCurrentPath.Clear();
    }
    // The trace line belongs to the path that diverted it.
    FAlternateTracePath.reset();
    // The scale is reset so later handle building uses shape-to-device only.
    FCurrentPathScale = TMatrix::Identity();
    FCurrentPathStep.Clear();
}

void TvxDrawingMLShapeFMXRender::PaintPath(TvxShapePaintFillStyle fillStyle, bool stroke) {
    // The extents answer only a measuring run; a drawing run leaves them unread.
    if (FSkipRasterization) {
        // Filled paths extend the fill extent without any stroke. The full extent grows by half
        // the zoomed stroke width, so a stroke of 4 at zoom 2 adds 4 on each side.
        TRectF bounds = GetPathBounds(FCurrentPath, false);
        if (fillStyle != spfsClear) ExtendRunExtent(FRenderFillExtent, FRenderFillExtentStarted, bounds);
        if (FPaintStyle->GetAllowStroke() && stroke) {
            const float half = FPaintStyle->GetStrokeSize() * FZoom / 2;
            bounds.Inflate(half, half);
        }
        ExtendRunExtent(FRenderExtent, FRenderExtentStarted, bounds);
        return;
    }
    // While masking, the grey clone replaces the shape's style.
    const IvxShapePaintStylePtr& style = FMasking ? FMasking_PaintStyle : FPaintStyle;
    // Even-odd, as the hit tests on the flattened polygons decide what is inside.
    if (fillStyle != spfsClear && style->GetAllowFill() && FRenderingLayers.Contains(srlFill))
        FTargetCanvas->FillPath(FCurrentPath, 1, FillBrush(style, fillStyle), tk::TFillRule::EvenOdd);
    // StrokePath runs whenever the stroke layer is on, even for unstroked paths, so trace lines
    // still get drawn.
    if (FRenderingLayers.Contains(srlStroke)) StrokePath(style, stroke);
}

const tk::TBrush& TvxDrawingMLShapeFMXRender::FillBrush(const IvxShapePaintStylePtr& style,
                                                        TvxShapePaintFillStyle fillStyle) {
    // The colour is cached per fill style for the run; at() throws for a fill style outside the
    // array.
    std::optional<tk::TAlphaColor>& color = FFillColors.at(fillStyle);
    if (!color) color = style->GetFillColor(fillStyle)->GetAlphaColor();
    FFillBrush.SetColor(*color);
    return FFillBrush;
}

void TvxDrawingMLShapeFMXRender::StrokePath(const IvxShapePaintStylePtr& style, bool stroke) {
    if (style->GetAllowStroke() && stroke) {
        // The brush is built once per run from the first style that strokes, at least one pixel
        // thick; a stroke of 0.3 at zoom 2 gives 0.6, which rounds up to 1.
        if (!FStrokeBrush) {
            tk::TStrokeBrush& brush =
                FStrokeBrush.emplace(tk::TBrushKind::Solid, style->GetStrokeColor()->GetAlphaColor());
            brush.SetThickness(std::max(1.0f, style->GetStrokeSize() * FZoom));
            brush.SetCap(StrokeCapOf(style->GetLineCap()));
            brush.SetJoin(StrokeJoinOf(style->GetLineJoin()));
        }
        FTargetCanvas->DrawPath(FCurrentPath, 1, *FStrokeBrush);
    }
    // When all paths are traced, the diverted trace path is drawn if there is one, otherwise the
    // whole path; otherwise only diverted segments are traced.
    if (style->GetTracePaths())
        FTargetCanvas->DrawPath(FAlternateTracePath ? *FAlternateTracePath : FCurrentPath, 1,
                                TraceStroke(style));
    else if (FAlternateTracePath)
        FTargetCanvas->DrawPath(*FAlternateTracePath, 1, TraceStroke(style));
}

void TvxDrawingMLShapeFMXRender::WritePathToTarget(const IXMLNodePtr& pathNode) {
    // Each source path becomes a new path element under the target's custom geometry path list.
    IXMLNodePtr path = FTargetDrawingML->GetCustGeomPathLstNode(true)->AppendChild("path");
    CopyPathAttributes(pathNode, path, false);
    // w and h are the run size, which is the target's EMU extent, so the written device
    // coordinates are read 1:1 against the target.
    path->SetAttribute("w", DrawingMLFloatToStr(FRenderSize.cx));
    path->SetAttribute("h", DrawingMLFloatToStr(FRenderSize.cy));
    WritePathToDrawingML(FCurrentPath, path);
    // The returned extent covers every path written to the target.
    ExtendRunExtent(FTargetDMLExtents, FTargetDMLExtentsStarted, GetPathBounds(FCurrentPath, false));
}

tk::TMatrix InverseOfDeviceMatrix(const tk::TMatrix& matrix) {
    // Gives the device-to-shape inverse, using the shared refusal message when the matrix cannot
    // be inverted.
    return TvxShapeMapping(matrix, DeviceMatrixRefusal).ToShape();
}

// Keeps the origin alongside the mapping that the handles use for device conversion.
TDrawingMLShapeFMXTransformMatrix::TDrawingMLShapeFMXTransformMatrix(const TPointF& origin,
                                                                     const TMatrix& matrix)
    : TvxShapeMapped(TvxShapeMapping(matrix, DeviceMatrixRefusal)), FOrigin(origin) {}

// The renderer draws into a bitmap of the given size that it owns.
std::shared_ptr<IvxShapeRenderer> NewDrawingMLMemRenderer(int width, int height) {
    return TvxDrawingMLShapeFMXRender::CreateMem(width, height);
}

// The renderer draws into the caller's bitmap, which must outlive it.
std::shared_ptr<IvxShapeRenderer> NewDrawingMLBitmapRenderer(tk::TBitmap& destBitmap) {
    return TvxDrawingMLShapeFMXRender::CreateBmp(destBitmap);
}

} // namespace vx
