// The matrix the DrawingML renderer hands to the inside adjust handles: points, distances and sizes
// both ways, and a matrix that cannot be inverted refused.

#include "shapes/VX.Shape.FMX.DrawingMLRender.h"

#include "ShapeTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace vx {
namespace {

using tk::TMatrix;
using tk::TPointF;

// EMU to device at 2 device units per 9525 EMU, a quarter turn, then the origin (10, 20).
TMatrix QuarterTurnAtZoom2() {
    const float scale = 2.0f / 9525;
    return TMatrix::CreateScaling(scale, scale) * TMatrix::CreateRotation(std::numbers::pi_v<float> / 2) *
           TMatrix::CreateTranslation(10, 20);
}

void ExpectNear(TPointF actual, TPointF expected, float tolerance) {
    EXPECT_NEAR(actual.X, expected.X, tolerance);
    EXPECT_NEAR(actual.Y, expected.Y, tolerance);
}

TEST(DrawingMLTransformMatrixTest, MapsPointsDistancesAndSizesBothWays) {
    TDrawingMLShapeFMXTransformMatrix matrix(TPointF(10, 20), QuarterTurnAtZoom2());
    EXPECT_EQ(matrix.Transform_GetOrigin(), TPointF(10, 20));

    // A quarter turn takes x to y and y to -x.
    TPointF point(9525, 0);
    matrix.TransformPointToDevice(point);
    ExpectNear(point, TPointF(10, 22), 1e-4f);
    matrix.TransformPointToShape(point);
    ExpectNear(point, TPointF(9525, 0), 0.01f);
    float x = 10, y = 22;
    matrix.TransformPointToShapeUser(x, y);
    ExpectNear(TPointF(x, y), TPointF(9525, 0), 0.01f);

    // Distances leave the origin out.
    float dx = 9525, dy = 0;
    matrix.TransformDistanceToDevice(dx, dy);
    ExpectNear(TPointF(dx, dy), TPointF(0, 2), 1e-4f);
    matrix.TransformDistanceToShape(dx, dy);
    ExpectNear(TPointF(dx, dy), TPointF(9525, 0), 0.01f);

    // Sizes scale by the length of each axis, whatever the rotation.
    float w = 9525, h = 4 * 9525;
    matrix.TransformSizeToDevice(w, h);
    ExpectNear(TPointF(w, h), TPointF(2, 8), 1e-4f);
    matrix.TransformSizeToShape(w, h);
    ExpectNear(TPointF(w, h), TPointF(9525, 4 * 9525), 0.05f);
}

TEST(DrawingMLTransformMatrixTest, RefusesAMatrixThatCannotBeInverted) {
    const struct {
        const char* Name;
        TMatrix Matrix;
    } cases[] = {
        {"zoom 0", TMatrix::CreateScaling(0, 0) * TMatrix::CreateTranslation(10, 20)},
        {"not a number", TMatrix::CreateScaling(NAN, 1)},
        // Not flat, so the transpose of a line's pseudo-inverse would be wrong, and its inverse overflows.
        {"inverse beyond float", TMatrix::CreateScaling(1e-39f, 1e-39f)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(test::MessageOf([&] { TDrawingMLShapeFMXTransformMatrix(TPointF(), c.Matrix); }),
                  "The shape's device matrix cannot be inverted");
    }
    // A side squeezed flat (a line): a device point maps back to the nearest point of the line.
    TDrawingMLShapeFMXTransformMatrix flat(TPointF(),
                                           TMatrix::CreateScaling(2, 0) * TMatrix::CreateTranslation(10, 20));
    TPointF onLine(30, 35);
    flat.TransformPointToShape(onLine);
    ExpectNear(onLine, TPointF(10, 0), 1e-4f);
    // Far out, the scale is tiny but the matrix still inverts.
    TDrawingMLShapeFMXTransformMatrix farOut(TPointF(), TMatrix::CreateScaling(1e-7f, 1e-7f));
    TPointF point(1e-3f, 2e-3f);
    farOut.TransformPointToShape(point);
    ExpectNear(point, TPointF(1e4f, 2e4f), 1);
}

} // namespace
} // namespace vx
