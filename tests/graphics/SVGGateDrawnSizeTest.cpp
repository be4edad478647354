// The gate weighs what grows with the drawing's pixels at the size it vouches for, 512 pixels a side:
// filters by the pixels of their regions there, stretches along nested transforms by the composed map,
// paths by the pairs of their segments that can cross. Built attacks that cost librsvg seconds at 512
// pixels are refused; what stays within the caps is drawn at 64 and at 512 pixels in a child.

#include "graphics/VX.SVGGate.h"
#include "tests/graphics/SVGDrawnAsLibrsvg.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/CostlyShapes.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vx {
namespace {

using test::Repeated;
using V = TvxSVGVerdict;

std::string Svg(const std::string& body, int side = 64) {
    const std::string s = std::to_string(side);
    return "<svg xmlns=\"http://www.w3.org/2000/svg\" xmlns:xlink=\"http://www.w3.org/1999/xlink\" "
           "viewBox=\"0 0 " +
           s + " " + s + "\">" + body + "</svg>";
}

// That many rectangles over the whole view, each drawn through the filter of these primitives.
std::string ViewsFiltered(const std::string& primitives, int times) {
    return Svg("<filter id=\"f\">" + primitives + "</filter>" +
               Repeated("<rect width=\"64\" height=\"64\" filter=\"url(#f)\"/>", size_t(times)));
}

// The picture drawn through that many filters of these primitives, each applied to the last.
std::string ChainFiltered(const std::string& primitives, int filters) {
    std::string definitions, open, close;
    for (int i = 0; i < filters; ++i) {
        definitions += "<filter id=\"f" + std::to_string(i) + "\">" + primitives + "</filter>";
        open += "<g filter=\"url(#f" + std::to_string(i) + ")\">";
        close += "</g>";
    }
    return Svg(definitions + open + "<rect x=\"16\" y=\"16\" width=\"32\" height=\"32\"/>" + close);
}

const std::string Blur = "<feGaussianBlur stdDeviation=\"1\"/>";

std::string Kernel(int side) {
    return "<feConvolveMatrix order=\"" + std::to_string(side) + "\" kernelMatrix=\"" +
           Repeated("1 ", size_t(side * side)) + "\"/>";
}

// That many small rectangles, each drawn through a blur of a filter with these attributes.
std::string SmallBlurs(int count, const std::string& attributes) {
    return Svg(
        "<filter id=\"f\"" + attributes + ">" + Blur + "</filter>" +
        Repeated("<rect x=\"8\" y=\"8\" width=\"2\" height=\"2\" filter=\"url(#f)\"/>", size_t(count)));
}

// An emoji's inner shadow as a drawing program writes it: a region in user units around a small part.
std::string InnerShadows(int count) {
    std::string body;
    for (int i = 0; i < count; ++i) {
        const std::string id = "s" + std::to_string(i), x = std::to_string(i % 10 * 3),
                          y = std::to_string(i / 10 * 3);
        body +=
            "<filter id=\"" + id + "\" x=\"" + x + "\" y=\"" + y +
            "\" width=\"3\" height=\"3\" filterUnits=\"userSpaceOnUse\" color-interpolation-filters=\"sRGB\">"
            "<feFlood flood-opacity=\"0\" result=\"b\"/><feBlend in=\"SourceGraphic\" in2=\"b\" "
            "result=\"s\"/>"
            "<feColorMatrix in=\"SourceAlpha\" result=\"a\" values=\"0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 127 "
            "0\"/>"
            "<feOffset dy=\"-.2\"/><feGaussianBlur stdDeviation=\".2\"/>"
            "<feComposite in2=\"a\" k2=\"-1\" k3=\"1\" operator=\"arithmetic\"/>"
            "<feColorMatrix values=\"0 0 0 0 0.9 0 0 0 0 0.5 0 0 0 0 0.4 0 0 0 1 0\"/><feBlend in2=\"s\"/>"
            "</filter><g filter=\"url(#" +
            id + ")\"><path fill=\"#fb4\" d=\"M" + x + " " + y + "h2.5v2.5h-2.5z\"/></g>";
    }
    return Svg(body, 32);
}

// Segments between pseudo-random points of a square of that side at (offset, offset).
std::string RandomPath(int segments, double side, double offset) {
    uint32_t state = 12345;
    const auto next = [&state, side, offset] {
        state = state * 1664525u + 1013904223u;
        return std::to_string(offset + side * (state >> 8) / double(1 << 24));
    };
    std::string d = "M" + next() + " " + next();
    for (int i = 0; i < segments; ++i)
        d += " L" + next() + " " + next();
    return "<path d=\"" + d + "\"/>";
}

// A polygon of that many points around a circle filling the view: an outline that crosses nothing.
std::string Round(int points) {
    std::string list;
    for (int i = 0; i < points; ++i) {
        const double angle = 6.283185307 * i / points;
        list +=
            std::to_string(16 + 15 * std::cos(angle)) + "," + std::to_string(16 + 15 * std::sin(angle)) + " ";
    }
    return "<polygon points=\"" + list + "\"/>";
}

// The content nested in pairs of groups that scale by 1.533 and by 0.652: together 0.9995, ten times.
std::string InCancellingScales(const std::string& content) {
    const std::string pair =
        "<g transform=\"matrix(1.533 0 0 1.533 0 0)\"><g transform=\"matrix(0.652 0 0 0.652 0 0)\">";
    return Svg(Repeated(pair, 10) + content + Repeated("</g></g>", 10), 32);
}

struct DrawnCase {
    const char* Name;
    std::string Document;
    V Verdict;
};

void PrintTo(const DrawnCase& c, std::ostream* out) {
    *out << c.Name;
}

class SVGGateDrawnSize : public testing::TestWithParam<DrawnCase> {};

TEST_P(SVGGateDrawnSize, GivesItsVerdict) {
    EXPECT_EQ(int(CheckSVGDocument(GetParam().Document)), int(GetParam().Verdict))
        << SVGVerdictText(CheckSVGDocument(GetParam().Document));
}

// Each takes librsvg 1 to 30 s and more at 512 pixels (the counts are those that cost it that).
INSTANTIATE_TEST_SUITE_P(
    FilterAttacks, SVGGateDrawnSize,
    testing::Values(
        DrawnCase{"BlursOverTheView", ViewsFiltered(Blur, 250), V::TooManyFilters},
        DrawnCase{"LargeBlurs", ViewsFiltered("<feGaussianBlur stdDeviation=\"20\"/>", 250),
                  V::TooManyFilters},
        DrawnCase{"ChainOfBlurs", ChainFiltered(Blur, 250), V::TooManyFilters},
        DrawnCase{"TurbulencesOfManyOctaves",
                  ViewsFiltered("<feTurbulence baseFrequency=\"0.05\" numOctaves=\"16\"/>", 30),
                  V::TooManyFilters},
        DrawnCase{"Lightings",
                  ViewsFiltered("<feDiffuseLighting><feDistantLight azimuth=\"45\" elevation=\"45\"/>"
                                "</feDiffuseLighting>",
                                120),
                  V::TooManyFilters},
        DrawnCase{"ConvolutionsOfTheLargestKernel", ViewsFiltered(Kernel(20), 5), V::TooManyFilters},
        DrawnCase{"DilationsOfALargeRadius",
                  ViewsFiltered("<feMorphology operator=\"dilate\" radius=\"25\"/>", 2), V::TooManyFilters},
        DrawnCase{"Displacements",
                  ViewsFiltered(
                      "<feDisplacementMap in=\"SourceGraphic\" in2=\"SourceGraphic\" scale=\"10\"/>", 500),
                  V::TooManyFilters},
        // librsvg makes the pixels of the kernel unit: 4.4 s and 330 MB at 64 pixels.
        DrawnCase{"KernelUnitBelowAPixel",
                  ViewsFiltered(
                      "<feConvolveMatrix kernelMatrix=\"1 1 1 1 1 1 1 1 1\" kernelUnitLength=\"0.01\"/>", 1),
                  V::TooManyFilters},
        // A small region does not make a filter of an element as large as the view cheap.
        DrawnCase{
            "SmallRegionsOfLargeElements",
            Svg("<filter id=\"f\" filterUnits=\"userSpaceOnUse\" x=\"0\" y=\"0\" width=\"4\" height=\"4\">" +
                Blur + "</filter>" + Repeated("<rect width=\"64\" height=\"64\" filter=\"url(#f)\"/>", 500)),
            V::TooManyFilters},
        DrawnCase{"BlursOfSmallElementsInLinearRGB", SmallBlurs(400, ""), V::TooManyFilters},
        DrawnCase{"FilterFunctions",
                  Svg(Repeated("<rect width=\"64\" height=\"64\" style=\"filter: blur(1)\"/>", 500)),
                  V::TooManyFilters},
        DrawnCase{"FilterFunctionsOfAStyleSheet",
                  Svg("<style>rect { filter: saturate(50%) }</style>" +
                      Repeated("<rect width=\"64\" height=\"64\"/>", 500)),
                  V::TooManyFilters},
        // A small element's region, drawn through uses that make it as large as the view.
        DrawnCase{"SmallFilteredElementScaledByUses",
                  Svg("<filter id=\"f\">" + Blur +
                      "</filter><defs><rect id=\"r\" width=\"1\" height=\"1\" filter=\"url(#f)\"/></defs>" +
                      Repeated("<use xlink:href=\"#r\" transform=\"scale(64)\"/>", 100)),
                  V::TooManyFilters}),
    [](const auto& info) { return std::string(info.param.Name); });

std::vector<DrawnCase> WithinTheCaps() {
    return {
        {"OneConvolutionOfTheLargestKernel", ViewsFiltered(Kernel(20), 1), V::Accepted},
        {"OneDilationOfALargeRadius", ViewsFiltered("<feMorphology operator=\"dilate\" radius=\"25\"/>", 1),
         V::Accepted},
        {"InnerShadowsOnSmallRegions", InnerShadows(116), V::Accepted},
        {"BlursOfSmallElements", SmallBlurs(250, ""), V::Accepted},
        // Without the conversion to linear RGB a blur passes over little more than its region.
        {"BlursOfSmallElementsInSRGB", SmallBlurs(400, " color-interpolation-filters=\"sRGB\""), V::Accepted},
        {"CrossingPathWithinTheCap", Svg(RandomPath(2000, 64, 0)), V::Accepted},
        {"CancellingScalesAroundText", InCancellingScales("<text font-size=\"16\">a</text>"), V::Accepted},
        {"CancellingScalesAroundAnOutline", InCancellingScales(Round(4000)), V::Accepted},
    };
}

INSTANTIATE_TEST_SUITE_P(WithinTheCaps, SVGGateDrawnSize, testing::ValuesIn(WithinTheCaps()),
                         [](const auto& info) { return std::string(info.param.Name); });

INSTANTIATE_TEST_SUITE_P(
    Stretches, SVGGateDrawnSize,
    testing::Values(DrawnCase{"ScalesThatDoNotCancel",
                              Svg(Repeated("<g transform=\"matrix(1.533 0 0 1.533 0 0)\">", 10) +
                                      "<text font-size=\"16\">a</text>" + Repeated("</g>", 10),
                                  32),
                              V::TextTooLarge},
                    // Squashed where it stands, the text is drawn a hundred times as tall through the use.
                    DrawnCase{"TextInASquashedGroupDrawnElsewhere",
                              Svg("<g transform=\"scale(1 0.01)\"><text id=\"t\" transform=\"scale(1 100)\" "
                                  "font-size=\"30\">a</text></g><use xlink:href=\"#t\"/>",
                                  32),
                              V::TextTooLarge},
                    DrawnCase{"RotationsEnlargeNothing",
                              Svg(Repeated("<g transform=\"rotate(30)\">", 40) +
                                      "<text font-size=\"200\">a</text>" + Repeated("</g>", 40),
                                  32),
                              V::Accepted}),
    [](const auto& info) { return std::string(info.param.Name); });

INSTANTIATE_TEST_SUITE_P(
    Crossings, SVGGateDrawnSize,
    testing::Values(
        // Segments crossing each other in a small place cost as many crossings as over the whole view:
        // 4,000 of them take librsvg 0.3 s, 16,000 15 s.
        DrawnCase{"ScribbleInASmallPlace", Svg(RandomPath(4000, 1, 30)), V::PathTooLong},
        DrawnCase{"PathsCrossingPastTheCap", Svg(Repeated(RandomPath(1500, 64, 0), 4)), V::PathsTooComplex},
        DrawnCase{"PathsCrossingWithinTheCap", Svg(Repeated(RandomPath(1500, 64, 0), 3)), V::Accepted}),
    [](const auto& info) { return std::string(info.param.Name); });

class SVGGateDrawnSizeDraw : public SVGGateDrawnSize {};

// Drawn at both sizes in a child, which must end well: the deadline only catches a drawing that does not.
TEST_P(SVGGateDrawnSizeDraw, IsDrawnAtBothSizes) {
    const std::string document = GetParam().Document;
    ASSERT_EQ(CheckSVGDocument(document), V::Accepted);
    test::TChildProcess child(
        [&](const test::TChildChannel&) { return test::DrawAtBothVouchedSizes(document); });
    ASSERT_GT(child.Pid(), 0);
    EXPECT_EQ(child.WaitWithin(std::chrono::minutes(2)), std::optional<int>(0));
}

INSTANTIATE_TEST_SUITE_P(WithinTheCaps, SVGGateDrawnSizeDraw, testing::ValuesIn(WithinTheCaps()),
                         [](const auto& info) { return std::string(info.param.Name); });

} // namespace
} // namespace vx
