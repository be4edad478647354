// Handles dragged as an editor drags them: pressed where they are drawn, moved with the pointer, the
// shape drawn again between moves, released. Wherever the shape is turned, mirrored or zoomed, a handle
// stays under the pointer, the far side stays where it was, and a drag in steps ends where one move of
// the same total ends.

#include "shapes/VX.Shape.DrawingML.AdjustHandles.h"
#include "shapes/VX.Shape.DrawingML.GeomEdit.h"
#include "shapes/VX.Shape.FMX.DrawingMLRender.h"
#include "shapes/VX.Shape.Transformer.h"

#include "ShapeEditorSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numbers>
#include <string>

namespace vx {
namespace {

using tk::TPointF;
using tk::TSizeF;

constexpr float Pi = std::numbers::pi_v<float>;
constexpr float HalfPixel = 0.5f;

// A rectangle filling its frame, with one adjust handle free in both directions at (ax, ay) EMU.
std::string Rectangle(int widthPx, int heightPx) {
    return "<spPr><xfrm><ext cx=\"" + std::to_string(widthPx * 9525) + "\" cy=\"" +
           std::to_string(heightPx * 9525) +
           "\"/></xfrm><custGeom><avLst><gd name=\"ax\" fmla=\"val 285750\"/><gd name=\"ay\" fmla=\"val "
           "190500\"/></avLst><ahLst><ahXY gdRefX=\"ax\" minX=\"-9000000\" maxX=\"9000000\" gdRefY=\"ay\" "
           "minY=\"-9000000\" maxY=\"9000000\"><pos x=\"ax\" y=\"ay\"/></ahXY></ahLst><pathLst><path "
           "stroke=\"false\"><moveTo><pt x=\"0\" y=\"0\"/></moveTo><lnTo><pt x=\"w\" y=\"0\"/></lnTo><lnTo>"
           "<pt x=\"w\" y=\"h\"/></lnTo><lnTo><pt x=\"0\" y=\"h\"/></lnTo><close/></path></pathLst>"
           "</custGeom></spPr>";
}

struct TPlacement {
    const char* Name;
    float RotationDegrees;
    bool Flipped;
    float Zoom;
};

struct TCorners {
    TPointF P[4]; // top-left, top-right, bottom-left, bottom-right of the shape, on screen
};

float Distance(TPointF a, TPointF b) {
    return std::hypot(a.X - b.X, a.Y - b.Y);
}

// A shape on screen at (150, 150), placed as the case says.
class TEditor : public test::TShapeEditor {
  public:
    TEditor(const TPlacement& placement, int widthPx = 100, int heightPx = 50)
        : TShapeEditor(Rectangle(widthPx, heightPx), TPointF(150, 150), placement.Zoom) {
        Transformer->SetRotation(placement.RotationDegrees * Pi / 180);
        Transformer->SetIsFlipped(placement.Flipped);
        Draw();
    }
    // The pointer from `from` to `to` in `steps` equal moves, the shape drawn after each.
    void DragInSteps(const IvxShapeAdjustmentHandlePtr& handle, TPointF from, TPointF to, int steps) {
        for (int i = 1; i <= steps; ++i) {
            const float t = float(i) / float(steps);
            Drag(handle, TPointF(from.X + (to.X - from.X) * t, from.Y + (to.Y - from.Y) * t));
        }
    }
    TCorners Corners() {
        TCorners c;
        Transformer->GetDeviceCorners(c.P[0], c.P[1], c.P[2], c.P[3]);
        return c;
    }
    // The unit vectors of the shape's own axes on screen.
    TPointF Axis(float x, float y) {
        Transformer->TransformDistanceToDevice(x, y);
        const float length = std::hypot(x, y);
        return {x / length, y / length};
    }
    IvxShapeAdjustmentHandlePtr Sizer(TvxShapeHandleKind kind) {
        const IvxShapeAdjustmentHandlesPtr sizers = Transformer->BoundsAdjustHandles();
        for (int i = 0; i < sizers->GetHandleCount(); ++i)
            if (sizers->GetHandle(i)->GetHandleKind() == kind) return sizers->GetHandle(i);
        return nullptr;
    }
    // The inside handle drawn nearest to a screen point.
    IvxShapeAdjustmentHandlePtr InsideNear(TPointF at) {
        const IvxShapeAdjustmentHandlesPtr inside = Transformer->InsideAdjustHandles();
        IvxShapeAdjustmentHandlePtr nearest;
        float best = INFINITY;
        for (int i = 0; i < inside->GetHandleCount(); ++i) {
            const float distance = Distance(inside->GetHandle(i)->GetXY(), at);
            if (distance < best) {
                best = distance;
                nearest = inside->GetHandle(i);
            }
        }
        return nearest;
    }
};

enum THandleCaseKind { Sizer, Rotation, Adjust, Point };

// A handle of the rectangle: the adjust handle inside it, or the point on the bottom-right corner once the
// outline is editable points. Grow is the way outwards along the shape's axes, 0 where the handle does
// not move along that axis (an adjust handle and a point move freely).
struct THandleCase {
    const char* Name;
    THandleCaseKind Kind;
    TvxShapeHandleKind HandleKind;
    float GrowX, GrowY;
};

const THandleCase HandleCases[] = {
    {"top-left", Sizer, hskTopLeft, -1, -1},   {"top", Sizer, hskTop, 0, -1},
    {"top-right", Sizer, hskTopRight, 1, -1},  {"left", Sizer, hskLeft, -1, 0},
    {"right", Sizer, hskRight, 1, 0},          {"bottom-left", Sizer, hskBottomLeft, -1, 1},
    {"bottom", Sizer, hskBottom, 0, 1},        {"bottom-right", Sizer, hskBottomRight, 1, 1},
    {"rotation", Rotation, hskRotation, 0, 0}, {"adjust", Adjust, hskInternal, 1, 1},
    {"point", Point, hskInternal, 1, 1},
};

// The editor showing the case's handle, and the handle.
IvxShapeAdjustmentHandlePtr ShowHandle(TEditor& editor, const THandleCase& h) {
    switch (h.Kind) {
    case Sizer:
        return editor.Sizer(h.HandleKind);
    case Rotation:
        return editor.Transformer->RotationAdjustHandle();
    case Adjust:
        return editor.InsideNear(editor.Corners().P[0]);
    case Point:
        ConvertShapeToEditable(editor.Shape, nullptr);
        editor.Draw();
        return editor.InsideNear(editor.Corners().P[3]);
    }
    return nullptr;
}

TPointF Plus(TPointF p, TPointF axis, float length) {
    return {p.X + axis.X * length, p.Y + axis.Y * length};
}

// Which corner a sizing handle drags, which stays, and which way it grows along the shape's axes
// (0 where the handle does not size that side).
struct TSizer {
    TvxShapeHandleKind Kind;
    int Corner, Opposite;
    float GrowX, GrowY;
};

const TSizer Sizers[] = {
    {hskTopLeft, 0, 3, -1, -1}, {hskTop, -1, -1, 0, -1},      {hskTopRight, 1, 2, 1, -1},
    {hskLeft, -1, -1, -1, 0},   {hskRight, -1, -1, 1, 0},     {hskBottomLeft, 2, 1, -1, 1},
    {hskBottom, -1, -1, 0, 1},  {hskBottomRight, 3, 0, 1, 1},
};

void ExpectNearPoint(TPointF actual, TPointF expected, float tolerance, const char* what) {
    EXPECT_LE(Distance(actual, expected), tolerance)
        << what << ": (" << actual.X << ", " << actual.Y << ") instead of (" << expected.X << ", "
        << expected.Y << ")";
}

// A corner handle takes its corner to the pointer and keeps the opposite one; an edge handle moves its
// edge by the pointer's movement along the shape's axis and ignores the movement across it.
TEST(HandleDragTest, SizingHandlesFollowThePointer) {
    const TPlacement placements[] = {
        {"plain", 0, false, 1}, {"turned 30", 30, false, 1}, {"zoomed", 0, false, 2}};
    for (const TPlacement& placement : placements) {
        for (const TSizer& sizer : Sizers) {
            SCOPED_TRACE(std::string(placement.Name) + ", sizer " + std::to_string(sizer.Kind));
            TEditor editor(placement, 200, 120);
            const TCorners before = editor.Corners();
            const auto handle = editor.Sizer(sizer.Kind);
            const TPointF from = handle->GetXY();
            // Inwards by 50 along the axes the handle sizes; beside an edge the pointer strays along it.
            const TPointF ex = editor.Axis(1, 0), ey = editor.Axis(0, 1);
            const float alongX = sizer.GrowX == 0 ? 13 : -50 * sizer.GrowX;
            const float alongY = sizer.GrowY == 0 ? -7 : -50 * sizer.GrowY;
            const TPointF to = Plus(Plus(from, ex, alongX), ey, alongY);
            editor.Transformer->MoveHandleXY(handle, to.X, to.Y);
            const float zoom = placement.Zoom;
            EXPECT_NEAR(editor.Shape->GetWidth(), 200 - (sizer.GrowX == 0 ? 0 : 50 / zoom), 1e-3);
            EXPECT_NEAR(editor.Shape->GetHeight(), 120 - (sizer.GrowY == 0 ? 0 : 50 / zoom), 1e-3);
            const TCorners after = editor.Corners();
            if (sizer.Corner >= 0) {
                ExpectNearPoint(after.P[sizer.Corner], to, 1e-2f, "dragged corner");
                ExpectNearPoint(after.P[sizer.Opposite], before.P[sizer.Opposite], 1e-2f, "opposite corner");
            }
            // The sides the handle does not touch stay.
            for (int i = 0; i < 4; ++i) {
                const bool movesX = sizer.GrowX != 0 && (i % 2 == 1) == (sizer.GrowX > 0);
                const bool movesY = sizer.GrowY != 0 && (i / 2 == 1) == (sizer.GrowY > 0);
                if (!movesX && !movesY) ExpectNearPoint(after.P[i], before.P[i], 1e-2f, "kept corner");
            }
        }
    }
}

// There is no mirroring by a drag: a side dragged past the other stops a device pixel from it.
TEST(HandleDragTest, ASideDraggedPastTheOtherStopsAPixelFromIt) {
    for (float zoom : {1.0f, 2.0f}) {
        SCOPED_TRACE(zoom);
        TEditor editor({"plain", 0, false, zoom});
        const TCorners before = editor.Corners();
        editor.Drag(editor.Sizer(hskRight), before.P[0] - TPointF(40, 0));
        editor.Drag(editor.Sizer(hskTop), before.P[3] + TPointF(0, 30));
        EXPECT_NEAR(editor.Shape->GetWidth() * zoom, 1, 1e-3);
        EXPECT_NEAR(editor.Shape->GetHeight() * zoom, 1, 1e-3);
        ExpectNearPoint(editor.Corners().P[2], before.P[2], 1e-3f, "kept corner");
    }
}

// With the default ResetCenterOnNewSize the owner's drawing between moves takes the shape's size as
// new; that must not retake the centre in the middle of a drag.
TEST(HandleDragTest, ResizingInStepsEndsWhereOneStepEnds) {
    const TPlacement plain{"plain", 0, false, 1};
    for (const TSizer& sizer : Sizers) {
        SCOPED_TRACE(sizer.Kind);
        TCorners ends[2];
        for (int steps : {1, 10}) {
            TEditor editor(plain);
            ASSERT_TRUE(editor.Transformer->GetResetCenterOnNewSize());
            const auto handle = editor.Sizer(sizer.Kind);
            const TPointF from = handle->GetXY();
            const TPointF to(from.X + 30 * sizer.GrowX, from.Y + 20 * sizer.GrowY);
            editor.DragInSteps(handle, from, to, steps);
            ExpectNearPoint(handle->GetXY(), to, HalfPixel, "handle under the pointer");
            editor.Release();
            ends[steps == 10] = editor.Corners();
        }
        for (int i = 0; i < 4; ++i)
            ExpectNearPoint(ends[1].P[i], ends[0].P[i], HalfPixel, "corner after ten steps");
    }
}

// The corner opposite the dragged one stays on screen during the drag and after the release, whether the
// release makes the outline editable points or the transformer finishes the drag itself.
TEST(HandleDragTest, ATurnedShapeKeepsTheOppositeCornerOnScreen) {
    for (bool editable : {true, false}) {
        for (float degrees : {30.0f, 90.0f}) {
            for (const TSizer& sizer : Sizers) {
                if (sizer.Corner < 0) continue;
                SCOPED_TRACE(std::to_string(int(degrees)) + " degrees, sizer " + std::to_string(sizer.Kind) +
                             (editable ? ", made editable" : ", finished by the transformer"));
                TEditor editor({"turned", degrees, false, 1});
                const TPointF kept = editor.Corners().P[sizer.Opposite];
                const auto handle = editor.Press(editor.Sizer(sizer.Kind)->GetXY());
                ASSERT_EQ(handle, editor.Sizer(sizer.Kind));
                const TPointF from = handle->GetXY();
                const TPointF ex = editor.Axis(1, 0), ey = editor.Axis(0, 1);
                const TPointF to = Plus(Plus(from, ex, 24 * sizer.GrowX), ey, 16 * sizer.GrowY);
                for (int i = 1; i <= 5; ++i) {
                    editor.Drag(handle, Plus(from, ex, 24 * sizer.GrowX * i / 5));
                    ExpectNearPoint(editor.Corners().P[sizer.Opposite], kept, HalfPixel, "during the drag");
                }
                editor.DragInSteps(handle, handle->GetXY(), to, 5);
                ExpectNearPoint(editor.Corners().P[sizer.Corner], to, HalfPixel, "dragged corner");
                editor.Transformer->FinishMovement(editable, false);
                editor.Draw();
                ExpectNearPoint(editor.Corners().P[sizer.Opposite], kept, HalfPixel, "after the release");
                ExpectNearPoint(editor.Corners().P[sizer.Corner], to, HalfPixel, "dragged corner, released");
            }
        }
    }
}

// Mirrored, the handle drawn on the left is the shape's right edge: dragged, it moves the edge under the
// pointer.
TEST(HandleDragTest, AFlippedShapeMovesTheEdgeUnderThePointer) {
    for (float degrees : {0.0f, 30.0f}) {
        for (const TSizer& sizer : Sizers) {
            SCOPED_TRACE(std::to_string(int(degrees)) + " degrees, sizer " + std::to_string(sizer.Kind));
            TEditor editor({"flipped", degrees, true, 1});
            const auto handle = editor.Sizer(sizer.Kind);
            const TPointF from = handle->GetXY();
            // Outwards from the centre on screen, 20 pixels.
            TPointF centre;
            editor.Transformer->GetDeviceCenter(centre.X, centre.Y);
            const TPointF ex = editor.Axis(1, 0), ey = editor.Axis(0, 1);
            const TPointF to = Plus(Plus(from, ex, 20 * sizer.GrowX), ey, 20 * sizer.GrowY);
            EXPECT_GT(Distance(to, centre), Distance(from, centre));
            editor.DragInSteps(handle, from, to, 4);
            ExpectNearPoint(handle->GetXY(), to, HalfPixel, "handle under the pointer");
            EXPECT_NEAR(editor.Shape->GetWidth(), 100 + (sizer.GrowX == 0 ? 0 : 20), 1e-2);
            EXPECT_NEAR(editor.Shape->GetHeight(), 50 + (sizer.GrowY == 0 ? 0 : 20), 1e-2);
        }
    }
}

// Once the outline is editable points, a point sits on each corner sizing handle: the point's own mark
// picks the point, the sizing handle's margin around it the sizing handle.
TEST(HandleDragTest, PointsOnTheCornersLeaveTheSizingHandlesReachable) {
    TEditor editor({"plain", 0, false, 1});
    const auto corner = editor.Sizer(hskBottomRight);
    const TPointF at = corner->GetXY();
    editor.Drag(corner, at + TPointF(10, 10));
    editor.Release();
    const TPointF bottomRight = editor.Corners().P[3];
    ASSERT_EQ(editor.Transformer->InsideAdjustHandles()->GetHandleCount(), 4);
    const auto point = editor.InsideNear(bottomRight);
    ASSERT_LE(Distance(point->GetXY(), bottomRight), 1e-3f);
    EXPECT_EQ(editor.Press(bottomRight)->GetHandleKind(), hskInternal);
    EXPECT_EQ(editor.Press(bottomRight + TPointF(3, -3))->GetHandleKind(), hskInternal);
    for (const TPointF off : {TPointF(6, 6), TPointF(-6, 0), TPointF(0, 7), TPointF(7.5f, -7.5f)})
        EXPECT_EQ(editor.Press(bottomRight + off), corner) << off.X << ", " << off.Y;
    // And the corner drags again, by as much as the pointer moves from the press in its margin.
    const auto pressed = editor.Press(bottomRight + TPointF(6, 6));
    editor.DragInSteps(pressed, bottomRight + TPointF(6, 6), bottomRight + TPointF(20, 10), 3);
    EXPECT_NEAR(editor.Shape->GetWidth(), 124, 1e-2);
    EXPECT_NEAR(editor.Shape->GetHeight(), 64, 1e-2);
}

// From one rotation to another, between a half turn back and a half turn on.
float Turned(float to, float from) {
    return std::remainder(to - from, 2 * Pi);
}

// A press anywhere on a handle holds that spot of the handle: the first small move moves the handle by as
// much as the pointer moved, not to the pointer, and the pointer stays on that spot to the end of the drag.
TEST(HandleDragTest, APressOffTheCentreKeepsItsSpotOnTheHandle) {
    const TPlacement placements[] = {
        {"plain", 0, false, 1}, {"turned 30", 30, false, 1}, {"flipped, turned 30 and zoomed", 30, true, 2}};
    // Parts of the reach of a press: a sizing or adjust handle is taken 8 pixels each way from its centre,
    // a point by its mark, 4 each way.
    const TPointF offsets[] = {{0.75f, 0.75f}, {-0.75f, 0.4f}, {0, -0.9f}, {0.9f, -0.25f}};
    for (const TPlacement& placement : placements) {
        for (const THandleCase& h : HandleCases) {
            for (const TPointF part : offsets) {
                SCOPED_TRACE(std::string(placement.Name) + ", " + h.Name + ", pressed (" +
                             std::to_string(part.X) + ", " + std::to_string(part.Y) + ") of the reach off");
                TEditor editor(placement);
                const IvxShapeAdjustmentHandlePtr expected = ShowHandle(editor, h);
                const TPointF centre = expected->GetXY();
                const TPointF off = part * (h.Kind == Point ? 4.0f : 8.0f);
                const TPointF press = centre + off;
                const IvxShapeAdjustmentHandlePtr handle = editor.Press(press);
                ASSERT_EQ(handle, expected);
                const TPointF ex = editor.Axis(1, 0), ey = editor.Axis(0, 1);
                const float width = editor.Shape->GetWidth(), height = editor.Shape->GetHeight();
                const float rotation = editor.Transformer->GetRotation();
                // A pixel along an axis the handle moves in.
                const TPointF step = h.GrowX != 0 ? ex * h.GrowX : ey * h.GrowY;
                if (h.Kind == Rotation) {
                    editor.Drag(handle, press + TPointF(1, 0));
                    EXPECT_LT(std::fabs(Turned(editor.Transformer->GetRotation(), rotation)), 2 * Pi / 180);
                    // A turn of 30 degrees about the centre, in three moves: the handle turns as much.
                    const TPointF pivot = editor.DeviceCenter();
                    const TPointF arm = press - pivot;
                    for (int i = 1; i <= 3; ++i) {
                        const float a = 10 * Pi / 180 * float(i);
                        editor.Drag(handle, pivot + TPointF(arm.X * std::cos(a) - arm.Y * std::sin(a),
                                                            arm.X * std::sin(a) + arm.Y * std::cos(a)));
                    }
                    EXPECT_NEAR(Turned(editor.Transformer->GetRotation(), rotation), 30 * Pi / 180,
                                0.5f * Pi / 180);
                    continue;
                }
                editor.Drag(handle, press + step);
                ExpectNearPoint(handle->GetXY(), centre + step, HalfPixel, "handle after a pixel");
                if (h.Kind == Sizer) {
                    EXPECT_NEAR(editor.Shape->GetWidth() - width, h.GrowX == 0 ? 0 : 1 / placement.Zoom,
                                0.05);
                    EXPECT_NEAR(editor.Shape->GetHeight() - height, h.GrowX != 0 ? 0 : 1 / placement.Zoom,
                                0.05);
                }
                // On outwards along the axes the handle moves in: the spot pressed stays under the pointer.
                const TPointF moved = Plus(Plus(press, ex, 12 * (h.GrowX == 0 ? 0 : h.GrowX)), ey,
                                           9 * (h.GrowY == 0 ? 0 : h.GrowY));
                editor.DragInSteps(handle, press + step, moved, 3);
                ExpectNearPoint(handle->GetXY(), moved - off, HalfPixel, "handle under the pressed spot");
            }
        }
    }
}

// The spot pressed lasts for its drag: after the release a move without a press takes the corner to the
// pointer again.
TEST(HandleDragTest, TheSpotPressedIsForgottenAtTheRelease) {
    TEditor editor({"plain", 0, false, 1});
    const auto corner = editor.Sizer(hskBottomRight);
    const TPointF at = corner->GetXY();
    ASSERT_EQ(editor.Press(at + TPointF(6, 6)), corner);
    editor.Drag(corner, at + TPointF(16, 6));
    ExpectNearPoint(corner->GetXY(), at + TPointF(10, 0), 1e-2f, "corner during the drag");
    editor.Release();
    editor.Drag(corner, at + TPointF(20, 20));
    ExpectNearPoint(corner->GetXY(), at + TPointF(20, 20), 1e-2f, "corner after the release");
}

// Every handle on every placement: ten moves with a drawing between each end where one move ends, and
// the handle ends under the pointer.
TEST(HandleDragTest, TenStepsEndWhereOneStepEnds) {
    const TPlacement placements[] = {
        {"plain", 0, false, 1},  {"turned 30", 30, false, 1}, {"turned 90", 90, false, 1},
        {"flipped", 0, true, 1}, {"zoomed", 0, false, 2},     {"flipped, turned 30 and zoomed", 30, true, 2}};
    for (const TPlacement& placement : placements) {
        for (const THandleCase& h : HandleCases) {
            SCOPED_TRACE(std::string(placement.Name) + ", " + h.Name);
            TCorners draggedEnds[2], releasedEnds[2];
            TPointF handleEnds[2];
            for (int steps : {1, 10}) {
                TEditor editor(placement);
                const TPointF from = ShowHandle(editor, h)->GetXY();
                const TPointF ex = editor.Axis(1, 0), ey = editor.Axis(0, 1);
                TPointF to;
                switch (h.Kind) {
                case Sizer:
                    to = Plus(Plus(from, ex, 14 * h.GrowX - 9 * h.GrowY), ey, 11 * h.GrowY + 6 * h.GrowX);
                    if (h.GrowX == 0) to = Plus(from, ey, 11 * h.GrowY);
                    if (h.GrowY == 0) to = Plus(from, ex, 14 * h.GrowX);
                    break;
                case Rotation:
                    break;
                case Adjust:
                    to = from + TPointF(17, 9);
                    break;
                case Point:
                    to = from + TPointF(12, -7);
                    break;
                }
                const IvxShapeAdjustmentHandlePtr handle = editor.Press(from);
                ASSERT_TRUE(handle);
                ASSERT_EQ(handle->GetHandleKind(), h.HandleKind);
                if (h.Kind == Rotation) {
                    // Along the circle around the centre, 40 degrees clockwise.
                    TPointF centre;
                    editor.Transformer->GetDeviceCenter(centre.X, centre.Y);
                    const float radius = Distance(from, centre);
                    const float start = std::atan2(from.Y - centre.Y, from.X - centre.X);
                    for (int i = 1; i <= steps; ++i) {
                        const float a = start + 40 * Pi / 180 * float(i) / float(steps);
                        to = centre + TPointF(radius * std::cos(a), radius * std::sin(a));
                        editor.Drag(handle, to);
                    }
                } else {
                    editor.DragInSteps(handle, from, to, steps);
                }
                handleEnds[steps == 10] = handle->GetXY();
                ExpectNearPoint(handle->GetXY(), to, HalfPixel, "handle under the pointer");
                draggedEnds[steps == 10] = editor.Corners();
                editor.Release();
                releasedEnds[steps == 10] = editor.Corners();
            }
            ExpectNearPoint(handleEnds[1], handleEnds[0], HalfPixel, "handle after ten steps");
            for (int i = 0; i < 4; ++i) {
                ExpectNearPoint(draggedEnds[1].P[i], draggedEnds[0].P[i], HalfPixel,
                                "corner after ten steps");
                ExpectNearPoint(releasedEnds[1].P[i], releasedEnds[0].P[i], HalfPixel, "released corner");
            }
        }
    }
}

} // namespace
} // namespace vx
