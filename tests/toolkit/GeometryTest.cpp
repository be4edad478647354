/*
 * Checks the 2D TMatrix and 3D TMatrix3D: products, inverses and determinants, the row-vector
 * convention in which a point multiplies a matrix from the left, rectangle union and intersection,
 * and perspective and look-at views. Singular or non-finite matrices must report no inverse, and
 * the 2D Inverse then returns the identity.
 */
#include "toolkit/FMX.Geometry.h"

#include <gtest/gtest.h>

using namespace tk;

TEST(Geometry, MatrixInverseUndoesTransform) {
    const TMatrix m =
        TMatrix::CreateRotation(0.5f) * TMatrix::CreateScaling(2, 3) * TMatrix::CreateTranslation(5, -7);
    const TPointF p(3, 4);
    const TPointF back = m.Inverse().Transform(m.Transform(p));
    EXPECT_NEAR(back.X, 3, 1e-4);
    EXPECT_NEAR(back.Y, 4, 1e-4);
    // Rotation and translation keep areas, so the determinant is the scaling's 2 × 3 = 6.
    EXPECT_NEAR(m.Determinant(), 6, 1e-4);
}

// Document units to pixels at a small zoom have a tiny determinant and still invert; what flattens the
// plane, or would invert past float, has no inverse.
TEST(Geometry, MatrixInverseIsJudgedAgainstTheMatrixScale) {
    // At zoom 0.001 the scale is about 1.05e-7 and the determinant about 1.1e-14, so a fixed
    // absolute bound on the determinant would wrongly call these matrices singular.
    const float emuToPixels = 96.0f / 914400.0f;
    for (const float zoom : {1.0f, 0.01f, 0.005f, 0.001f}) {
        const float s = emuToPixels * zoom;
        const TMatrix m = TMatrix::CreateScaling(s, s) * TMatrix::CreateTranslation(10, 10);
        ASSERT_TRUE(m.TryInverse()) << zoom;
        const TPointF back = m.Inverse().Transform(m.Transform({914400, 914400}));
        // The tolerance scales with the value: 1e-4 of 914400 is 91.44 units.
        EXPECT_NEAR(back.X, 914400, 914400 * 1e-4) << zoom; // the device point holds a float's digits
        EXPECT_NEAR(back.Y, 914400, 914400 * 1e-4) << zoom;
    }
    const float nan = std::nanf("");
    // Row {2, 4} is twice row {1, 2}; 0.1 · 0.6 and 0.3 · 0.2 differ only by float rounding; a
    // scale of 1e-39 would need an inverse scale of 1e39, above the float maximum of about 3.4e38.
    const struct {
        const char* Name;
        TMatrix Matrix;
    } singular[] = {
        {"zero scale", TMatrix::CreateScaling(0, 1) * TMatrix::CreateTranslation(3, 4)},
        {"turned onto a line", TMatrix::CreateScaling(1, 0) * TMatrix::CreateRotation(0.7f)},
        {"parallel rows", {2, 4, 0, 1, 2, 0, 5, 5, 1}},
        {"rows parallel after rounding", {0.1f, 0.3f, 0, 0.2f, 0.6f, 0, 0, 0, 1}},
        {"not a number", TMatrix::CreateScaling(nan, 1)},
        {"inverse past float", TMatrix::CreateScaling(1e-39f, 1e-39f)},
    };
    for (const auto& c : singular) {
        EXPECT_FALSE(c.Matrix.TryInverse()) << c.Name;
        EXPECT_EQ(c.Matrix.Inverse(), TMatrix::Identity()) << c.Name;
    }
}

TEST(Geometry, RotationUsesRowVectors) {
    // A quarter turn takes (1, 0) to (0, 1) when the point multiplies from the left, which puts
    // −sin, here −1, on m21.
    const TMatrix r = TMatrix::CreateRotation(3.14159265f / 2);
    const TPointF p = r.Transform({1, 0});
    EXPECT_NEAR(p.X, 0, 1e-5);
    EXPECT_NEAR(p.Y, 1, 1e-5);
    EXPECT_NEAR(r.m21, -1, 1e-5);
}

TEST(Geometry, RectUnionIntersectAndContainment) {
    const TRectF a(0, 0, 10, 10), b(5, 5, 20, 15);
    EXPECT_EQ(TRectF::Union(a, b), TRectF(0, 0, 20, 15));
    EXPECT_EQ(TRectF::Intersect(a, b), TRectF(5, 5, 10, 10));
    EXPECT_TRUE(TRectF::Intersect(a, TRectF(11, 11, 12, 12)).IsEmpty());
    // Contains includes the left and top edges but not the right one, so (0, 0) is inside and (10,
    // 5) is not.
    EXPECT_TRUE(a.Contains(TPointF(0, 0)));
    EXPECT_FALSE(a.Contains(TPointF(10, 5)));
    // Normalized swaps the corners of a rectangle given inside out.
    EXPECT_EQ(TRectF(10, 10, 0, 0).Normalized(), a);
}

// A line's bounds (zero height or width) extend a union; the empty TRectF() that unions start from and
// rectangles turned inside out do not.
TEST(Geometry, RectUnionTakesLinesAndLeavesOutWhatCoversNothing) {
    const float nan = std::nanf("");
    const TRectF square(0, 0, 10, 10);
    const struct {
        const char* Name;
        TRectF A, B, Union;
    } cases[] = {
        {"horizontal line", square, TRectF(20, 5, 30, 5), TRectF(0, 0, 30, 10)},
        {"vertical line", square, TRectF(5, 20, 5, 30), TRectF(0, 0, 10, 30)},
        {"line first", TRectF(20, 5, 30, 5), square, TRectF(0, 0, 30, 10)},
        {"two lines", TRectF(2, 3, 8, 3), TRectF(4, 1, 4, 9), TRectF(2, 1, 8, 9)},
        {"a point", square, TRectF(20, 20, 20, 20), TRectF(0, 0, 20, 20)},
        {"from nothing", TRectF(), TRectF(20, 5, 30, 5), TRectF(20, 5, 30, 5)},
        {"to nothing", TRectF(20, 5, 30, 5), TRectF(), TRectF(20, 5, 30, 5)},
        {"nothing added", square, TRectF(), square},
        {"inside out", square, TRectF(30, 30, 20, 20), square},
        {"not a number", square, TRectF(nan, 0, nan, 20), square},
        {"nothing at all", TRectF(), TRectF(), TRectF()},
    };
    // In "two lines" the horizontal line spans x 2..8 at y 3 and the vertical one y 1..9 at x 4,
    // so the union is (2, 1, 8, 9) though neither has any area.
    for (const auto& c : cases)
        EXPECT_EQ(TRectF::Union(c.A, c.B), c.Union) << c.Name;
}

namespace {

constexpr float HalfPi = 1.57079633f;

// Compares each coordinate on its own, with an absolute tolerance.
void ExpectPointNear(const TPoint3D& actual, const TPoint3D& expected, float tolerance = 1e-5f) {
    EXPECT_NEAR(actual.X, expected.X, tolerance);
    EXPECT_NEAR(actual.Y, expected.Y, tolerance);
    EXPECT_NEAR(actual.Z, expected.Z, tolerance);
}

void ExpectMatrixNear(const TMatrix3D& a, const TMatrix3D& b) {
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            EXPECT_NEAR(a.M[i][j], b.M[i][j], 1e-5) << "M[" << i << "][" << j << "]";
}

} // namespace

TEST(Matrix3D, RotationsAreLeftHandedForRowVectors) {
    struct Case {
        TMatrix3D Rotation;
        TPoint3D From, To;
    };
    // For row vectors a quarter turn about Y takes +x to −z and +z to +x.
    const Case cases[] = {
        {TMatrix3D::CreateRotationZ(HalfPi), {1, 0, 0}, {0, 1, 0}}, // as the 2D rotation
        {TMatrix3D::CreateRotationX(HalfPi), {0, 1, 0}, {0, 0, 1}},
        {TMatrix3D::CreateRotationY(HalfPi), {1, 0, 0}, {0, 0, -1}},
        {TMatrix3D::CreateRotationY(HalfPi), {0, 0, 1}, {1, 0, 0}},
        {TMatrix3D::CreateRotation({0, 0, 2}, HalfPi), {1, 0, 0}, {0, 1, 0}}, // the axis is normalised
    };
    for (const Case& c : cases)
        ExpectPointNear(c.From * c.Rotation, c.To);
    // The Z rotation's upper-left 2×2 block must equal the 2D rotation element for element.
    const TMatrix r = TMatrix::CreateRotation(0.3f);
    const TMatrix3D z = TMatrix3D::CreateRotationZ(0.3f);
    EXPECT_FLOAT_EQ(z.M[0][1], r.m12);
    EXPECT_FLOAT_EQ(z.M[1][0], r.m21);
}

TEST(Matrix3D, AxisRotationAndYawPitchRollAgreeWithTheSingleAxisRotations) {
    const float a = 0.7f;
    ExpectMatrixNear(TMatrix3D::CreateRotation({1, 0, 0}, a), TMatrix3D::CreateRotationX(a));
    ExpectMatrixNear(TMatrix3D::CreateRotation({0, 1, 0}, a), TMatrix3D::CreateRotationY(a));
    ExpectMatrixNear(TMatrix3D::CreateRotation({0, 0, 1}, a), TMatrix3D::CreateRotationZ(a));
    // A zero axis cannot be normalised; the rotation is then the identity.
    EXPECT_EQ(TMatrix3D::CreateRotation({0, 0, 0}, a), TMatrix3D::Identity());
    // A point on the axis stays where it is.
    ExpectPointNear(TPoint3D(2, 2, 2) * TMatrix3D::CreateRotation({1, 1, 1}, a), {2, 2, 2});

    // Yaw turns about Y, pitch about X and roll about Z.
    ExpectMatrixNear(TMatrix3D::CreateRotationYawPitchRoll(a, 0, 0), TMatrix3D::CreateRotationY(a));
    ExpectMatrixNear(TMatrix3D::CreateRotationYawPitchRoll(0, a, 0), TMatrix3D::CreateRotationX(a));
    ExpectMatrixNear(TMatrix3D::CreateRotationYawPitchRoll(0, 0, a), TMatrix3D::CreateRotationZ(a));
    // Roll first, then pitch, then yaw: (1,0,0) rolled a quarter turn is (0,1,0), which the pitch
    // turns to (0,0,1) and the yaw to (1,0,0).
    ExpectPointNear(TPoint3D(1, 0, 0) * TMatrix3D::CreateRotationYawPitchRoll(HalfPi, HalfPi, HalfPi),
                    {1, 0, 0});
}

TEST(Matrix3D, ProductInverseTransposeAndDeterminant) {
    const TMatrix3D m = TMatrix3D::CreateScaling({2, 3, 4}) *
                        TMatrix3D::CreateRotationYawPitchRoll(0.4f, 0.2f, 0.1f) *
                        TMatrix3D::CreateTranslation(5, -6, 7);
    // Rotation and translation have determinant 1, so the determinant is the scaling's 2 × 3 × 4 =
    // 24.
    EXPECT_NEAR(m.Determinant(), 24, 1e-3);
    ExpectPointNear(TPoint3D(1, 0, 0) * TMatrix3D::CreateTranslation(5, -6, 7), {6, -6, 7});
    // Inverse returns an optional, empty for a singular matrix; it must hold a value before the
    // lines below dereference it.
    ASSERT_TRUE(m.Inverse());
    ExpectPointNear(TPoint3D(1, 2, 3) * m * *m.Inverse(), {1, 2, 3}, 1e-4f);
    ExpectMatrixNear(m * *m.Inverse(), TMatrix3D::Identity());
    EXPECT_EQ(m.Transpose().Transpose(), m);
    EXPECT_EQ(m.Transpose().M[3][0], m.M[0][3]);
}

TEST(Matrix3D, InverseReportsSingularMatrices) {
    struct Case {
        const char* name;
        TMatrix3D matrix;
        bool invertible;
    } const cases[] = {
        {"a scaling by 0", TMatrix3D::CreateScaling({1, 0, 1}), false},
        // Every depth maps to 1: no inverse, where an identity would silently pass for one.
        {"perspective, near plane 0", TMatrix3D::CreatePerspectiveFovLH(0.43633232f, 2, 0, 100), false},
        {"perspective, near plane 0.01", TMatrix3D::CreatePerspectiveFovLH(0.43633232f, 2, 0.01f, 100), true},
        {"not finite", TMatrix3D::CreateScaling({std::nanf(""), 1, 1}), false},
        {"identity", TMatrix3D::Identity(), true},
    };
    for (const Case& c : cases) {
        const std::optional<TMatrix3D> inverse = c.matrix.Inverse();
        EXPECT_EQ(inverse.has_value(), c.invertible) << c.name;
        // Only an inverse that was found is checked, by its product with the matrix coming back to
        // the identity.
        if (inverse) ExpectMatrixNear(c.matrix * *inverse, TMatrix3D::Identity());
    }
}

TEST(Matrix3D, PerspectiveMapsTheFrustumOntoTheUnitCube) {
    const float fov = 0.43633232f, aspect = 2, zNear = 1, zFar = 100;
    const TMatrix3D p = TMatrix3D::CreatePerspectiveFovLH(fov, aspect, zNear, zFar);
    const float halfHeight = std::tan(fov / 2); // at depth 1
    // With near 1 and far 100, depth maps to 0 at the near plane and to 1 at the far plane.
    ExpectPointNear(TPoint3D(0, 0, zNear) * p, {0, 0, 0});
    ExpectPointNear(TPoint3D(0, 0, zFar) * p, {0, 0, 1}, 1e-4f);
    // At depth 10 the frustum's corner lies at x = aspect · tan(fov / 2) · 10 and y = tan(fov / 2)
    // · 10 and must land on x = y = 1; its z is whatever p gives for depth 10.
    ExpectPointNear(TPoint3D(aspect * halfHeight * 10, halfHeight * 10, 10) * p,
                    {1, 1, p.Transform({0, 0, 10}).Z});
    // With the last argument true the field of view spans the width: the edge sits at tan(fov / 2)
    // · 10 across and at that divided by the aspect upward.
    const TMatrix3D h = TMatrix3D::CreatePerspectiveFovLH(fov, aspect, zNear, zFar, true);
    const TPoint3D edge = TPoint3D(halfHeight * 10, halfHeight / aspect * 10, 10) * h;
    EXPECT_NEAR(edge.X, 1, 1e-5);
    EXPECT_NEAR(edge.Y, 1, 1e-5);
    // A near plane at 0 (as the drawing context uses) still projects x and y.
    const TMatrix3D n = TMatrix3D::CreatePerspectiveFovLH(fov, 1, 0, 100);
    // With the near plane at 0 every depth maps to 1, yet the point at the edge of the view still
    // comes out at x = 1.
    ExpectPointNear(TPoint3D(halfHeight * 5, 0, 5) * n, {1, 0, 1});
}

TEST(Matrix3D, LookAtPutsTheEyeAtTheOriginLookingAlongPositiveZ) {
    const TPoint3D centre(250, 226, 0), eye(250, 226, -500);
    const TMatrix3D view = TMatrix3D::CreateLookAtLH(eye, centre, {0, 1, 0});
    // The eye stands 500 before the centre along z, so the view puts the eye at the origin and the
    // centre 500 ahead on +z.
    ExpectPointNear(eye * view, {0, 0, 0}, 1e-3f);
    ExpectPointNear(centre * view, {0, 0, 500}, 1e-3f);
    ExpectPointNear(TPoint3D(260, 236, 0) * view, {10, 10, 500}, 1e-3f); // right and up stay so
    // Looking along +x from the origin: +z is then on the left.
    const TMatrix3D side = TMatrix3D::CreateLookAtLH({0, 0, 0}, {1, 0, 0}, {0, 1, 0});
    // The view is left-handed: looking along +x with +y up, +z lies to the left, at x = −1.
    ExpectPointNear(TPoint3D(0, 0, 1) * side, {-1, 0, 0});
}
