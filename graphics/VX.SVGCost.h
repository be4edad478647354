#pragma once
// The drawing cost of one SVG document, for the gate (graphics/VX.SVGGate.h): the gate's scanner hands it
// every element with its attributes and every style sheet, and it answers what drawing the document would
// take, each reference (use, filters, clip paths, masks, patterns, markers ...) counting its target once
// more for every time it is drawn. What it keeps per element is a few numbers, so the scanner bounds its
// memory by refusing documents of more than MaxSVGElements elements.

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
    // Each path's segments times its outline length: in the user units where it is counted, in sides of
    // the view in a document's total. Of all paths, and the most of one.
    double SegmentSpans = 0;
    double MostSpans = 0;
    double FilterPasses = 0;  // of the primitives applied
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
    static void AddDrawn(TvxSVGCost& to, double scaleThere, const TvxSVGCost& done, double doneScale,
                         double doneScaleFromRoot, double times);
    struct TEdge {
        std::string Target;
        double Times;
    };
    void Declaration(std::string_view property, std::string_view value);
    void Reference(std::string_view target, double times);
    void PathData(std::string_view data);
    void Points(std::string_view data);
    void ShapeLengths();
    double* GeometryField(std::string_view name);
    void Evaluate(size_t root);
    bool SumWithoutReferences(TvxSVGCost& cost) const;
    void SumAsDrawn(TvxSVGCost& cost);
    size_t Find(std::string_view id);
    void Finish(size_t index);
    TNode& Current();
    bool PrimitiveAttribute(std::string_view name, bool prefixed, std::string_view value);
    void EndPrimitive();

    // What the start tag read last gives only while it is read: sizes, geometry, its outline's segments.
    struct TStartTag {
        std::string_view Name;
        double Width = -1, Height = -1, ViewBoxWidth = 0, ViewBoxHeight = 0;
        double Segments = 0, Length = 0;
        double X1 = 0, Y1 = 0, X2 = 0, Y2 = 0, R = 0, RX = 0, RY = 0;
    } FTag;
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
    };
    std::pmr::vector<TFrame> FStack;
    // What style sheets ask of every element.
    std::pmr::vector<std::string> FSheetTargets;
    double FSheetFontSize = 0, FSheetScale = 1, FSheetDashPeriod = 0;
    // The root's view box, the unit of relative lengths and of the text size.
    double FViewWidth = 0, FViewHeight = 0;
    // The filter primitive whose start tag is read, with its numbers: a convolution's order (0 when it is
    // not one or two positive integers, -1 when it has a prefix) and kernel, a turbulence's octaves.
    // A morphology's radius in user units.
    enum class TPrimitive { None, Convolution, Turbulence, Morphology } FPrimitive = TPrimitive::None;
    double FKernelOrder = 0, FKernelNumbers = 0, FOctaves = 0, FRadius[2] = {};
    bool FBadKernel = false;
    double FMostOctaves = 0;
};

} // namespace vx
