#pragma once
// Editing of DrawingML geometry on the XML alone: the editable copy of a fixed geometry (every point an
// adjust-value pair with a handle, every line two control points at a third and two thirds), the
// promotion of a marked line to a cubic curve, and the queries the handle code asks about points.

#include "shapes/VX.Shape.Intf.h"
#include "shapes/VX.XMLDoc.h"

#include <cstdint>
#include <string>
#include <vector>

namespace vx {

// The editable copy makes up to three handles and fourteen guides of each point of the source's paths
// (a moveTo, lnTo or cubicBezTo end, or the line a close adds): more points are refused.
inline constexpr size_t MaxEditablePoints = 10000;

// Rebuilds the shape's geometry as an editable copy of its drawn outline, trimmed to what is drawn; the
// transformer (when given, after its InitShape) drops its inside handles first and afterwards re-anchors
// the shape so that the content stays where it was drawn, then raises its OnShapeUpdate. Raises
// EvxDrawingMLException for a shape without DrawingML and for an outline of more than MaxEditablePoints
// points. Any failure leaves the geometry as it was.
void ConvertShapeToEditable(const IvxShapePtr& shape, const IvxShapeTransformerPtr& transformer);
// Copies source's fixed geometry into dest (empty), making it editable; raises EvxDrawingMLException
// for a source with guides, adjust values or a preset, or with more than MaxEditablePoints points, and
// for a destination with paths or handles. On any failure dest stays as it was.
void CopyDrawingMLMakeEditablePoints(const IvxShapeDrawingMLPtr& source, const IvxShapeDrawingMLPtr& dest);
// A new DrawingML shape with the rendered outline of shape as fixed paths. With trimToContent its
// extent is the drawn content's EMU bounds, and the offsets give the content's top-left corner inside
// the original shape; otherwise the extent and the offsets stay (0, 0 offsets). Raises
// EvxDrawingMLException for a shape without DrawingML.
IvxShapePtr FlattenShape(const IvxShapePtr& shape, bool trimToContent, float& offsetX, float& offsetY);
// Reloads the model from the empty custom geometry: new document, new cache.
void ResetToEmptyCustomGeometry(const IvxShapeDrawingMLPtr& drawingML);
// Drops the moveTo commands that start nothing (those that end a path or are followed by another
// moveTo), and paths left empty.
void RemoveTrailingMoveTos(const IvxShapeDrawingMLPtr& drawingML);
void CopyGeomEditable(const IXMLNodePtr& sourcePathListNode, const IXMLNodePtr& destPathListNode,
                      const IXMLNodePtr& destAdjustHandleListNode,
                      const IXMLNodePtr& destAdjustValueListNode);
// Replaces the line marked promoID by a cubic curve through its two control points.
void PromoteLineToCubic(const std::string& promoID, const IXMLNodePtr& pathListNode,
                        const IInterfaceList& handleNodes);
bool GetLineToPromoID(const IXMLNodePtr& node, std::string& promoID);
// The path commands that end at the point of a point handle (not a control-point handle).
std::vector<IXMLNodePtr> GetPointNodesForHandle(const IXMLNodePtr& pathListNode,
                                                const IXMLNodePtr& handleNode, bool onlyDeletable);
bool IsPenEditHandle(const IXMLNodePtr& handleNode);
bool HasHandleLineAnchor(const IXMLNodePtr& handleNode);
bool GetHandleLineAnchor(const IXMLNodePtr& handleNode, std::string& x, std::string& y);
bool GetHandleGuideRefs(const IXMLNodePtr& handleNode, std::string& x, std::string& y);
bool HandlesShareGuides(const IXMLNodePtr& a, const IXMLNodePtr& b);

// The first point of the path being copied.
struct TPathStart {
    bool Valid = false;
    bool PenEdit = false;
    int32_t PointNum = -1;
    int32_t X = 0;
    int32_t Y = 0;

    static TPathStart Create(int32_t pointNum, int32_t x, int32_t y, bool penEdit) {
        return {true, penEdit, pointNum, x, y};
    }
};

// Used once: Execute fills the destination lists from the source path list.
class TCopyGeomEditable {
  public:
    TCopyGeomEditable(IXMLNodePtr sourcePathListNode, IXMLNodePtr destPathListNode,
                      IXMLNodePtr destAdjustHandleListNode, IXMLNodePtr destAdjustValueListNode);
    void Execute();

  private:
    void CopyPathLevel(const IXMLNodePtr& srcParent, const IXMLNodePtr& destParent, bool penEdit, int depth);
    bool CopyPointCommand(const IXMLNodePtr& command, const IXMLNodePtr& dest, bool last, bool penEdit);
    bool CopyPoint(const IXMLNodePtr& source, const IXMLNodePtr& target, bool last, bool penEdit);
    IXMLNodePtr AddXYHandle(const std::string& xGuide, const std::string& yGuide, const std::string& posX,
                            const std::string& posY, bool penEdit);
    void AddLineToControlPoints(const IXMLNodePtr& line, bool closes, bool penEdit);
    std::pair<std::string, std::string> AddLineControlPoint(int32_t from, int32_t to,
                                                            const std::string& promoID, bool penEdit);
    void AddClosingLineTo(const IXMLNodePtr& destPath, bool penEdit);
    void CopyCubic(const IXMLNodePtr& command, const IXMLNodePtr& dest, bool last, bool penEdit);
    void AddCurveControlPoint(const IXMLNodePtr& source, const IXMLNodePtr& target, int32_t anchorX,
                              int32_t anchorY, int32_t anchorNum, bool penEdit);
    void AddGuide(const std::string& name, const std::string& formula);

    TPathStart FPathStart;
    int32_t FPointCount = 0;
    int32_t FPromoLineCount = 0;
    int32_t FCtlPointCount = 0;
    int32_t FCurX = 0;
    int32_t FCurY = 0;
    IXMLNodePtr FSourcePathListNode;
    IXMLNodePtr FDestPathListNode;
    IXMLNodePtr FDestAdjustHandleListNode;
    IXMLNodePtr FDestAdjustValueListNode;
};

} // namespace vx
