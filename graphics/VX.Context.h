#pragma once
// The drawing-context family: its geometry, a float rectangle with an origin corner and signed extents,
// so that it keeps a direction (a negative width runs left of Left, a negative height above Top), with
// fitting, clipping and union that respect the direction, and the rotation matrices built on it; then
// what the hardware back ends implement and register (enumerations, interfaces, state objects and the
// two factories). No back end is part of this program: unless one registers, the factories raise.

#include "foundation/VX.MsgHandler.h"
#include "graphics/VX.BitmapDataSource.h"
#include "graphics/VX.Context.SafeIntf.h"
#include "runtime/EnumSet.h"
#include "toolkit/FMX.Colors.h"
#include "toolkit/FMX.Geometry.h"
#include "toolkit/FMX.Types.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace tk {
class TCommonCustomForm;
class TControl;
} // namespace tk

namespace vx {

enum TAspectRatio : uint8_t { arAuto, arMaintain, arStretch, arZoom };

// A plain value (trivially copyable). The flip flags carry meaning only between NormalizeRect and
// UndoNormalizeRect; constructed results have them clear, copies keep them. Angles are whole degrees;
// the integer conversions round to nearest with ties to even and saturate (NaN gives 0).
struct TvxVectorRectF {
    bool FXFlipped = false;
    bool FYFlipped = false;
    float Left = 0;
    float Top = 0;
    float Width = 0;  // measured from Left
    float Height = 0; // measured from Top

    constexpr TvxVectorRectF() = default;
    constexpr TvxVectorRectF(float left, float top, float width, float height)
        : Left(left), Top(top), Width(width), Height(height) {}
    // As Create(aRect) and as Create(Left, Top, Right, Bottom).
    explicit TvxVectorRectF(const tk::TRect& rect);
    explicit TvxVectorRectF(const tk::TRectF& rect);

    static TvxVectorRectF Create(const tk::TPointF& origin) { return {origin.X, origin.Y, 0, 0}; }
    static TvxVectorRectF Create(const tk::TPointF& origin, float width, float height) {
        return {origin.X, origin.Y, width, height};
    }
    static TvxVectorRectF Create(float left, float top, float right, float bottom) {
        return {left, top, right - left, bottom - top};
    }
    static TvxVectorRectF Create(const tk::TPointF& pt1, const tk::TPointF& pt2) {
        return Create(pt1.X, pt1.Y, pt2.X, pt2.Y);
    }
    static TvxVectorRectF Create(const tk::TRect& rect) { return TvxVectorRectF(rect); }
    static constexpr TvxVectorRectF Empty() { return {}; }
    // The unit square of element space.
    static constexpr TvxVectorRectF Full() { return {0, 0, 1, 1}; }

    explicit operator tk::TRect() const { return Round(); }
    explicit operator tk::TRectF() const { return {Left, Top, Right(), Bottom()}; }

    // The aliases: x2 and y2 are the extents, not the far corner.
    float x1() const { return Left; }
    float y1() const { return Top; }
    float x2() const { return Width; }
    float y2() const { return Height; }
    tk::TPointF Location() const { return {Left, Top}; }
    tk::TPointF pt1() const { return Location(); }
    tk::TPointF Size() const { return {Width, Height}; }
    tk::TPointF pt2() const { return Size(); }
    void SetLocation(float x, float y) { Offset(x - Left, y - Top); }
    void SetLocation(const tk::TPointF& p) { SetLocation(p.X, p.Y); }
    void SetLocation(const tk::TPoint& p) { SetLocation(float(p.X), float(p.Y)); }
    void SetSize(const tk::TPointF& size) { Width = size.X, Height = size.Y; }

    float Right() const { return Left + Width; }
    float Bottom() const { return Top + Height; }
    tk::TPointF BottomRight() const { return {Right(), Bottom()}; }
    void SetRight(float value) { Width = value - Left; }
    void SetBottom(float value) { Height = value - Top; }
    void SetBottomRight(const tk::TPointF& p) { SetRight(p.X), SetBottom(p.Y); }
    // Move one edge and keep the opposite one.
    void SetLeft(float x) { Width = Left - x + Width, Left = x; }
    void SetTop(float y) { Height = Top - y + Height, Top = y; }

    // Width or height exactly 0; a NaN extent is not empty.
    bool IsEmpty() const { return Width == 0 || Height == 0; }
    // Either is empty, or the widths and the heights have compatible signs (equal, or one of them 0).
    bool SameCoordinateSystem(const TvxVectorRectF& rect) const;
    void NormalizeRect();
    void UndoNormalizeRect();

    void AddDistance(const TvxVectorRectF& distance);
    void Offset(float dx, float dy) { Left += dx, Top += dy; }
    void Offset(const tk::TPointF& p) { Offset(p.X, p.Y); }
    tk::TPointF CenterPoint() const { return {Left + Width / 2, Top + Height / 2}; }
    // Half open (x >= Left and x < Right ...): a rectangle with a negative extent contains no point.
    bool Contains(const tk::TPointF& p) const;
    bool Contains(const TvxVectorRectF& rect) const;
    bool Contains(const tk::TRectF& rect) const;
    void Inflate(float dx, float dy);
    // The origin moves by (-dl, -dt) with the far corner, then the far corner by (dr, db): the width
    // grows by dr only, the height by db.
    void Inflate(float dl, float dt, float dr, float db);
    // Mirrors Top about the horizontal line through the point; the height stays.
    void FlipV(const tk::TPointF& centerPoint);

    // The origin rounded, and the far corner at that origin plus the rounded extents.
    tk::TRect Ceiling() const;
    tk::TRect Truncate() const;
    tk::TRect Round() const;
    tk::TRect Floor() const;

    // Each of the four numbers within epsilon; epsilon 0 means the tolerance of ==.
    bool EqualsTo(const TvxVectorRectF& rect, float epsilon = 0) const;
    // Location and Size equal, each number within max(min(|a|, |b|) * 1e-4, 1e-4); flags ignored.
    bool operator==(const TvxVectorRectF& rect) const { return EqualsTo(rect); }

    // The rectangle's proportions fitted into the area (the rectangle itself is unchanged); ratios
    // equal after rounding to `precision` decimals count as equal.
    TvxVectorRectF FitInto(const TvxVectorRectF& designatedArea, int precision) const {
        return FitInto(designatedArea, arMaintain, precision);
    }
    TvxVectorRectF FitInto(const TvxVectorRectF& designatedArea, TAspectRatio aspectRatioFlag,
                           int precision) const;

    static TvxVectorRectF RectCenter(const TvxVectorRectF& src, const TvxVectorRectF& bounds);
    void RectCenter(const TvxVectorRectF& bounds) { *this = RectCenter(*this, bounds); }

    // Only the origin is tested: True when Left lies between rect's Left and Right and Top between its
    // Top and Bottom (inclusive, either order), and the two share a coordinate system.
    bool IntersectsWith(const TvxVectorRectF& rect) const;
    // Clipping that keeps r1's direction. Two rectangles with a gap between them give a result whose
    // extent runs against r1's direction and count as intersecting; only an empty result is False.
    static bool Intersect(TvxVectorRectF& rect, const TvxVectorRectF& r1, const TvxVectorRectF& r2);
    static TvxVectorRectF Intersect(const TvxVectorRectF& r1, const TvxVectorRectF& r2) {
        TvxVectorRectF result;
        return Intersect(result, r1, r2), result;
    }
    void Intersect(const TvxVectorRectF& rect) { *this = Intersect(*this, rect); }
    // False (rect left as r1) when the two do not share a coordinate system.
    static bool Union(TvxVectorRectF& rect, const TvxVectorRectF& r1, const TvxVectorRectF& r2);
    static TvxVectorRectF Union(const TvxVectorRectF& r1, const TvxVectorRectF& r2) {
        TvxVectorRectF result;
        return Union(result, r1, r2), result;
    }
    void Union(const TvxVectorRectF& rect) { *this = Union(*this, rect); }

    // Turns by `angle` degrees about the point (the rectangle's own centre where none is given).
    tk::TMatrix GetAngleMatrix(int angle, const tk::TPointF& centerPoint) const;
    tk::TMatrix GetAngleMatrix(int angle) const { return GetAngleMatrix(angle, CenterPoint()); }
    // Yaw about the y axis, so the same turn as GetAngleYMatrix3D.
    tk::TMatrix3D GetAngleMatrix3D(int angle, const tk::TPointF& centerPoint) const;
    tk::TMatrix3D GetAngleMatrix3D(int angle) const { return GetAngleMatrix3D(angle, CenterPoint()); }
    tk::TMatrix3D GetAngleYMatrix3D(int angle, const tk::TPointF& centerPoint) const;
    tk::TMatrix3D GetAngleYMatrix3D(int angle) const { return GetAngleYMatrix3D(angle, CenterPoint()); }
    tk::TMatrix3D GetAngleXMatrix3D(int angle) const;
    tk::TMatrix3D GetAngleZMatrix3D(int angle) const;
    tk::TPointF GetAnglePt(int angle, const tk::TPointF& pt, const tk::TPointF& centerPoint) const;
    tk::TPointF GetAnglePt(int angle, const tk::TPointF& pt) const {
        return GetAnglePt(angle, pt, CenterPoint());
    }
    // The corners top-left, top-right, bottom-right, bottom-left, turned.
    void GetAnglePts(int angle, tk::TPointF& pt1, tk::TPointF& pt2, tk::TPointF& pt3, tk::TPointF& pt4,
                     const tk::TPointF& centerPoint) const;
    void GetAnglePts(int angle, tk::TPointF& pt1, tk::TPointF& pt2, tk::TPointF& pt3,
                     tk::TPointF& pt4) const {
        GetAnglePts(angle, pt1, pt2, pt3, pt4, CenterPoint());
    }
    // The bounding box of the turned rectangle, in the rectangle's directions.
    TvxVectorRectF GetAngleRect(int angle, const tk::TPointF& centerPoint) const;
    TvxVectorRectF GetAngleRect(int angle) const { return GetAngleRect(angle, CenterPoint()); }
};

// Inline because viewport clipping runs it for every quad.
namespace rect_detail {

inline int Sign(float value) {
    return (value > 0) - (value < 0);
}

inline bool CompatibleSigns(float a, float b) {
    const int sa = Sign(a), sb = Sign(b);
    return sa == sb || sa == 0 || sb == 0;
}

// One axis of the rectangle being clipped or grown: its origin and its signed extent.
struct TAxis {
    float& Origin;
    float& Extent;
    void SetOrigin(float value) { Extent = Origin - value + Extent, Origin = value; }
    void SetFar(float value) { Extent = value - Origin; }
};

// Clipping moves the origin along r1's direction and the far edge against it, where r2 lies beyond
// them; growing moves them the other way. The comparisons are with r1's edges, not p's. Only a
// negative extent runs backwards: a NaN one is not negative.
inline void MoveEdges(TAxis p, float r1Origin, float r1Extent, float r2Origin, float r2Extent, bool grow) {
    const bool originForward = !(r1Extent < 0) != grow;
    const auto beyond = [](float value, float limit, bool forward) {
        return forward ? value > limit : value < limit;
    };
    if (beyond(r2Origin, r1Origin, originForward)) p.SetOrigin(r2Origin);
    if (beyond(r2Origin + r2Extent, r1Origin + r1Extent, !originForward)) p.SetFar(r2Origin + r2Extent);
}

} // namespace rect_detail

inline bool TvxVectorRectF::SameCoordinateSystem(const TvxVectorRectF& rect) const {
    if (IsEmpty() || rect.IsEmpty()) return true;
    return rect_detail::CompatibleSigns(Width, rect.Width) &&
           rect_detail::CompatibleSigns(Height, rect.Height);
}

inline bool TvxVectorRectF::Intersect(TvxVectorRectF& rect, const TvxVectorRectF& r1,
                                      const TvxVectorRectF& r2) {
    if (!r1.SameCoordinateSystem(r2)) {
        rect = Empty();
        return false;
    }
    TvxVectorRectF p = r1;
    rect_detail::MoveEdges({p.Left, p.Width}, r1.Left, r1.Width, r2.Left, r2.Width, false);
    rect_detail::MoveEdges({p.Top, p.Height}, r1.Top, r1.Height, r2.Top, r2.Height, false);
    rect = p.IsEmpty() ? Empty() : p;
    return !p.IsEmpty();
}

inline TvxVectorRectF operator+(const TvxVectorRectF& a, const TvxVectorRectF& b) {
    return TvxVectorRectF::Union(a, b);
}
inline TvxVectorRectF operator*(const TvxVectorRectF& a, const TvxVectorRectF& b) {
    return TvxVectorRectF::Intersect(a, b);
}
inline TvxVectorRectF operator*(const TvxVectorRectF& r, float factor) {
    return {r.Left * factor, r.Top * factor, r.Width * factor, r.Height * factor};
}
inline TvxVectorRectF operator*(float factor, const TvxVectorRectF& r) {
    return r * factor;
}
inline TvxVectorRectF operator/(const TvxVectorRectF& r, float divisor) {
    return {r.Left / divisor, r.Top / divisor, r.Width / divisor, r.Height / divisor};
}

// The tolerance of TvxVectorRectF's ==: max(min(|a|, |b|) * 1e-4, 1e-4).
bool SameWithinDefaultTolerance(float a, float b);

// ---------------------------------------------------------------- what the back ends implement

// Ordinals from 0 in member order.
enum TvxContextType : uint8_t { ctDefault, ctDX9, ctDXGI, ctOGL };
enum TvxResourceType : uint8_t {
    rtTexture,
    rtRenderTarget,
    rtOffScreen,
    rtSwapChain,
    rtShareable,
    rtLockable,
    rtPrivate
};
using TvxResourceTypes = TvxEnumSet<TvxResourceType>;
enum TvxResourceFlag : uint8_t { rfLockable, rfVolatile, rfShareable };
using TvxResourceFlags = TvxEnumSet<TvxResourceFlag>;
enum TvxContextCap : uint8_t { ccShrinkFilter, ccSharedHandleSupport };
using TvxContextCaps = TvxEnumSet<TvxContextCap>;
enum TvxTextureLockFlag : uint8_t { tlfReadOnly, tlfDiscard, tlfNoSysLock, tlfDoNotWait, tlfNoOverwrite };
using TvxTextureLockFlags = TvxEnumSet<TvxTextureLockFlag>;
enum TvxContextMarshMode : uint8_t { dxmmAuto, dxmmFixed };
enum TvxContextFilterType : uint8_t { ftEffect, ftShader };
enum TvxContextShaderType : uint8_t { stEffect, stShader };
enum TvxRenderState : uint8_t {
    rsZEnable,
    rsCullMode,
    rsAlphaBlend,
    rsBlendOp,
    rsSrcBlend,
    rsDstBlend,
    rsSeparateAlphaBlend,
    rsSrcBlendAlpha,
    rsDstBlendAlpha
};
enum TvxRenderStateValues : uint8_t {
    rsvTrue,
    rsvFalse,
    rsvZFalse,
    rsvZTrue,
    rsvZUseW,
    rsvCullNone,
    rsvCullCW,
    rsvCullCCW,
    rsvBlendOpNone,
    rsvBlendOpAdd,
    rsvBlendZero,
    rsvBlendOne,
    rsvBlendSrcColor,
    rsvBlendInvSrcColor,
    rsvBlendSrcAlpha,
    rsvBlendInvSrcAlpha,
    rsvBlendDstColor,
    rsvBlendInvDstColor,
    rsvBlendDstAlpha,
    rsvBlendInvDstAlpha
};
enum TvxTextureStageState : uint8_t {
    tssAlphaOp,
    tssColorOp,
    tssColorArg1,
    tssColorArg2,
    tssAlphaArg1,
    tssAlphaArg2
};
enum TvxSamplerState : uint8_t {
    tsamp_AddressU,
    tsamp_AddressV,
    tsamp_Filter,
    tsamp_MagFilter,
    tsamp_MinFilter,
    tsamp_MipFilter
};
enum TvxSamplerStateValue : uint8_t {
    tsampv_Clamp,
    tsampv_Wrap,
    tsampv_Border,
    tsampv_Point,
    tsampv_Linear,
    tsampv_Anisotropic
};

// The interfaces of a back end. Only their identities, parents and sizes (operations beyond the
// parent's, in the comments) are fixed; their members are the back end's to declare, so none are
// given here. Each is abstract: only a class that implements it can be made.
#define VX_CONTEXT_INTERFACE(Name, Parent, Guid)                                                             \
    class Name : public Parent {                                                                             \
      public:                                                                                                \
        static constexpr const char* GUID = Guid;                                                            \
                                                                                                             \
      protected:                                                                                             \
        Name() = default;                                                                                    \
    };

VX_CONTEXT_INTERFACE(IvxContext, IvxInterface, "{EFE021CE-3CA3-4347-A175-6B4F78BC5243}")            // 99
VX_CONTEXT_INTERFACE(IvxContextHandle, IvxInterface, "{79DEB7B6-8885-4CD6-AC64-0175000F67EF}")      // 48
VX_CONTEXT_INTERFACE(IvxContextInitParams, IvxInterface, "{AFCE6CA7-8505-4FDF-B8A4-D4E7AF89933D}")  // 9
VX_CONTEXT_INTERFACE(IvxTextureLock, IvxBitmapDataSource, "{594C2AA2-9170-4CC8-AFDC-7A988448E770}") // 4
VX_CONTEXT_INTERFACE(IvxContextResource, IvxInterface, "{8B441DCE-EE32-419B-8BB1-D10BEDBCA10B}")    // 7
VX_CONTEXT_INTERFACE(IvxSwapChain, IvxContextResource, "{96AB2CBD-7E8F-44BA-84AF-A12EAAF37AB2}")    // 13
VX_CONTEXT_INTERFACE(IvxContextShader, IvxInterface, "{AE2D30E0-E5A7-4E59-B4D5-F8ABA84A872A}")      // 5
VX_CONTEXT_INTERFACE(IvxContextFilter, IvxInterface, "{9B42E80F-474A-42ED-A254-AE6EF6C5EBC5}")      // 36
VX_CONTEXT_INTERFACE(IvxTexture, IvxContextResource, "{1636E713-D986-4FEE-8F89-945F6F2A2F42}")      // 10
VX_CONTEXT_INTERFACE(IvxSubpictureTexture, IvxInterface, "{B82166DA-34EF-47F1-A666-A526B287E7B7}")  // 6

#undef VX_CONTEXT_INTERFACE

// Holders of a reference for several threads.
using TvxSafeSwapChain = TvxSafeIntf<IvxSwapChain>;
using TvxSafeTexture = TvxSafeIntf<IvxTexture>;
using TvxSafeSubpictureTexture = TvxSafeIntf<IvxSubpictureTexture>;
using TvxSafeContext = TvxSafeIntf<IvxContext>;
extern template class TvxSafeIntf<IvxSwapChain>;
extern template class TvxSafeIntf<IvxTexture>;
extern template class TvxSafeIntf<IvxSubpictureTexture>;
extern template class TvxSafeIntf<IvxContext>;

using TvxContextResetEvent = std::function<bool(IvxInterface* sender)>;
using TvxTryLockRendererFunc = std::function<bool()>;
using TvxContextCreateMethod = std::function<std::shared_ptr<IvxContext>()>;
using TvxContextHandleCreateMethod =
    std::function<std::shared_ptr<IvxContextHandle>(uint64_t handle, bool aWantTransparency)>;
using TvxContextHandleCreateParentMethod =
    std::function<std::shared_ptr<IvxContextHandle>(tk::TCommonCustomForm* parent, tk::TControl* aControl,
                                                    bool aWantFMXNativePainting, bool aWantTransparency)>;

// What a context saves and restores around drawing. The back end creates and fills the three
// lists; the state owns them.
struct TvxContextState {
    TvxSamplerStateValue FilterState = tsampv_Clamp;
    tk::TMatrix3D WorldMatrix;
    TvxVectorRectF ViewPort, ViewPortPost;
    std::unique_ptr<std::map<TvxRenderState, TvxRenderStateValues>> RenderStateList;
    std::unique_ptr<std::map<TvxSamplerState, TvxSamplerStateValue>> SamplerStateList;
    std::unique_ptr<std::map<TvxTextureStageState, uint32_t>> TextureStageStateList;
    tk::TAlphaColor TFactorColor = 0;
    std::shared_ptr<IvxContextFilter> Filter;
    int FilterPass = 0;
};

struct TvxFilterValueRec {
    std::string Name;
    tk::TValue Value;
};

struct TvxFilterState {
    std::vector<TvxFilterValueRec> Values;
};

struct TvxContextRenderTargetInfo {
    std::shared_ptr<IvxTexture> RenderTarget;
    TvxVectorRectF ViewPort, ViewPortPost;
};

// The factory of contexts. A back end registers its create method at start-up (the last registration
// wins; an empty one takes it back); Create raises Exception while none is registered.
class TvxContext {
  public:
    TvxContext() = delete;
    static void RegisterDefaultCreateMethod(TvxContextCreateMethod createMethod);
    static std::shared_ptr<IvxContext> Create();
};

// The factory of window handles, for a native handle or for a toolkit form and control.
class TvxContextHandle {
  public:
    TvxContextHandle() = delete;
    static void RegisterDefaultCreateMethod(TvxContextHandleCreateMethod createMethod);
    static void RegisterDefaultCreateMethodParent(TvxContextHandleCreateParentMethod createMethod);
    static std::shared_ptr<IvxContextHandle> Create(uint64_t handle, bool aWantTransparency);
    static std::shared_ptr<IvxContextHandle> Create(tk::TCommonCustomForm* parent, tk::TControl* aControl,
                                                    bool aWantFMXNativePainting, bool aWantTransparency);
};

} // namespace vx
