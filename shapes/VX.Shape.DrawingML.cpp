#include "shapes/VX.Shape.DrawingML.h"

#include "shapes/VX.Shape.DrawingML.GeomEdit.h"
#include "shapes/VX.Shape.DrawingML.PresetGeom.h"

#include <algorithm>
#include <cmath>

namespace vx {

const char* const EmptyValidShapeXML =
    "<p:spPr xmlns:p=\"http://schemas.openxmlformats.org/presentationml/2006/main\" "
    "xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\">\n"
    "  <a:custGeom />\n"
    "</p:spPr>\n";

namespace {

const std::vector<std::string> WidthNames{"hc",   "ls",   "r",     "ss",    "ssd2", "ssd4",
                                          "ssd6", "ssd8", "ssd16", "ssd32", "w",    "wd2",
                                          "wd4",  "wd5",  "wd6",   "wd8",   "wd10", "wd32"};
const std::vector<std::string> HeightNames{"b",    "h",    "hd2",   "hd3",   "hd4",  "hd5",
                                           "hd6",  "hd8",  "ls",    "ss",    "ssd2", "ssd4",
                                           "ssd6", "ssd8", "ssd16", "ssd32", "vc"};

const float DefaultExtent = std::nearbyint(PixelsToEmu(200));

// Counts in document order, without recursion, and stops at the first count past its cap.
void RefuseCostlyXML(TvxXMLElement top, bool childrenOnly) {
    size_t elements = childrenOnly ? 0 : 1, commands = 0;
    for (TvxXMLElement node = top.FirstChild(); node;) {
        if (++elements > MaxDrawingMLElements)
            throw EvxDrawingMLException(Format("The shape has more than %zu elements", MaxDrawingMLElements));
        if (node.Parent().HasLocalName("path") && ++commands > MaxDrawingMLPathCommands)
            throw EvxDrawingMLException(
                Format("The shape has more than %zu path commands", MaxDrawingMLPathCommands));
        if (TvxXMLElement child = node.FirstChild()) {
            node = child;
            continue;
        }
        while (!(node == top) && !node.NextSibling())
            node = node.Parent();
        node = node == top ? TvxXMLElement() : node.NextSibling();
    }
}

} // namespace

// What the walk of Validate keeps between elements.
struct TvxShapeDrawingML::TWalkState {
    TvxXMLElement ShapeParent;
    TvxXMLElement Xfrm;
    std::vector<TvxXMLElement> Children; // of the element being visited
};

// An element the walk has still to visit, with the parent that put it there (nothing for the document
// elements) and that parent's local name: the walk knows both without asking the tree.
struct TvxShapeDrawingML::TPendingElement {
    TvxXMLElement Node;
    TvxXMLElement Parent;
    std::string_view ParentName;
};

// Running out of memory while a model is built raises the XML's exception, as when the library runs out.
TvxShapeDrawingML::TvxShapeDrawingML(const IXMLNodePtr& parentNode, bool childrenOnly) try
    : FSourceDocument(TvxXMLDocument::Create()) {
    if (parentNode) {
        RefuseCostlyXML(parentNode->Element(), childrenOnly);
        FRootNode = FSourceDocument->CreateDocumentElement("xml");
        if (childrenOnly) {
            for (const IXMLNodePtr& child : parentNode->Children())
                CopyXMLNode(FRootNode, child);
        } else {
            CopyXMLNode(FRootNode, parentNode);
        }
    }
    ReadWithNewCache();
} catch (const std::bad_alloc&) {
    RaiseXMLOutOfMemory();
}

TvxShapeDrawingML::TvxShapeDrawingML(TvxXMLDocumentPtr document, IXMLNodePtr root)
    : FSourceDocument(std::move(document)), FRootNode(std::move(root)) {
    ReadWithNewCache();
}

TvxShapeDrawingML::TvxShapeDrawingML(const std::string& xmlSnippet) try {
    Load(xmlSnippet);
} catch (const std::bad_alloc&) {
    RaiseXMLOutOfMemory();
}

void TvxShapeDrawingML::LoadFromXMLSnippet(const std::string& xmlSnippet) {
    // Built apart and then taken over: a failure leaves the model as it was.
    *this = TvxShapeDrawingML(xmlSnippet);
}

void TvxShapeDrawingML::Load(const std::string& xmlSnippet) {
    std::string text;
    text.reserve(xmlSnippet.size() + 11);
    text.append("<xml>").append(xmlSnippet).append("</xml>");
    FSourceDocument = TvxXMLDocument::FromOwnedString(std::move(text));
    FRootNode = FSourceDocument->DocumentElement();
    if (FRootNode) RefuseCostlyXML(FRootNode->Element(), true);
    ReadWithNewCache();
}

void TvxShapeDrawingML::ResetAndValidate() {
    // Read by a model of its own over the same document, then taken over: a failure leaves this one as
    // it was.
    *this = ReportingOutOfMemory([&] { return TvxShapeDrawingML(FSourceDocument, FRootNode); });
}

void TvxShapeDrawingML::ReadWithNewCache() {
    FCache = std::make_shared<TMLValueCache>();
    FCachedValues = FCache;
    FNameKinds.clear();
    FHiddenKeys.clear();
    FFamilyNamesUsed.clear();
    Validate();
}

bool TvxShapeDrawingML::IsSourceElement(TvxXMLElement node) const {
    return node.Document() == FSourceDocument.get();
}

void TvxShapeDrawingML::Validate() {
    FAdjustValuesParentNode = FAdjustHandlesParentNode = FTextRectNode = FShapeGeomNode = FEmuExtNode =
        nullptr;
    FEmuExtent.cx = FEmuExtent.cy = DefaultExtent;
    FAdjustValues.Clear();
    FGuides.Clear();
    FAdjustHandleNodes.clear();
    TWalkState state;
    if (!FRootNode) return;
    // Depth first in document order, without recursion: the next element to visit is on top.
    std::vector<TPendingElement> pending{{FRootNode->Element(), {}, {}}};
    while (!pending.empty()) {
        const TPendingElement next = pending.back();
        pending.pop_back();
        VisitNode(next, state, pending);
    }
    if (!FShapeGeomNode)
        throw EvxDrawingMLException(
            "No geometry node defined. A valid shape must have a custGeom or prstGeom node.");
    if (FGuides.HasRedefinitions()) KeyRedefinitions();
    InsertMissingParts(state);
}

void TvxShapeDrawingML::VisitNode(const TPendingElement& element, TWalkState& state,
                                  std::vector<TPendingElement>& pending) {
    const TvxXMLElement node = element.Node, parent = element.Parent;
    const std::string_view name = node.LocalName();
    const bool source = IsSourceElement(node);
    bool presetPushed = false;
    TvxGuideList* guideList = nullptr;
    if (source && name == "xfrm") {
        if (!state.ShapeParent) state.ShapeParent = parent;
        if (!state.Xfrm) state.Xfrm = node;
    } else if (source && name == "ext") {
        if (state.Xfrm && parent == state.Xfrm) VisitExt(node);
    } else if (source && name == "prstGeom") {
        if (!state.ShapeParent) state.ShapeParent = parent;
        VisitPresetGeom(node, pending);
        presetPushed = FPresetGeomDoc != nullptr;
    } else if (source && name == "custGeom") {
        if (!state.ShapeParent) state.ShapeParent = parent;
        FShapeGeomNode = node.Handle();
    } else if (name == "gdLst" || name == "avLst") {
        if (source && name == "avLst" && !FAdjustValuesParentNode) FAdjustValuesParentNode = node.Handle();
        guideList = name == "gdLst" ? &FGuides : &FAdjustValues;
    } else if (source && name == "ahLst") {
        if (!FAdjustHandlesParentNode) FAdjustHandlesParentNode = node.Handle();
    }
    if (name == "rect" && !node.HasChildren() && !FTextRectNode) {
        FTextRectNode = node.Handle();
    } else if (name == "gd" && element.ParentName == "avLst") {
        AddGuideTo(FAdjustValues, node);
    } else if (name == "gd" && element.ParentName == "gdLst") {
        AddGuideTo(FGuides, node);
    } else if ((name == "ahXY" || name == "ahPolar") && element.ParentName == "ahLst") {
        FAdjustHandleNodes.push_back(node.Handle());
    }
    // The expanded preset is visited at once, before the prstGeom's own children.
    TPendingElement preset;
    if (presetPushed) {
        preset = pending.back();
        pending.pop_back();
    }
    state.Children.clear();
    node.AppendChildren(state.Children);
    auto first = state.Children.begin();
    if (guideList) {
        ReserveGuides(*guideList, state.Children.size());
        // The guides of a list are leaves as a rule: those ahead of any other child are added at once, as
        // their visits would in this order, without a visit each.
        for (; first != state.Children.end() && first->HasLocalName("gd") && !first->HasChildren(); ++first)
            AddGuideTo(*guideList, *first);
    }
    for (auto child = state.Children.end(); child != first;)
        pending.push_back({*--child, node, name});
    if (preset.Node) pending.push_back(preset);
}

void TvxShapeDrawingML::VisitExt(TvxXMLElement node) {
    FEmuExtNode = node.Handle();
    std::string_view text;
    if (node.TryGetAttributeView("cx", text))
        FEmuExtent.cx = DrawingMLStrToFloat(text);
    else
        FEmuExtNode->SetAttribute("cx", "200");
    if (node.TryGetAttributeView("cy", text))
        FEmuExtent.cy = DrawingMLStrToFloat(text);
    else
        FEmuExtNode->SetAttribute("cy", "200");
}

void TvxShapeDrawingML::VisitPresetGeom(TvxXMLElement node, std::vector<TPendingElement>& pending) {
    if (FShapeGeomNode)
        throw EvxDrawingMLException("Invalid document. Cannot have two shape geometry nodes.");
    std::string_view presetText;
    node.TryGetAttributeView("prst", presetText);
    const std::string preset(presetText);
    if (preset.empty()) throw EvxDrawingMLException("prstGeom must define the prst attribute");
    FShapeGeomNode = node.Handle();
    if (!FPresetGeomDoc) {
        TvxXMLDocumentPtr document = TvxXMLDocument::Create();
        CopyPresetGeometry(document->CreateDocumentElement("PresetLocalNode", VesperanShapeNamespace),
                           preset);
        FPresetGeomDoc = document;
        FPresetName = preset;
    }
    pending.push_back({FPresetGeomDoc->DocumentElement()->Element(), {}, {}});
}

// Big geometries are mostly guides: their list grows once.
void TvxShapeDrawingML::ReserveGuides(TvxGuideList& list, size_t count) {
    list.Reserve(count);
    FCache->Reserve(count);
}

// A later adjust value of a name replaces an earlier one and moves to the end: a shape's own value
// replaces the preset's default. Guides keep every definition, each seen by the guides up to the next.
// The formula is read now, while the walk has the element at hand, not when the evaluation comes to it.
void TvxShapeDrawingML::AddGuideTo(TvxGuideList& list, TvxXMLElement node) {
    std::string_view nameText;
    node.TryGetAttributeView("name", nameText);
    const TMLNameId name = NameId(nameText);
    if (&list == &FAdjustValues) {
        if (const TGuideRef earlier = FindGuide(name, {}, true)) list.RemoveAt(earlier.Position);
    }
    ReadFormula(node, list.FormulaAt(list.Append(node, name)));
}

void TvxShapeDrawingML::InsertMissingParts(const TWalkState& state) {
    if (!state.Xfrm) {
        IXMLNodePtr parent = state.ShapeParent ? state.ShapeParent.Handle() : FRootNode;
        if (!parent->HasAttribute("xmlns:a")) parent->DeclareNamespace("a", DrawingMLNamespace);
        FEmuExtNode = parent->InsertChild(0, "xfrm", DrawingMLNamespace)->AppendChild("ext");
        WriteEmuExtent(FEmuExtent);
    }
    if (!FAdjustValuesParentNode) FAdjustValuesParentNode = FShapeGeomNode->InsertChild(0, "avLst");
}

void TvxShapeDrawingML::WriteEmuExtent(const TExtent& extent) {
    if (!FEmuExtNode) return;
    // Both sides or neither: the model's extent and its XML never disagree.
    FEmuExtNode->SetAttributes(
        {{"cx", DrawingMLFloatToStr(extent.cx)}, {"cy", DrawingMLFloatToStr(extent.cy)}});
}

IXMLNodePtr TvxShapeDrawingML::GetPresetGeomNode() {
    return FPresetGeomDoc ? FPresetGeomDoc->DocumentElement() : nullptr;
}

void TvxShapeDrawingML::SetEmuExtent(float cx, float cy) {
    if (!std::isfinite(cx) || !std::isfinite(cy)) throw EvxDrawingMLValException("Invalid extent");
    ReportingOutOfMemory([&] { ChangeEmuExtent(cx, cy); });
}

void TvxShapeDrawingML::ChangeEmuExtent(float cx, float cy) {
    std::vector<std::string> removed;
    // Every family member of a changed side goes, not only the standard's divisors.
    const auto addFamily = [&](const std::vector<std::string>& names, const char* prefix1,
                               const char* prefix2) {
        removed.insert(removed.end(), names.begin(), names.end());
        for (const std::string& name : FFamilyNamesUsed) {
            if (name.starts_with(prefix1) || name.starts_with(prefix2)) removed.push_back(name);
        }
    };
    const bool width = cx != 0 && cx != FEmuExtent.cx, height = cy != 0 && cy != FEmuExtent.cy;
    if (!width && !height) return;
    if (width) addFamily(WidthNames, "wd", "ssd");
    if (height) addFamily(HeightNames, "hd", "ssd");
    // Values leave the cache first (what is left of them holds for the old size too), then the XML is
    // written: when it cannot be, the model keeps its extent.
    RemoveFromCache(removed);
    const TExtent extent{width ? cx : FEmuExtent.cx, height ? cy : FEmuExtent.cy};
    WriteEmuExtent(extent);
    FEmuExtent = extent;
}

void TvxShapeDrawingML::RemoveFromCache(const std::vector<std::string>& names) {
    FCachedValues->Remove(names);
}

void TvxShapeDrawingML::GetEmuTextRect(float& l, float& t, float& r, float& b) {
    if (FTextRectNode) {
        l = CalcValue(FTextRectNode->GetAttribute("l"), nullptr);
        t = CalcValue(FTextRectNode->GetAttribute("t"), nullptr);
        r = CalcValue(FTextRectNode->GetAttribute("r"), nullptr);
        b = CalcValue(FTextRectNode->GetAttribute("b"), nullptr);
    } else {
        l = CalcValue("l", nullptr);
        t = CalcValue("t", nullptr);
        r = CalcValue("r", nullptr);
        b = CalcValue("b", nullptr);
    }
}

IXMLNodePtr TvxShapeDrawingML::GetShapeNode() {
    return FShapeGeomNode ? FShapeGeomNode : FRootNode;
}

IXMLNodePtr TvxShapeDrawingML::GetCustGeomPathLstNode(bool createIfNotExists) {
    if (!IsCustomGeometry()) throw EvxDrawingMLException("Invalid geometry node.");
    if (IXMLNodePtr found = FShapeGeomNode->ChildByLocalName("pathLst")) return found;
    for (const IXMLNodePtr& child : FShapeGeomNode->Children()) {
        if (IXMLNodePtr found = child->ChildByLocalName("pathLst")) return found;
    }
    return createIfNotExists ? FShapeGeomNode->AppendChild("pathLst") : nullptr;
}

// A literal number is read as it stands: it cannot name a guide (a number is never looked up as one),
// and each of the many distinct coordinates of a drawn outline would otherwise be interned and cached.
float TvxShapeDrawingML::PointValue(std::string_view text) {
    float number = 0;
    if (!StartsAsName(text) && ParseDrawingMLNumber(text, number) == TvxNumberText::Number) return number;
    return CalcValue(NameId(text), {}, NoName);
}

int TvxShapeDrawingML::GetChildPosValues(const IXMLNodePtr& node, TvxDrawingMLPoints& pointValueList) {
    // Collected apart, so that a failing point leaves the caller's list as it was.
    FPoints.clear();
    std::string_view x, y;
    for (TvxXMLElement child = node->Element().FirstChild(); child; child = child.NextSibling()) {
        if ((child.HasLocalName("pt") || child.HasLocalName("pos")) && child.TryGetAttributeView("x", x) &&
            child.TryGetAttributeView("y", y))
            FPoints.push_back({PointValue(x), PointValue(y)});
    }
    const int count = static_cast<int>(FPoints.size());
    if (count > 0) pointValueList.assign(FPoints.begin(), FPoints.end());
    return count;
}

void TvxShapeDrawingML::SerializeTo(const IXMLNodePtr& parentNode) {
    if (!FRootNode) return;
    ReportingOutOfMemory([&] {
        TvxXMLChildrenGuard written(parentNode);
        CopyXMLNode(parentNode, FRootNode);
        written.Keep();
    });
}

bool TvxShapeDrawingML::IsCustomGeometry() {
    if (!FShapeGeomNode) throw EvxDrawingMLException("Shape geometry node not validated.");
    return FShapeGeomNode->HasLocalName("custGeom");
}

bool TvxShapeDrawingML::IsEmptyGeometry() {
    IXMLNodePtr shape = GetShapeNode();
    if (!shape || !shape->HasChildren()) return true;
    if (shape->HasLocalName("prstGeom")) return false;
    return !FShapeGeomNode || GetCustGeomPathLstNode(false) == nullptr;
}

bool TvxShapeDrawingML::PreserveGeometryAfterHandleMovement() {
    if (IsPreset()) return true;
    return FShapeGeomNode && !FShapeGeomNode->GetAttribute("vxmlFromDMLPreset").empty();
}

bool TvxShapeDrawingML::GetCanDeletePoint(const IXMLNodePtr& handleNode) {
    if (FPresetGeomDoc) return false;
    return !GetPointNodesForHandle(GetCustGeomPathLstNode(true), handleNode, true).empty();
}

IvxShapeDrawingMLPtr NewDrawingML(const IXMLNodePtr& parentNode, bool childrenOnly) {
    return ReportingOutOfMemory(
        [&] { return std::make_shared<TvxShapeDrawingML>(parentNode, childrenOnly); });
}

IvxShapeDrawingMLPtr NewDrawingMLFromSnippet(const std::string& xmlSnippet) {
    return ReportingOutOfMemory([&] { return std::make_shared<TvxShapeDrawingML>(xmlSnippet); });
}

IvxShapeDrawingMLPtr NewEmptyDrawingML() {
    return NewDrawingML(nullptr, false);
}

IvxShapeDrawingMLPtr NewEmptyValidDrawingML() {
    return ReportingOutOfMemory([] { return NewDrawingMLFromSnippet(EmptyValidShapeXML); });
}

TvxShapeDrawingML& DrawingMLModel(const IvxShapeDrawingMLPtr& drawingML) {
    auto* model = dynamic_cast<TvxShapeDrawingML*>(drawingML.get());
    if (!model) throw EvxDrawingMLException("Not a DrawingML model of this engine");
    return *model;
}

} // namespace vx
