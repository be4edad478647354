/*
 * Builds and edits DrawingML geometry directly in the XML. TCopyGeomEditable walks a source path
 * list and writes a copy in which every point is a pair of numbered guides (x1/y1, ...) with an
 * ahXY handle. Every line gets two control-point handles at a third and two thirds of its length,
 * and every cubic gets control guides held relative to their anchor points. MakeEditablePoints and
 * MakeEditable wrap the copy in child guards so that a failure restores the destination, and
 * FlattenShape supplies the fixed outline. Promote later swaps a marked lnTo for a cubicBezTo, and
 * the query functions match handles to path commands by comparing guide names.
 */
#include "shapes/VX.Shape.DrawingML.GeomEdit.h"

#include "shapes/VX.Shape.DrawingML.Shape.h"
#include "shapes/VX.Shape.DrawingML.Utils.h"
#include "shapes/VX.Shape.DrawingML.h"
#include "shapes/VX.Shape.Factories.h"
#include "shapes/VX.Shape.Transformer.h"

namespace vx {

namespace {

// These are the bounds every ahXY handle of the copy gets on both axes.
const char* const MinHandleValue = "-1073741824";
const char* const MaxHandleValue = "1073741823";

// Numbered("x", 3) gives "x3", and Numbered("val ", 120) gives "val 120".
std::string Numbered(const char* prefix, int64_t number) {
    return prefix + std::to_string(number);
}

// When second is omitted it is passed as an empty string, which one-placeholder patterns never
// read.
std::string Fill(const char* pattern, const std::string& first, const std::string& second = {}) {
    return Format(pattern, first.c_str(), second.c_str());
}

} // namespace

TCopyGeomEditable::TCopyGeomEditable(IXMLNodePtr sourcePathListNode, IXMLNodePtr destPathListNode,
                                     IXMLNodePtr destAdjustHandleListNode,
                                     IXMLNodePtr destAdjustValueListNode)
    : FSourcePathListNode(std::move(sourcePathListNode)), FDestPathListNode(std::move(destPathListNode)),
      FDestAdjustHandleListNode(std::move(destAdjustHandleListNode)),
      FDestAdjustValueListNode(std::move(destAdjustValueListNode)) {}

void TCopyGeomEditable::Execute() {
    // The new handles and values take the place of the old ones once the copy is complete.
    TvxXMLChildrenGuard handles(FDestAdjustHandleListNode, true), values(FDestAdjustValueListNode, true),
        paths(FDestPathListNode);
    // The three Keep calls are reached only when the whole copy returns without throwing.
    CopyPathLevel(FSourcePathListNode, FDestPathListNode, false, 0);
    handles.Keep();
    values.Keep();
    paths.Keep();
}

void TCopyGeomEditable::CopyPathLevel(const IXMLNodePtr& srcParent, const IXMLNodePtr& destParent,
                                      bool penEdit, int depth) {
    // Depth grows only through nested path elements.
    if (depth > MaxXMLDepth) throw EvxDrawingMLException("Paths nested too deeply");
    const std::vector<IXMLNodePtr> children = srcParent->Children();
    const size_t count = children.size();
    for (size_t i = 0; i < count; ++i) {
        const IXMLNodePtr& command = children[i];
        // The last point of its figure: a path may hold several, each closed or ended by the next moveTo.
        const bool last = i + 1 == count || children[i + 1]->HasLocalName("close") ||
                          children[i + 1]->HasLocalName("moveTo");
        const std::string name = command->LocalName();
        // The counters and FPathStart run on across nested paths, so every guide name is unique
        // within the whole copy.
        if (name == "path") {
            IXMLNodePtr path = destParent->AppendChild("path");
            CopyPathAttributes(command, path, true);
            CopyPathLevel(command, path, IsInPenEditPath(command), depth + 1);
        } else if (name == "moveTo") {
            // Resetting the start makes this moveTo's point the figure's new start inside
            // CopyPoint.
            FPathStart = {};
            CopyPointCommand(command, destParent->AppendChild("moveTo"), last, penEdit);
        } else if (name == "lnTo") {
            IXMLNodePtr line = destParent->AppendChild("lnTo");
            const bool closes = CopyPointCommand(command, line, last, penEdit);
            // Every copied straight line gets a promo ID and two control-point handles.
            AddLineToControlPoints(line, closes, false);
        } else if (name == "cubicBezTo") {
            CopyCubic(command, destParent->AppendChild("cubicBezTo"), last, penEdit);
        } else if (name == "close") {
            // When the figure ends away from its start, an explicit line back is added so that the
            // closing side also gets control points. For example, a start at (0,0) and a current
            // point at (100,0) add an lnTo to x1/y1. When the last point equals the start,
            // CopyPoint has already reused the start's guides.
            if (FPathStart.Valid && (FCurX != FPathStart.X || FCurY != FPathStart.Y))
                AddClosingLineTo(destParent, penEdit);
            destParent->AppendChild("close");
            // After a close, the next copied point becomes the new start.
            FPathStart = {};
        } else {
            // Any other command, such as arcTo or quadBezTo, is refused.
            throw EvxDrawingMLException("Path node name \"" + name +
                                        "\" is not supported for CopyDrawingMLMakeEditablePoints");
        }
    }
}

bool TCopyGeomEditable::CopyPointCommand(const IXMLNodePtr& command, const IXMLNodePtr& dest, bool last,
                                         bool penEdit) {
    IXMLNodePtr point = command->ChildByLocalName("pt");
    if (!point) throw EvxDrawingMLException("Invalid child nodes");
    return CopyPoint(point, dest->AppendChild("pt"), last, penEdit);
}

void TCopyGeomEditable::AddGuide(const std::string& name, const std::string& formula) {
    IXMLNodePtr guide = FDestAdjustValueListNode->AppendChild("gd");
    guide->SetAttribute("name", name);
    guide->SetAttribute("fmla", formula);
}

bool TCopyGeomEditable::CopyPoint(const IXMLNodePtr& source, const IXMLNodePtr& target, bool last,
                                  bool penEdit) {
    // FPointCount is the 1-based number of this point. It advances even when the point reuses the
    // start's guides, so that number then has no guides of its own.
    ++FPointCount;
    const int32_t x = DrawingMLStrToInt(source->GetAttribute("x")),
                  y = DrawingMLStrToInt(source->GetAttribute("y"));
    FCurX = x;
    FCurY = y;
    std::string xName, yName;
    bool closes = false;
    // A figure's last point that lands on a non-pen-edit start reuses the start's guide names, so
    // that dragging the start moves both. For example, moveTo (0,0) as point 1, lnTo (100,0) and
    // lnTo (0,0) last writes x1/y1 for point 3 and adds no handle.
    if (last && FPathStart.Valid && !FPathStart.PenEdit && x == FPathStart.X && y == FPathStart.Y) {
        xName = Numbered("x", FPathStart.PointNum);
        yName = Numbered("y", FPathStart.PointNum);
        closes = true;
    } else {
        xName = Numbered("x", FPointCount);
        yName = Numbered("y", FPointCount);
        AddGuide(xName, Numbered("val ", x));
        AddGuide(yName, Numbered("val ", y));
        // The handle's guide refs and pos names are the same; GetPointNodesForHandle relies on
        // this to tell point handles from control-point handles.
        AddXYHandle(xName, yName, xName, yName, penEdit);
    }
    target->SetAttribute("x", xName);
    target->SetAttribute("y", yName);
    // The first point after a reset is recorded as the figure's start.
    if (!FPathStart.Valid) FPathStart = TPathStart::Create(FPointCount, x, y, penEdit);
    return closes;
}

IXMLNodePtr TCopyGeomEditable::AddXYHandle(const std::string& xGuide, const std::string& yGuide,
                                           const std::string& posX, const std::string& posY, bool penEdit) {
    IXMLNodePtr handle = FDestAdjustHandleListNode->AppendChild("ahXY");
    handle->SetAttribute("gdRefX", xGuide);
    handle->SetAttribute("gdRefY", yGuide);
    handle->SetAttribute("minX", MinHandleValue);
    handle->SetAttribute("minY", MinHandleValue);
    handle->SetAttribute("maxX", MaxHandleValue);
    handle->SetAttribute("maxY", MaxHandleValue);
    // The attribute is written only when true; IsPenEditHandle reads it.
    if (penEdit) handle->SetAttribute("inPenEditPath", "true");
    IXMLNodePtr pos = handle->AppendChild("pos");
    pos->SetAttribute("x", posX);
    pos->SetAttribute("y", posY);
    return handle;
}

void TCopyGeomEditable::AddLineToControlPoints(const IXMLNodePtr& line, bool closes, bool penEdit) {
    // FPointCount already counts this line's end, so 1 means the line has no earlier point in the
    // whole copy.
    if (FPointCount <= 1)
        throw EvxDrawingMLException(
            "lineTo must start from a defined position in a path if we are to add control points.");
    const std::string promoID = std::to_string(++FPromoLineCount);
    line->SetAttribute("vxLineToPromoID", promoID);
    // n is the line's end and n - 1 its start. For a line from point 2 to point 3, CP1 = x2 + (x3
    // - x2)/3 and CP2 = x3 + (x2 - x3)/3. On a closing line the start's number stands in for n.
    const int32_t n = FPointCount, start = FPathStart.PointNum;
    const auto first = closes ? AddLineControlPoint(n - 1, start, promoID, penEdit)
                              : AddLineControlPoint(n - 1, n, promoID, penEdit);
    const auto second = closes ? AddLineControlPoint(start, n - 1, promoID, penEdit)
                               : AddLineControlPoint(n, n - 1, promoID, penEdit);
    // Promote reads these four names to build the cubic's two control points.
    line->SetAttribute("vxLineToPromoUseCP1X", first.first);
    line->SetAttribute("vxLineToPromoUseCP1Y", first.second);
    line->SetAttribute("vxLineToPromoUseCP2X", second.first);
    line->SetAttribute("vxLineToPromoUseCP2Y", second.second);
}

std::pair<std::string, std::string>
TCopyGeomEditable::AddLineControlPoint(int32_t from, int32_t to, const std::string& promoID, bool penEdit) {
    // The counter is shared with curve control points, so cpx/cpy names never collide between the
    // two kinds.
    const int32_t k = ++FCtlPointCount;
    const std::string distX = Numbered("cpdistx", k), distY = Numbered("cpdisty", k);
    const std::string thirdX = Numbered("cpthirdx", k), thirdY = Numbered("cpthirdy", k);
    const std::string cpX = Numbered("cpx", k), cpY = Numbered("cpy", k);
    AddGuide(distX, Fill("+- 0 %s %s", Numbered("x", to), Numbered("x", from)));
    AddGuide(distY, Fill("+- 0 %s %s", Numbered("y", to), Numbered("y", from)));
    AddGuide(thirdX, Fill("*/ %s 1 3", distX));
    AddGuide(thirdY, Fill("*/ %s 1 3", distY));
    AddGuide(cpX, Fill("+- %s %s 0", Numbered("x", from), thirdX));
    AddGuide(cpY, Fill("+- %s %s 0", Numbered("y", from), thirdY));
    // The handle references the third guides but is drawn at the cp guides; because refs differ
    // from pos, it counts as a control-point handle.
    IXMLNodePtr handle = AddXYHandle(thirdX, thirdY, cpX, cpY, penEdit);
    // The anchor draws the handle's line back to the from point.
    handle->SetAttribute("vxmlCPLineToX", Numbered("x", from));
    handle->SetAttribute("vxmlCPLineToY", Numbered("y", from));
    // TransformerMoveXY finds this ID on the handle and promotes the line on the first drag.
    handle->SetAttribute("vxLineToPromoID", promoID);
    return {cpX, cpY};
}

void TCopyGeomEditable::AddClosingLineTo(const IXMLNodePtr& destPath, bool penEdit) {
    IXMLNodePtr line = destPath->AppendChild("lnTo");
    IXMLNodePtr point = line->AppendChild("pt");
    point->SetAttribute("x", Numbered("x", FPathStart.PointNum));
    point->SetAttribute("y", Numbered("y", FPathStart.PointNum));
    // The closing line counts as a point of its own, so n - 1 in AddLineToControlPoints is the
    // last real point, even though its pt uses the start's names.
    ++FPointCount;
    AddLineToControlPoints(line, true, penEdit);
}

void TCopyGeomEditable::CopyCubic(const IXMLNodePtr& command, const IXMLNodePtr& dest, bool last,
                                  bool penEdit) {
    // A curve needs a current point to start from.
    if (FPointCount == 0)
        throw EvxDrawingMLException("cubicBezTo must start from a defined position in a path.");
    const std::vector<IXMLNodePtr> points = command->Children();
    if (points.size() != 3 || !points[0]->HasLocalName("pt") || !points[1]->HasLocalName("pt") ||
        !points[2]->HasLocalName("pt"))
        throw EvxDrawingMLException("Invalid child nodes");
    const IXMLNodePtr targets[3] = {dest->AppendChild("pt"), dest->AppendChild("pt"),
                                    dest->AppendChild("pt")};
    // The start is saved before CopyPoint overwrites FCurX/FCurY with the curve's end.
    const int32_t startX = FCurX, startY = FCurY;
    const bool closes = CopyPoint(points[2], targets[2], last, penEdit);
    // The first control point is anchored on the curve's start (number FPointCount - 1) and the
    // second on its end, or on the start's guides when the curve closes onto it.
    AddCurveControlPoint(points[0], targets[0], startX, startY, FPointCount - 1, penEdit);
    AddCurveControlPoint(points[1], targets[1], FCurX, FCurY, closes ? FPathStart.PointNum : FPointCount,
                         penEdit);
}

void TCopyGeomEditable::AddCurveControlPoint(const IXMLNodePtr& source, const IXMLNodePtr& target,
                                             int32_t anchorX, int32_t anchorY, int32_t anchorNum,
                                             bool penEdit) {
    const int32_t k = ++FCtlPointCount;
    // The difference is taken in 64 bits, because two int32 coordinates can differ by more than
    // int32 holds.
    const int64_t dx = int64_t(DrawingMLStrToInt(source->GetAttribute("x"))) - anchorX;
    const int64_t dy = int64_t(DrawingMLStrToInt(source->GetAttribute("y"))) - anchorY;
    const std::string relX = Numbered("relx", k), relY = Numbered("rely", k);
    const std::string cpX = Numbered("cpx", k), cpY = Numbered("cpy", k);
    // For a start at (0,0) and cp1 at (30,40), relx1 = 30 and cpx1 = x1 + relx1. The handle drives
    // the offsets, so the control point follows its anchor.
    AddGuide(relX, Numbered("val ", dx));
    AddGuide(relY, Numbered("val ", dy));
    AddGuide(cpX, Fill("+- %s %s 0", Numbered("x", anchorNum), relX));
    AddGuide(cpY, Fill("+- %s %s 0", Numbered("y", anchorNum), relY));
    IXMLNodePtr handle = AddXYHandle(relX, relY, cpX, cpY, penEdit);
    target->SetAttribute("x", cpX);
    target->SetAttribute("y", cpY);
    handle->SetAttribute("vxmlCPLineToX", Numbered("x", anchorNum));
    handle->SetAttribute("vxmlCPLineToY", Numbered("y", anchorNum));
}

void CopyGeomEditable(const IXMLNodePtr& sourcePathListNode, const IXMLNodePtr& destPathListNode,
                      const IXMLNodePtr& destAdjustHandleListNode,
                      const IXMLNodePtr& destAdjustValueListNode) {
    TCopyGeomEditable(sourcePathListNode, destPathListNode, destAdjustHandleListNode, destAdjustValueListNode)
        .Execute();
}

namespace {

// Each of these commands makes at most one point of the editable copy.
size_t CountPointCommands(const IXMLNodePtr& pathListNode) {
    // This is an upper bound: a close counts even when it adds no line.
    size_t count = 0;
    std::vector<TvxXMLElement> pending{pathListNode->Element()};
    while (!pending.empty()) {
        const TvxXMLElement node = pending.back();
        pending.pop_back();
        for (TvxXMLElement child = node.FirstChild(); child; child = child.NextSibling()) {
            const std::string_view name = child.LocalName();
            if (name == "path")
                pending.push_back(child);
            else
                count += name == "moveTo" || name == "lnTo" || name == "cubicBezTo" || name == "close";
        }
    }
    return count;
}

void RefuseTooManyPoints(const IXMLNodePtr& sourcePathListNode) {
    // A null list is let through.
    if (sourcePathListNode && CountPointCommands(sourcePathListNode) > MaxEditablePoints)
        throw EvxDrawingMLException(
            Format("The geometry has more than %zu points to make editable", MaxEditablePoints));
}

void MakeEditablePoints(const IvxShapeDrawingMLPtr& source, const IvxShapeDrawingMLPtr& dest) {
    if (source->ContainsVariableGeometry()) throw EvxDrawingMLException("Source contains variable geometry");
    if (source->IsPreset()) throw EvxDrawingMLException("Source is a preset shape");
    IXMLNodePtr destShape = dest->GetShapeNode();
    if (destShape->ChildByLocalName("pathLst") || !dest->GetAdjustHandleNodes().empty())
        throw EvxDrawingMLException("Destination DrawingML is not empty");
    IXMLNodePtr sourcePaths = source->GetShapeNode()->ChildByLocalName("pathLst");
    // A source without paths copies nothing and leaves dest unchanged.
    if (!sourcePaths) return;
    RefuseTooManyPoints(sourcePaths);
    // All of the copy and the model reading it, or nothing: until the model has read the copy, the old
    // values and handles can come back.
    TvxXMLChildrenGuard shapeChildren(destShape);
    IXMLNodePtr adjustValues = DrawingMLModel(dest).AdjustValuesParentNode();
    TvxXMLChildrenGuard oldValues(adjustValues);
    IXMLNodePtr handles = destShape->ChildByLocalName("ahLst");
    // A newly created ahLst falls under shapeChildren, so it disappears again on failure.
    if (!handles) handles = destShape->AppendChild("ahLst");
    TvxXMLChildrenGuard oldHandles(handles);
    CopyGeomEditable(sourcePaths, destShape->AppendChild("pathLst"), handles, adjustValues);
    // The copy's adjust values reuse names ("x1", "cpx1" ...) whose old values may be cached.
    DrawingMLModel(dest).ResetAndValidate();
    shapeChildren.Keep();
    oldValues.Keep();
    oldHandles.Keep();
}

} // namespace

void CopyDrawingMLMakeEditablePoints(const IvxShapeDrawingMLPtr& source, const IvxShapeDrawingMLPtr& dest) {
    ReportingOutOfMemory([&] { MakeEditablePoints(source, dest); });
}

void ResetToEmptyCustomGeometry(const IvxShapeDrawingMLPtr& drawingML) {
    TvxShapeDrawingML& model = DrawingMLModel(drawingML);
    ReportingOutOfMemory([&] { model.LoadFromXMLSnippet(EmptyValidShapeXML); });
}

namespace {

IvxShapeDrawingMLPtr GeometryOf(const IvxShapePtr& shape) {
    // The cast result is not checked here; FlattenShape checks its input, and the other shapes
    // come from NewEmptyValidDrawingMLShape.
    return std::dynamic_pointer_cast<IvxShapeDrawingMLSupport>(shape)->GetDrawingML();
}

} // namespace

IvxShapePtr FlattenShape(const IvxShapePtr& shape, bool trimToContent, float& offsetX, float& offsetY) {
    if (!std::dynamic_pointer_cast<IvxShapeDrawingMLSupport>(shape))
        throw EvxDrawingMLException("Shape does not support DrawingML");
    const tk::TSizeF extent = GeometryOf(shape)->GetEmuExtent();
    tk::TRectF bounds(0, 0, extent.cx, extent.cy);
    offsetX = offsetY = 0;
    // A first render into a scratch shape measures the drawn bounds, which are rounded to whole
    // EMU. Content drawn from (120.4, 80.6) gives offsets of -120 and -81, which shift it to the
    // origin in the second render; at return they are flipped to 120 and 81.
    if (trimToContent) {
        IvxShapePtr scratch = NewEmptyValidDrawingMLShape();
        scratch->SetSize(shape->GetSize());
        const tk::TRectF drawn =
            TvxShapeFlattenFactory::NewDrawingMLShapeToDrawingMLShape()->RenderToDrawingMLShape(
                shape, scratch, true, 0, 0, 1);
        bounds = tk::TRectF(float(RoundToInt32(drawn.Left)), float(RoundToInt32(drawn.Top)),
                            float(RoundToInt32(drawn.Right)), float(RoundToInt32(drawn.Bottom)));
        offsetX = -bounds.Left;
        offsetY = -bounds.Top;
    }
    IvxShapePtr result = NewEmptyValidDrawingMLShape();
    // With nothing drawn, the result keeps the original size.
    if (bounds.IsEmpty())
        result->SetSize(shape->GetSize());
    else
        GeometryOf(result)->SetEmuExtent(bounds.Width(), bounds.Height());
    TvxShapeFlattenFactory::NewDrawingMLShapeToDrawingMLShape()->RenderToDrawingMLShape(shape, result, false,
                                                                                        offsetX, offsetY, 1);
    // The render leaves moveTo commands that start nothing.
    RemoveTrailingMoveTos(GeometryOf(result));
    offsetX = -offsetX;
    offsetY = -offsetY;
    return result;
}

namespace {

void MakeEditable(const IvxShapePtr& shape, const IvxShapeTransformerPtr& transformer) {
    // The inside handles refer to elements of the geometry that is about to be replaced.
    if (auto inside = std::dynamic_pointer_cast<IvxShapeInsideAdjustHandles>(transformer))
        inside->ClearInsideAdjustHandles();
    auto support = std::dynamic_pointer_cast<IvxShapeDrawingMLSupport>(shape);
    if (!support) throw EvxDrawingMLException("Invalid shape for this procedure");
    const IvxShapeDrawingMLPtr geometry = support->GetDrawingML();
    float offsetX = 0, offsetY = 0;
    const IvxShapePtr flat = FlattenShape(shape, true, offsetX, offsetY);
    // Made on an empty geometry of its own, of the flat size, then taken over (which cannot fail): a
    // failure leaves the shape as it was.
    const IvxShapePtr editable = NewEmptyValidDrawingMLShape();
    editable->SetSize(flat->GetSize());
    CopyDrawingMLMakeEditablePoints(GeometryOf(flat), GeometryOf(editable));
    // The model is replaced in place, so the shape's geometry pointer stays the same.
    DrawingMLModel(geometry) = std::move(DrawingMLModel(GeometryOf(editable)));
    if (!transformer) return;
    RebaseTransformerShape(transformer, shape, offsetX, offsetY);
    // The geometry is new: the owner draws it again (the transformer's own finish is skipped).
    if (const TvxShapeTransformerUpdate update = transformer->GetOnShapeUpdate()) update(shape);
}

} // namespace

void ConvertShapeToEditable(const IvxShapePtr& shape, const IvxShapeTransformerPtr& transformer) {
    ReportingOutOfMemory([&] { MakeEditable(shape, transformer); });
}

void RemoveTrailingMoveTos(const IvxShapeDrawingMLPtr& drawingML) {
    IXMLNodePtr paths = drawingML->GetShapeNode()->ChildByLocalName("pathLst");
    if (!paths) return;
    for (const IXMLNodePtr& path : paths->Children()) {
        if (!path->HasLocalName("path")) continue;
        // A drawn close is followed by a moveTo to the figure's start, so a path of several figures has
        // one before each next figure's own moveTo too.
        const std::vector<IXMLNodePtr> commands = path->Children();
        // For moveTo A, lnTo, close, moveTo A, moveTo B, the moveTo A before moveTo B goes.
        // commands is a snapshot, so removals do not shift the indices.
        for (size_t i = 0; i < commands.size(); ++i) {
            if (commands[i]->HasLocalName("moveTo") &&
                (i + 1 == commands.size() || commands[i + 1]->HasLocalName("moveTo")))
                commands[i]->Remove();
        }
        // A path that held only moveTos is removed.
        if (!path->HasChildren()) path->Remove();
    }
}

namespace {

// Each node's direct children are checked before descending, and pushing them in reverse makes the
// descent run in document order.
IXMLNodePtr FindMarkedLine(const IXMLNodePtr& pathListNode, const std::string& promoID) {
    std::vector<IXMLNodePtr> pending{pathListNode};
    while (!pending.empty()) {
        IXMLNodePtr node = std::move(pending.back());
        pending.pop_back();
        std::vector<IXMLNodePtr> children = node->Children();
        for (const IXMLNodePtr& child : children) {
            std::string id;
            if (child->HasLocalName("lnTo") && child->TryGetAttribute("vxLineToPromoID", id) && id == promoID)
                return child;
        }
        for (auto child = children.rbegin(); child != children.rend(); ++child)
            pending.push_back(std::move(*child));
    }
    return nullptr;
}

void Promote(const std::string& promoID, const IXMLNodePtr& pathListNode, const IInterfaceList& handleNodes) {
    IXMLNodePtr line = FindMarkedLine(pathListNode, promoID);
    if (!line) throw EvxDrawingMLException(Format("lineTo ID %s not found", promoID.c_str()));
    std::string cp1x, cp1y, cp2x, cp2y;
    IXMLNodePtr end = line->FirstChild();
    // All four control-point names and an end pt are required.
    if (!line->TryGetAttribute("vxLineToPromoUseCP1X", cp1x) ||
        !line->TryGetAttribute("vxLineToPromoUseCP1Y", cp1y) ||
        !line->TryGetAttribute("vxLineToPromoUseCP2X", cp2x) ||
        !line->TryGetAttribute("vxLineToPromoUseCP2Y", cp2y) || !end || !line->Parent())
        throw EvxDrawingMLException("invalid lineTo");
    {
        // The curve is complete before the line goes, or nothing changes.
        TvxXMLChildrenGuard promoted(line->Parent());
        // The cubic takes the line's place and ends on a copy of its end pt with every attribute,
        // so it keeps the same guide names.
        IXMLNodePtr cubic = line->Parent()->InsertChildBefore(line, "cubicBezTo");
        IXMLNodePtr first = cubic->AppendChild("pt"), second = cubic->AppendChild("pt");
        IXMLNodePtr endCopy = cubic->AppendChild(end->LocalName());
        for (const TvxXMLAttribute& attribute : end->Attributes())
            endCopy->SetAttribute(attribute.Name, attribute.Value);
        first->SetAttribute("x", cp1x);
        first->SetAttribute("y", cp1y);
        second->SetAttribute("x", cp2x);
        second->SetAttribute("y", cp2y);
        promoted.Keep();
    }
    line->Remove();
    // Clearing the ID from both control handles makes promotion happen only once per line.
    for (const IInterfacePtr& item : handleNodes) {
        auto handle = std::dynamic_pointer_cast<IXMLNode>(item);
        std::string id;
        if (handle && handle->TryGetAttribute("vxLineToPromoID", id) && id == promoID)
            handle->RemoveAttribute("vxLineToPromoID");
    }
}

} // namespace

void PromoteLineToCubic(const std::string& promoID, const IXMLNodePtr& pathListNode,
                        const IInterfaceList& handleNodes) {
    ReportingOutOfMemory([&] { Promote(promoID, pathListNode, handleNodes); });
}

bool GetLineToPromoID(const IXMLNodePtr& node, std::string& promoID) {
    return node && node->TryGetAttribute("vxLineToPromoID", promoID);
}

namespace {

bool CanDeletePointInPath(const IXMLNodePtr& path) {
    int segments = 0;
    for (const IXMLNodePtr& child : path->Children()) {
        if (child->HasLocalName("lnTo") || child->HasLocalName("cubicBezTo")) ++segments;
    }
    const IXMLNodePtr last = path->LastChild();
    // An open path needs at least 2 lnTo or cubicBezTo segments and a closed one at least 3.
    return segments >= (last && last->HasLocalName("close") ? 3 : 2);
}

bool GetCommandEndPointGuides(const IXMLNodePtr& command, std::string& x, std::string& y) {
    const bool single = command->HasLocalName("lnTo") || command->HasLocalName("moveTo");
    if (!single && !command->HasLocalName("cubicBezTo")) return false;
    size_t points = 0;
    for (const IXMLNodePtr& child : command->Children()) {
        if (!child->HasLocalName("pt")) continue;
        if (!child->HasAttribute("x") || !child->HasAttribute("y")) return false;
        ++points;
    }
    // lnTo and moveTo must hold exactly one pt and cubicBezTo exactly three, each with x and y.
    if (points != (single ? 1u : 3u)) return false;
    const std::vector<IXMLNodePtr> children = command->Children();
    const size_t index = single ? 0 : 2;
    // The end pt must be the first child of a line and the third of a cubic.
    if (children.size() <= index || !children[index]->HasLocalName("pt")) return false;
    return children[index]->TryGetAttribute("x", x) && children[index]->TryGetAttribute("y", y);
}

} // namespace

std::vector<IXMLNodePtr> GetPointNodesForHandle(const IXMLNodePtr& pathListNode,
                                                const IXMLNodePtr& handleNode, bool onlyDeletable) {
    std::vector<IXMLNodePtr> result;
    std::string refX, refY, posX, posY;
    if (!GetHandleGuideRefs(handleNode, refX, refY)) return result;
    ReadHandlePos(handleNode, posX, posY);
    // Only point handles have pos equal to their refs; control-point handles return nothing.
    if (posX != refX || posY != refY) return result;
    for (const IXMLNodePtr& path : pathListNode->Children()) {
        if (onlyDeletable && !CanDeletePointInPath(path)) continue;
        for (const IXMLNodePtr& command : path->Children()) {
            std::string x, y;
            // Several commands can match, such as a moveTo and a closing lnTo that reused the
            // start's names.
            if (GetCommandEndPointGuides(command, x, y) && x == refX && y == refY) result.push_back(command);
        }
    }
    return result;
}

bool IsPenEditHandle(const IXMLNodePtr& handleNode) {
    std::string value;
    return handleNode->TryGetAttribute("inPenEditPath", value) && DrawingMLStrToBool(value);
}

bool HasHandleLineAnchor(const IXMLNodePtr& handleNode) {
    return handleNode->HasAttribute("vxmlCPLineToX") && handleNode->HasAttribute("vxmlCPLineToY");
}

bool GetHandleLineAnchor(const IXMLNodePtr& handleNode, std::string& x, std::string& y) {
    if (!HasHandleLineAnchor(handleNode)) return false;
    x = handleNode->GetAttribute("vxmlCPLineToX");
    y = handleNode->GetAttribute("vxmlCPLineToY");
    return true;
}

bool GetHandleGuideRefs(const IXMLNodePtr& handleNode, std::string& x, std::string& y) {
    return handleNode->TryGetAttribute("gdRefX", x) && handleNode->TryGetAttribute("gdRefY", y);
}

bool HandlesShareGuides(const IXMLNodePtr& a, const IXMLNodePtr& b) {
    if (!a || !b) return false;
    if (a->IsSameNode(b)) return true;
    const auto pair = [](const IXMLNodePtr& handle, std::string& x, std::string& y) {
        // The anchor is compared when present, otherwise the guide refs. A point handle with refs
        // x2/y2 therefore shares with every control-point handle anchored on x2/y2, and so do
        // control handles with the same anchor.
        return GetHandleLineAnchor(handle, x, y) || GetHandleGuideRefs(handle, x, y);
    };
    std::string ax, ay, bx, by;
    return pair(a, ax, ay) && pair(b, bx, by) && ax == bx && ay == by;
}

} // namespace vx
