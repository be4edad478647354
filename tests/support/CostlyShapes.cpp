/*
 * Builds costly SVG documents and DrawingML geometries as text, wraps them in shape XML, and lists
 * them with the error part each should draw. Each generator starts its own fixed point sequence,
 * so the same call yields the same text. Every SVG starts from one root with a 64 by 64 view box.
 * CostlyShapes pairs inputs past a cap with ones just within it, and makes each entry's XML only
 * when its lambda runs.
 */
#include "tests/support/CostlyShapes.h"

#include "runtime/Base64.h"

#include <cstdint>

namespace vx::test {

namespace {

// The xlink namespace is declared for the xlink:href of SVGUseFanOutOf.
const std::string Root =
    "<svg xmlns=\"http://www.w3.org/2000/svg\" xmlns:xlink=\"http://www.w3.org/1999/xlink\" "
    "width=\"64\" height=\"64\" viewBox=\"0 0 64 64\">";

// A fixed sequence, the same on every machine.
class TPoints {
  public:
    // Four draws give "x.f y.f"; each integer part and each fraction are 0 to 63, so every point
    // lies inside the view box.
    std::string Next() {
        return std::to_string(Coordinate()) + "." + std::to_string(Coordinate() % 100) + " " +
               std::to_string(Coordinate()) + "." + std::to_string(Coordinate() % 100);
    }

  private:
    // A 64-bit linear congruential step; the top 31 bits stay non-negative as an int, so the
    // result is 0 to 63.
    int Coordinate() {
        FState = FState * 6364136223846793005ull + 1442695040888963407ull;
        return int(FState >> 33) % 64;
    }
    uint64_t FState = 1;
};

// The commands sit between a move to the origin and a close, so n commands make a path of n + 2:
// 16,382 arcs make 16,384.
std::string DrawingMLShapeXMLOf(const std::string& commands) {
    return "<xml><DMLShape xmlns=\"urn:vesperan:shapes\"><spPr><xfrm><ext cx=\"609600\" "
           "cy=\"609600\"/></xfrm>"
           "<custGeom><pathLst><path w=\"1000\" h=\"1000\"><moveTo><pt x=\"0\" y=\"0\"/></moveTo>" +
           commands + "<close/></path></pathLst></custGeom></spPr></DMLShape></xml>";
}

// Parts of the errors expected for shapes past the caps.
constexpr const char* XMLTooLong = "longer than the limit of 8388608 bytes";
constexpr const char* PathTooLong =
    "invalid svg shape data: a path of more than 262144 segments or 4194304 segment pairs";

} // namespace

// A path of 2,000 segments runs through 2,001 points.
std::string SVGPathOf(int segments, bool stroked) {
    TPoints points;
    std::string d = "M" + points.Next();
    for (int i = 0; i < segments; ++i)
        d += " L" + points.Next();
    const std::string paint =
        stroked ? "fill=\"none\" stroke=\"black\" stroke-width=\"1\"" : "fill=\"black\"";
    return Root + "<path " + paint + " d=\"" + d + "\"/></svg>";
}

std::string SVGWalkOf(int paths, int segments) {
    TPoints points;
    std::string body;
    // Each step moves 0.002 on both axes; (i*7 + i/5) % 4 picks them, e.g. i = 0, 1, 2, 5 give
    // steps 0, 3, 2, 0.
    const char* const steps[] = {" l.002 .002", " l.002 -.002", " l-.002 .002", " l-.002 -.002"};
    for (int path = 0; path < paths; ++path) {
        std::string d = "M" + points.Next();
        for (int i = 0; i < segments; ++i)
            d += steps[(i * 7 + i / 5) % 4];
        // A lone path is stroked 0.1 wide; several are left to the default fill.
        body += paths == 1 ? "<path fill=\"none\" stroke=\"black\" stroke-width=\"0.1\" d=\"" + d + "\"/>"
                           : "<path d=\"" + d + "\"/>";
    }
    return Root + body + "</svg>";
}

std::string SVGTextRunsOf(int runs, int characters) {
    std::string body = "<text font-family=\"DejaVu Sans\" font-size=\"2\">";
    for (int run = 0; run < runs; ++run) {
        // Each run starts at x 0 on its own line, and y wraps after 64 runs to stay in the view.
        body += "<tspan x=\"0\" y=\"" + std::to_string(run % 64) + "\">";
        for (int i = 0; i < characters; ++i)
            body += char(i % 7 == 6 ? ' ' : 'a' + (i + run) % 26);
        body += "</tspan>";
    }
    return Root + body + "</text></svg>";
}

std::string SVGDashedTextOf(double fontSize, double dashPeriod) {
    // Dash and gap are each half the period: 0.5 gives "0.250000 0.250000".
    const std::string dash = std::to_string(dashPeriod / 2);
    return Root + "<text x=\"0\" y=\"60\" font-family=\"DejaVu Sans\" font-size=\"" +
           std::to_string(fontSize) + "\" fill=\"none\" stroke=\"black\" stroke-dasharray=\"" + dash + " " +
           dash + "\">WMWMWMWMWMWMWMWMWMWMWMWMWMWMWMWMWMWMWMWMWMWM</text></svg>";
}

std::string SVGScaledTextOf(double scale, int characters) {
    // Dividing the baseline and the stroke width by the scale puts the text at 60 as drawn with a
    // 1-unit outline: scale 8 gives y 7.5 and width 0.125.
    const std::string inverse = std::to_string(1 / scale);
    return Root + "<g transform=\"scale(" + std::to_string(scale) + ")\"><text x=\"0\" y=\"" +
           std::to_string(60 / scale) + "\" font-size=\"20\" fill=\"none\" " +
           "stroke=\"black\" stroke-width=\"" + inverse + "\">" + std::string(size_t(characters), 'W') +
           "</text></g></svg>";
}

std::string SVGFilterChainOf(int filters) {
    std::string definitions, open, close;
    // One dilation by 16 already grows the 32 by 32 square at (16, 16) over the whole view.
    for (int i = 0; i < filters; ++i) {
        const std::string id = "f" + std::to_string(i);
        definitions += "<filter id=\"" + id +
                       "\" filterUnits=\"userSpaceOnUse\" x=\"0\" y=\"0\" width=\"64\" height=\"64\">"
                       "<feMorphology operator=\"dilate\" radius=\"16\"/></filter>";
        // A group per filter nests them, so each applies to the result of the one inside it.
        open += "<g filter=\"url(#" + id + ")\">";
        close += "</g>";
    }
    return Root + "<defs>" + definitions + "</defs>" + open +
           "<rect x=\"16\" y=\"16\" width=\"32\" height=\"32\"/>" + close + "</svg>";
}

std::string SVGUseFanOutOf(int levels, int fanOut) {
    std::string body = "<defs><rect id=\"u0\" width=\"1\" height=\"1\"/>";
    // Group u<level> holds fanOut uses of the level below, so the last use draws fanOut^levels
    // rectangles: 6 levels of 10 make 10^6.
    for (int level = 1; level <= levels; ++level) {
        body += "<g id=\"u" + std::to_string(level) + "\">";
        for (int i = 0; i < fanOut; ++i)
            body += "<use xlink:href=\"#u" + std::to_string(level - 1) + "\"/>";
        body += "</g>";
    }
    return Root + body + "</defs><use xlink:href=\"#u" + std::to_string(levels) + "\"/></svg>";
}

std::string Repeated(const std::string& text, size_t times) {
    std::string out;
    // Reserving the whole size keeps the loop from reallocating; times 0 gives an empty string.
    out.reserve(text.size() * times);
    for (size_t i = 0; i < times; ++i)
        out += text;
    return out;
}

std::string SVGShapeXMLOf(const std::string& svg) {
    // Base64 makes the XML about 4/3 of the SVG: a 5.6 MB path gives about 7.5 MB, within the
    // 8388608-byte cap, and 7.8 MB about 10.4 MB, past it.
    return "<xml><SVGShape xmlns=\"urn:vesperan:shapes\"><svgstreamb64>" +
           EncodeBase64(reinterpret_cast<const uint8_t*>(svg.data()), svg.size()) +
           "</svgstreamb64></SVGShape></xml>";
}

std::string DrawingMLArcsXMLOf(int arcs) {
    std::string commands;
    for (int i = 0; i < arcs; ++i)
        commands += "<arcTo wR=\"500\" hR=\"400\" stAng=\"" + std::to_string(i * 7 % 360 * 60000) +
                    "\" swAng=\"16200000\"/>";
    return DrawingMLShapeXMLOf(commands);
}

std::string DrawingMLLinesXMLOf(int lines) {
    std::string commands;
    for (int i = 0; i < lines; ++i)
        commands += "<lnTo><pt x=\"" + std::to_string(int64_t(i) * 7919 % 1000) + "\" y=\"" +
                    std::to_string(int64_t(i) * 104729 % 1000) + "\"/></lnTo>";
    return DrawingMLShapeXMLOf(commands);
}

const std::vector<TCostlyShape>& CostlyShapes() {
    // Built once on first call; entries without a refusal sit just within a cap, e.g. 16,382 arcs
    // against 16,384 path commands.
    static const std::vector<TCostlyShape> shapes = {
        {"SVG, one stroked path of 400,000 segments (5.6 MB)",
         [] { return SVGShapeXMLOf(SVGPathOf(400000, true)); }, PathTooLong},
        {"SVG, one stroked path of 560,000 segments (7.8 MB)",
         [] { return SVGShapeXMLOf(SVGPathOf(560000, true)); }, XMLTooLong},
        {"SVG, one stroked path of 20,000 segments", [] { return SVGShapeXMLOf(SVGPathOf(20000, true)); },
         PathTooLong},
        {"SVG, one filled path of 20,000 segments", [] { return SVGShapeXMLOf(SVGPathOf(20000, false)); },
         PathTooLong},
        {"SVG, one stroked path of 2,000 segments", [] { return SVGShapeXMLOf(SVGPathOf(2000, true)); },
         nullptr},
        {"SVG, one stroked path of 262,144 short segments",
         [] { return SVGShapeXMLOf(SVGWalkOf(1, 262144)); }, nullptr},
        {"SVG, dashed text of font size 20,000", [] { return SVGShapeXMLOf(SVGDashedTextOf(20000, 0.5)); },
         "invalid svg shape data: more than 1000000 dashes"},
        {"SVG, dashed text of font size 64", [] { return SVGShapeXMLOf(SVGDashedTextOf(64, 0.5)); }, nullptr},
        {"SVG, 1,000 letters scaled 1,000 times", [] { return SVGShapeXMLOf(SVGScaledTextOf(1000, 1000)); },
         "invalid svg shape data: text more than 8 times as large as its view"},
        {"SVG, 1,000 letters scaled 8 times", [] { return SVGShapeXMLOf(SVGScaledTextOf(8, 1000)); },
         nullptr},
        {"SVG, 1,400 letters scaled 12 times", [] { return SVGShapeXMLOf(SVGScaledTextOf(12, 1400)); },
         nullptr},
        {"SVG, 4,000 letters scaled 12 times", [] { return SVGShapeXMLOf(SVGScaledTextOf(12, 4000)); },
         "invalid svg shape data: text as drawn weighing more than 65536 characters"},
        {"SVG, a chain of 200 filters", [] { return SVGShapeXMLOf(SVGFilterChainOf(200)); },
         "invalid svg shape data: filters as applied of more than 128 passes"},
        {"SVG, one dilation filter", [] { return SVGShapeXMLOf(SVGFilterChainOf(1)); }, nullptr},
        {"SVG, 3,924 letters in one run", [] { return SVGShapeXMLOf(SVGTextRunsOf(1, 3924)); }, nullptr},
        {"SVG, 3,550 runs of 10 letters", [] { return SVGShapeXMLOf(SVGTextRunsOf(3550, 10)); }, nullptr},
        {"SVG, 20,000 letters in one run", [] { return SVGShapeXMLOf(SVGTextRunsOf(1, 20000)); },
         "invalid svg shape data: text as drawn weighing more than 65536 characters"},
        {"SVG, 10^6 uses of a rectangle", [] { return SVGShapeXMLOf(SVGUseFanOutOf(6, 10)); },
         "invalid svg shape data: more than 50000 elements as drawn"},
        {"SVG, 10^4 uses of a rectangle", [] { return SVGShapeXMLOf(SVGUseFanOutOf(4, 10)); }, nullptr},
        {"DrawingML, 10 MB of arcs", [] { return DrawingMLArcsXMLOf(190000); }, XMLTooLong},
        {"DrawingML, 16 MB of lines", [] { return DrawingMLLinesXMLOf(500000); }, XMLTooLong},
        {"DrawingML, 2 MB of arcs", [] { return DrawingMLArcsXMLOf(38000); },
         "The shape has more than 16384 path commands"},
        {"DrawingML, 16,382 arcs (and a move and a close)", [] { return DrawingMLArcsXMLOf(16382); },
         nullptr},
        {"DrawingML, 16,382 lines (and a move and a close)", [] { return DrawingMLLinesXMLOf(16382); },
         nullptr},
    };
    return shapes;
}

} // namespace vx::test
