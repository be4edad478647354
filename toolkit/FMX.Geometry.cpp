/*
 * Implements the rectangle helpers and the 2D and 3D matrix math declared in the geometry header,
 * all for row vectors (p' = p * M), so that in A * B the transform A is applied first. The 2D
 * affine matrix keeps its translation in m31, m32 and ignores the third column when transforming.
 * TMatrix3D builds left-handed view and projection transforms and divides by w on Transform. Both
 * inverses compute the determinant in double and return empty instead of dividing by a near-zero
 * value.
 */
#include "toolkit/FMX.Geometry.h"

#include <algorithm>

namespace tk {

TRectF RectF(float left, float top, float right, float bottom) {
    return TRectF(left, top, right, bottom);
}

// Swaps reversed edges, e.g. (10, 5, 0, 0) becomes (0, 0, 10, 5).
TRectF TRectF::Normalized() const {
    return TRectF(std::min(Left, Right), std::min(Top, Bottom), std::max(Left, Right), std::max(Top, Bottom));
}

// Example: a 30 x 20 rectangle at (90, 10) in area (0, 0, 100, 100) keeps its size, spans 90..120,
// then moves left by 20 to 70..100. A rectangle wider than the area is first cut to the area's
// width.
TRectF TRectF::FittedInto(const TRectF& area) const {
    TRectF r(TopLeft(), std::min(Width(), area.Width()), std::min(Height(), area.Height()));
    if (r.Right > area.Right) r.Offset(area.Right - r.Right, 0);
    if (r.Bottom > area.Bottom) r.Offset(0, area.Bottom - r.Bottom);
    if (r.Left < area.Left) r.Offset(area.Left - r.Left, 0);
    if (r.Top < area.Top) r.Offset(0, area.Top - r.Top);
    return r;
}

// Keeps this rectangle's size and centres it in the designated one, e.g. 20 x 10 in (0, 0, 100,
// 50) lands at (40, 20). A larger rectangle gets a negative offset and overhangs both sides
// equally.
TRectF TRectF::CenterAt(const TRectF& designated) const {
    const float x = designated.Left + (designated.Width() - Width()) / 2;
    const float y = designated.Top + (designated.Height() - Height()) / 2;
    return TRectF(x, y, x + Width(), y + Height());
}

// Rounds left, top, width and height separately, so the size stays whole device pixels while the
// edges move. Example at scale 2: Left 0.3 and width 1.4 give 0.5 and 1.5, so 0.5..2.0. A zero,
// negative or NaN scale counts as 1.
TRectF TRectF::SnapToPixel(float scale) const {
    if (!(scale > 0)) scale = 1;
    const float l = std::round(Left * scale) / scale;
    const float t = std::round(Top * scale) / scale;
    const float w = std::round(Width() * scale) / scale;
    const float h = std::round(Height() * scale) / scale;
    return TRectF(l, t, l + w, t + h);
}

// Each edge rounds on its own (halves away from zero), so the width can differ by one from the
// rounded float width.
TRect TRectF::Round() const {
    return TRect(int(std::lround(Left)), int(std::lround(Top)), int(std::lround(Right)),
                 int(std::lround(Bottom)));
}

namespace {
// NaN edges fail both comparisons and are left out. A point exactly at the origin equals TRectF()
// and is skipped too, unlike a point elsewhere.
bool ExtendsUnion(const TRectF& r) {
    return r.Right >= r.Left && r.Bottom >= r.Top && !(r == TRectF());
}
} // namespace

TRectF TRectF::Union(const TRectF& a, const TRectF& b) {
    if (!ExtendsUnion(a)) return b;
    if (!ExtendsUnion(b)) return a;
    return TRectF(std::min(a.Left, b.Left), std::min(a.Top, b.Top), std::max(a.Right, b.Right),
                  std::max(a.Bottom, b.Bottom));
}

// Touching rectangles overlap in a zero-width strip, which IsEmpty treats as empty, so they also
// give TRectF().
TRectF TRectF::Intersect(const TRectF& a, const TRectF& b) {
    TRectF r(std::max(a.Left, b.Left), std::max(a.Top, b.Top), std::min(a.Right, b.Right),
             std::min(a.Bottom, b.Bottom));
    if (r.IsEmpty()) return TRectF();
    return r;
}

TMatrix TMatrix::CreateTranslation(float dx, float dy) {
    TMatrix m;
    m.m31 = dx;
    m.m32 = dy;
    return m;
}

TMatrix TMatrix::CreateScaling(float sx, float sy) {
    TMatrix m;
    m.m11 = sx;
    m.m22 = sy;
    return m;
}

// With row vectors, (1, 0) maps to (cos, sin): a positive angle turns the x axis towards +y.
TMatrix TMatrix::CreateRotation(float radians) {
    TMatrix m;
    m.m11 = std::cos(radians);
    m.m12 = std::sin(radians);
    m.m21 = -std::sin(radians);
    m.m22 = std::cos(radians);
    return m;
}

// Row times column, so (p * this) * b equals p * (this * b): this transform runs before b.
TMatrix TMatrix::operator*(const TMatrix& b) const {
    TMatrix r;
    r.m11 = m11 * b.m11 + m12 * b.m21 + m13 * b.m31;
    r.m12 = m11 * b.m12 + m12 * b.m22 + m13 * b.m32;
    r.m13 = m11 * b.m13 + m12 * b.m23 + m13 * b.m33;
    r.m21 = m21 * b.m11 + m22 * b.m21 + m23 * b.m31;
    r.m22 = m21 * b.m12 + m22 * b.m22 + m23 * b.m32;
    r.m23 = m21 * b.m13 + m22 * b.m23 + m23 * b.m33;
    r.m31 = m31 * b.m11 + m32 * b.m21 + m33 * b.m31;
    r.m32 = m31 * b.m12 + m32 * b.m22 + m33 * b.m32;
    r.m33 = m31 * b.m13 + m32 * b.m23 + m33 * b.m33;
    return r;
}

// Evaluated in float, unlike TryInverse; suits checks of sign or scale, not the singular test.
float TMatrix::Determinant() const {
    return m11 * (m22 * m33 - m23 * m32) - m12 * (m21 * m33 - m23 * m31) + m13 * (m21 * m32 - m22 * m31);
}

std::optional<TMatrix> TMatrix::TryInverse() const {
    // In double: the products of two floats are exact there, so only a determinant that the
    // cancellation of its terms leaves within rounding counts as zero.
    const double a = m11, b = m12, c = m13, d = m21, e = m22, f = m23, g = m31, h = m32, i = m33;
    const double det = a * (e * i - f * h) - b * (d * i - f * g) + c * (d * h - e * g);
    const double terms = std::fabs(a * e * i) + std::fabs(a * f * h) + std::fabs(b * d * i) +
                         std::fabs(b * f * g) + std::fabs(c * d * h) + std::fabs(c * e * g);
    // Example: a uniform scale of 1e-4 has det 1e-12 and largest product 1e-12, so it passes the
    // 1e-6 relative test where a fixed bound would reject it.
    if (!std::isfinite(det) || !(std::fabs(det) > terms * 1e-6)) return std::nullopt;
    // The adjugate (transposed cofactors) laid out row by row, in the member order of TMatrix.
    const double inverse[9] = {e * i - f * h, c * h - b * i, b * f - c * e, f * g - d * i, a * i - c * g,
                               c * d - a * f, d * h - e * g, b * g - a * h, a * e - b * d};
    float out[9];
    // A small determinant can still push an entry past the float range after narrowing, so each is
    // checked.
    for (int k = 0; k < 9; ++k) {
        out[k] = float(inverse[k] / det);
        if (!std::isfinite(out[k])) return std::nullopt;
    }
    return TMatrix{out[0], out[1], out[2], out[3], out[4], out[5], out[6], out[7], out[8]};
}

// Affine only: m13, m23 and m33 are not read and no division by w takes place.
TPointF TMatrix::Transform(const TPointF& p) const {
    return TPointF(p.X * m11 + p.Y * m21 + m31, p.X * m12 + p.Y * m22 + m32);
}

// All four corners are needed because a rotation can put any of them at an extreme. A unit square
// turned 45 degrees gives a box about 1.41 wide.
TRectF TMatrix::TransformRect(const TRectF& r) const {
    const TPointF c[4] = {Transform(r.TopLeft()), Transform({r.Right, r.Top}), Transform(r.BottomRight()),
                          Transform({r.Left, r.Bottom})};
    TRectF out(c[0].X, c[0].Y, c[0].X, c[0].Y);
    for (const TPointF& p : c) {
        out.Left = std::min(out.Left, p.X);
        out.Top = std::min(out.Top, p.Y);
        out.Right = std::max(out.Right, p.X);
        out.Bottom = std::max(out.Bottom, p.Y);
    }
    return out;
}

// ---------------------------------------------------------------- 3D

TPoint3D TPoint3D::Normalize() const {
    // A zero vector is returned as it is, avoiding a division by zero.
    const float length = Length();
    return length > 0 ? *this * (1 / length) : *this;
}

TMatrix3D TMatrix3D::CreateTranslation(const TPoint3D& offset) {
    TMatrix3D m;
    m.M[3][0] = offset.X;
    m.M[3][1] = offset.Y;
    m.M[3][2] = offset.Z;
    return m;
}

TMatrix3D TMatrix3D::CreateScaling(const TPoint3D& scale) {
    TMatrix3D m;
    m.M[0][0] = scale.X;
    m.M[1][1] = scale.Y;
    m.M[2][2] = scale.Z;
    return m;
}

TMatrix3D TMatrix3D::CreateRotationX(float angle) {
    const float c = std::cos(angle), s = std::sin(angle);
    TMatrix3D m;
    m.M[1][1] = c;
    m.M[1][2] = s;
    m.M[2][1] = -s;
    m.M[2][2] = c;
    return m;
}

TMatrix3D TMatrix3D::CreateRotationY(float angle) {
    const float c = std::cos(angle), s = std::sin(angle);
    TMatrix3D m;
    m.M[0][0] = c;
    m.M[0][2] = -s;
    m.M[2][0] = s;
    m.M[2][2] = c;
    return m;
}

TMatrix3D TMatrix3D::CreateRotationZ(float angle) {
    const float c = std::cos(angle), s = std::sin(angle);
    TMatrix3D m;
    m.M[0][0] = c;
    m.M[0][1] = s;
    m.M[1][0] = -s;
    m.M[1][1] = c;
    return m;
}

TMatrix3D TMatrix3D::CreateRotation(const TPoint3D& axis, float angle) {
    // Written as !(length > 0) so that a NaN axis also yields the identity.
    if (!(axis.Length() > 0)) return Identity();
    const TPoint3D a = axis.Normalize();
    const float c = std::cos(angle), s = std::sin(angle), t = 1 - c;
    // The transpose of the column-vector rotation, matching CreateRotationX/Y/Z for the unit axes.
    TMatrix3D m;
    m.M[0][0] = t * a.X * a.X + c;
    m.M[0][1] = t * a.X * a.Y + s * a.Z;
    m.M[0][2] = t * a.X * a.Z - s * a.Y;
    m.M[1][0] = t * a.X * a.Y - s * a.Z;
    m.M[1][1] = t * a.Y * a.Y + c;
    m.M[1][2] = t * a.Y * a.Z + s * a.X;
    m.M[2][0] = t * a.X * a.Z + s * a.Y;
    m.M[2][1] = t * a.Y * a.Z - s * a.X;
    m.M[2][2] = t * a.Z * a.Z + c;
    return m;
}

TMatrix3D TMatrix3D::CreateRotationYawPitchRoll(float yaw, float pitch, float roll) {
    // Row vectors apply the leftmost factor first, so roll runs before pitch and yaw.
    return CreateRotationZ(roll) * CreateRotationX(pitch) * CreateRotationY(yaw);
}

TMatrix3D TMatrix3D::CreatePerspectiveFovLH(float fov, float aspect, float zNear, float zFar,
                                            bool horizontalFov) {
    // Example: a 90 degree field of view gives cot 1. With a vertical field of view, x is then
    // scaled by 1 / aspect.
    const float cot = 1 / std::tan(fov / 2);
    const float xScale = horizontalFov ? cot : cot / aspect;
    const float yScale = horizontalFov ? cot * aspect : cot;
    TMatrix3D m;
    m.M[0][0] = xScale;
    m.M[1][1] = yScale;
    m.M[2][2] = zFar / (zFar - zNear);
    // M[2][3] = 1 copies view z into w, so Transform divides by depth. z' = zFar (z - zNear) /
    // (zFar - zNear) gives depth 0 at zNear and zFar / zFar = 1 at zFar.
    m.M[2][3] = 1;
    m.M[3][2] = -zNear * zFar / (zFar - zNear);
    m.M[3][3] = 0;
    return m;
}

TMatrix3D TMatrix3D::CreateLookAtLH(const TPoint3D& eye, const TPoint3D& target, const TPoint3D& up) {
    // If up is parallel to the view direction, their cross product is zero, Normalize leaves it
    // zero, and the resulting matrix is singular.
    const TPoint3D z = (target - eye).Normalize();
    const TPoint3D x = up.CrossProduct(z).Normalize();
    const TPoint3D y = z.CrossProduct(x);
    TMatrix3D m;
    const TPoint3D axes[3] = {x, y, z};
    for (int column = 0; column < 3; ++column) {
        m.M[0][column] = axes[column].X;
        m.M[1][column] = axes[column].Y;
        m.M[2][column] = axes[column].Z;
        // The fourth row holds minus the eye's projection on each axis, so the eye maps to the
        // origin.
        m.M[3][column] = -axes[column].DotProduct(eye);
    }
    return m;
}

TMatrix3D TMatrix3D::operator*(const TMatrix3D& b) const {
    TMatrix3D r;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            r.M[i][j] = M[i][0] * b.M[0][j] + M[i][1] * b.M[1][j] + M[i][2] * b.M[2][j] + M[i][3] * b.M[3][j];
    return r;
}

TMatrix3D TMatrix3D::Transpose() const {
    TMatrix3D r;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            r.M[i][j] = M[j][i];
    return r;
}

namespace {

// The determinant of the 3 x 3 matrix left when row `row` and column `column` are struck out.
double Minor(const float (&m)[4][4], int row, int column) {
    double a[3][3];
    // r and c index the reduced 3 x 3 matrix; they advance only past the rows and columns that are
    // kept.
    for (int i = 0, r = 0; i < 4; ++i) {
        if (i == row) continue;
        for (int j = 0, c = 0; j < 4; ++j)
            if (j != column) a[r][c++] = m[i][j];
        ++r;
    }
    return a[0][0] * (a[1][1] * a[2][2] - a[1][2] * a[2][1]) -
           a[0][1] * (a[1][0] * a[2][2] - a[1][2] * a[2][0]) +
           a[0][2] * (a[1][0] * a[2][1] - a[1][1] * a[2][0]);
}

double Cofactor(const float (&m)[4][4], int row, int column) {
    // The checkerboard sign (-1)^(row + column) of the Laplace expansion.
    return ((row + column) % 2 ? -1 : 1) * Minor(m, row, column);
}

} // namespace

// Laplace expansion along row 0, summed in double and narrowed at the end.
float TMatrix3D::Determinant() const {
    double det = 0;
    for (int j = 0; j < 4; ++j)
        det += M[0][j] * Cofactor(M, 0, j);
    return float(det);
}

std::optional<TMatrix3D> TMatrix3D::Inverse() const {
    double det = 0;
    for (int j = 0; j < 4; ++j)
        det += M[0][j] * Cofactor(M, 0, j);
    // Uses a fixed absolute bound, unlike TMatrix::TryInverse; a NaN determinant fails the >= test
    // and returns empty.
    if (!(std::fabs(det) >= 1e-12) || !std::isfinite(det)) return std::nullopt;
    TMatrix3D r;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            r.M[i][j] = float(Cofactor(M, j, i) / det); // the adjugate is the transposed cofactors
    return r;
}

TPoint3D TMatrix3D::Transform(const TPoint3D& p) const {
    float out[4];
    for (int j = 0; j < 4; ++j)
        out[j] = p.X * M[0][j] + p.Y * M[1][j] + p.Z * M[2][j] + M[3][j];
    const float w = out[3];
    // w of 1 (affine rows) skips the division. A w of 0 (a point on the eye plane of a projection)
    // returns the undivided coordinates.
    if (w == 0 || w == 1) return {out[0], out[1], out[2]};
    return {out[0] / w, out[1] / w, out[2] / w};
}

// An absolute tolerance, whatever the magnitudes; a NaN operand always compares false.
bool SameValue(float a, float b, float epsilon) {
    return std::fabs(a - b) <= epsilon;
}

} // namespace tk
