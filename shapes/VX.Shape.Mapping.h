#pragma once
// The mapping between a shape's units and device units as one value, the one the renderer lends the
// inside handles and the one the interactive transformer places a shape with: the matrix into device
// units, its way back and the way into the caller's user space (the way back unless told otherwise).
// The way back is DeviceToShapeMatrix's: the inverse, or for a shape squeezed flat the pseudo-inverse,
// so that no degenerate placement maps a point to NaN or infinity; a matrix with neither is refused.
// Distances leave the translation out; sizes scale by the length of each axis, whatever the rotation.
// TvxShapeMapped implements the in-place operations of IvxShapeTransformMatrix on one such value.

#include "shapes/VX.Shape.Intf.h"

#include "toolkit/FMX.Geometry.h"

namespace vx {

class TvxShapeMapping {
  public:
    // The identity.
    TvxShapeMapping() = default;
    // Raises EvxDrawingMLException with the refusal when the matrix has no way back.
    TvxShapeMapping(const tk::TMatrix& shapeToDevice, const char* refusal);

    const tk::TMatrix& ToDevice() const { return FToDevice; }
    const tk::TMatrix& ToShape() const { return FToShape; }
    const tk::TMatrix& ToUser() const { return FToUser; }
    void SetToUser(const tk::TMatrix& deviceToUser) { FToUser = deviceToUser; }

    tk::TPointF PointToDevice(tk::TPointF point) const { return FToDevice.Transform(point); }
    tk::TPointF PointToShape(tk::TPointF point) const { return FToShape.Transform(point); }
    tk::TPointF PointToUser(tk::TPointF point) const { return FToUser.Transform(point); }
    tk::TPointF DistanceToDevice(tk::TPointF distance) const;
    tk::TPointF DistanceToShape(tk::TPointF distance) const;
    tk::TPointF SizeToDevice(tk::TPointF size) const;
    tk::TPointF SizeToShape(tk::TPointF size) const;

  private:
    tk::TMatrix FToDevice;
    tk::TMatrix FToShape;
    tk::TMatrix FToUser;
};

// Interface is IvxShapeTransformMatrix or an interface derived from it; the class that derives from
// this keeps FMapping and answers Transform_GetOrigin.
template <class Interface> class TvxShapeMapped : public Interface {
  public:
    void TransformPointToDevice(float& x, float& y) override { Set(FMapping.PointToDevice({x, y}), x, y); }
    void TransformPointToDevice(tk::TPointF& point) override { point = FMapping.PointToDevice(point); }
    void TransformPointToShape(float& x, float& y) override { Set(FMapping.PointToShape({x, y}), x, y); }
    void TransformPointToShape(tk::TPointF& point) override { point = FMapping.PointToShape(point); }
    void TransformDistanceToDevice(float& x, float& y) override {
        Set(FMapping.DistanceToDevice({x, y}), x, y);
    }
    void TransformDistanceToShape(float& x, float& y) override {
        Set(FMapping.DistanceToShape({x, y}), x, y);
    }
    void TransformSizeToDevice(float& x, float& y) override { Set(FMapping.SizeToDevice({x, y}), x, y); }
    void TransformSizeToShape(float& x, float& y) override { Set(FMapping.SizeToShape({x, y}), x, y); }
    void TransformPointToShapeUser(float& x, float& y) override { Set(FMapping.PointToUser({x, y}), x, y); }

  protected:
    TvxShapeMapped() = default;
    explicit TvxShapeMapped(const TvxShapeMapping& mapping) : FMapping(mapping) {}

    TvxShapeMapping FMapping;

  private:
    static void Set(tk::TPointF point, float& x, float& y) {
        x = point.X;
        y = point.Y;
    }
};

} // namespace vx
