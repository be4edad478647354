#include "shapes/VX.Shape.Mapping.h"

#include "shapes/VX.Shape.FMX.Utils.h"

#include <cmath>
#include <optional>

namespace vx {

using tk::TMatrix;
using tk::TPointF;

namespace {

TPointF Linear(const TMatrix& matrix, TPointF vector) {
    return TPointF(vector.X * matrix.m11 + vector.Y * matrix.m21,
                   vector.X * matrix.m12 + vector.Y * matrix.m22);
}

// The lengths of the images of the unit vectors, from the coefficients rather than the difference of
// two mapped points, which loses the scale of EMU (a few ten-thousandths) beside a device origin.
TPointF Scaled(const TMatrix& matrix, TPointF size) {
    return TPointF(size.X * std::hypot(matrix.m11, matrix.m12), size.Y * std::hypot(matrix.m21, matrix.m22));
}

} // namespace

TvxShapeMapping::TvxShapeMapping(const TMatrix& shapeToDevice, const char* refusal)
    : FToDevice(shapeToDevice) {
    const std::optional<TMatrix> back = DeviceToShapeMatrix(shapeToDevice);
    if (!back) throw EvxDrawingMLException(refusal);
    FToShape = *back;
    FToUser = *back;
}

TPointF TvxShapeMapping::DistanceToDevice(TPointF distance) const {
    return Linear(FToDevice, distance);
}

// The linear part of the way back is the way back of the linear part, for the pseudo-inverse too.
TPointF TvxShapeMapping::DistanceToShape(TPointF distance) const {
    return Linear(FToShape, distance);
}

TPointF TvxShapeMapping::SizeToDevice(TPointF size) const {
    return Scaled(FToDevice, size);
}

TPointF TvxShapeMapping::SizeToShape(TPointF size) const {
    return Scaled(FToShape, size);
}

} // namespace vx
