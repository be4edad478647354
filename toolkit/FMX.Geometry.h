#pragma once
// Points, sizes, rectangles and the 2D affine matrix of the toolkit (row vectors, translation in the
// third row), in single-precision floats like the rest of the toolkit's geometry.

#include <cmath>
#include <cstdint>
#include <optional>
#include <vector>

namespace tk {

struct TPoint {
    int X = 0, Y = 0;
    bool operator==(const TPoint&) const = default;
};

struct TSize {
    int cx = 0, cy = 0;
    bool operator==(const TSize&) const = default;
};

struct TPointF {
    float X = 0, Y = 0;
    TPointF() = default;
    constexpr TPointF(float x, float y) : X(x), Y(y) {}
    bool operator==(const TPointF&) const = default;
    TPointF operator+(const TPointF& p) const { return {X + p.X, Y + p.Y}; }
    TPointF operator-(const TPointF& p) const { return {X - p.X, Y - p.Y}; }
    TPointF operator*(float k) const { return {X * k, Y * k}; }
    float Length() const { return std::sqrt(X * X + Y * Y); }
};

struct TSizeF {
    float cx = 0, cy = 0;
    TSizeF() = default;
    TSizeF(float w, float h) : cx(w), cy(h) {}
    bool operator==(const TSizeF&) const = default;
    float Width() const { return cx; }
    float Height() const { return cy; }
};

struct TRect {
    int Left = 0, Top = 0, Right = 0, Bottom = 0;
    TRect() = default;
    TRect(int l, int t, int r, int b) : Left(l), Top(t), Right(r), Bottom(b) {}
    bool operator==(const TRect&) const = default;
    int Width() const { return Right - Left; }
    int Height() const { return Bottom - Top; }
    bool IsEmpty() const { return Right <= Left || Bottom <= Top; }
};

struct TRectF {
    float Left = 0, Top = 0, Right = 0, Bottom = 0;
    TRectF() = default;
    TRectF(float l, float t, float r, float b) : Left(l), Top(t), Right(r), Bottom(b) {}
    TRectF(const TPointF& topLeft, float w, float h)
        : Left(topLeft.X), Top(topLeft.Y), Right(topLeft.X + w), Bottom(topLeft.Y + h) {}
    bool operator==(const TRectF&) const = default;

    float Width() const { return Right - Left; }
    float Height() const { return Bottom - Top; }
    TSizeF Size() const { return {Width(), Height()}; }
    TPointF TopLeft() const { return {Left, Top}; }
    TPointF BottomRight() const { return {Right, Bottom}; }
    TPointF CenterPoint() const { return {(Left + Right) / 2, (Top + Bottom) / 2}; }
    bool IsEmpty() const { return !(Right > Left) || !(Bottom > Top); }
    // Half-open: the right and bottom edges are outside.
    bool Contains(const TPointF& p) const { return p.X >= Left && p.X < Right && p.Y >= Top && p.Y < Bottom; }
    bool Contains(const TRectF& r) const {
        return r.Left >= Left && r.Top >= Top && r.Right <= Right && r.Bottom <= Bottom;
    }
    bool IntersectsWith(const TRectF& r) const {
        return Left < r.Right && r.Left < Right && Top < r.Bottom && r.Top < Bottom;
    }
    void Offset(float dx, float dy) { Left += dx, Right += dx, Top += dy, Bottom += dy; }
    void Inflate(float dx, float dy) { Left -= dx, Right += dx, Top -= dy, Bottom += dy; }
    void Inflate(float l, float t, float r, float b) { Left -= l, Top -= t, Right += r, Bottom += b; }
    TRectF Inflated(float d) const { return TRectF(Left - d, Top - d, Right + d, Bottom + d); }
    TRectF Normalized() const;
    TRectF CenterAt(const TRectF& designated) const;
    // Within the area: sized down to it where larger, then moved in, the right and bottom edges
    // first and then the left and top, so that the top-left corner ends inside.
    TRectF FittedInto(const TRectF& area) const;
    TRectF SnapToPixel(float scale) const;
    TRect Round() const;

    // The bounds of both. A line (zero height or width) or a point extends the other like any
    // rectangle; left out are the empty TRectF() that unions start from and an operand turned inside
    // out (or not a number).
    static TRectF Union(const TRectF& a, const TRectF& b);
    // Empty (all zero) when the two do not overlap.
    static TRectF Intersect(const TRectF& a, const TRectF& b);
};

TRectF RectF(float left, float top, float right, float bottom);

// 3 x 3 affine matrix for row vectors: p' = p * M. m13, m23 are 0 and m33 is 1 for affine use.
struct TMatrix {
    float m11 = 1, m12 = 0, m13 = 0;
    float m21 = 0, m22 = 1, m23 = 0;
    float m31 = 0, m32 = 0, m33 = 1;
    bool operator==(const TMatrix&) const = default;

    static TMatrix Identity() { return {}; }
    static TMatrix CreateTranslation(float dx, float dy);
    static TMatrix CreateScaling(float sx, float sy);
    static TMatrix CreateRotation(float radians);

    TMatrix operator*(const TMatrix& b) const;
    float Determinant() const;
    // Empty when the matrix is singular or its inverse is not finite, as TMatrix3D::Inverse. Singular
    // is judged against the size of the products the determinant is made of, not against a fixed
    // bound, so a matrix of tiny scale (document units to pixels, zoomed far out) still inverts.
    std::optional<TMatrix> TryInverse() const;
    TMatrix Inverse() const { return TryInverse().value_or(Identity()); } // the identity when singular
    TPointF Transform(const TPointF& p) const;
    TRectF TransformRect(const TRectF& r) const; // bounding box of the transformed corners
    bool IsTranslationOnly() const { return m11 == 1 && m12 == 0 && m21 == 0 && m22 == 1; }
};

inline TPointF operator*(const TPointF& p, const TMatrix& m) {
    return m.Transform(p);
}

// ---------------------------------------------------------------- 3D

struct TPoint3D {
    float X = 0, Y = 0, Z = 0;
    TPoint3D() = default;
    constexpr TPoint3D(float x, float y, float z) : X(x), Y(y), Z(z) {}
    bool operator==(const TPoint3D&) const = default;
    TPoint3D operator+(const TPoint3D& p) const { return {X + p.X, Y + p.Y, Z + p.Z}; }
    TPoint3D operator-(const TPoint3D& p) const { return {X - p.X, Y - p.Y, Z - p.Z}; }
    TPoint3D operator*(float k) const { return {X * k, Y * k, Z * k}; }
    float DotProduct(const TPoint3D& p) const { return X * p.X + Y * p.Y + Z * p.Z; }
    TPoint3D CrossProduct(const TPoint3D& p) const {
        return {Y * p.Z - Z * p.Y, Z * p.X - X * p.Z, X * p.Y - Y * p.X};
    }
    float Length() const { return std::sqrt(DotProduct(*this)); }
    TPoint3D Normalize() const; // unchanged when the length is 0
};

// 4 x 4 matrix for row vectors (p' = p * M), M[row][column], translation in the fourth row; the
// factories build left-handed transforms (x right, y up, z into the screen). Rotations take radians;
// seen from the positive end of the axis towards the origin, a positive angle turns clockwise.
struct TMatrix3D {
    float M[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
    bool operator==(const TMatrix3D&) const = default;

    static TMatrix3D Identity() { return {}; }
    static TMatrix3D CreateTranslation(const TPoint3D& offset);
    static TMatrix3D CreateTranslation(float dx, float dy, float dz) {
        return CreateTranslation({dx, dy, dz});
    }
    static TMatrix3D CreateScaling(const TPoint3D& scale);
    static TMatrix3D CreateRotationX(float angle);
    static TMatrix3D CreateRotationY(float angle);
    static TMatrix3D CreateRotationZ(float angle);
    // About an axis through the origin (normalised here); the identity for a zero axis.
    static TMatrix3D CreateRotation(const TPoint3D& axis, float angle);
    // Roll about Z first, then pitch about X, then yaw about Y.
    static TMatrix3D CreateRotationYawPitchRoll(float yaw, float pitch, float roll);
    // Perspective projection onto x, y in [-1, 1] and depth z in [0, 1] between the near and far
    // planes; `fov` is the vertical field of view, or the horizontal one when horizontalFov is set.
    static TMatrix3D CreatePerspectiveFovLH(float fov, float aspect, float zNear, float zFar,
                                            bool horizontalFov = false);
    // The view from `eye` towards `target` with `up` pointing up: eye at the origin, target on +z.
    static TMatrix3D CreateLookAtLH(const TPoint3D& eye, const TPoint3D& target, const TPoint3D& up);

    TMatrix3D operator*(const TMatrix3D& b) const;
    TMatrix3D Transpose() const;
    float Determinant() const;
    // Empty when the matrix is singular (or not finite): a projection with its near plane at 0 has none.
    std::optional<TMatrix3D> Inverse() const;
    // p * M with the homogeneous coordinate 1, divided by the resulting w unless it is 0.
    TPoint3D Transform(const TPoint3D& p) const;
};

inline TPoint3D operator*(const TPoint3D& p, const TMatrix3D& m) {
    return m.Transform(p);
}

using TPolygon = std::vector<TPointF>;
// Separates the figures of one polygon (FlattenToPolygon).
inline constexpr TPointF PolygonPointBreak{16777215.0f, 16777215.0f};

bool SameValue(float a, float b, float epsilon = 1e-5f);

} // namespace tk
