#pragma once
// SVG documents whose cost lies in what the renderer stacks and composites rather than in their size:
// references chained into each other (each level a surface and a stack frame), one embedded image drawn
// many times, elements that each composite a layer or a wide stroke over the whole view, and text split
// into many elements. Made on demand so that the repository keeps none; every document has the view box
// (0, 0, 100, 100) and every shape covers the view.

#include <string>

namespace vx::test {

// The ways one level of a chain reaches the one before it.
enum class TSVGChain {
    Mask,    // a mask whose content is masked by the mask before
    Filter,  // a filter whose feImage shows an element filtered by the filter before
    Clip,    // a clip path whose content is clipped by the clip path before
    Pattern, // a pattern whose content is filled with the pattern before
    Use,     // a group that uses the group before
};
// A rectangle drawn through a chain of that many levels.
std::string SVGChainOf(TSVGChain kind, int levels);

// One grey PNG of that side embedded once and drawn that many times through use.
std::string SVGImageDrawnTimes(int side, int draws);

// That many rectangles over the whole view, each with an opacity of its own.
std::string SVGRectsWithOpacity(int rects);
// That many groups with an opacity, each holding one such rectangle.
std::string SVGGroupsWithOpacity(int groups);
// That many rectangles sharing one mask.
std::string SVGRectsSharingAMask(int rects);
// That many short paths stroked that wide.
std::string SVGWideStrokes(int paths, double width);

// One text of that many tspans of that many letters each; that many texts of that many letters each.
std::string SVGTspansOf(int tspans, int letters);
std::string SVGTextsOf(int texts, int letters);

} // namespace vx::test
