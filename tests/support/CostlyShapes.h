#pragma once
// Stored shapes that cost a renderer far more than their size: SVG documents and the shape XML that holds
// them or a DrawingML geometry, made on demand so that the repository keeps none. Every SVG document has the
// view box (0, 0, 64, 64); every count is the one that drives the drawing's cost.

#include <functional>
#include <string>
#include <vector>

namespace vx::test {

// One path of straight segments between pseudo-random points all over the view, so that nearly every
// segment crosses many others; stroked 1 unit wide, or filled.
std::string SVGPathOf(int segments, bool stroked);
// Paths of that many short segments each (a random walk in steps of 0.002, like a map's coast); one path
// is stroked, more are filled.
std::string SVGWalkOf(int paths, int segments);
// Text of that many runs (lines of their own) of that many letters and spaces each.
std::string SVGTextRunsOf(int runs, int characters);
// Letters of that font size in user units, outlined with a dash pattern of that period.
std::string SVGDashedTextOf(double fontSize, double dashPeriod);
// Letters of font size 20 in the default font, in a group scaled by that much (drawn as large as 20 times
// the scale).
std::string SVGScaledTextOf(double scale, int characters);
// A picture drawn through that many filters, each a dilation over the whole view, each applied to the last.
std::string SVGFilterChainOf(int filters);
// A rectangle reused fanOut times at each of `levels` levels (fanOut to the power of levels instances).
std::string SVGUseFanOutOf(int levels, int fanOut);

// The text that many times in a row.
std::string Repeated(const std::string& text, size_t times);

// The shape XML of an SVG shape holding the document.
std::string SVGShapeXMLOf(const std::string& svg);
// The shape XML of a DrawingML shape of one path of that many arcs (three quarters of a wide ellipse
// each), or of that many lines, all crossing each other.
std::string DrawingMLArcsXMLOf(int arcs);
std::string DrawingMLLinesXMLOf(int lines);

// Inputs like those above, past the caps and just within them.
struct TCostlyShape {
    const char* Name;
    std::function<std::string()> ShapeXML;
    const char* Refusal; // part of the error that refuses it; nothing for a shape within the caps
};
const std::vector<TCostlyShape>& CostlyShapes();

} // namespace vx::test
