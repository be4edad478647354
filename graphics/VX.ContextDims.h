#pragma once
// The size relations and the camera of one hardware drawing surface, and the conversions between its
// spaces: screen (pixels, y down), output (the content laid out), buffer (an off-screen target while
// buffering, else the output), world (y up; at zoom 1 the longer output side spans one unit and the
// output's top-left corner lies at (-0.5, 0.5)) and element (the output as the unit square, y down).
//
// The projection has its near plane at 0, so every depth maps to 1 and neither it nor WorldViewProj can
// be inverted (TMatrix3D::Inverse reports them singular): only the 2D conversions below go back from
// the screen. Zero sizes never give NaN or infinity: an extent of 0 counts as 1 where it divides, and
// the zoom stays at or above MinimumZoom.

#include "foundation/VX.MsgHandler.h"
#include "graphics/VX.Context.h"
#include "toolkit/FMX.Geometry.h"

#include <functional>
#include <limits>
#include <memory>

namespace vx {

class IvxContextDims;

// Why the camera is being recomputed.
enum TvxCameraAction : uint8_t { caNormal, caScroll, caZoom, caEndBuffering };

// Element coordinates are divided by the factors and shifted by the offsets before they are taken to
// world space; the target factors travel with the record and are not used here.
struct TvxContextAspectDims {
    double xOffset = 0, yOffset = 0;
    double xFactor = 1, yFactor = 1;
    double xFactorTar = 1, yFactorTar = 1;
};

// What StartBuffering saves and EndBuffering restores. AspectRatio comes last: the camera update
// inside the bracket changes it, and it has to match the projection restored. The world matrix is
// not restored: the bracket's camera update leaves it the identity, as every camera update does.
struct TvxContextBufferingInfo {
    bool Buffering = false;
    TvxVectorRectF BufferSize;
    float Zoom = 1;
    float BufferZoom = 1;
    tk::TPointF CenterPos, ScrollPos, Camera, BufferCamera;
    tk::TMatrix3D ProjMatrix, ViewMatrix;
    TvxVectorRectF MinMaxDims, ViewPort, ViewPortPost;
    double AspectRatio = 1;
};

// Raised with the dimensions object as sender after a matrix was stored.
using TvxContextDimsNotifyEvent = std::function<void(IvxContextDims* sender)>;

// 89 operations, in the slot order of the drawing context's interface.
class IvxContextDims : public IvxInterface {
  public:
    static constexpr const char* GUID = "{A2B97049-4671-4683-A923-FB009CBB5543}";

    virtual bool Buffering() const = 0;
    virtual TvxVectorRectF BufferSize() const = 0;
    virtual double OutputAspect() const = 0;
    virtual bool OutputSizeSet() const = 0;

    virtual void SetOutputSizeLow(const TvxVectorRectF& value) = 0; // stores only
    virtual TvxVectorRectF OutputSize() const = 0;                  // also the reader of OutputSizeLow
    virtual void SetOutputSize(const TvxVectorRectF& value) = 0;

    virtual bool SimpleOutput() const = 0;
    virtual void SetSimpleOutput(bool value) = 0;
    virtual float ScreenWidth() const = 0;
    virtual float ScreenHeight() const = 0;
    virtual float ActualScreenWidth() const = 0;
    virtual float ActualScreenHeight() const = 0;
    virtual float Scale() const = 0;

    virtual float Zoom() const = 0;
    virtual void SetZoom(float value) = 0;
    virtual bool ZoomAuto() const = 0;
    virtual void SetZoomAuto(bool value) = 0;
    virtual float ZoomBorder() const = 0;
    virtual void SetZoomBorder(float value) = 0;
    virtual float ZoomMax() const = 0;
    virtual void SetZoomMax(float value) = 0;
    virtual float ZoomMin() const = 0;
    virtual void SetZoomMin(float value) = 0;
    virtual TvxVectorRectF ViewPort() const = 0;
    virtual void SetViewPort(const TvxVectorRectF& value) = 0;
    virtual TvxVectorRectF ViewPortPost() const = 0;
    virtual void SetViewPortPost(const TvxVectorRectF& value) = 0;

    virtual void UpdateCameraPos(TvxCameraAction cameraAction) = 0;

    virtual double AspectRatio() const = 0;
    virtual tk::TPointF Camera() const = 0;
    virtual TvxVectorRectF ClipRect() const = 0;
    virtual TvxVectorRectF DisplayArea() const = 0;
    virtual tk::TPointF ScrollPos() const = 0;
    virtual void SetScrollPos(const tk::TPointF& value) = 0;
    virtual tk::TMatrix3D ProjMatrix() const = 0;
    virtual void SetProjMatrix(const tk::TMatrix3D& value) = 0;
    virtual tk::TMatrix3D ViewMatrix() const = 0;
    virtual void SetViewMatrix(const tk::TMatrix3D& value) = 0;
    virtual tk::TMatrix3D WorldMatrix() const = 0;
    virtual void SetWorldMatrix(const tk::TMatrix3D& value) = 0;
    virtual tk::TMatrix3D WorldViewProj() const = 0;
    virtual TvxContextDimsNotifyEvent OnProjMatrixChanged() const = 0;
    virtual void SetOnProjMatrixChanged(TvxContextDimsNotifyEvent value) = 0;
    virtual TvxContextDimsNotifyEvent OnViewMatrixChanged() const = 0;
    virtual void SetOnViewMatrixChanged(TvxContextDimsNotifyEvent value) = 0;
    virtual TvxContextDimsNotifyEvent OnWorldMatrixChanged() const = 0;
    virtual void SetOnWorldMatrixChanged(TvxContextDimsNotifyEvent value) = 0;

    virtual bool SetScreenSizeLow(float width, float height, float scale) = 0;
    virtual void SetScreenSize(float width, float height, float scale) = 0;
    virtual void OutputSizeChanged() = 0;
    virtual bool SetMinMaxDims(const TvxVectorRectF& value) = 0;
    virtual TvxVectorRectF CalculateMinMaxDims(bool aWantPadding) = 0;

    virtual void ResetAllMatrix() = 0;
    virtual void ResetViewMatrix() = 0;
    virtual void ResetProjMatrix() = 0;
    virtual void ResetWorldMatrix() = 0;

    virtual TvxVectorRectF WorldToScreen(const TvxVectorRectF& rect) const = 0;
    virtual TvxVectorRectF WorldToScreenPos(const TvxVectorRectF& rect) const = 0;
    virtual tk::TPointF WorldToScreenPos(const tk::TPointF& point) const = 0;
    virtual TvxVectorRectF ScreenToWorld(const TvxVectorRectF& rect) const = 0;
    virtual TvxVectorRectF ScreenToWorldPos(const TvxVectorRectF& rect) const = 0;
    virtual tk::TPointF ScreenToWorldPos(const tk::TPointF& point) const = 0;
    virtual tk::TPointF ScreenToWorldDims(const tk::TPointF& point) const = 0;
    virtual tk::TPointF ScreenToWorldDimsLow(const tk::TPointF& point) const = 0;
    virtual TvxVectorRectF ScreenToWorldPaint(const TvxVectorRectF& rect) const = 0;
    virtual TvxVectorRectF ScreenToWorldPaintNPA(const TvxVectorRectF& rect) const = 0;
    virtual tk::TPointF ScreenToWorldPaintPos(const tk::TPointF& point) const = 0;
    virtual tk::TPointF ScreenToWorldPaintDims(const tk::TPointF& point) const = 0;

    virtual TvxVectorRectF ElementToWorld(const TvxVectorRectF& rect) const = 0;
    virtual TvxVectorRectF ElementToWorld(const TvxVectorRectF& elementDims,
                                          const TvxContextAspectDims& aspectDims) const = 0;
    virtual TvxVectorRectF ElementToWorldPaint(const TvxVectorRectF& rect) const = 0;
    virtual TvxVectorRectF ElementToWorldPaint(const TvxVectorRectF& elementDims,
                                               const TvxContextAspectDims& aspectDims) const = 0;
    virtual TvxVectorRectF WorldToElement(const TvxVectorRectF& value,
                                          const TvxContextAspectDims& aspectDims) const = 0;
    virtual tk::TPointF WorldValToElement(const tk::TPointF& point) const = 0;
    virtual tk::TPointF ValToWorld(const tk::TPointF& point) const = 0;
    virtual tk::TPointF ValToWorldDims(const tk::TPointF& point) const = 0;
    virtual tk::TPointF ValToElement(const tk::TPointF& point, bool valueZoomed) const = 0;
    virtual tk::TPointF MouseValToElement(const tk::TPointF& point, bool valueZoomed) const = 0;
    virtual tk::TPointF ElementToValPt(const tk::TPointF& point, bool resultZoomed) const = 0;
    virtual tk::TPointF ElementToVal(const tk::TPointF& point, bool resultZoomed) const = 0;
    virtual TvxVectorRectF ScreenToElement(const TvxVectorRectF& rect) const = 0;
    virtual TvxVectorRectF ScreenToElementFull(const TvxVectorRectF& rect) const = 0;
    virtual TvxVectorRectF ElementToScreen(const TvxVectorRectF& rect) const = 0;
    virtual TvxVectorRectF ElementToScreenFull(const TvxVectorRectF& rect) const = 0;
    virtual tk::TPointF MouseToElement(const tk::TPointF& point) const = 0;
    virtual TvxVectorRectF ElementToMouse(const TvxVectorRectF& rect) const = 0;

    // A bracket: every StartBuffering is paired with an EndBuffering that receives its result.
    // EndBuffering stores the projection and then the view through their writers, raising their
    // events; the world matrix stays the identity the bracket's camera update left.
    virtual TvxContextBufferingInfo StartBuffering(const TvxVectorRectF& bufferSize) = 0;
    virtual void EndBuffering(const TvxContextBufferingInfo& bufferingInfo) = 0;
};

class TvxContextDims final : public IvxContextDims {
  public:
    // The smallest zoom the camera uses (an automatic zoom or a zoom range reaching 0 stops here).
    static constexpr float MinimumZoom = 1e-4f;
    // The camera: a vertical field of view of 25 degrees, near plane 0, far plane 100, and the eye where
    // the visible height subtends that angle.
    static constexpr float FieldOfView = 0.43633232f;
    static constexpr float NearPlane = 0, FarPlane = 100;

    TvxContextDims();

    bool Buffering() const override { return FBuffering; }
    TvxVectorRectF BufferSize() const override { return FBufferSize; }
    double OutputAspect() const override { return FOutputAspect; }
    bool OutputSizeSet() const override { return FOutputSizeSet; }

    void SetOutputSizeLow(const TvxVectorRectF& value) override { FOutputSize = value; }
    TvxVectorRectF OutputSize() const override { return FOutputSize; }
    void SetOutputSize(const TvxVectorRectF& value) override;

    bool SimpleOutput() const override { return FSimpleOutput; }
    void SetSimpleOutput(bool value) override;
    float ScreenWidth() const override { return FScreenWidth; }
    float ScreenHeight() const override { return FScreenHeight; }
    float ActualScreenWidth() const override { return FActualScreenWidth; }
    float ActualScreenHeight() const override { return FActualScreenHeight; }
    float Scale() const override { return FScale; }

    float Zoom() const override { return FZoom; }
    void SetZoom(float value) override;
    bool ZoomAuto() const override { return FZoomAuto; }
    void SetZoomAuto(bool value) override { SetAndUpdate(FZoomAuto, value); }
    float ZoomBorder() const override { return FZoomBorder; }
    void SetZoomBorder(float value) override { SetAndUpdate(FZoomBorder, value); }
    float ZoomMax() const override { return FZoomMax; }
    void SetZoomMax(float value) override { SetAndUpdate(FZoomMax, value); }
    float ZoomMin() const override { return FZoomMin; }
    void SetZoomMin(float value) override { SetAndUpdate(FZoomMin, value); }
    TvxVectorRectF ViewPort() const override { return FViewPort; }
    void SetViewPort(const TvxVectorRectF& value) override { FViewPort = value; }
    TvxVectorRectF ViewPortPost() const override { return FViewPortPost; }
    void SetViewPortPost(const TvxVectorRectF& value) override { FViewPortPost = value; }

    void UpdateCameraPos(TvxCameraAction cameraAction) override;

    double AspectRatio() const override { return FAspectRatio; }
    tk::TPointF Camera() const override { return FCamera; }
    TvxVectorRectF ClipRect() const override { return {0, 0, FScreenWidth, FScreenHeight}; }
    TvxVectorRectF DisplayArea() const override;
    tk::TPointF ScrollPos() const override { return FScrollPos; }
    void SetScrollPos(const tk::TPointF& value) override;
    tk::TMatrix3D ProjMatrix() const override { return FProjMatrix; }
    void SetProjMatrix(const tk::TMatrix3D& value) override;
    tk::TMatrix3D ViewMatrix() const override { return FViewMatrix; }
    void SetViewMatrix(const tk::TMatrix3D& value) override;
    tk::TMatrix3D WorldMatrix() const override { return FWorldMatrix; }
    void SetWorldMatrix(const tk::TMatrix3D& value) override;
    tk::TMatrix3D WorldViewProj() const override { return FWorldMatrix * FViewMatrix * FProjMatrix; }
    TvxContextDimsNotifyEvent OnProjMatrixChanged() const override { return FOnProjMatrixChanged; }
    void SetOnProjMatrixChanged(TvxContextDimsNotifyEvent value) override {
        FOnProjMatrixChanged = std::move(value);
    }
    TvxContextDimsNotifyEvent OnViewMatrixChanged() const override { return FOnViewMatrixChanged; }
    void SetOnViewMatrixChanged(TvxContextDimsNotifyEvent value) override {
        FOnViewMatrixChanged = std::move(value);
    }
    TvxContextDimsNotifyEvent OnWorldMatrixChanged() const override { return FOnWorldMatrixChanged; }
    void SetOnWorldMatrixChanged(TvxContextDimsNotifyEvent value) override {
        FOnWorldMatrixChanged = std::move(value);
    }

    // Stores the actual size (size times scale); False when nothing changed or in simple-output mode.
    bool SetScreenSizeLow(float width, float height, float scale) override;
    void SetScreenSize(float width, float height, float scale) override;
    void OutputSizeChanged() override { OutputSizeChanged(caNormal); }
    // Stores the scroll bounds and moves the scroll position into them; False when unchanged.
    bool SetMinMaxDims(const TvxVectorRectF& value) override;
    // The content's world area, with padding widened (centred) to at least one screen each way.
    TvxVectorRectF CalculateMinMaxDims(bool aWantPadding) override;

    void ResetAllMatrix() override;
    // These two only raise their events; the next camera update recomputes both matrices.
    void ResetViewMatrix() override { Notify(FOnViewMatrixChanged); }
    void ResetProjMatrix() override { Notify(FOnProjMatrixChanged); }
    void ResetWorldMatrix() override { SetWorldMatrix(tk::TMatrix3D::Identity()); }

    TvxVectorRectF WorldToScreen(const TvxVectorRectF& rect) const override;
    TvxVectorRectF WorldToScreenPos(const TvxVectorRectF& rect) const override;
    tk::TPointF WorldToScreenPos(const tk::TPointF& point) const override;
    TvxVectorRectF ScreenToWorld(const TvxVectorRectF& rect) const override;
    TvxVectorRectF ScreenToWorldPos(const TvxVectorRectF& rect) const override;
    tk::TPointF ScreenToWorldPos(const tk::TPointF& point) const override;
    tk::TPointF ScreenToWorldDims(const tk::TPointF& point) const override {
        return ScreenToWorldDimsLow(point);
    }
    tk::TPointF ScreenToWorldDimsLow(const tk::TPointF& point) const override;
    TvxVectorRectF ScreenToWorldPaint(const TvxVectorRectF& rect) const override {
        return ScreenToWorldPaint(rect, true);
    }
    TvxVectorRectF ScreenToWorldPaintNPA(const TvxVectorRectF& rect) const override {
        return ScreenToWorldPaint(rect, false);
    }
    tk::TPointF ScreenToWorldPaintPos(const tk::TPointF& point) const override;
    tk::TPointF ScreenToWorldPaintDims(const tk::TPointF& point) const override;

    TvxVectorRectF ElementToWorld(const TvxVectorRectF& rect) const override {
        return ElementToWorld(rect, FOutputAspect);
    }
    TvxVectorRectF ElementToWorld(const TvxVectorRectF& elementDims,
                                  const TvxContextAspectDims& aspectDims) const override;
    TvxVectorRectF ElementToWorldPaint(const TvxVectorRectF& rect) const override;
    TvxVectorRectF ElementToWorldPaint(const TvxVectorRectF& elementDims,
                                       const TvxContextAspectDims& aspectDims) const override;
    TvxVectorRectF WorldToElement(const TvxVectorRectF& value,
                                  const TvxContextAspectDims& aspectDims) const override;
    tk::TPointF WorldValToElement(const tk::TPointF& point) const override;
    tk::TPointF ValToWorld(const tk::TPointF& point) const override;
    tk::TPointF ValToWorldDims(const tk::TPointF& point) const override;
    tk::TPointF ValToElement(const tk::TPointF& point, bool valueZoomed) const override;
    tk::TPointF MouseValToElement(const tk::TPointF& point, bool valueZoomed) const override;
    tk::TPointF ElementToValPt(const tk::TPointF& point, bool resultZoomed) const override {
        return ElementToVal(point, resultZoomed);
    }
    tk::TPointF ElementToVal(const tk::TPointF& point, bool resultZoomed) const override;
    TvxVectorRectF ScreenToElement(const TvxVectorRectF& rect) const override {
        return ScreenToElement(rect, true);
    }
    TvxVectorRectF ScreenToElementFull(const TvxVectorRectF& rect) const override {
        return ScreenToElement(rect, false);
    }
    TvxVectorRectF ElementToScreen(const TvxVectorRectF& rect) const override {
        return ElementToScreen(rect, FZoom);
    }
    TvxVectorRectF ElementToScreenFull(const TvxVectorRectF& rect) const override {
        return ElementToScreen(rect, 1);
    }
    tk::TPointF MouseToElement(const tk::TPointF& point) const override;
    TvxVectorRectF ElementToMouse(const TvxVectorRectF& rect) const override;

    TvxContextBufferingInfo StartBuffering(const TvxVectorRectF& bufferSize) override;
    void EndBuffering(const TvxContextBufferingInfo& bufferingInfo) override;

    // The world centre of the visible window.
    tk::TPointF CenterPos() const { return FCenterPos; }

    // Element space to world space for an output of the given aspect (width / height).
    static TvxVectorRectF ElementToWorld(const TvxVectorRectF& value, double aOutputAspect);
    // The side of a triangle given two angles (degrees) and the side between them.
    static float TriangleASA(float angle1, float side1, float angle2, bool leftSide);
    // Negative extents made positive, the origin moved to the other edge.
    static void AbsCords(float& x, float& y, float& width, float& height);
    // An empty r1 gives r2 (and True); otherwise TvxVectorRectF::Intersect.
    static bool IntersectRect(TvxVectorRectF& rect, const TvxVectorRectF& r1, const TvxVectorRectF& r2);

  private:
    template <typename T> void SetAndUpdate(T& field, T value) {
        if (field == value) return;
        field = value;
        UpdateCameraPos(caNormal);
    }
    void Notify(const TvxContextDimsNotifyEvent& event) {
        if (event) event(this);
    }
    void OutputSizeChanged(TvxCameraAction action);
    float AutomaticZoom(float screenWidth, float screenHeight, float outputWidth, float outputHeight) const;
    float ScreenToWorldFactor() const; // d, never 0
    // The camera's projection for the aspect, built again only when the aspect changes (it takes a
    // tangent).
    const tk::TMatrix3D& Projection(float aspect);
    TvxVectorRectF ScreenToWorldPaint(const TvxVectorRectF& rect, bool roundToPixels) const;
    TvxVectorRectF ScreenToElement(const TvxVectorRectF& rect, bool valueZoomed) const;
    TvxVectorRectF ElementToScreen(const TvxVectorRectF& rect, float factor) const;

    double FAspectRatio = 1.0;
    bool FBuffering = false;
    float FOutputHeight = 0, FOutputWidth = 0;
    double FOutputAspect = 0;
    bool FOutputSizeSet = false;
    TvxVectorRectF FOutputSize;
    bool FSimpleOutput = false;
    float FBufferHeight = 0, FBufferWidth = 0;
    double FBufferAspect = 0;
    TvxVectorRectF FBufferSize;
    float FBufferZoom = 1;
    tk::TPointF FBufferCamera;
    float FActualScreenWidth = 1, FActualScreenHeight = 1;
    float FScreenWidth = 1, FScreenHeight = 1;
    float FScale = 1;
    float FZoom = 1;
    bool FZoomAuto = false;
    float FZoomBorder = 0;
    float FZoomMin = 1, FZoomMax = 1;
    TvxVectorRectF FViewPort, FViewPortPost;
    tk::TPointF FCamera;
    tk::TPointF FCenterPos;
    tk::TPointF FScrollPos;
    TvxVectorRectF FMinMaxDims;
    tk::TMatrix3D FProjMatrix, FViewMatrix, FWorldMatrix;
    float FProjectionAspect = std::numeric_limits<float>::quiet_NaN();
    tk::TMatrix3D FProjection;
    TvxContextDimsNotifyEvent FOnProjMatrixChanged, FOnViewMatrixChanged, FOnWorldMatrixChanged;
};

} // namespace vx
