#pragma once
// The geometry of one vector shape as DrawingML in a document of its own: an index of the parts the
// engine needs (extent, geometry, adjust values, guides, handles, text rectangle), the evaluation of guide
// formulas through a value cache, and the moving of adjust handles by solving those formulas.
//
// Stored shapes are untrusted, so evaluation differs from a plain reading of the formulas in three ways:
// guide chains are evaluated without recursion and refused past MaxGuideChain; every value is a finite
// 32-bit float ("sqrt" of a negative number is 0, a zero divisor or family divisor gives 0, a result
// beyond the float range raises EvxDrawingMLValException); whole numbers written back ("val %d") are
// rounded halves to even and clamped into the 32-bit range.
//
// Two rules keep the standard's own presets drawing: a guide sees the latest definition before it of a
// name the guides define more than once (all of them are kept; paths and handles see the last), while a
// later adjust value of a name still replaces the earlier one (a shape's own value, the preset's
// default); and an operator takes the arguments it needs, words past them are ignored.

#include "shapes/VX.Shape.DrawingML.GuideList.h"
#include "shapes/VX.Shape.DrawingML.Utils.h"
#include "shapes/VX.Shape.DrawingML.ValueCache.h"
#include "shapes/VX.Shape.Intf.h"
#include "shapes/VX.XMLDoc.h"

#include <map>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

namespace vx {

// Longer chains of guides, each using the next, raise EvxDrawingMLValException.
inline constexpr size_t MaxGuideChain = 10000;
// A shape's XML of more elements, or of more path commands (elements in a path), raises
// EvxDrawingMLException before it is copied or read: what loading and drawing it cost grows with them
// (a command draws in about ten microseconds, an element takes the XML tree about a hundred bytes, twice
// while it is copied).
inline constexpr size_t MaxDrawingMLElements = 262144;
inline constexpr size_t MaxDrawingMLPathCommands = 16384;

// The template of an empty custom geometry.
extern const char* const EmptyValidShapeXML;

class TvxShapeDrawingML final : public IvxShapeDrawingML {
  public:
    // Use the factories below; a failing construction leaves nothing behind. Running out of memory raises
    // EvxXMLOutOfMemory.
    TvxShapeDrawingML(const IXMLNodePtr& parentNode, bool childrenOnly);
    explicit TvxShapeDrawingML(const std::string& xmlSnippet);

    void Validate() override;
    IXMLNodePtr GetPresetGeomNode() override;
    tk::TSizeF GetEmuExtent() override { return {FEmuExtent.cx, FEmuExtent.cy}; }
    // Raises EvxDrawingMLValException for a non-finite size.
    void SetEmuExtent(float cx, float cy) override;
    bool DefinesTextRect() override { return FTextRectNode != nullptr; }
    void GetEmuTextRect(float& l, float& t, float& r, float& b) override;
    IXMLNodePtr GetShapeNode() override;
    IXMLNodePtr GetCustGeomPathLstNode(bool createIfNotExists) override;
    IInterfaceList GetAdjustHandleNodes() override { return FAdjustHandleNodes; }
    int GetChildPosValues(const IXMLNodePtr& node, TvxDrawingMLPoints& pointValueList) override;
    float CalcValue(const std::string& val, const IXMLNodePtr& currentNode) override;
    void AdjustHandle(const IXMLNodePtr& handleNode, float targetXEmus, float targetYEmus,
                      float toleranceEmus) override;
    bool GetCanDeletePoint(const IXMLNodePtr& handleNode) override;
    TvxShapeRenderHandleStyle GetHandleAdjustStyle(const IXMLNodePtr& handleNode) override;
    bool ContainsVariableGeometry() override { return !FGuides.Empty() || !FAdjustValues.Empty(); }
    bool GuideValueExists(const std::string& guideName, float* val) override;
    void SerializeTo(const IXMLNodePtr& parentNode) override;
    bool IsPreset() override { return !FPresetName.empty(); }
    bool IsCustomGeometry() override;
    bool IsEmptyGeometry() override;
    bool PreserveGeometryAfterHandleMovement() override;

    // Replaces the whole content by the snippet: new document, new cache, Validate. On failure the model
    // stays as it was.
    void LoadFromXMLSnippet(const std::string& xmlSnippet);
    // A new, empty value cache, then Validate: after a rewrite that gives names new meanings. On failure
    // the model stays as it was.
    void ResetAndValidate();
    IXMLNodePtr RootNode() const { return FRootNode; }
    IXMLNodePtr AdjustValuesParentNode() const { return FAdjustValuesParentNode; }
    const IMLValueCachePtr& CachedValues() const { return FCachedValues; }
    std::vector<IXMLNodePtr> AdjustValueNodes() const { return FAdjustValues.Nodes(); }
    std::vector<IXMLNodePtr> GuideNodes() const { return FGuides.Nodes(); }

    void GetHandlePos(const IXMLNodePtr& handleNode, std::string& x, std::string& y);
    float EvaluateFormula(const IXMLNodePtr& guideNode, TCacheDependencyList& dependencies);
    bool TryGetGuideValue(const std::string& name, TCacheDependencyList& dependencies, float& value,
                          const IXMLNodePtr& currentNode);
    float GetGuideValue(const std::string& name, TCacheDependencyList& dependencies,
                        const IXMLNodePtr& currentNode);
    IXMLNodePtr FindGuideNode(const std::string& name, const IXMLNodePtr& excludeNode, bool adjustValuesOnly);
    bool TryGetBuiltInGuide(std::string_view name, float& value);
    void SolveAdjustValue(const IXMLNodePtr& adjustNode, const std::string& posGuideName, float minValue,
                          float maxValue, float target, float tolerance);
    void CopyAdjustValueToShape(const IXMLNodePtr& adjustNode);

  private:
    struct TWalkState;
    struct TPendingElement;
    // An adjust value or guide by its list and place.
    struct TGuideRef {
        TvxGuideList* List = nullptr;
        int64_t Position = TvxGuideList::NoPosition;
        explicit operator bool() const { return List != nullptr; }
        TvxXMLElement Node() const { return List->NodeAt(Position); }
        TMLNameId Name() const { return List->NameAt(Position); }
        TMLNameId Key() const { return List->KeyAt(Position); }
    };
    // One guide under evaluation: its formula and the arguments evaluated so far.
    struct TPendingGuide {
        TGuideRef Guide;
        TMLNameId Name;     // the name it was reached by, the key of its cached value
        TMLNameId SelfName; // its own name, which its formula may not use
        const TvxGuideFormula* Formula;
        float Arguments[3] = {0, 0, 0}; // values are floats; the formula works in long double
        size_t Done = 0;
    };
    // What is known of a name without the extent: filled in when the name is first resolved. Hidden: the
    // key of a guide that a later guide of the same name hides from what follows it.
    enum class TNameKind : uint8_t { Unknown, Number, Refused, BuiltIn, Guide, Hidden };
    static constexpr TMLNameId NoName = UINT32_MAX;

    // Reads the root of a document whose XML another model has changed.
    TvxShapeDrawingML(TvxXMLDocumentPtr document, IXMLNodePtr root);
    void Load(const std::string& xmlSnippet);
    void ReadWithNewCache();
    // The walk and the evaluation go over plain element references: the model keeps both of its
    // documents alive, and handles are made only for what it keeps or hands out.
    void VisitNode(const TPendingElement& element, TWalkState& state, std::vector<TPendingElement>& pending);
    void VisitExt(TvxXMLElement node);
    void VisitPresetGeom(TvxXMLElement node, std::vector<TPendingElement>& pending);
    void AddGuideTo(TvxGuideList& list, TvxXMLElement node);
    void ReserveGuides(TvxGuideList& list, size_t count);
    void InsertMissingParts(const TWalkState& state);
    struct TExtent {
        float cx = 0, cy = 0;
    };
    void WriteEmuExtent(const TExtent& extent);
    void ChangeEmuExtent(float cx, float cy);
    bool IsSourceElement(TvxXMLElement node) const;

    // Names are resolved to the cache's ids once, and guides are found by id and place.
    TMLNameId NameId(std::string_view name) { return FCache->Intern(name); }
    TGuideRef RefOf(const IXMLNodePtr& node);
    TGuideRef FindGuide(TMLNameId name, TGuideRef excludeNode, bool adjustValuesOnly);
    // The key of the element that the name means to the given guide (or at top level), where guides
    // define a name more than once.
    TMLNameId VisibleKey(TMLNameId name, TGuideRef from);
    // Gives each guide that a later one of its name hides a key of its own, and points the arguments of
    // every formula at the keys they mean.
    void KeyRedefinitions();
    void KeyArguments(TGuideRef guide, TvxGuideFormula& formula);
    float CalcValue(TMLNameId val, TGuideRef currentGuide, TMLNameId currentName);
    float PointValue(std::string_view text);
    // Resolves val as CalcValue does when that takes no formula; otherwise answers false and the guide
    // whose formula must be evaluated first. currentName is the name of the guide being evaluated.
    bool ResolveWithoutFormula(TMLNameId val, TGuideRef currentGuide, TMLNameId currentName, float& value,
                               TGuideRef& guide);
    TNameKind KindOf(TMLNameId name, float& number);
    float EvaluateChain(TGuideRef guide, TMLNameId selfName, const TvxGuideFormula& formula);
    // ResolveWithoutFormula for an argument of the formula of guide (whose name is selfName).
    bool ResolveArgument(TMLNameId argument, TGuideRef guide, TMLNameId selfName, float& value,
                         TGuideRef& next);
    // The formula applied to its arguments; raises EvxDrawingMLValException for a result beyond a float.
    static float FormulaResult(const TvxGuideFormula& formula, const float* arguments);
    void CacheValue(TMLNameId name, float value, const TMLNameId* dependencies = nullptr, size_t count = 0);
    // The guide's formula, parsed again only when its fmla text changed.
    const TvxGuideFormula& GuideFormula(TGuideRef guide);
    // Answers whether the text was read again.
    bool ParseFormula(TvxXMLElement node, TvxGuideFormula& formula);
    // Reads the element's fmla text and parses it if it can; a faulty formula raises only when evaluated.
    void ReadFormula(TvxXMLElement node, TvxGuideFormula& formula);
    enum class TFormulaFault { None, TooFewWords, UnknownOperator, ArgumentCount };
    TFormulaFault ParseFormulaSource(TvxGuideFormula& formula);
    bool IsOverride(TvxXMLElement node) const;
    void DependencyNames(const TvxGuideFormula& formula, TCacheDependencyList& dependencies) const;

    void AdjustXYHandle(const IXMLNodePtr& handleNode, float targetX, float targetY, float tolerance);
    void AdjustPolarHandle(const IXMLNodePtr& handleNode, float targetX, float targetY, float tolerance);
    void SetAngleDirectly(const IXMLNodePtr& adjustNode, float minValue, float maxValue, float targetX,
                          float targetY);
    void SolveAgainstPos(const IXMLNodePtr& adjustNode, const std::string& posX, const std::string& posY,
                         float minValue, float maxValue, float targetX, float targetY, float tolerance);
    float CalcBound(const std::string& text);
    void RemoveFromCache(const std::vector<std::string>& names);

    TvxXMLDocumentPtr FPresetGeomDoc;
    TvxXMLDocumentPtr FSourceDocument;
    IXMLNodePtr FEmuExtNode;
    IXMLNodePtr FAdjustValuesParentNode;
    IXMLNodePtr FAdjustHandlesParentNode;
    IXMLNodePtr FTextRectNode;
    IXMLNodePtr FShapeGeomNode;
    IXMLNodePtr FOverrideAdjustHandle;
    float FOverrideAdjustHandleValue = 0;
    IMLValueCachePtr FCachedValues;
    // The same cache, for its ids.
    std::shared_ptr<TMLValueCache> FCache;
    std::vector<TNameKind> FNameKinds;
    // The keys of hidden guides by name and by how many guides of the name come before: a Validate that
    // reads the same guides again uses the same keys.
    std::map<std::pair<TMLNameId, size_t>, TMLNameId> FHiddenKeys;
    std::vector<TPendingGuide> FChain;
    TvxDrawingMLPoints FPoints;
    std::string FPresetName;
    IXMLNodePtr FRootNode;
    TExtent FEmuExtent;
    TvxGuideList FAdjustValues;
    IInterfaceList FAdjustHandleNodes;
    TvxGuideList FGuides;
    // Family names ("wd7", "hd3", "ssd9" ...) served so far, so that a size change removes each of them.
    std::set<std::string, std::less<>> FFamilyNamesUsed;
};

IvxShapeDrawingMLPtr NewDrawingML(const IXMLNodePtr& parentNode, bool childrenOnly);
IvxShapeDrawingMLPtr NewDrawingMLFromSnippet(const std::string& xmlSnippet);
IvxShapeDrawingMLPtr NewEmptyDrawingML();
IvxShapeDrawingMLPtr NewEmptyValidDrawingML();

// The model behind an interface of this engine (every IvxShapeDrawingML here is one); raises
// EvxDrawingMLException for another implementation.
TvxShapeDrawingML& DrawingMLModel(const IvxShapeDrawingMLPtr& drawingML);

} // namespace vx
