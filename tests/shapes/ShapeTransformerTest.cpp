/*
 * Tests the shape transformer, which places a shape on the device by origin, zoom, rotation about
 * the shape's centre and a horizontal mirror, and which owns the sizing, rotation, border and fill
 * handles a user drags. Each test gets a 100 x 50 DrawingML shape and a fresh transformer; its
 * update events are counted and its move events, each carrying the origin the owner should adopt,
 * are recorded. Tests set rotation and mirror before InitShape, drag handles with MoveHandleXY and
 * end with FinishMovement. Hit tests use the shape's rectangle unless a render left path records.
 */
#include "shapes/VX.Shape.Transformer.h"

#include "shapes/VX.Shape.AdjustmentHandleList.h"
#include "shapes/VX.Shape.DrawingML.Shape.h"
#include "shapes/VX.Shape.FMX.MLPathExt.h"
#include "shapes/VX.Shape.HandleVisibleProps.h"

#include "ShapeTestSupport.h"

#include <array>
#include <cmath>
#include <limits>
#include <numbers>
#include <vector>

#include <gtest/gtest.h>

namespace vx {

namespace {

using tk::TPointF;
using tk::TRectF;
using tk::TSizeF;
// Kept in single precision so that expected angles are built with the same rounding as the float
// rotations the transformer stores and returns.
constexpr float Pi = std::numbers::pi_v<float>;

// Compares each coordinate against an absolute tolerance; rotated or resized cases pass a looser
// one because the sine and cosine of their angles are not exact in float.
void ExpectNear(const TPointF& actual, const TPointF& expected, float tolerance = 1e-4f) {
    EXPECT_NEAR(actual.X, expected.X, tolerance);
    EXPECT_NEAR(actual.Y, expected.Y, tolerance);
}

// Per-test state: Updates counts update events and Moves keeps every reported origin in order, so
// tests can check both how many events fired and what they carried.
class ShapeTransformerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Shape is already built by its member initialiser here; the size is set before Renew so
        // every transformer starts from the same 100 x 50 shape.
        Shape->SetSize({100, 50});
        Renew();
    }
    // A transformer that has never seen a drag.
    void Renew() {
        Transformer = NewShapeTransformer();
        // The handlers capture the fixture, not the transformer, so the counters survive each
        // Renew.
        Transformer->SetOnShapeUpdate([this](const IvxShapePtr&) { ++Updates; });
        Transformer->SetOnShapeMove([this](const IvxShapePtr& shape, const TPointF& origin) {
            // Once an origin is set, the move event must name the shape that was placed last;
            // tests that place a different shape point CurrentShape at it first so this check
            // still holds.
            EXPECT_EQ(shape, Transformer->GetOriginSet() ? CurrentShape : nullptr);
            Moves.push_back(origin);
        });
    }

    void Place(TPointF origin, float zoom, float rotation = 0, bool flipped = false) {
        // Rotation and mirror go in before InitShape so that the placement builds its matrix with
        // them; the counters are cleared afterwards, which drops any events these setters fired.
        Transformer->ApplyRotation(rotation);
        Transformer->SetIsFlipped(flipped);
        Transformer->InitShape(Shape, origin, zoom);
        Updates = 0;
        Moves.clear();
    }
    TPointF ToDevice(TPointF p) {
        // The point is taken by value and transformed in place, so callers keep their input.
        Transformer->TransformPointToDevice(p);
        return p;
    }
    TPointF HandleAt(TvxHandleAction action) {
        TPointF p;
        // Writes the device position of the handle tied to an action, the same position hit tests
        // and drags use.
        Transformer->_GetHandleXY(action, p.X, p.Y);
        return p;
    }
    // Indices 0 to 7 follow the kinds listed in the first test: top-left, top, top-right, left,
    // right, bottom-left, bottom, bottom-right.
    IvxShapeAdjustmentHandlePtr Sizer(int index) {
        return Transformer->BoundsAdjustHandles()->GetHandle(index);
    }

    std::shared_ptr<TvxDrawingMLShape> Shape = TvxDrawingMLShape::CreateEmptyValidML();
    // Declared after Shape, so Shape is created first and this starts as that same shape.
    IvxShapePtr CurrentShape = Shape;
    std::shared_ptr<TvxShapeTransformer> Transformer;
    int Updates = 0;
    std::vector<TPointF> Moves;
};

TEST_F(ShapeTransformerTest, StartsWithTheSharedLookAndTheStandardDecorations) {
    // The defaults a fresh transformer must carry before any placement: the shared handle look,
    // the three kinds of support handles, centre reset on a new size and the standard handle sizes
    // and cursors.
    EXPECT_EQ(Transformer->GetHandleVisibleProperties(), DefaultHandleVisibleProperties());
    EXPECT_EQ(Transformer->GetSupportHandles(),
              (TvxShapeTransformerHandles{stfBorder, stfRotation, stfInsideAdjust}));
    EXPECT_TRUE(Transformer->GetResetCenterOnNewSize());
    // Listed in handle index order; later tests pick sizing handles by these indices.
    const TvxShapeHandleKind kinds[] = {hskTopLeft, hskTop,        hskTopRight, hskLeft,
                                        hskRight,   hskBottomLeft, hskBottom,   hskBottomRight};
    ASSERT_EQ(Transformer->BoundsAdjustHandles()->GetHandleCount(), 8);
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(Sizer(i)->GetHandleKind(), kinds[i]) << i;
        EXPECT_EQ(Sizer(i)->GetSize(), 8) << i;
    }
    EXPECT_EQ(Transformer->RotationAdjustHandle()->GetSize(), 16);
    EXPECT_EQ(Transformer->BorderHandle()->GetHandleMovement(), srhmMoveShape);
    EXPECT_EQ(Transformer->ShapeFillHandle()->GetCursor(), -22);
}

TEST_F(ShapeTransformerTest, MapsShapePointsToDeviceAndBack) {
    struct Case {
        const char* name;
        TPointF origin;
        float zoom, rotation;
        bool flipped;
        TPointF shapePoint, device;
    };
    // Worked cases: at origin (10, 20) and zoom 2, shape point (5, 5) lands at (20, 30). A quarter
    // turn about the centre (50, 25) takes (0, 0), offset (-50, -25), to (25, -50), which becomes
    // (75, -25) once the centre is added back. Mirroring sends x to width - x before zoom and
    // origin, so (0, 0) lands at 10 + 2 x 100 = 210.
    const Case cases[] = {
        {"origin and zoom", {10, 20}, 2, 0, false, {5, 5}, {20, 30}},
        {"quarter turn about the centre", {0, 0}, 1, Pi / 2, false, {0, 0}, {75, -25}},
        {"quarter turn, far corner", {0, 0}, 1, Pi / 2, false, {100, 50}, {25, 75}},
        {"flipped", {0, 0}, 1, 0, true, {0, 0}, {100, 0}},
        {"flipped, zoomed and moved", {10, 20}, 2, 0, true, {0, 0}, {210, 20}},
        {"flipped right edge", {10, 20}, 2, 0, true, {100, 50}, {10, 120}},
        {"half turn", {0, 0}, 1, Pi, false, {0, 0}, {100, 50}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Place(c.origin, c.zoom, c.rotation, c.flipped);
        // Each case is checked both ways and through the user space, so forward and inverse
        // matrices must agree.
        ExpectNear(ToDevice(c.shapePoint), c.device);
        TPointF back = c.device;
        Transformer->TransformPointToShape(back);
        ExpectNear(back, c.shapePoint);
        // Until the renderer gives its own, the user space is the shape's.
        TPointF user = c.device;
        Transformer->TransformPointToShapeUser(user.X, user.Y);
        ExpectNear(user, c.shapePoint);
    }
}

TEST_F(ShapeTransformerTest, DistancesSizesAndBoundsIgnoreTheOrigin) {
    // Distances rotate and scale but ignore the origin, so (3, 0) at zoom 2 and a quarter turn
    // becomes (0, 6); sizes only scale.
    Place({10, 20}, 2, Pi / 2);
    float x = 3, y = 0;
    Transformer->TransformDistanceToDevice(x, y);
    ExpectNear({x, y}, {0, 6});
    Transformer->TransformDistanceToShape(x, y);
    ExpectNear({x, y}, {3, 0});
    x = 1, y = 1;
    Transformer->TransformSizeToDevice(x, y);
    ExpectNear({x, y}, {2, 2});
    Transformer->TransformSizeToShape(x, y);
    ExpectNear({x, y}, {1, 1});
    // Bounds become the axis-aligned box of the turned rectangle: 200 x 100 device units centred
    // at (110, 70) turn into 100 x 200, spanning x 60..160 and y -30..170.
    TRectF bounds(0, 0, 100, 50);
    Transformer->TransfromBoundsToDevice(bounds);
    ExpectNear(bounds.TopLeft(), {10 + 50, 20 - 50});
    ExpectNear(bounds.BottomRight(), {10 + 150, 20 + 150});
    EXPECT_EQ(Transformer->Transform_GetOrigin(), TPointF(10, 20));
}

TEST_F(ShapeTransformerTest, RefusesZoomsAndPlacementsThatCannotBeInverted) {
    Place({10, 20}, 2);
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        TPointF origin;
        float zoom;
    };
    // Zero, negative zero, NaN and infinite zooms, an infinite origin and a subnormal zoom below
    // float's smallest normal value must all be refused.
    const Case refused[] = {{{0, 0}, 0},   {{0, 0}, -0.0f}, {{0, 0}, std::nanf("")},
                            {{0, 0}, inf}, {{inf, 0}, 1},   {{0, 0}, 1e-39f}};
    for (const auto& c : refused) {
        // A refused placement must leave the previous origin, zoom and matrix in place, which the
        // next three lines check after every case.
        EXPECT_THROW(Transformer->InitShape(Shape, c.origin, c.zoom), EvxDrawingMLException) << c.zoom;
        // The last good placement stays.
        EXPECT_EQ(Transformer->GetOrigin(), TPointF(10, 20));
        EXPECT_EQ(Transformer->GetZoom(), 2);
        ExpectNear(ToDevice({5, 5}), {20, 30});
    }
    // A negative zoom is accepted: the check is not a sign test.
    EXPECT_NO_THROW(Transformer->InitShape(Shape, {0, 0}, -1));
}

TEST_F(ShapeTransformerTest, BeforeInitShapeNothingIsFoundAndPlacementQueriesFail) {
    // Before any placement the hit test finds nothing instead of throwing, while placement queries
    // throw.
    EXPECT_EQ(Transformer->GetHandleAtXY(0, 0), nullptr);
    EXPECT_FALSE(Transformer->GetOriginSet());
    const std::string message = "Transformer must be initialized (usually by renderer)";
    EXPECT_EQ(test::MessageOf([&] { Transformer->GetOrigin(); }), message);
    float a, b, c, d;
    EXPECT_EQ(test::MessageOf([&] { Transformer->GetProperties(a, b, c, d); }), message);
    // GetDeviceCenter reports the failure with its own, shorter message.
    EXPECT_EQ(test::MessageOf([&] { Transformer->GetDeviceCenter(a, b); }), "Transformer not initialized");
    EXPECT_EQ(test::MessageOf([&] { Transformer->FinishMovement(true, false); }), message);
    EXPECT_EQ(test::MessageOf([&] { Transformer->RotationAdjustHandle()->GetXY(); }), message);
}

TEST_F(ShapeTransformerTest, OuterHandlesSitOnTheFrameAndTheRotationHandleAboveIt) {
    // At origin (10, 20) and zoom 2 the frame spans x 10..210 and y 20..120 with its centre at
    // (110, 70); the border and fill handles report that centre, and the rotation handle sits 20
    // device units above the top edge's midpoint.
    Place({10, 20}, 2);
    struct Case {
        TvxHandleAction action;
        TPointF device;
    };
    const Case cases[] = {
        {haRotation, {110, 0}}, {haBorderMove, {110, 70}},   {haShapeFillMove, {110, 70}},
        {haTopLeft, {10, 20}},  {haTop, {110, 20}},          {haTopRight, {210, 20}},
        {haLeft, {10, 70}},     {haRight, {210, 70}},        {haBottomLeft, {10, 120}},
        {haBottom, {110, 120}}, {haBottomRight, {210, 120}},
    };
    for (const auto& c : cases)
        ExpectNear(HandleAt(c.action), c.device);
    ExpectNear(Sizer(4)->GetXY(), {210, 70});
    EXPECT_EQ(Sizer(4)->GetLineToX(), 210);
    // Action 11 lies outside the known actions; the lookup and the outer handle's own move each
    // throw their own message.
    EXPECT_EQ(test::MessageOf([&] { HandleAt(TvxHandleAction(11)); }), "Unknown handle action");
    auto stray = std::make_shared<TvxOuterHandle>(Transformer, TvxHandleAction(11), 8);
    EXPECT_EQ(test::MessageOf([&] { stray->TransformerMoveXY(0, 0); }), "unknown action type");
    TPointF tl, tr, bl, br;
    Transformer->GetDeviceCorners(tl, tr, bl, br);
    ExpectNear(tr, {210, 20});
    ExpectNear(bl, {10, 120});
}

// Each drag at zoom 2 moves the pointer 10 device units away from the shape; the opposite side stays.
TEST_F(ShapeTransformerTest, SizingDragsMoveOneSideAndKeepTheOther) {
    // A 10 device shift at zoom 2 is 5 shape units, so width 100 becomes 105. Handles on the
    // origin's sides keep the origin and shift the drawing by a live translate of -5 until the
    // drag finishes.
    struct Case {
        int sizer;
        TPointF pointerShift;
        TvxHandleAction fixed;
        TSizeF size;
        TPointF live;
    };
    const Case cases[] = {
        {4, {10, 0}, haLeft, {105, 50}, {0, 0}},          {3, {-10, 0}, haRight, {105, 50}, {-5, 0}},
        {6, {0, 10}, haTop, {100, 55}, {0, 0}},           {1, {0, -10}, haBottom, {100, 55}, {0, -5}},
        {7, {10, 10}, haTopLeft, {105, 55}, {0, 0}},      {0, {-10, -10}, haBottomRight, {105, 55}, {-5, -5}},
        {2, {10, -10}, haBottomLeft, {105, 55}, {0, -5}}, {5, {-10, 10}, haTopRight, {105, 55}, {-5, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sizer);
        // Drags change the shared shape, so each case restores the size and starts with a new
        // transformer.
        Shape->SetSize({100, 50});
        Renew();
        Place({10, 20}, 2);
        const TPointF fixedBefore = HandleAt(c.fixed);
        const auto handle = Sizer(c.sizer);
        const TPointF target = handle->GetXY() + c.pointerShift;
        Transformer->MoveHandleXY(handle, target.X, target.Y);
        EXPECT_NEAR(Shape->GetWidth(), c.size.cx, 1e-3);
        EXPECT_NEAR(Shape->GetHeight(), c.size.cy, 1e-3);
        ExpectNear(Transformer->GetLiveAdjustmentTranslate(), c.live, 1e-3f);
        // The side opposite the dragged handle must stay put on the device; updates fire during
        // the drag but move events do not.
        ExpectNear(HandleAt(c.fixed), fixedBefore, 2e-3f);
        EXPECT_GE(Updates, 1);
        EXPECT_TRUE(Moves.empty());
    }
}

TEST_F(ShapeTransformerTest, RotationHandleTurnsTheShapeTowardsThePointer) {
    struct Case {
        const char* where;
        TPointF offset;
        float rotation;
    };
    // Straight above: 3 pi / 2 + pi / 2 rounds up in single precision, so 2 pi comes off a hair too much.
    const Case cases[] = {
        {"right", {40, 0}, Pi / 2},         {"below", {0, 40}, Pi}, {"left", {-40, 0}, 3 * Pi / 2},
        {"above right", {40, -40}, Pi / 4}, {"above", {0, -40}, 0},
    };
    const auto handle = Transformer->RotationAdjustHandle();
    // Measured clockwise from straight up on a y-down screen: a pointer to the right of the centre
    // gives pi / 2 whatever the starting rotation of 1 was.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.where);
        Place({10, 20}, 2, 1.0f);
        float cx, cy;
        Transformer->GetDeviceCenter(cx, cy);
        ExpectNear({cx, cy}, {110, 70});
        Transformer->MoveHandleXY(handle, cx + c.offset.X, cy + c.offset.Y);
        EXPECT_NEAR(Transformer->GetRotation(), c.rotation, 1e-6);
        // Place clears the counter each round, so each drag fires exactly one update.
        EXPECT_EQ(Updates, 1);
    }
    // The loop's last case leaves the leftover described above; this pins its exact float, which
    // the loop only checked to within 1e-6.
    EXPECT_FLOAT_EQ(Transformer->GetRotation(), 1.7484555e-7f);
    EXPECT_EQ(handle->GetCursor(), -3);
    EXPECT_EQ(handle->GetHandleStyle(), srhsA);
}

TEST_F(ShapeTransformerTest, FindsTheHandleUnderAPointInItsOrder) {
    // At origin (0, 0) and zoom 1, device and shape units coincide, so positions can be read as
    // shape points.
    Place({0, 0}, 1);
    auto inside = std::make_shared<test::InertHandle>(4.0f, TPointF(101, 26));
    Transformer->InsideAdjustHandles()->AddHandle(inside);
    const IvxShapeAdjustmentHandlePtr right = Sizer(4), border = Transformer->BorderHandle(),
                                      fill = Transformer->ShapeFillHandle(),
                                      rotation = Transformer->RotationAdjustHandle();
    struct Case {
        TPointF point;
        IvxShapeAdjustmentHandlePtr expected;
    };
    // Search order: inside handles, sizing handles, the border strips around the frame, the fill,
    // then the rotation handle.
    const Case cases[] = {
        {{102, 27}, inside},                        // an inside handle wins over the sizing handle under it
        {{107, 20}, right},                         // within the sizing handle's size
        {{103, 10}, border},                        // 3 units outside the right edge: the frame, t = 8
        {{107.9f, 10}, border},                     // right strips end before width + t
        {{108, 10}, nullptr},   {{-8, 10}, border}, // left strips start at -t
        {{30, 40}, fill},       {{50, -20}, rotation}, {{150, 25}, nullptr},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Transformer->GetHandleAtXY(c.point.X, c.point.Y), c.expected)
            << c.point.X << "," << c.point.Y;
    }
    // Only the kinds in the support set are found: without stfBorder and stfInsideAdjust the fill
    // and sizing handles vanish, and an empty set hides the inside handles too.
    Transformer->SetSupportHandles({stfRotation});
    EXPECT_EQ(Transformer->GetHandleAtXY(50, -20), rotation);
    EXPECT_EQ(Transformer->GetHandleAtXY(30, 40), nullptr);
    EXPECT_EQ(Transformer->GetHandleAtXY(107, 20), nullptr);
    Transformer->SetSupportHandles({});
    EXPECT_EQ(Transformer->GetHandleAtXY(102, 27), nullptr);
}

TEST_F(ShapeTransformerTest, TheBorderStripsNarrowAsTheZoomGrowsButNotBelowOneUnit) {
    Place({0, 0}, 4);
    // t = 16 / 4 / 2 = 2 shape units = 8 device units.
    EXPECT_EQ(Transformer->GetHandleAtXY(407, 40), Transformer->BorderHandle());
    EXPECT_EQ(Transformer->GetHandleAtXY(409, 40), nullptr);
    Place({0, 0}, 16);
    // t would be 0.5: one shape unit, 16 device units.
    EXPECT_EQ(Transformer->GetHandleAtXY(1615, 400), Transformer->BorderHandle());
}

TEST_F(ShapeTransformerTest, MoveHandlesMoveTheOriginByThePointerAndLockOneCoordinate) {
    Place({10, 20}, 1);
    // The hit test also records the press point that later moves are measured from.
    const auto fill = Transformer->GetHandleAtXY(30, 40);
    ASSERT_EQ(fill, Transformer->ShapeFillHandle());
    // Each move is measured from the press point and the origin at placement, not from the last
    // move: the pointer shift (40, 20) moves origin (10, 20) to (50, 40), and the single-axis
    // moves keep the placed value of the other coordinate.
    Transformer->MoveHandleXY(fill, 70, 60);
    fill->TransformerMoveX(70);
    fill->TransformerMoveY(60);
    const auto border = Transformer->GetHandleAtXY(112, 30);
    ASSERT_EQ(border, Transformer->BorderHandle());
    Transformer->MoveHandleXY(border, 122, 35);
    ASSERT_EQ(Moves.size(), 4u);
    EXPECT_EQ(Moves[0], TPointF(50, 40));
    EXPECT_EQ(Moves[1], TPointF(50, 20)); // Y kept
    EXPECT_EQ(Moves[2], TPointF(10, 40)); // X kept
    EXPECT_EQ(Moves[3], TPointF(20, 25));
    // Moving reports only a new origin; the shape itself is unchanged, so no update fires.
    EXPECT_EQ(Updates, 0);
}

TEST_F(ShapeTransformerTest, HandlesMadeBeforeTheShapeMovedStillLandUnderThePointer) {
    Place({10, 20}, 1);
    auto inside = std::make_shared<test::InertHandle>();
    inside->FOriginalShapeOrigin = {0, 0};
    // The handle receives the pointer less the shift between the current origin and the origin it
    // recorded: (50, 60) - (10, 20) gives (40, 40); with no shift, x 50 passes through unchanged.
    Transformer->MoveHandleXY(inside, 50, 60);
    EXPECT_EQ(inside->MovedTo, TPointF(40, 40));
    inside->FOriginalShapeOrigin = {10, 20};
    Transformer->MoveHandleX(inside, 50);
    EXPECT_EQ(inside->MovedTo, TPointF(50, 0));
}

// Mirrored, the shape's top-right corner is drawn at the top left: north-west to south-east.
TEST_F(ShapeTransformerTest, SizingCursorsFollowTheHandleDirectionOnScreen) {
    constexpr TCursor WE = -9, NESW = -6, NS = -7, NWSE = -8;
    struct Case {
        int sizer;
        float rotationDegrees;
        TCursor cursor;
        bool flipped = false;
    };
    // Each cursor covers a 45 degree sector on screen: the right handle at -22 degrees is still
    // west-east but at -23 it turns north-east to south-west, and whole turns such as 720 or -3600
    // degrees wrap away.
    const Case cases[] = {
        {4, 0, WE},          {3, 0, WE},         {1, 0, NS},         {6, 0, NS},         {2, 0, NESW},
        {5, 0, NESW},        {0, 0, NWSE},       {7, 0, NWSE},       {4, 90, NS},        {1, 90, WE},
        {2, 90, NWSE},       {4, -22, WE},       {4, -23, NESW},     {7, -30, WE},       {4, 720 + 45, NWSE},
        {1, -3600, NS},      {2, 0, NWSE, true}, {0, 0, NESW, true}, {5, 0, NWSE, true}, {7, 0, NESW, true},
        {4, 0, WE, true},    {1, 0, NS, true},   {2, 45, NS, true},  {0, 45, WE, true},  {4, 45, NWSE, true},
        {1, 45, NESW, true}, {2, -45, WE, true}, {4, 90, NS, true},
    };
    for (const auto& c : cases) {
        // One transformer serves all cases: the cursor reads only the stored rotation and mirror,
        // so no placement is needed.
        Transformer->SetIsFlipped(c.flipped);
        Transformer->SetRotation(c.rotationDegrees * Pi / 180);
        EXPECT_EQ(Sizer(c.sizer)->GetCursor(), c.cursor)
            << c.sizer << " at " << c.rotationDegrees << (c.flipped ? ", flipped" : "");
    }
}

TEST_F(ShapeTransformerTest, FinishingAResizeFromTheOriginSideMovesTheOrigin) {
    Place({10, 20}, 2);
    // The left handle sits at device (10, 70); moving it to x 0 at zoom 2 widens the shape by 5
    // units to 105.
    Transformer->MoveHandleXY(Sizer(3), 0, 70);
    Updates = 0;
    // Finishing moves the origin 10 device units left to (0, 20), clears the live translate and
    // recentres at half of 105, as the centre reset is on by default.
    Transformer->FinishMovement(false, false);
    ASSERT_EQ(Moves.size(), 1u);
    ExpectNear(Moves[0], {0, 20});
    EXPECT_EQ(Updates, 1);
    EXPECT_EQ(Transformer->GetLiveAdjustmentTranslate(), TPointF(0, 0));
    EXPECT_FLOAT_EQ(Transformer->GetCenterX(), 52.5f);
}

TEST_F(ShapeTransformerTest, FinishingWithoutAChangeOnlyRedraws) {
    Place({10, 20}, 2, 0.5f);
    // Without a change, finishing fires one update and no move; with the second argument true a
    // move with the unchanged origin is still reported.
    Transformer->FinishMovement(false, false);
    EXPECT_TRUE(Moves.empty());
    EXPECT_EQ(Updates, 1);
    Transformer->FinishMovement(false, true);
    ASSERT_EQ(Moves.size(), 1u);
    ExpectNear(Moves[0], {10, 20});
}

// The owner moves the shape to the reported origin and renders again: the shape is drawn where it was.
TEST_F(ShapeTransformerTest, FinishingKeepsTheRotatedShapeWhereItWasDrawn) {
    struct Case {
        int sizer;
        TPointF pointerShift;
    };
    const Case cases[] = {{4, {12, 5}}, {3, {-12, 3}}, {1, {4, -9}}, {0, {-10, -10}}, {7, {6, 14}}};
    // The rotation pivots on the centre, which shifts with a resize, so the reported origin has to
    // absorb that shift; placing the shape again at that origin must reproduce all four corners.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sizer);
        Shape->SetSize({100, 50});
        Renew();
        Place({40, 30}, 1.5f, Pi / 3);
        const auto handle = Sizer(c.sizer);
        const TPointF target = handle->GetXY() + c.pointerShift;
        Transformer->MoveHandleXY(handle, target.X, target.Y);
        TPointF before[4];
        Transformer->GetDeviceCorners(before[0], before[1], before[2], before[3]);
        Transformer->FinishMovement(false, false);
        ASSERT_EQ(Moves.size(), 1u);
        Transformer->InitShape(Shape, Moves[0], 1.5f);
        TPointF after[4];
        Transformer->GetDeviceCorners(after[0], after[1], after[2], after[3]);
        for (int i = 0; i < 4; ++i)
            ExpectNear(after[i], before[i], 2e-3f);
    }
}

class CustomFinishShape : public test::UnitShape, public IvxShapeCustomFinishMovement {
  public:
    // Records the transformer it was given and answers with Answer.
    bool DoCustomFinishMovement(const IvxShapeTransformerPtr& transformer) override {
        Seen = transformer;
        return Answer;
    }
    bool Answer = true;
    IvxShapeTransformerPtr Seen;
};

TEST_F(ShapeTransformerTest, AShapeThatFinishesItselfIsAskedFirst) {
    auto custom = std::make_shared<CustomFinishShape>();
    CurrentShape = custom;
    Transformer->InitShape(custom, {10, 20}, 1);
    // With the first argument false the shape is not asked.
    Transformer->FinishMovement(false, true);
    EXPECT_EQ(custom->Seen, nullptr);
    Moves.clear();
    Updates = 0;
    // A shape answering true has finished the movement itself: no move or update fires. Answering
    // false falls back to the normal finish.
    Transformer->FinishMovement(true, true);
    EXPECT_EQ(custom->Seen, Transformer);
    EXPECT_TRUE(Moves.empty());
    EXPECT_EQ(Updates, 0);
    custom->Answer = false;
    Transformer->FinishMovement(true, true);
    EXPECT_EQ(Moves.size(), 1u);
    // Drops the transformer the shape held so the shape does not keep it alive past the test.
    custom->Seen = nullptr;
}

TEST_F(ShapeTransformerTest, RebasingTakesTheNewShapeAndMovesTheOriginByTheOffset) {
    Place({10, 20}, 2);
    auto flattened = TvxDrawingMLShape::CreateEmptyValidML();
    flattened->SetSize({120, 50});
    CurrentShape = flattened;
    // 9525 EMU make one shape unit, as 914400 gives 96 in the XML tests; this offset of 10 units
    // is 20 device units at zoom 2, moving origin x from 10 to 30.
    RebaseTransformerShape(Transformer, flattened, 10 * 9525, 0);
    ASSERT_EQ(Moves.size(), 1u);
    ExpectNear(Moves[0], {30, 20});
    EXPECT_EQ(Transformer->GetOrigin(), Moves[0]);
    float rotation, zoom, width, height;
    Transformer->GetProperties(rotation, zoom, width, height);
    EXPECT_EQ(width, 120);
    EXPECT_FLOAT_EQ(Transformer->GetCenterX(), 60);
    // No offset and the same centre: the origin stays.
    Moves.clear();
    Place({10, 20}, 2);
    CurrentShape = Shape;
    // Rebasing always reports the origin, even when it does not change.
    RebaseTransformerShape(Transformer, Shape, 0, 0);
    ASSERT_EQ(Moves.size(), 1u);
    EXPECT_EQ(Moves[0], TPointF(10, 20));
}

TEST_F(ShapeTransformerTest, RebasingNeedsDrawingMLGeometryAndAPlacedTransformer) {
    // Each failure throws before anything moves; an unplaced transformer and a transformer of
    // another type fail with the same message.
    EXPECT_EQ(test::MessageOf([&] { RebaseTransformerShape(Transformer, Shape, 0, 0); }),
              "transformer is not in a valid state");
    Place({0, 0}, 1);
    EXPECT_EQ(test::MessageOf(
                  [&] { RebaseTransformerShape(Transformer, std::make_shared<test::UnitShape>(), 0, 0); }),
              "shape is not drawingml");
    EXPECT_EQ(test::MessageOf(
                  [&] { RebaseTransformerShape(std::make_shared<test::InertTransformer>(), Shape, 0, 0); }),
              "transformer is not in a valid state");
    EXPECT_TRUE(Moves.empty());
}

TEST_F(ShapeTransformerTest, WithoutPathRecordsHitTestsUseTheShapeRectangle) {
    Place({10, 20}, 2, Pi / 2);
    // Turned a quarter about its centre (110, 70): the shape covers x 60..160, y -30..170.
    EXPECT_TRUE(Transformer->IsPointInFill(70, 160));
    EXPECT_FALSE(Transformer->IsPointInFill(20, 70));
    EXPECT_TRUE(Transformer->IsPointInStroke(150, 0, 0));
    EXPECT_TRUE(Transformer->RectIntersectsFill({150, 160, 200, 200}));
    // A rectangle given with its corners swapped is still treated as the area between them.
    EXPECT_TRUE(Transformer->RectIntersectsStroke({200, 200, 150, 160}, 0)); // turned inside out
    EXPECT_FALSE(Transformer->RectIntersectsFill({170, 0, 200, 10}));
    // Touching is not overlapping.
    Place({0, 0}, 1);
    // The shape ends at x 100, so a rectangle starting there only touches it; starting at 99
    // overlaps.
    EXPECT_FALSE(Transformer->RectIntersectsFill({100, 0, 110, 10}));
    EXPECT_TRUE(Transformer->RectIntersectsFill({99, 0, 110, 10}));
}

// A 40 x 40 square at device (100, 100), recorded as the renderer records a drawn path and its command.
void RecordSquare(const IvxShapeTransformerPathExtPtr& records, const IvxShapePtr& shape) {
    // The records must be the recording kind, or nothing can be added to them.
    auto recorder = std::dynamic_pointer_cast<IvxShapeFMXMLPathExt>(records);
    ASSERT_TRUE(recorder);
    auto drawingML = std::dynamic_pointer_cast<IvxShapeDrawingMLSupport>(shape)->GetDrawingML();
    tk::TPathData square;
    square.AddRectangle(TRectF(100, 100, 140, 140));
    // Identity matrices keep the square in device coordinates; adding both the path step and the
    // rendered path mirrors what one render leaves behind.
    recorder->AddPathStep(drawingML, drawingML->GetShapeNode(), square, tk::TMatrix());
    recorder->AddRenderedPath(drawingML, drawingML->GetShapeNode(), square, true, true, tk::TMatrix());
}

TEST_F(ShapeTransformerTest, WithPathRecordsHitTestsAskTheRecords) {
    Place({0, 0}, 2);
    // Asking with false never creates records; asking with true makes them, and false then returns
    // the same collection.
    EXPECT_EQ(Transformer->GetPathExt(false), nullptr);
    const auto records = Transformer->GetPathExt(true);
    ASSERT_TRUE(records);
    EXPECT_EQ(Transformer->GetPathExt(false), records);
    RecordSquare(records, Shape);
    Shape->GetPaintStyle()->SetStrokeSize(1.5f);
    // Inside the shape's rectangle but outside what was drawn, and the other way round.
    EXPECT_FALSE(Transformer->IsPointInFill(20, 20));
    EXPECT_TRUE(Transformer->IsPointInFill(120, 120));
    // Half of 1.5 x zoom 2 + 1 reaches 2 device units beyond the edge.
    EXPECT_TRUE(Transformer->IsPointInStroke(141.9f, 120, 1));
    EXPECT_FALSE(Transformer->IsPointInStroke(142.5f, 120, 1));
    // A tolerance of 2 reaches (3 + 2) / 2 = 2.5 units, just enough for 142.5.
    EXPECT_TRUE(Transformer->IsPointInStroke(142.5f, 120, 2));
    EXPECT_TRUE(Transformer->RectIntersectsFill({130, 130, 150, 150}));
    EXPECT_FALSE(Transformer->RectIntersectsFill({0, 0, 50, 50}));
    // This rectangle crosses the square's right edge between y 100 and 110.
    EXPECT_TRUE(Transformer->RectIntersectsStroke({139, 0, 150, 110}, 0));
    // A press the records place in the fill picks the fill handle; one outside them finds nothing.
    EXPECT_EQ(Transformer->GetHandleAtXY(120, 120), Transformer->ShapeFillHandle());
    EXPECT_EQ(Transformer->GetHandleAtXY(60, 60), nullptr);
    // A fresh collection drops what the last run recorded.
    EXPECT_NE(Transformer->GetPathExt(true), records);
    EXPECT_FALSE(Transformer->IsPointInFill(120, 120));
}

TEST_F(ShapeTransformerTest, AShapeWithoutAPathRecordMakerDropsTheRecords) {
    Place({0, 0}, 2);
    RecordSquare(Transformer->GetPathExt(true), Shape);
    auto plain = std::make_shared<test::UnitShape>();
    CurrentShape = plain;
    // A 1 x 1 shape at zoom 100 covers device 0..100.
    Transformer->InitShape(plain, {0, 0}, 100);
    // Records are dropped and cannot be recreated for a shape that lacks the record maker.
    EXPECT_EQ(Transformer->GetPathExt(true), nullptr);
    // Back to the rectangle of the 1 x 1 shape, 100 device units at this zoom.
    EXPECT_TRUE(Transformer->IsPointInFill(50, 50));
    EXPECT_FALSE(Transformer->IsPointInFill(120, 120));
}

TEST_F(ShapeTransformerTest, AnotherShapeDropsTheRecordsOfTheLast) {
    Place({0, 0}, 2);
    const auto records = Transformer->GetPathExt(true);
    RecordSquare(records, Shape);
    ASSERT_TRUE(Transformer->IsPointInFill(120, 120));
    // The same shape placed again keeps what its last run recorded.
    Transformer->InitShape(Shape, {0, 0}, 2);
    EXPECT_EQ(Transformer->GetPathExt(false), records);
    auto other = TvxDrawingMLShape::CreateEmptyValidML();
    CurrentShape = other;
    Transformer->InitShape(other, {0, 0}, 2);
    EXPECT_EQ(Transformer->GetPathExt(false), nullptr);
}

TEST_F(ShapeTransformerTest, InsideHandlesAndThePenEditHandle) {
    auto list = Transformer->InsideAdjustHandles();
    ASSERT_TRUE(list);
    EXPECT_EQ(Transformer->InsideAdjustHandles(), list);
    auto penEnd = std::make_shared<test::InertHandle>();
    list->AddHandle(penEnd);
    Transformer->SetInsideAdjustHandleLastPenPathPoint(penEnd);
    // Asking with true also makes the pen handle the selected one.
    EXPECT_EQ(Transformer->GetPenEditAdjustHandle(false), penEnd);
    EXPECT_EQ(Transformer->GetSelectedHandle(), nullptr);
    EXPECT_EQ(Transformer->GetPenEditAdjustHandle(true), penEnd);
    EXPECT_EQ(Transformer->GetSelectedHandle(), penEnd);
    // Clearing empties the list and forgets the pen point along with it.
    Transformer->ClearInsideAdjustHandles();
    EXPECT_EQ(list->GetHandleCount(), 0);
    EXPECT_EQ(Transformer->InsideAdjustHandleLastPenPathPoint(), nullptr);
    auto replaced = NewAdjustmentHandleList();
    Transformer->SetInsideAdjustHandles(replaced);
    EXPECT_EQ(Transformer->InsideAdjustHandles(), replaced);
}

TEST_F(ShapeTransformerTest, EventsFollowChangedValuesOnly) {
    Place({0, 0}, 1);
    // Setting the current values fires nothing; each real change fires one update.
    Transformer->SetRotation(0);
    Transformer->SetIsFlipped(false);
    EXPECT_EQ(Updates, 0);
    Transformer->SetRotation(1);
    Transformer->SetIsFlipped(true);
    EXPECT_EQ(Updates, 2);
    // SetRotation leaves the matrix to the next placement, ApplyRotation rebuilds it at once.
    ExpectNear(ToDevice({0, 0}), {0, 0});
    // Mirrored and turned half a turn about (50, 25): (0, 0) goes to (100, 0), then to (0, 50).
    // ApplyRotation rebuilds the matrix without firing an update.
    Transformer->ApplyRotation(Pi);
    ExpectNear(ToDevice({0, 0}), {0, 50});
    EXPECT_EQ(Updates, 2);
    Transformer->AdjustDeviceWidth(100, false);
    EXPECT_EQ(Updates, 2);
}

// The owner drops its transformer in an event of the drag: nothing may touch it afterwards (ASan).
TEST(ShapeTransformerLifetimeTest, TheOwnerMayReleaseTheTransformerInsideItsEvents) {
    // Corners: the width is measured after the height changed, and an event of that change released it.
    for (int sizer : {0, 7}) {
        auto shape = TvxDrawingMLShape::CreateEmptyValidML();
        std::shared_ptr<TvxShapeTransformer> owner = NewShapeTransformer();
        owner->InitShape(shape, {0, 0}, 1);
        owner->SetOnShapeUpdate([&owner](const IvxShapePtr&) { owner.reset(); });
        auto handle = owner->BoundsAdjustHandles()->GetHandle(sizer);
        std::weak_ptr<IvxShapeAdjustmentHandle> watch = handle;
        handle.reset();
        owner->MoveHandleXY(watch.lock(), 100, 100);
        // The transformer is gone and the handle died with it.
        EXPECT_EQ(owner, nullptr);
        EXPECT_TRUE(watch.expired());
    }
    auto shape = TvxDrawingMLShape::CreateEmptyValidML();
    std::shared_ptr<TvxShapeTransformer> owner = NewShapeTransformer();
    owner->InitShape(shape, {0, 0}, 1);
    owner->MoveHandleXY(owner->BoundsAdjustHandles()->GetHandle(4), 150, 100);
    // The same holds for the move event that FinishMovement fires.
    owner->SetOnShapeMove([&owner](const IvxShapePtr&, const TPointF&) { owner.reset(); });
    owner->FinishMovement(false, true);
    EXPECT_EQ(owner, nullptr);
}

TEST(ShapeTransformerLifetimeTest, HandlesAndTransformersOutliveEachOtherWithoutLeaks) {
    auto shape = TvxDrawingMLShape::CreateEmptyValidML();
    auto transformer = NewShapeTransformer();
    transformer->InitShape(shape, {0, 0}, 1);
    std::weak_ptr<TvxShapeTransformer> watch = transformer;
    auto rotation = transformer->RotationAdjustHandle();
    auto sizers = transformer->BoundsAdjustHandles();
    transformer.reset();
    EXPECT_TRUE(watch.expired());
    // Handles keep only a weak link to their transformer, so it dies with its last owner and the
    // handles then throw instead of reaching freed memory.
    EXPECT_EQ(test::MessageOf([&] { rotation->GetXY(); }), "The handle's transformer was released");
    EXPECT_EQ(test::MessageOf([&] { sizers->GetHandle(0)->TransformerMoveXY(1, 1); }),
              "The handle's transformer was released");
    // And the other way round: handles given up first leave the transformer whole.
    transformer = NewShapeTransformer();
    transformer->InitShape(shape, {0, 0}, 1);
    std::weak_ptr<IvxShapeAdjustmentHandle> border = transformer->BorderHandle();
    rotation.reset();
    sizers.reset();
    EXPECT_FALSE(border.expired());
    // The border handle reports the new shape's device centre.
    ExpectNear(transformer->BorderHandle()->GetXY(), {100, 100});
    transformer.reset();
    // The transformer owns the border handle, so the handle dies with it.
    EXPECT_TRUE(border.expired());
}

} // namespace
} // namespace vx
