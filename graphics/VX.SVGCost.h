#pragma once
// The drawing cost of one SVG document, for the gate (graphics/VX.SVGGate.h): the gate's scanner hands it
// every element with its attributes and every style sheet, and it answers what drawing the document would
// take, each reference (use, filters, clip paths, masks, patterns, markers ...) counting its target once
// more for every time it is drawn. What it keeps per element is a few numbers, so the scanner bounds its
// memory by refusing documents of more than MaxSVGElements elements.

#include "graphics/VX.SVGCrossings.h"
#include "graphics/VX.SVGStretch.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <memory_resource>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vx {

// What a document (or an element with everything drawn under it) costs to draw.
struct TvxSVGCost {
    double Elements = 0;
    double Characters = 0;       // of text elements
    double DashedCharacters = 0; // of them under a dash pattern
    double TextRunSquares = 0;   // the sum of each run's characters squared
    double PathSegments = 0;     // all paths together
    double LongestPath = 0;      // segments of the one longest path
    // The pairs of each path's segments that may cross (graphics/VX.SVGCrossings.h), whatever the scale:
    // of all paths, and the most of one.
    double Crossings = 0;
    double MostCrossings = 0;
    // Filter primitives, weighed by their passes over the pixels of their region at 512 pixels to the
    // view's side (MaxSVGFilterCost): in a document's total, in passes over the whole view. Until a
    // filter is applied to an element its primitives' weights (per pixel), the sum of their
    // morphologies' radii squared (in user units) and their weights over their kernel unit squared (a
    // kernel unit below a pixel enlarges the pixels they take).
    double FilterPasses = 0;
    double FilterRadii = 0;
    double FilterRadiusLengths = 0; // the radii themselves
    double FilterMorphologies = 0;
    double FilterKernelUnits = 0;
    double FilterBlurs = 0; // which pass over more of the view than their region
    // Where it is applied: the weights times the region's area (in user units squared, so that they
    // grow with the square of the scale), the radii squared times the area (with its fourth power), and
    // the pixels of regions at their kernel units (whatever the scale).
    double FilterArea = 0;
    double FilterRadiusArea = 0;
    double FilterUnitPixels = 0;
    double OutlineLength = 0; // of paths and shapes, in their user units: what dashes divide
    // The largest font size of text in the document's view, and in the user units of the text.
    double ViewFontSize = 0;
    double UserFontSize = 0;
    // The shortest dash pattern anywhere; 0 without one.
    double ShortestDashPeriod = 0;
    double TextRuns = 0; // runs of text, each laid out on its own
    // What the renderer composites (graphics/VX.SVGCost.Layers.cpp): layers of the view's size, as
    // MaxSVGLayers weighs them; the share of the view that shapes and strokes cover, summed; pixels of
    // embedded images, once for every time they are drawn.
    double Layers = 0;
    double ViewFills = 0;
    double ImagePixels = 0;
    // The deepest chain of elements and references the renderer recurses through, and the most layers it
    // holds at once along one chain (MaxSVGDrawingDepth, MaxSVGLayerDepth).
    double Depth = 0;
    double LayerDepth = 0;

    // Dashes the stroker would make: outlines (letters under a dash pattern counted as a few em each) over
    // the shortest period.
    double Dashes() const;
    // Text weighed as MaxSVGTextCost weighs it, in a view of that side.
    double TextCost(double viewSide) const;
    // Layers and fills together, in layers (MaxSVGLayers).
    double CompositedLayers() const;
    // The crossings the raster may meet, as MaxSVGSegmentPairs counts them: of all paths, and of one.
    double SegmentPairs() const;
    double MostPathPairs() const;
    // A target drawn `times` times more by an element.
    void Add(const TvxSVGCost& other, double times = 1);
    // A filter applied to a region of that area to an element of that area (in user units squared: the
    // renderer draws the element on a surface of its own first), with its radii in units that are
    // radiusUnit user units; where the element stands a user unit is that many pixels (a morphology's
    // radius in pixels weighs its square at most, and never more than it does at 20 pixels: past them
    // the renderer's work no longer grows).
    void AddFilter(const TvxSVGCost& filter, double area, double elementArea, double radiusUnit,
                   double pixelsPerUnit);
    // What is drawn under a transform that stretches lengths by at most `scale`.
    void Stretch(double scale);
    // The filters applied, as passes over a whole view of that side drawn at 512 pixels; they join those
    // not applied to any region (which count as the whole view).
    void PlaceFilters(double viewSide);
};

// A filter's region, as given: a percentage as a fraction; in fractions of the bounding box of the
// element it is applied to unless in user units. Its primitives' lengths in user units or in the box's;
// whether it says its primitives work in sRGB.
struct TvxSVGFilterRegion {
    double Width = 1.2, Height = 1.2;
    bool WidthFraction = true, HeightFraction = true;
    bool InUserSpace = false, PrimitivesInBox = false, InSRGB = false;

    // Its area on an element whose box is that large (a negative width when it is not known), in a view
    // of that width and height whose area in the element's units is `view`: never more than that.
    double Area(double boxWidth, double boxHeight, double viewWidth, double viewHeight, double view) const;
    // The user units of its primitives' lengths on that element.
    double PrimitiveUnit(double boxWidth, double boxHeight, double view) const;
};

class TvxSVGCostCounter {
  public:
    TvxSVGCostCounter();
    ~TvxSVGCostCounter();

    void BeginElement(std::string_view localName);
    // An attribute of the element begun last by its local name (xml:id is an id, xlink:href a reference),
    // and whether it has a prefix; the value with references replaced.
    void Attribute(std::string_view localName, bool prefixed, std::string_view value);
    void EndStartTag(bool empty);
    void EndElement();
    void Characters(double count);
    // A run of text (characters between two tags) of that many characters ends.
    void TextRun(double characters);
    // A style sheet: its declarations may apply to any element.
    void StyleSheet(std::string_view text);
    // A document embedded in the element begun last (an image of SVG data), drawn wherever it is.
    void Embedded(const TvxSVGCost& cost);

    int ElementCount() const;
    // The larger side of the root's view box (else of its size), the unit of the text size; 100 without.
    double ViewSide() const;
    // The whole document's cost.
    void Total(TvxSVGCost& cost);
    // Filter primitives anywhere in the document, drawn or not: whether a convolution's kernel is not as
    // long as its order or longer than MaxSVGKernelNumbers, and the most octaves of a turbulence.
    bool BadKernel() const { return FBadKernel; }
    double MostOctaves() const { return FMostOctaves; }

  private:
    struct TNode;
    // What one element stacks and covers, from its attributes (graphics/VX.SVGCost.Layers.cpp).
    struct TLayering {
        double StrokeWidth = -1; // as given; inherited when negative
        double DrawnStrokeWidth = 1;
        bool Group = false;    // drawn into a layer of its own: opacity, a mask, a filter, a blend
        bool Filtered = false; // a layer the filter keeps while its content is drawn
        bool Masked = false;   // and a mask's layer besides
        double OwnLayerDepth = 0;
        double PlaceDepth = 0, PlaceLayerDepth = 0; // where it stands in the text
    };
    void LayerDeclaration(TLayering& layering, std::string_view property, std::string_view value) const;
    // At the end of a start tag, with the element's own cost, where it stands and whether it refers out.
    void EndLayers(TLayering& layering, const TLayering* parent, TvxSVGCost& own, double scaleFromRoot,
                   size_t depth, bool refers) const;
    double ViewShare(double outline, double strokeWidth, double scaleFromRoot) const;
    // Its own level and layers on top of the deepest chain below it.
    static void FinishLayers(const TLayering& layering, TvxSVGCost& cost);
    // What is drawn under an element (scaleThere from the root) added to it: a target drawn larger than
    // where it stands covers more.
    static void AddLayers(TvxSVGCost& to, double scaleThere, const TvxSVGCost& done, double doneScale,
                          double doneScaleFromRoot, double times);
    struct TEdge {
        std::string Target;
        double Times;
    };
    void Declaration(std::string_view property, std::string_view value);
    void Reference(std::string_view target, double times);
    void AddDrawn(size_t parent, size_t done, double times, bool referred);
    void PathData(std::string_view data);
    // A segment of the outline of the element begun last, as a straight line.
    void PathEdge(double x0, double y0, double x1, double y1);
    void Points(std::string_view data);
    void ShapeLengths();
    void ShapeBox(double width, double height);
    // The bounding box of a group: of what it draws, when all of it is known and not transformed.
    void UniteChildBoxes(size_t index);
    void UseBox(size_t index);
    // The area of a filter region of the default size on the element.
    double DefaultRegionArea(size_t element) const;
    double* GeometryField(std::string_view name);
    void Evaluate(size_t root);
    bool SumWithoutReferences(TvxSVGCost& cost) const;
    void SumAsDrawn(TvxSVGCost& cost);
    size_t Find(std::string_view id);
    void Finish(size_t index);
    TNode& Current();
    bool PrimitiveAttribute(std::string_view name, bool prefixed, std::string_view value);
    void EndPrimitive();
    // A filter's region, and filters applied by the property filter (references and functions).
    bool FilterRegionAttribute(std::string_view name, std::string_view value);
    void ApplyFilter(size_t element, size_t filter);
    double ViewAreaAround(size_t element) const;
    // The root's view box sides, each the view's side when not given.
    double ViewWidth() const;
    double ViewHeight() const;
    // Where the element begun last stands: its stretch from the root, and the stretch of its own.
    void PlaceElement(const TvxSVGStretch& own);

    // What the start tag read last gives only while it is read: sizes, geometry, its outline's segments.
    struct TStartTag {
        std::string_view Name;
        double Width = -1, Height = -1, ViewBoxWidth = 0, ViewBoxHeight = 0;
        double Segments = 0, Length = 0;
        double X1 = 0, Y1 = 0, X2 = 0, Y2 = 0, R = 0, RX = 0, RY = 0, X = 0, Y = 0, CX = 0, CY = 0;
        // Its own transform; the extent of its path's points; filter functions of its filter property.
        TvxSVGStretch Own;
        bool Transformed = false;
        double Left = INFINITY, Top = INFINITY, Right = -INFINITY, Bottom = -INFINITY;
        double FilterFunctions = 0;
    } FTag;
    TvxSVGCrossings FCrossings;
    bool FHasText = false;
    // A small document is counted without a call to the allocator. What a larger one's lists outgrow is
    // kept until the end: at most as much again as they hold.
    alignas(std::max_align_t) std::byte FArena[6144];
    std::pmr::monotonic_buffer_resource FMemory{FArena, sizeof FArena};
    std::pmr::vector<TNode> FNodes;
    std::pmr::vector<size_t> FOpen; // the elements whose end tag is still to come
    std::pmr::vector<TEdge> FEdges;
    // Element ids in the order they come, sorted when first looked up: a map's allocation for each costs
    // more than the sort.
    using TId = std::pair<std::string, size_t>;
    std::pmr::vector<TId> FIds;
    bool FIdsSorted = false;
    // The evaluation's way down from the top element.
    struct TFrame {
        size_t Node, NextChild, NextEdge;
        double Times;
        bool Referred; // reached through a reference, not as a child
    };
    std::pmr::vector<TFrame> FStack;
    // What style sheets ask of every element.
    std::pmr::vector<std::string> FSheetTargets;
    double FSheetFontSize = 0, FSheetScale = 1, FSheetDashPeriod = 0, FSheetFilterPasses = 0;
    // The root's view box, the unit of relative lengths and of the text size.
    double FViewWidth = 0, FViewHeight = 0;
    // The filter primitive whose start tag is read, with its numbers: a convolution's order (0 when it is
    // not one or two positive integers, -1 when it has a prefix) and kernel, a turbulence's octaves.
    // A morphology's radius in user units.
    // A kernel unit length (0 without one).
    enum class TPrimitive {
        None,
        Convolution,
        Turbulence,
        Morphology,
        Lighting
    } FPrimitive = TPrimitive::None;
    double FKernelOrder = 0, FKernelNumbers = 0, FOctaves = 0, FRadius[2] = {}, FKernelUnit = 0;
    // The stretch from the root of each element whose end tag is still to come (beside FOpen).
    std::pmr::vector<TvxSVGStretch> FOpenStretches;
    bool FBadKernel = false;
    double FMostOctaves = 0;
};

} // namespace vx
