/*
 * Roles are split finely. A shape object answers IvxShape and may also answer the serialization,
 * DrawingML, SVG or custom-finish roles, and a renderer may also answer the flattening or polygon
 * roles. A transformer maps between shape and device units, hands out adjustment handles and holds
 * the visible properties they are painted with. A shape's hit-test records come through
 * IvxShapeTransformerPathExt. DrawingML geometry reaches its consumers as
 * IvxShapeDrawingMLParserCallback calls, in the order the parser walks it. Every interface object
 * is held through std::shared_ptr, so an object handed between parts stays alive while any holder
 * keeps it.
 */
#pragma once
// The interfaces that the parts of the shape engine ask of one another, with the enumerations, event
// types and arrays they share. Capability queries are dynamic casts; a failed one is not an error.

#include "foundation/VX.MsgHandler.h"
#include "runtime/EnumSet.h"
#include "runtime/Exceptions.h"
#include "toolkit/FMX.Colors.h"
#include "toolkit/FMX.Geometry.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace vx {

// The shape engine's error (bad DrawingML content).
VX_DECLARE_EXCEPTION(EvxDrawingMLException, Exception)

// Ordinals from 0 in member order; a byte holds any stored value, also one outside the members.
enum TvxShapeRenderHandleStyle : uint8_t { srhsInvalid, srhsR, srhsA, srhsRA, srhsX, srhsY, srhsXY };
// srhmInvalid at 0 is what a zero-filled value reads as; the others say whether a drag sizes,
// moves or rotates the shape, or moves an adjust handle inside it.
enum TvxShapeRenderHandleMovement : uint8_t {
    srhmInvalid,
    srhmSizeShape,
    srhmMoveShape,
    srhmRotateShape,
    srhmInsideAdjustHandle
};
// hskNone is 0, and hskTopLeft to hskBottomRight (4 to 11) walk the box's eight edge handles in
// reading order, skipping the centre: 4, 5 and 6 on top, 7 and 8 at the sides, 9, 10 and 11 at the
// bottom.
enum TvxShapeHandleKind : uint8_t {
    hskNone,
    hskInternal,
    hskRotation,
    hskMove,
    hskTopLeft,
    hskTop,
    hskTopRight,
    hskLeft,
    hskRight,
    hskBottomLeft,
    hskBottom,
    hskBottomRight
};
// There is no invalid member here: 0 is hpkInsidePolar, so a zero-filled value paints as a polar
// inside handle. Inside kinds take 0 to 2 and outside kinds 3 and 4.
enum TvxShapeHandlePaintKind : uint8_t {
    hpkInsidePolar,
    hpkInsideXY,
    hpkInsideCP,
    hpkOutsideRotation,
    hpkOutsideXY
};
// Each member is one element of TvxShapeRenderLayers, so a render can ask for any subset, such as
// fill and stroke without srlHandles.
enum TvxShapeRenderLayer : uint8_t { srlFill, srlStroke, srlHandles };
using TvxShapeRenderLayers = TvxEnumSet<TvxShapeRenderLayer>;
// ssaCenter at 0 is what a zero-filled value gives.
enum TvxShapePaintStrokeAlignment : uint8_t { ssaCenter, ssaOutside, ssaInside };
// Zero gives slcButt here and sljMiter in the next enumeration.
enum TvxShapePaintLineCap : uint8_t { slcButt, slcRound, slcSquare };
enum TvxShapePaintLineJoin : uint8_t { sljMiter, sljRound, sljBevel };
// spfsNorm sits at 3, between the two darkening members (1, 2) and the two lightening ones (4, 5),
// with spfsClear at 0. IvxShapePaintStyle::GetFillColor takes one of these, and Path_PathEnd
// reports one for each path.
enum TvxShapePaintFillStyle : uint8_t {
    spfsClear,
    spfsDarken,
    spfsDarkenLess,
    spfsNorm,
    spfsLightenLess,
    spfsLighten
};
// These are the elements of TvxShapeTransformerHandles as given to SetSupportHandles.
// stfAllControlPoints and stfHideControlPoints are separate elements, so one set can hold both at
// once.
enum TvxShapeTransformerHandle : uint8_t {
    stfBorder,
    stfRotation,
    stfInsideAdjust,
    stfAllControlPoints,
    stfHideControlPoints
};
using TvxShapeTransformerHandles = TvxEnumSet<TvxShapeTransformerHandle>;

// The same list as the graphics layer's polygon helpers use.
using TvxPolygons = std::vector<tk::TPolygon>;
using TvxDrawingMLPoints = std::vector<tk::TPointF>;
// The toolkit's cursor code.
using TCursor = int;

// A node of an XML document; the XML wrapper of the shape engine defines it.
class IXMLNode;
using IXMLNodePtr = std::shared_ptr<IXMLNode>;
using IInterfacePtr = std::shared_ptr<IvxInterface>;
using IInterfaceList = std::vector<IInterfacePtr>;

// Declared ahead so that each interface below can take or return the others through the
// shared-pointer aliases, whatever their order of definition.
class IvxShape;
class IvxShapeColor;
class IvxShapePaintStyle;
class IvxShapeDrawingML;
class IvxShapeTransformer;
class IvxShapeTransformerPathExt;
class IvxShapeAdjustmentHandle;
class IvxShapeAdjustmentHandles;
class IvxShapeAdjustmentHandleVisibleProperties;
using IvxShapePtr = std::shared_ptr<IvxShape>;
using IvxShapeColorPtr = std::shared_ptr<IvxShapeColor>;
using IvxShapePaintStylePtr = std::shared_ptr<IvxShapePaintStyle>;
using IvxShapeDrawingMLPtr = std::shared_ptr<IvxShapeDrawingML>;
using IvxShapeTransformerPtr = std::shared_ptr<IvxShapeTransformer>;
using IvxShapeTransformerPathExtPtr = std::shared_ptr<IvxShapeTransformerPathExt>;
using IvxShapeAdjustmentHandlePtr = std::shared_ptr<IvxShapeAdjustmentHandle>;
using IvxShapeAdjustmentHandlesPtr = std::shared_ptr<IvxShapeAdjustmentHandles>;
using IvxShapeAdjustmentHandleVisiblePropertiesPtr =
    std::shared_ptr<IvxShapeAdjustmentHandleVisibleProperties>;

using TvxShapeTransformerMove = std::function<void(const IvxShapePtr& shape, const tk::TPointF& newOrigin)>;
using TvxShapeTransformerUpdate = std::function<void(const IvxShapePtr& shape)>;
using TvxShapeNewPathExtProc = void (*)(IvxShapeTransformerPathExtPtr& shapeTransformerPathExt);

// The base role every shape answers: its size, text rectangle and emptiness. Drawing, saving and
// geometry come through the other roles on the same object.
class IvxShape : public IvxInterface {
  public:
    // Current size in pixels.
    virtual tk::TSizeF GetSize() = 0;
    virtual void SetSize(const tk::TSizeF& value) = 0;
    // Setting one keeps the other.
    virtual float GetWidth() = 0;
    virtual void SetWidth(float value) = 0;
    virtual float GetHeight() = 0;
    virtual void SetHeight(float value) = 0;
    virtual bool GetDefinesTextRect() = 0;
    // In shape units.
    virtual tk::TRectF GetTextRect() = 0;
    // No drawable geometry.
    virtual bool GetIsEmpty() = 0;
    // Can be drawn layer by layer (fill, stroke, handles).
    virtual bool GetCanRenderLayers() = 0;
    // The size the content was designed with, in pixels.
    virtual tk::TSizeF DesignedDims() = 0;
};

// Both calls take a parent node rather than the shape's own element.
class IvxShapeXMLSerialization : public IvxInterface {
  public:
    virtual void SaveToXML(const IXMLNodePtr& parentNode) = 0;
    // Replaces the shape's content.
    virtual void LoadFromXML(const IXMLNodePtr& parentNode) = 0;
};

// A shape with DrawingML geometry and a paint style. GetPathExtFactoryProcForShape gives such a
// shape the path-record maker, and any other shape none.
class IvxShapeDrawingMLSupport : public IvxInterface {
  public:
    virtual IvxShapeDrawingMLPtr GetDrawingML() = 0;
    virtual void SetPaintStyle(const IvxShapePaintStylePtr& paintStyle) = 0;
    virtual IvxShapePaintStylePtr GetPaintStyle() = 0;
};

// The root comes back as a plain IInterfacePtr, for the caller to cast to the SVG type it works
// with.
class IvxShapeSVGSupport : public IvxInterface {
  public:
    // The SVG document root.
    virtual IInterfacePtr GetSVGObject() = 0;
};

// Pairs with IvxShapeTransformer::FinishMovement; the transformer is passed in so the shape can
// end the edit through it.
class IvxShapeCustomFinishMovement : public IvxInterface {
  public:
    // True: the shape finished the edit and the transformer must not.
    virtual bool DoCustomFinishMovement(const IvxShapeTransformerPtr& transformer) = 0;
};

// One shape's geometry as DrawingML. The extent, the text rectangle and handle targets are in
// EMUs, while GetChildPosValues answers points in the path's own space.
class IvxShapeDrawingML : public IvxInterface {
  public:
    // Rebuilds the cached nodes and values from the source document.
    virtual void Validate() = 0;
    virtual IXMLNodePtr GetPresetGeomNode() = 0;
    // GetEmuExtent answers, as width and height, the cx and cy that SetEmuExtent takes.
    virtual tk::TSizeF GetEmuExtent() = 0;
    virtual void SetEmuExtent(float cx, float cy) = 0;
    virtual bool DefinesTextRect() = 0;
    // Writes left, top, right and bottom through its references; DefinesTextRect tells whether the
    // shape has such a rectangle.
    virtual void GetEmuTextRect(float& l, float& t, float& r, float& b) = 0;
    // custGeom or prstGeom, else the root element.
    virtual IXMLNodePtr GetShapeNode() = 0;
    // createIfNotExists chooses between only looking up the custom path list and also adding it
    // when it is absent.
    virtual IXMLNodePtr GetCustGeomPathLstNode(bool createIfNotExists) = 0;
    virtual IInterfaceList GetAdjustHandleNodes() = 0;
    // The points of a path command's children in the path's space; answers their count.
    virtual int GetChildPosValues(const IXMLNodePtr& node, TvxDrawingMLPoints& pointValueList) = 0;
    // A guide name or a number.
    virtual float CalcValue(const std::string& val, const IXMLNodePtr& currentNode) = 0;
    // The target point and the tolerance share the EMU unit of GetEmuExtent.
    virtual void AdjustHandle(const IXMLNodePtr& handleNode, float targetXEmus, float targetYEmus,
                              float toleranceEmus) = 0;
    virtual bool GetCanDeletePoint(const IXMLNodePtr& handleNode) = 0;
    virtual TvxShapeRenderHandleStyle GetHandleAdjustStyle(const IXMLNodePtr& handleNode) = 0;
    virtual bool ContainsVariableGeometry() = 0;
    // Stores the value when val is given.
    virtual bool GuideValueExists(const std::string& guideName, float* val) = 0;
    virtual void SerializeTo(const IXMLNodePtr& parentNode) = 0;
    // IsPreset and IsCustomGeometry tell which kind of node GetShapeNode answers.
    virtual bool IsPreset() = 0;
    virtual bool IsCustomGeometry() = 0;
    virtual bool IsEmptyGeometry() = 0;
    virtual bool PreserveGeometryAfterHandleMovement() = 0;
};

// Preset shapes are reachable by index or by name; IndexOfShapeName turns a name into the index
// that GetShapeName and GetShapeXML take.
class IvxShapeDrawingMLPresetGeoms : public IvxInterface {
  public:
    virtual int GetShapeCount() = 0;
    virtual std::string GetShapeName(int index) = 0;
    virtual std::string GetShapeXML(int index) = 0;
    virtual std::string GetShapeXMLByName(const std::string& shapeName) = 0;
    // -1 when absent.
    virtual int IndexOfShapeName(const std::string& shapeName) = 0;
};

// Fill, stroke and trace each have their own colour and on-off flag, while stroke size, cap, join
// and alignment belong to the stroke.
class IvxShapePaintStyle : public IvxInterface {
  public:
    // The fill colour for one path's fill mode.
    virtual IvxShapeColorPtr GetFillColor(TvxShapePaintFillStyle fillMode) = 0;
    // The base fill colour.
    virtual IvxShapeColorPtr GetFillColor() = 0;
    virtual IvxShapeColorPtr GetStrokeColor() = 0;
    virtual float GetStrokeSize() = 0;
    virtual bool GetAllowStroke() = 0;
    virtual bool GetAllowFill() = 0;
    virtual bool GetTracePaths() = 0;
    virtual bool GetAlwaysTracePenPathEnd() = 0;
    virtual IvxShapeColorPtr GetTraceColor() = 0;
    virtual TvxShapePaintLineCap GetLineCap() = 0;
    virtual TvxShapePaintLineJoin GetLineJoin() = 0;
    virtual TvxShapePaintStrokeAlignment GetStrokeAlignment() = 0;
    virtual void SetFillColor(const IvxShapeColorPtr& shapeColor) = 0;
    virtual void SetStrokeColor(const IvxShapeColorPtr& shapeColor) = 0;
    virtual void SetStrokeSize(float pixelWidth) = 0;
    virtual void SetAllowStroke(bool value) = 0;
    virtual void SetAllowFill(bool value) = 0;
    virtual void SetTracePaths(bool value) = 0;
    virtual void SetAlwaysTracePenPathEnd(bool value) = 0;
    virtual void SetTraceColor(const IvxShapeColorPtr& shapeColor) = 0;
    virtual void SetLineCap(TvxShapePaintLineCap lineCap) = 0;
    virtual void SetLineJoin(TvxShapePaintLineJoin lineJoin) = 0;
    virtual void SetStrokeAlignment(TvxShapePaintStrokeAlignment strokeAlignment) = 0;
    virtual IvxShapePaintStylePtr Clone() = 0;
};

// Each setter has a matching getter with the same parameters by reference. Handle visible
// properties keep the colour objects they are given, so a setter called on such an object restyles
// the handles.
class IvxShapeColor : public IvxInterface {
  public:
    virtual bool GetIsClear() = 0;
    virtual tk::TAlphaColor GetAlphaColor() = 0;
    virtual void SetAlphaColor(tk::TAlphaColor value) = 0;
    virtual void SetRGB(int r, int g, int b) = 0;
    virtual void GetRGB(int& r, int& g, int& b) = 0;
    virtual void SetRGBA(int r, int g, int b, int a) = 0;
    virtual void GetRGBA(int& r, int& g, int& b, int& a) = 0;
    virtual void SetHLSA(int h, int l, int s, int a) = 0;
    virtual void GetHLSA(int& h, int& l, int& s, int& a) = 0;
    virtual IvxShapeColorPtr Clone() = 0;
};

// Works through the transformer given to SetTransformer. Calculate and Calculate2 take the origin,
// zoom and window scale of the full Render, so they measure a drawing with those same values
// without making it.
class IvxShapeRenderer : public IvxInterface {
  public:
    virtual void SetTransformer(const IvxShapeTransformerPtr& transformer) = 0;
    // At origin (0, 0), zoom 1, window scale 1.
    virtual void Render(const IvxShapePtr& shape, const TvxShapeRenderLayers& renderLayers) = 0;
    // The window scale scales the drawn size of the inside adjust handles.
    virtual void Render(const IvxShapePtr& shape, tk::TPointF origin,
                        const TvxShapeRenderLayers& renderLayers, float zoom, float windowScale) = 0;
    // For a mask: the brightest fill mode comes out white; no handles.
    virtual void RenderMask(const IvxShapePtr& shape, tk::TPointF origin,
                            const TvxShapeRenderLayers& renderLayers, float zoom, float windowScale) = 0;
    // The device rectangle that drawing would touch.
    virtual tk::TRectF Calculate(const IvxShapePtr& shape, tk::TPointF origin, float zoom,
                                 float windowScale) = 0;
    // As Calculate, with the rectangle of the fills alone.
    virtual tk::TRectF Calculate2(const IvxShapePtr& shape, tk::TPointF origin, tk::TRectF& fillOnly,
                                  float zoom, float windowScale) = 0;
};

// TvxShapeFlattenFactory hands out an object of this role; the source's paths land as custom
// geometry in the target.
class IvxShapeRenderToDrawingMLSupport : public IvxInterface {
  public:
    // Writes the source's paths as custom geometry into the target; answers the extent they cover.
    virtual tk::TRectF RenderToDrawingMLShape(const IvxShapePtr& sourceShape, const IvxShapePtr& targetShape,
                                              bool stretch, float emuOffX, float emuOffY,
                                              float windowScale) = 0;
};

class IvxShapeRenderFillsToPolygonsSupport : public IvxInterface {
  public:
    virtual TvxPolygons RenderFillsToPolygons(const IvxShapePtr& sourceShape) = 0;
};

// Callbacks of the DrawingML parser, in document order; coordinates in the path's own units.
class IvxShapeDrawingMLParserCallback : public IvxInterface {
  public:
    // Shape begin and end bracket the whole walk, and each path's commands fall between its
    // Path_PathBegin and Path_PathEnd, both given the path node.
    virtual void Path_ShapeBegin(const tk::TSizeF& shapeEmuExtents) = 0;
    virtual void Path_ShapeEnd() = 0;
    virtual void Path_PathBegin(const IXMLNodePtr& pathNode, const tk::TSizeF& pathEmuExtents) = 0;
    // The fill style, the stroke flag and whether the path was closed arrive only here, after
    // every command of the path.
    virtual void Path_PathEnd(const IXMLNodePtr& pathNode, TvxShapePaintFillStyle fillStyle, bool stroke,
                              bool pathWasClosed) = 0;
    virtual void Path_ListNew(const IXMLNodePtr& pathListNode) = 0;
    virtual void Path_Close(const IXMLNodePtr& node) = 0;
    virtual void Path_MoveTo(const IXMLNodePtr& node, float x, float y) = 0;
    virtual void Path_LineTo(const IXMLNodePtr& node, float x, float y) = 0;
    // Matches PathArcTo's parameters one for one, so a receiver building a TPathData can hand them
    // straight on; PathArcTo then draws nothing on an empty path or for a swing of 0.
    virtual void Path_ArcTo(const IXMLNodePtr& node, float widthRadius, float heightRadius,
                            float startRadians, float swingRadians) = 0;
    // Both controls and then the end point, the start being the current point. A receiver on
    // TPathData passes them to CurveTo in this order, as AddArcSweep does with a segment's points
    // 1 to 3.
    virtual void Path_CubicCurveTo(const IXMLNodePtr& node, float x1, float y1, float x2, float y2, float x3,
                                   float y3) = 0;
    // A receiver that draws only cubics can raise the curve with each cubic control placed two
    // thirds of the way from an end toward (x1, y1). For example, from (0, 0) via (3, 3) to (6, 0)
    // the controls are (2, 2) and (4, 2).
    virtual void Path_QuadCurveTo(const IXMLNodePtr& node, float x1, float y1, float x2, float y2) = 0;
};

// The callback is fixed at creation, so parsing takes no receiver argument.
class IvxShapeDrawingMLParser : public IvxInterface {
  public:
    // Walks the geometry and calls the callback given at creation.
    virtual void ParseDrawingML(const IvxShapeDrawingMLPtr& drawingML) = 0;
};

// Maps between shape units and device units; every operation works in place.
class IvxShapeTransformMatrix : public IvxInterface {
  public:
    // The TPointF and float-pair forms are overloads of the same mapping.
    virtual void TransformPointToDevice(float& x, float& y) = 0;
    virtual void TransformPointToDevice(tk::TPointF& point) = 0;
    virtual void TransformPointToShape(float& x, float& y) = 0;
    virtual void TransformPointToShape(tk::TPointF& point) = 0;
    virtual void TransformDistanceToDevice(float& x, float& y) = 0;
    virtual void TransformDistanceToShape(float& x, float& y) = 0;
    virtual void TransformSizeToDevice(float& x, float& y) = 0;
    virtual void TransformSizeToShape(float& x, float& y) = 0;
    // A device point into the caller's user space.
    virtual void TransformPointToShapeUser(float& x, float& y) = 0;
    virtual tk::TPointF Transform_GetOrigin() = 0;
};

// A transform matrix that also drives editing: it takes a shape, holds its rotation, zoom, centre
// and flip, and serves the handles and hit tests for it.
class IvxShapeTransformer : public IvxShapeTransformMatrix {
  public:
    // Setters on the answered object reach every holder of it. To restyle one transformer alone,
    // give it its own object from NewHandleVisibleProperties.
    virtual IvxShapeAdjustmentHandleVisiblePropertiesPtr GetHandleVisibleProperties() = 0;
    virtual void SetHandleVisibleProperties(const IvxShapeAdjustmentHandleVisiblePropertiesPtr& value) = 0;
    // InitShape sets up from an origin and a zoom. InitShapeUserMatrix sets up from a matrix into
    // the caller's user space, the space TransformPointToShapeUser maps into.
    virtual void InitShape(const IvxShapePtr& shape, tk::TPointF origin, float zoom) = 0;
    virtual void InitShapeUserMatrix(const IvxShapePtr& shape, const tk::TMatrix& toUserMatrix) = 0;
    // Radians.
    virtual float GetRotation() = 0;
    virtual void SetRotation(float value) = 0;
    virtual void ApplyRotation(float value) = 0;
    virtual float GetCenterX() = 0;
    virtual float GetCenterY() = 0;
    virtual tk::TPointF GetLiveAdjustmentTranslate() = 0;
    virtual tk::TPointF GetOrigin() = 0;
    virtual bool GetOriginSet() = 0;
    virtual float GetZoom() = 0;
    virtual tk::TSizeF GetLastSize() = 0;
    virtual void ResetCenter() = 0;
    virtual bool GetResetCenterOnNewSize() = 0;
    virtual void SetResetCenterOnNewSize(bool value) = 0;
    virtual bool GetIsFlipped() = 0;
    virtual void SetIsFlipped(bool value) = 0;
    virtual IvxShapeAdjustmentHandlePtr GetSelectedHandle() = 0;
    virtual void SetSelectedHandle(const IvxShapeAdjustmentHandlePtr& value) = 0;
    virtual IvxShapeAdjustmentHandlePtr GetPenEditAdjustHandle(bool select) = 0;
    // The update and move callbacks are std::function values, and the move form also gets the
    // shape's new origin.
    virtual TvxShapeTransformerUpdate GetOnShapeUpdate() = 0;
    virtual void SetOnShapeUpdate(const TvxShapeTransformerUpdate& value) = 0;
    virtual TvxShapeTransformerMove GetOnShapeMove() = 0;
    virtual void SetOnShapeMove(const TvxShapeTransformerMove& value) = 0;
    // A set of TvxShapeTransformerHandle elements choosing which handle groups the transformer
    // offers.
    virtual TvxShapeTransformerHandles GetSupportHandles() = 0;
    virtual void SetSupportHandles(const TvxShapeTransformerHandles& value) = 0;
    virtual void AdjustDeviceWidth(float width, bool origin) = 0;
    virtual void AdjustDeviceHeight(float height, bool origin) = 0;
    virtual void AdjustDeviceOrigin(float x, float y) = 0;
    // Reads rotation, zoom, width and height at once through its references.
    virtual void GetProperties(float& rotation, float& zoom, float& width, float& height) = 0;
    virtual void GetDeviceCenter(float& x, float& y) = 0;
    // Corners rather than a rectangle, since a rotated box's corners do not lie on an axis-aligned
    // rectangle; GetShapeCorners is the same query in shape units.
    virtual void GetDeviceCorners(tk::TPointF& topLeft, tk::TPointF& topRight, tk::TPointF& bottomLeft,
                                  tk::TPointF& bottomRight) = 0;
    virtual void GetShapeCorners(tk::TPointF& topLeft, tk::TPointF& topRight, tk::TPointF& bottomLeft,
                                 tk::TPointF& bottomRight) = 0;
    virtual void MoveHandleX(const IvxShapeAdjustmentHandlePtr& handle, float value) = 0;
    virtual void MoveHandleY(const IvxShapeAdjustmentHandlePtr& handle, float value) = 0;
    virtual void MoveHandleXY(const IvxShapeAdjustmentHandlePtr& handle, float x, float y) = 0;
    virtual void FinishMovement(bool allowShapeCustom, bool forceNewOrigin) = 0;
    // Takes device coordinates, like the hit tests after it.
    virtual IvxShapeAdjustmentHandlePtr GetHandleAtXY(float x, float y) = 0;
    virtual bool IsPointInFill(float x, float y) = 0;
    // The stroke tests take an extra width beyond the stroke; the fill tests take none.
    virtual bool IsPointInStroke(float x, float y, float extra) = 0;
    virtual bool RectIntersectsFill(const tk::TRectF& rect) = 0;
    virtual bool RectIntersectsStroke(const tk::TRectF& rect, float extra) = 0;
};

// The outer handles: a list for the bounds, plus single rotation and border handles.
class IvxShapeOutsideAdjustHandles : public IvxInterface {
  public:
    virtual IvxShapeAdjustmentHandlesPtr BoundsAdjustHandles() = 0;
    virtual IvxShapeAdjustmentHandlePtr RotationAdjustHandle() = 0;
    virtual IvxShapeAdjustmentHandlePtr BorderHandle() = 0;
};

// The inside handle list and the last pen-path handle are kept apart and set separately.
class IvxShapeInsideAdjustHandles : public IvxInterface {
  public:
    virtual IvxShapeAdjustmentHandlesPtr InsideAdjustHandles() = 0;
    virtual IvxShapeAdjustmentHandlePtr InsideAdjustHandleLastPenPathPoint() = 0;
    virtual void SetInsideAdjustHandles(const IvxShapeAdjustmentHandlesPtr& adjustmentHandles) = 0;
    virtual void
    SetInsideAdjustHandleLastPenPathPoint(const IvxShapeAdjustmentHandlePtr& adjustmentHandle) = 0;
    virtual void ClearInsideAdjustHandles() = 0;
};

// Positions, the line-to point and the size are in device units. GetHasLineTo says whether a
// control line runs to GetLineToX and GetLineToY.
class IvxShapeAdjustmentHandle : public IvxInterface {
  public:
    // Drawn size in device units.
    virtual float GetSize() = 0;
    virtual float GetX() = 0;
    virtual float GetY() = 0;
    virtual tk::TPointF GetXY() = 0;
    // The device point a control line runs to.
    virtual float GetLineToX() = 0;
    virtual float GetLineToY() = 0;
    virtual bool GetHasLineTo() = 0;
    virtual TvxShapeRenderHandleStyle GetHandleStyle() = 0;
    virtual TvxShapeRenderHandleMovement GetHandleMovement() = 0;
    virtual TvxShapeHandleKind GetHandleKind() = 0;
    virtual TCursor GetCursor() = 0;
    virtual bool GetCanDeletePoint() = 0;
    virtual tk::TPointF GetOriginalShapeOrigin() = 0;
    // Move the handle to a device position.
    virtual void TransformerMoveX(float value) = 0;
    virtual void TransformerMoveY(float value) = 0;
    virtual void TransformerMoveXY(float x, float y) = 0;
};

// An ordered list, read by an index below GetHandleCount and grown by AddHandle.
class IvxShapeAdjustmentHandles : public IvxInterface {
  public:
    virtual IvxShapeAdjustmentHandlePtr GetHandle(int index) = 0;
    virtual int GetHandleCount() = 0;
    virtual void AddHandle(const IvxShapeAdjustmentHandlePtr& handle) = 0;
    virtual void Clear() = 0;
};

// Defaults come from TvxShapeAdjustmentHandleVisibleProperties: point size 8 and each of the three
// line and stroke widths 1, with colours held as shared objects.
class IvxShapeAdjustmentHandleVisibleProperties : public IvxInterface {
  public:
    virtual IvxShapeColorPtr GetOuterStrokeColor() = 0;
    virtual void SetOuterStrokeColor(const IvxShapeColorPtr& value) = 0;
    virtual IvxShapeColorPtr GetOuterBoundsLineColor() = 0;
    virtual void SetOuterBoundsLineColor(const IvxShapeColorPtr& value) = 0;
    virtual float GetOuterBoundsLineWidth() = 0;
    virtual void SetOuterBoundsLineWidth(float value) = 0;
    virtual IvxShapeColorPtr GetOuterOuterFillColor() = 0;
    virtual void SetOuterOuterFillColor(const IvxShapeColorPtr& value) = 0;
    virtual IvxShapeColorPtr GetPointStrokeColor() = 0;
    virtual void SetPointStrokeColor(const IvxShapeColorPtr& value) = 0;
    virtual IvxShapeColorPtr GetPointFillColor() = 0;
    virtual void SetPointFillColor(const IvxShapeColorPtr& value) = 0;
    virtual float GetPointSize() = 0;
    virtual void SetPointSize(float value) = 0;
    virtual float GetPointStrokeWidth() = 0;
    virtual void SetPointStrokeWidth(float value) = 0;
    virtual IvxShapeColorPtr GetControlLineColor() = 0;
    virtual void SetControlLineColor(const IvxShapeColorPtr& value) = 0;
    virtual float GetControlLineWidth() = 0;
    virtual void SetControlLineWidth(float value) = 0;
    virtual IvxShapeColorPtr GetControlPointStrokeColor() = 0;
    virtual void SetControlPointStrokeColor(const IvxShapeColorPtr& value) = 0;
    virtual IvxShapeColorPtr GetControlPointFillColor() = 0;
    virtual void SetControlPointFillColor(const IvxShapeColorPtr& value) = 0;
};

// Recorded paths for hit tests.
class IvxShapeTransformerPathExt : public IvxInterface {
  public:
    // Hit records come back as plain interfaces for the caller to cast. Coordinates are in device
    // units, like the transformer's own hit tests.
    virtual IInterfacePtr ShapeFillHit(float deviceX, float deviceY, bool onlyMLFilled) = 0;
    virtual IInterfacePtr ShapePathHit(float deviceX, float deviceY, float strokeDevicePixels) = 0;
    // Besides answering the node, it writes the hit point into userX and userY.
    virtual IXMLNodePtr PathDrawingMLNodeAtXY(float deviceX, float deviceY, float pixels, float& userX,
                                              float& userY) = 0;
    virtual bool ShapeFillIntersectsRect(const tk::TRectF& rect, bool onlyMLFilled) = 0;
    virtual bool ShapeStrokeIntersectsRect(const tk::TRectF& rect, float strokePixels) = 0;
};

// The records are made by a TvxShapeNewPathExtProc, such as the one GetPathExtFactoryProcForShape
// picks for a DrawingML shape.
class IvxShapeTransformerPathExtSupport : public IvxInterface {
  public:
    virtual IvxShapeTransformerPathExtPtr GetPathExt(bool createNew) = 0;
};

} // namespace vx
